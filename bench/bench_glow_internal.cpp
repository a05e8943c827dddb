// Glow filter internals: Glow (the library's code, linked statically, so this
// binary holds one copy of it) against the literal filter, and the ceiling of
// the exact adds alone. Every case reports channel-cell adds per second
// (one add = one channel of one accumulation cell receiving one source's
// weighted kernel value), so the three rates compare directly.
#include <benchmark/benchmark.h>

#include <KELRmaShaders.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "../tests/glow_reference.h"
#include "glow/glow.h"
#include "glow/kernel.h"
#include "glow/scatter.h"
#include "glow_scene.h"

namespace {

using namespace glow_bench;

struct Sized {
    Scene const& s;
    int n;
};

Sized scene_for(float size) {
    const int n = kel::glow_kernel_size(kWidth, kHeight, size);
    return {scene(n), n};
}

void BM_Glow(benchmark::State& state) {
    const float size = static_cast<float>(state.range(0)) / 100.0f;
    auto const [s, n] = scene_for(size);
    std::vector<float> dst(s.image.size());
    std::vector<float> src = s.image;
    for (auto _ : state) {
        Glow(src.data(), dst.data(), kWidth, kHeight, kThreshold, size, kIntensity, kHue,
             kSaturation, kUseHLS, kRingIntensity, kRingWidth, kRayLength, kRayRegularity);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.counters["n"] = n;
    state.counters["adds_per_call"] = s.adds;
    state.counters["adds"] =
        benchmark::Counter(s.adds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_GlowLiteral(benchmark::State& state) {
    const float size = static_cast<float>(state.range(0)) / 100.0f;
    auto const [s, n] = scene_for(size);
    std::vector<float> dst(s.image.size());
    std::vector<float> src = s.image;
    for (auto _ : state) {
        std::vector<float> gk(3 * static_cast<size_t>(n) * n), rk(gk.size());
        kel::compute_glow_kernels(gk.data(), rk.data(), n, kHue, kSaturation, kUseHLS, kRingWidth,
                                  kRayLength, kRayRegularity);
        glow_reference::filter(src.data(), dst.data(), kWidth, kHeight, gk.data(), rk.data(), n,
                               kThreshold, kIntensity, kUseHLS, kRingIntensity, nullptr, nullptr,
                               nullptr, nullptr);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.counters["n"] = n;
    state.counters["adds_per_call"] = s.adds;
    state.counters["adds"] =
        benchmark::Counter(s.adds, benchmark::Counter::kIsIterationInvariantRate);
}

// The ceiling: the exact add alone (float to double, add, back to float),
// the library's own inner loop on the same instruction set, over one long
// contiguous stretch: a float buffer and a double addend that together fill
// about 384 KiB of the second-level cache.
void BM_Ceiling(benchmark::State& state) {
    const float size = static_cast<float>(state.range(0)) / 100.0f;
    auto const [s, n] = scene_for(size);
    constexpr std::size_t len = 32 * 1024;
    std::vector<float> acc(len, 0.0f);
    std::vector<double> k(len);
    for (std::size_t t = 0; t < len; ++t) k[t] = 1e-7 * static_cast<double>(t % 1000);
    const std::size_t passes = static_cast<std::size_t>(s.adds / len + 0.5);
    for (auto _ : state) {
        for (std::size_t p = 0; p < passes; ++p) kel::add_exact(acc.data(), k.data(), len);
        benchmark::DoNotOptimize(acc.data());
        benchmark::ClobberMemory();
    }
    state.counters["adds_per_call"] = static_cast<double>(passes * len);
    state.counters["adds"] = benchmark::Counter(static_cast<double>(passes * len),
                                                benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(kel::scatter_target());
}

}  // namespace

// Other work on the machine only ever adds time: the fastest repetition is
// the steadiest figure, so it is reported beside the median.
double fastest(std::vector<double> const& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_Glow)
    ->Arg(5)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_GlowLiteral)
    ->Arg(5)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_Ceiling)
    ->Arg(5)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
