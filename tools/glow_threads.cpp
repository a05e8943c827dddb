/*
 * Runs the library's glow over an image on several threads, either exactly, in bands of rows, or
 * as a quick Fourier preview. The exact path builds one kernel, lets workers draw band numbers
 * from a shared counter, and leaves the calling thread to add up the bands' progress and turn
 * their statuses into errors after joining. The Fourier path hands the library an executor that
 * shares out its tasks by the same counter scheme. Both take over the source image's buffer or may
 * do so, so callers must use the returned image afterwards.
 */
#include "glow_threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "errors.h"
#include "interrupt.h"

namespace kelrma_tool {

namespace {

// What one band's calls report to, read by the thread that draws progress.
struct Band {
    // rect is set before the workers start and only read from then on; the two atomics are written
    // by the worker that drew the band while the calling thread may be reading.
    kelrma::Rect rect{};
    std::atomic<double> percent{0.0};
    std::atomic<int> status{int(kelrma::GlowStatus::done)};
};

struct Shared {
    std::atomic<bool> failed{false};  // a band could not run: the others stop too
};

struct BandWatch {
    Band* band;
    Shared* shared;
};

extern "C" void on_band_progress(void* user, double percent) {
    static_cast<BandWatch*>(user)->band->percent.store(percent);
}

extern "C" int on_band_interrupt(void* user) {
    // A non-zero answer asks the library to stop, so Ctrl-C or one failed band ends the bands
    // still running.
    return interrupted() || static_cast<BandWatch*>(user)->shared->failed.load() ? 1 : 0;
}

struct KernelFree {
    void operator()(kelrma::GlowKernel* kernel) const { kelrma::glow_kernel_free(kernel); }
};

// The time left, from the share done so far at a steady pace.
double remaining(double percent, double spent) {
    // At 25 percent after 10 seconds this gives 10 * 75 / 25 = 30 seconds. Under 1 percent the
    // quotient would be wild, or a division by zero, so -1 is returned in place of an estimate.
    return percent >= 1.0 ? spent * (100.0 - percent) / percent : -1.0;
}

}  // namespace

int thread_count(int requested) {
    if (requested > 0) return requested;
    // The standard allows hardware_concurrency to return 0 when the count is unknown, hence the
    // fallback to one thread.
    unsigned const cores = std::thread::hardware_concurrency();
    return cores > 0 ? int(cores) : 1;
}

void throw_glow_out_of_memory(std::string const& input, int width, int height, float size) {
    int const n = kelrma::glow_kernel_side_for(width, height, size);
    // Two kernels of three float channels each: a side of 1001 gives 24 * 1001 * 1001 bytes, about
    // 24 MB. The arithmetic is in double because n * n could overflow an int.
    double const kernel_mb = 2.0 * 3.0 * double(n) * double(n) * sizeof(float) / 1e6;
    char text[160];
    std::snprintf(text, sizeof text,
                  "not enough memory for the glow of %d x %d at size %g (its two %d x %d kernels "
                  "take %.0f MB); try a smaller --size",
                  width, height, double(size), n, n, kernel_mb);
    throw ToolError("'" + input + "': " + text);
}

Image glow_on_threads(Image& source, kelrma::GlowParams const& params, int threads,
                      Progress& progress, std::string const& input) {
    int const w = source.width, h = source.height;
    kelrma::GlowStatus status = kelrma::GlowStatus::done;
    std::unique_ptr<kelrma::GlowKernel, KernelFree> kernel(
        kelrma::glow_kernel_build(w, h, params, &status));
    if (!kernel) {
        if (status == kelrma::GlowStatus::out_of_memory)
            throw_glow_out_of_memory(input, w, h, params.size);
        throw ToolError("'" + input + "': the glow refused these settings");
    }

    // Bands of rows, several per thread, so that threads whose bands hold
    // few glow sources take more of them.
    int const bands = threads <= 1 ? 1 : std::min(h, threads * 8);
    threads = std::max(1, std::min(threads, bands));
    Image result;
    // A lone band writes over the source and saves a second image. With several, one band's output
    // would replace pixels that others still read, as each is given the whole image as input.
    bool const in_place = bands == 1;
    if (!in_place) {
        try {
            result = Image(w, h);
        } catch (std::bad_alloc const&) {
            throw_glow_out_of_memory(input, w, h, params.size);
        }
        result.transfer = source.transfer;
    }
    // Sized once here, because atomics can be neither copied nor moved and the vector could not
    // grow later.
    std::vector<Band> band(static_cast<std::size_t>(bands));
    for (int b = 0; b < bands; ++b) {
        // Each band ends where the next begins, so rows are covered exactly once: 1080 rows in 32
        // bands give 0 to 33, then 33 to 67. The product is taken in 64 bits to avoid overflow.
        int const y0 = int(std::int64_t(h) * b / bands),
                  y1 = int(std::int64_t(h) * (b + 1) / bands);
        band[std::size_t(b)].rect = {0, y0, w, y1};
    }

    Shared shared;
    std::atomic<int> next{0}, finished{0};
    kelrma::Rect const whole{0, 0, w, h};
    float const* pixels = source.rgba.data();
    float* out = in_place ? source.rgba.data() : result.rgba.data();
    auto work = [&] {
        for (;;) {
            int const b = next.fetch_add(1);
            if (b >= bands) return;
            Band& mine = band[std::size_t(b)];
            if (!interrupted() && !shared.failed.load()) {
                BandWatch user{&mine, &shared};
                kelrma::GlowWatch watch;
                watch.progress = on_band_progress;
                watch.interrupt = on_band_interrupt;
                watch.user = &user;
                kelrma::GlowStatus const s = kelrma::glow_region(
                    kernel.get(), pixels, whole, std::size_t(w), mine.rect,
                    out + std::size_t(4) * std::size_t(mine.rect.y0) * std::size_t(w),
                    std::size_t(w), &watch);
                mine.status.store(int(s));
                if (s == kelrma::GlowStatus::out_of_memory || s == kelrma::GlowStatus::refused)
                    shared.failed.store(true);
            }
            // Counted even for a band that was skipped or failed, or the waiting loop below would
            // not end.
            finished.fetch_add(1);
        }
    };

    std::vector<std::thread> workers;
    try {
        for (int i = 0; i < threads; ++i) workers.emplace_back(work);
    } catch (std::system_error const&) {
        // Fewer threads than asked; with none, the bands run here.
        if (workers.empty()) work();
    }
    auto const start = std::chrono::steady_clock::now();
    while (finished.load() < bands) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        double done = 0.0;
        // Bands are weighted by their rows: two of 50 rows at 100 and 40 percent make 70 percent
        // overall.
        for (Band const& b : band) done += b.percent.load() * double(b.rect.y1 - b.rect.y0);
        double const percent = done / h;
        progress.update(percent, remaining(percent, seconds_since(start)));
    }
    for (auto& t : workers) t.join();

