// Glow through the shared library, as a host calls it. The ratios against the
// literal filter and the exact-add ceiling come from kelrma_bench_internal,
// which runs the same scene on the statically linked code.
#include <benchmark/benchmark.h>

#include <KELRmaShaders.h>

#include <algorithm>
#include <vector>

#include "glow_scene.h"

namespace {

using namespace glow_bench;

void BM_Glow(benchmark::State& state) {
    const float size = static_cast<float>(state.range(0)) / 100.0f;
    Scene const& s = scene(0);
    std::vector<float> dst(s.image.size());
    std::vector<float> src = s.image;
    for (auto _ : state) {
        Glow(src.data(), dst.data(), kWidth, kHeight, kThreshold, size, kIntensity, kHue,
             kSaturation, kUseHLS, kRingIntensity, kRingWidth, kRayLength, kRayRegularity);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}

double fastest(std::vector<double> const& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

BENCHMARK(BM_Glow)
    ->Arg(2)
    ->Arg(5)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
