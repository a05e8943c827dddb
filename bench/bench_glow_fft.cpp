// The fast glow of libkelrma against the exact classic Glow: its time on one
// thread and on a pool of the caller's threads, at 1920 x 1080 (the glow
// benches' scene) and 4000 x 3000 (the same recipe), and its largest
// difference from the exact glow by size.
#include <benchmark/benchmark.h>

#include <KELRmaShaders.h>
#include <kelrma/glow_fft.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "glow_scene.h"

namespace {

using namespace glow_bench;

// The glow scene's recipe at any size: dim colours, 5 % glow sources.
std::vector<float> const& image(int w, int h) {
    static std::map<std::pair<int, int>, std::vector<float>> images;
    std::vector<float>& im = images[{w, h}];
    if (!im.empty()) return im;
    if (w == kWidth && h == kHeight) return im = scene(0).image;
    return im = scene_image(w, h);
}

// The caller's threads: the calling one and threads - 1 more, each taking
// the next task.
struct Pool {
    int threads;
    static void run(void* context, int tasks, void (*task)(void*, int), void* arg) {
        const int threads = static_cast<Pool*>(context)->threads;
        std::atomic<int> next{0};
        auto work = [&] {
            for (int i; (i = next++) < tasks;) task(arg, i);
        };
        std::vector<std::thread> others;
        for (int t = 1; t < threads && t < tasks; ++t) others.emplace_back(work);
        work();
        for (auto& t : others) t.join();
    }
};

// Arguments: width, height, size in hundredths, threads.
void BM_GlowFft(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const kelrma::GlowParams p = array_params(static_cast<float>(state.range(2)) / 100.0f);
    Pool pool{static_cast<int>(state.range(3))};
    const kelrma::Executor executor{&Pool::run, &pool};
    std::vector<float> const& src = image(w, h);
    std::vector<float> dst(src.size());
    for (auto _ : state) {
        if (kelrma::glow_fft(src.data(), dst.data(), w, h, p, nullptr,
                             pool.threads > 1 ? &executor : nullptr) != kelrma::GlowStatus::done)
            state.SkipWithError("glow_fft did not finish");
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}

// The exact Glow on one thread, for the ratio. Arguments: width, height,
// size in hundredths.
void BM_GlowExact(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const kelrma::GlowParams p = array_params(static_cast<float>(state.range(2)) / 100.0f);
    std::vector<float> src = image(w, h);
    std::vector<float> dst(src.size());
    for (auto _ : state) {
        Glow(src.data(), dst.data(), w, h, p.threshold, p.size, p.intensity, p.hue, p.saturation,
             p.use_hls, p.ring_intensity, p.ring_width, p.ray_length, p.ray_regularity);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}

// The largest relative difference of a destination channel from the exact
// glow's over the 1920 x 1080 scene (max_rel), and the largest absolute one
// (max_abs), both colour modes. The time is the exact glow's and the fast
// one's together. Argument: size in hundredths.
void BM_GlowFftError(benchmark::State& state) {
    const float size = static_cast<float>(state.range(0)) / 100.0f;
    std::vector<float> src = image(kWidth, kHeight);
    double rel = 0.0, abs = 0.0;
    for (auto _ : state) {
        for (int hls = 0; hls < 2; ++hls) {
            kelrma::GlowParams p = array_params(size);
            p.use_hls = hls;
            std::vector<float> fast(src.size()), exact(src.size());
            kelrma::glow_fft(src.data(), fast.data(), kWidth, kHeight, p);
            Glow(src.data(), exact.data(), kWidth, kHeight, p.threshold, p.size, p.intensity, p.hue,
                 p.saturation, p.use_hls, p.ring_intensity, p.ring_width, p.ray_length,
                 p.ray_regularity);
            for (std::size_t i = 0; i < src.size(); ++i) {
                const double d = std::fabs(static_cast<double>(fast[i]) - exact[i]);
                const double m = std::fabs(static_cast<double>(exact[i]));
                rel = std::max(rel, m > 0.0 ? d / m : d);
                abs = std::max(abs, d);
            }
        }
    }
    state.counters["max_rel"] = rel;
    state.counters["max_abs"] = abs;
}

}  // namespace

BENCHMARK(BM_GlowFft)
    ->Args({1920, 1080, 20, 1})
    ->Args({1920, 1080, 20, 12})
    ->Args({4000, 3000, 50, 1})
    ->Args({4000, 3000, 50, 12})
    ->Args({4000, 3000, 100, 1})
    ->Args({4000, 3000, 100, 12})
    ->Apply(whole_image);
BENCHMARK(BM_GlowExact)->Args({1920, 1080, 20})->Apply(whole_image);
BENCHMARK(BM_GlowFftError)
    ->Arg(5)
    ->Arg(10)
    ->Arg(20)
    ->Arg(50)
    ->Arg(100)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
