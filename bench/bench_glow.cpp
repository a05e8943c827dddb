// Glow through the shared library, as a host calls it. The ratios against the
// literal filter and the exact-add ceiling come from kelrma_bench_internal,
// which runs the same scene on the statically linked code.
#include <benchmark/benchmark.h>

#include <KELRmaShaders.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "glow_scene.h"

namespace {

using namespace glow_bench;

void BM_Glow(benchmark::State& state) {
    time_glow(state, scene(0), static_cast<float>(state.range(0)) / 100.0f);
}

// Interrupt latency on a large kernel: a 4000 x 3000 image with 1 % glow
// sources and size 1 (n = 3001), an interrupt that fires a given time after
// the first poll, as a host's Ctrl-C would. Each iteration reports, as its
// time, how long after the firing the next poll came: the work the filter
// had in hand. The firing times step through 1, 2, 3, ... seconds.
struct Latency {
    std::chrono::steady_clock::time_point first, fire;
    bool started = false, fired = false;
    double lateness = 0;
    double after = 1.0;
};
Latency g_latency;

int fire_after() {
    Latency& l = g_latency;
    const auto now = std::chrono::steady_clock::now();
    if (!l.started) {
        l.started = true;
        l.first = now;
        l.fire = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(l.after));
    }
    if (now < l.fire) return 0;
    if (!l.fired) {
        l.fired = true;
        l.lateness = std::chrono::duration<double>(now - l.fire).count();
    }
    return 1;
}

void BM_GlowInterruptLatency(benchmark::State& state) {
    constexpr int w = 4000, h = 3000;
    static std::vector<float> image;
    if (image.empty()) {
        std::mt19937 g(11);
        std::uniform_real_distribution<float> dim(0.0f, 0.6f), unit(0.0f, 1.0f);
        image.resize(4 * static_cast<size_t>(w) * h);
        for (size_t p = 0; p < static_cast<size_t>(w) * h; ++p) {
            for (int c = 0; c < 3; ++c) image[4 * p + c] = dim(g);
            image[4 * p + 3] = 1.0f;
            if (unit(g) < 0.01f) image[4 * p] = 1.0f;
        }
    }
    std::vector<float> dst(image.size());
    double worst = 0;
    int k = 0;
    for (auto _ : state) {
        g_latency = Latency{};
        g_latency.after = 1.0 + k++;
        Glow(static_cast<void*>(image.data()), static_cast<void*>(dst.data()), w, h, kThreshold,
             1.0f, kIntensity, kHue, kSaturation, kUseHLS, kRingIntensity, kRingWidth, kRayLength,
             kRayRegularity, nullptr, fire_after, nullptr, nullptr);
        state.SetIterationTime(g_latency.lateness);
        worst = std::max(worst, g_latency.lateness);
    }
    state.counters["worst_s"] = worst;
}

}  // namespace

BENCHMARK(BM_Glow)->Arg(2)->Arg(5)->Arg(10)->Apply(whole_image);
BENCHMARK(BM_GlowInterruptLatency)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
