/*
 * Fills an image on several threads: each worker takes the next row number from a shared atomic
 * counter and writes only that row, while the calling thread polls a second counter to update the
 * progress.
 */
#include "render.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "interrupt.h"

namespace kelrma_tool {

Image render(Texture const& texture, RenderSettings const& settings) {
    Image image(settings.width, settings.height);
    image.transfer = view_transfer(texture, settings);

    int threads =
        settings.threads > 0 ? settings.threads : int(std::thread::hardware_concurrency());
    // hardware_concurrency() may return 0, so the lower bound matters; threads beyond the row
    // count would find no work.
    threads = std::clamp(threads, 1, std::max(1, settings.height));

    std::atomic<int> next_row{0};
    std::atomic<int> rows_done{0};
    auto work = [&] {
        for (;;) {
            if (interrupted()) return;
            int y = next_row.fetch_add(1);
            if (y >= settings.height) return;
            view_rows(texture, settings, y, 1, image.pixel(0, y));
            rows_done.fetch_add(1);
        }
    };

    Progress progress("render", settings.progress, std::chrono::milliseconds(300));
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) workers.emplace_back(work);
    while (rows_done.load() < settings.height && !interrupted()) {
        progress.update(100.0 * rows_done.load() / settings.height);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Joined before any throw: the workers use locals of this function, and destroying a joinable
    // std::thread terminates the program.
    for (auto& t : workers) t.join();
    throw_if_interrupted();
    progress.finish();
    return image;
}

}  // namespace kelrma_tool