    // Checked after the joins and before the statuses, so an interrupt takes precedence over a
    // band's failure.
    throw_if_interrupted();
    for (Band const& b : band) {
        auto const s = kelrma::GlowStatus(b.status.load());
        if (s == kelrma::GlowStatus::out_of_memory)
            throw_glow_out_of_memory(input, w, h, params.size);
        if (s == kelrma::GlowStatus::refused)
            throw ToolError("'" + input + "': the glow refused these settings");
    }
    // The moves are needed because a conditional expression would otherwise copy the image. After
    // an in-place run, source is left moved from.
    return in_place ? std::move(source) : std::move(result);
}

namespace {

struct FastWatch {
    Progress* progress;
    std::chrono::steady_clock::time_point start;
};

extern "C" void on_fast_progress(void* user, double percent) {
    auto* watch = static_cast<FastWatch*>(user);
    watch->progress->update(percent, remaining(percent, seconds_since(watch->start)));
}

extern "C" int on_fast_interrupt(void*) { return interrupted() ? 1 : 0; }

}  // namespace

Image glow_fast(Image& image, kelrma::GlowParams const& params, int threads, Progress& progress,
                std::string const& input) {
    ThreadExecutor pool(threads);
    kelrma::Executor const executor = pool.executor();
    FastWatch user{&progress, std::chrono::steady_clock::now()};
    kelrma::GlowWatch watch;
    watch.progress = on_fast_progress;
    watch.interrupt = on_fast_interrupt;
    watch.user = &user;
    float* pixels = image.rgba.data();
    kelrma::GlowStatus const status =
        kelrma::glow_fft(pixels, pixels, image.width, image.height, params, &watch, &executor);
    throw_if_interrupted();
    if (status == kelrma::GlowStatus::out_of_memory) {
        // About 16 bytes a pixel of the image padded by the kernel's reach,
        // and 12 a pixel of the image.
        double const r = kelrma::glow_kernel_side_for(image.width, image.height, params.size) / 2;
        double const w = image.width, h = image.height;
        char text[160];
        std::snprintf(text, sizeof text,
                      "not enough memory for the fast glow of %d x %d at size %g (about %.0f MB)",
                      image.width, image.height, double(params.size),
                      (16.0 * (w + 2 * r) * (h + 2 * r) + 12.0 * w * h) / 1e6);
        throw ToolError("'" + input + "': " + text);
    }
    if (status != kelrma::GlowStatus::done)
        throw ToolError("'" + input + "': the glow refused these settings");
    return std::move(image);
}

void ThreadExecutor::run(void* self, int tasks, void (*task)(void* arg, int index), void* arg) {
    // The caller counts as one of the threads: 3 tasks on an 8-thread pool start 2 helpers.
    int const threads = std::max(1, std::min(static_cast<ThreadExecutor*>(self)->threads_, tasks));
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next.fetch_add(1); i < tasks; i = next.fetch_add(1)) task(arg, i);
    };
    std::vector<std::thread> helpers;
    try {
        for (int i = 1; i < threads; ++i) helpers.emplace_back(work);
    } catch (std::system_error const&) {
        // Fewer helpers: the tasks are shared among those there are.
    }
    work();
    // The helpers use next and work from this stack frame, and may still be busy when the caller
    // runs out of tasks, so they must be joined before returning.
    for (auto& t : helpers) t.join();
}

}  // namespace kelrma_tool
