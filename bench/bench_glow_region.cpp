// The region glow of the array interface on the caller's threads: an image
// cut into bands, the bands taken from a shared counter by each thread in
// turn, all reading one kernel. Arguments: threads, size in hundredths, and
// the image (0: 1920 x 1080, 1: 4000 x 3000), 5 % sources as in the whole-
// image cases. One thread glows the image as one region. Pin the process
// (taskset) to as many cores as threads.
#include <benchmark/benchmark.h>

#include <kelrma/glow.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "glow_scene.h"

namespace {

using namespace glow_bench;

struct Image {
    int w, h;
    std::vector<float> px;
};

Image const& image(int which) {
    static Image images[2];
    Image& im = images[which];
    if (!im.px.empty()) return im;
    im.w = which == 0 ? 1920 : 4000;
    im.h = which == 0 ? 1080 : 3000;
    im.px = scene_image(im.w, im.h);
    return im;
}

void BM_GlowRegions(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const float size = static_cast<float>(state.range(1)) / 100.0f;
    Image const& im = image(static_cast<int>(state.range(2)));
    const kelrma::GlowParams p = array_params(size);
    std::vector<float> dst(im.px.size());
    // Eight bands a thread, so that the last band to finish keeps the other
    // threads waiting little.
    const int bands = threads == 1 ? 1 : 8 * threads;
    const int band = (im.h + bands - 1) / bands;
    int side = 0;
    for (auto _ : state) {
        kelrma::GlowKernel* kernel = kelrma::glow_kernel_build(im.w, im.h, p, nullptr);
        if (kernel == nullptr) {
            state.SkipWithError("no kernel");
            break;
        }
        side = kelrma::glow_kernel_side(kernel);
        std::atomic<int> next{0};
        auto work = [&] {
            for (int b = next++; b * band < im.h; b = next++) {
                const kelrma::Rect r{0, b * band, im.w, std::min(im.h, (b + 1) * band)};
                kelrma::glow_region(kernel, im.px.data(), {0, 0, im.w, im.h},
                                    static_cast<std::size_t>(im.w), r,
                                    dst.data() + 4 * static_cast<std::size_t>(r.y0) * im.w,
                                    static_cast<std::size_t>(im.w), nullptr);
            }
        };
        std::vector<std::thread> pool;
        for (int t = 1; t < threads; ++t) pool.emplace_back(work);
        work();
        for (auto& t : pool) t.join();
        kelrma::glow_kernel_free(kernel);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.counters["n"] = side;
    state.counters["threads"] = threads;
    // A digest of the result's bits, the same for every thread count.
    std::uint64_t h = 1469598103934665603u;
    for (float f : dst) {
        std::uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        h = (h ^ u) * 1099511628211u;
    }
    char label[32];
    std::snprintf(label, sizeof label, "bits %016llx", static_cast<unsigned long long>(h));
    state.SetLabel(label);
}

void region_cases(benchmark::internal::Benchmark* b) {
    // 1920x1080 (0) at sizes 0.05, 0.2 and 0.5; 4000x3000 (1) at 0.05 and
    // 0.2 (one thread at 0.5 would take over twenty minutes).
    for (int which : {0, 1})
        for (int size : {5, 20, 50})
            if (which == 0 || size < 50)
                for (int threads : {1, 12}) b->Args({threads, size, which});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}

}  // namespace

BENCHMARK(BM_GlowRegions)->Apply(region_cases);
