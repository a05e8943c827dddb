// Glow filter internals: Glow (the library's code, linked statically, so this
// binary holds one copy of it) against the literal filter, and the ceiling of
// the exact adds alone. Every case reports channel-cell adds per second
// (one add = one channel of one accumulation cell receiving one source's
// weighted kernel value), so the three rates compare directly.
#include <benchmark/benchmark.h>

#include <KELRmaShaders.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#if defined(__x86_64__)
#  include <immintrin.h>
#endif

#include "../tests/glow_reference.h"
#include "base/portable.h"
#include "exact_add.h"
#include "glow/copies.h"
#include "glow/glow.h"
#include "glow/kernel.h"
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

// The kernel side and the channel-cell adds of one call, as a rate too.
void report_adds(benchmark::State& state, int n, double adds) {
    state.counters["n"] = n;
    state.counters["adds_per_call"] = adds;
    state.counters["adds"] =
        benchmark::Counter(adds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Glow(benchmark::State& state) {
    const float size = static_cast<float>(state.range(0)) / 100.0f;
    auto const [s, n] = scene_for(size);
    time_glow(state, s, size);
    report_adds(state, n, s.adds);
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
    report_adds(state, n, s.adds);
}

// The ceiling: the exact add alone (float to double, add, back to float),
// the scatter's inner loop in the AVX2 copy's form, over one long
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
        for (std::size_t p = 0; p < passes; ++p) add_exact(acc.data(), k.data(), len);
        benchmark::DoNotOptimize(acc.data());
        benchmark::ClobberMemory();
    }
    state.counters["adds_per_call"] = static_cast<double>(passes * len);
    state.counters["adds"] = benchmark::Counter(static_cast<double>(passes * len),
                                                benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(exact_add_name());
}

// One kernel row added to an accumulation row, float(double(acc) + k), with
// AVX2 where the build can compile it: the plain scatter's only loop.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#  define KEL_BENCH_AVX2 1
__attribute__((target("avx2"))) void add_row_avx2(float* acc, double const* k, size_t len) {
    size_t t = 0;
    for (; t + 4 <= len; t += 4)
        _mm_storeu_ps(acc + t, _mm256_cvtpd_ps(_mm256_add_pd(_mm256_cvtps_pd(_mm_loadu_ps(acc + t)),
                                                             _mm256_loadu_pd(k + t))));
    for (; t < len; ++t) acc[t] = static_cast<float>(static_cast<double>(acc[t]) + k[t]);
}
#endif

void add_row(bool avx2, float* acc, double const* k, size_t len) {
#ifdef KEL_BENCH_AVX2
    if (avx2) return add_row_avx2(acc, k, len);
#endif
    (void)avx2;
    for (size_t t = 0; t < len; ++t)
        acc[t] = static_cast<float>(static_cast<double>(acc[t]) + k[t]);
}

// A plain exact scatter of the same sources: source by source, column by
// column, each clipped kernel row added with one AVX2 loop (when the
// processor has it), into a whole-image accumulation buffer that starts at
// zero. No finding of sources, no composition: what Glow's fixed costs are
// measured against.
void BM_PlainScatter(benchmark::State& state) {
    const float size = static_cast<float>(state.range(0)) / 100.0f;
    auto const [s, n] = scene_for(size);
    const int r = n / 2;
    std::vector<float> gk(3 * static_cast<size_t>(n) * n), rk(gk.size());
    kel::compute_glow_kernels(gk.data(), rk.data(), n, kHue, kSaturation, kUseHLS, kRingWidth,
                              kRayLength, kRayRegularity);
    const float G = static_cast<float>(
        std::pow(static_cast<double>(static_cast<float>(kIntensity * 10.0)), 1.2000000476837158));
    const float T = kRingIntensity * G;
    std::vector<double> k(gk.size());
    for (size_t t = 0; t < k.size(); ++t)
        k[t] = static_cast<double>(G) * gk[t] + static_cast<double>(T) * rk[t];
    std::vector<int> xs, ys;
    for (int x = 0; x < kWidth; ++x)
        for (int y = 0; y < kHeight; ++y) {
            float const* p = &s.image[4 * (static_cast<size_t>(y) * kWidth + x)];
            if (p[0] >= kThreshold || p[1] >= kThreshold || p[2] >= kThreshold) {
                xs.push_back(x);
                ys.push_back(y);
            }
        }
    std::vector<float> acc(3 * static_cast<size_t>(kWidth) * kHeight);
    const bool avx2 = kel::cpu_has_avx2();
    for (auto _ : state) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (size_t i = 0; i < xs.size(); ++i) {
            const int x = xs[i], y = ys[i];
            const int kx0 = std::max(0, r - x), kx1 = std::min(n, kWidth + r - x);
            const int ky0 = std::max(0, r - y), ky1 = std::min(n, kHeight + r - y);
            const size_t len = 3 * static_cast<size_t>(kx1 - kx0);
            for (int ky = ky0; ky < ky1; ++ky)
                add_row(avx2, &acc[3 * (static_cast<size_t>(y + ky - r) * kWidth + (x + kx0 - r))],
                        &k[3 * (static_cast<size_t>(ky) * n + kx0)], len);
        }
        benchmark::DoNotOptimize(acc.data());
        benchmark::ClobberMemory();
    }
    state.counters["n"] = n;
    state.counters["adds"] =
        benchmark::Counter(s.adds, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(avx2 ? "avx2" : "scalar");
}

// Glow with each of the glow's copies forced in turn (argument 0: the
// copy's place in the table, best first), at size 0.05: the margin of each
// vector form over the next.
void BM_GlowCopy(benchmark::State& state) {
    auto& copies = kel::glow_copies();
    if (static_cast<std::size_t>(state.range(0)) >= copies.size()) {
        state.SkipWithError("this build has fewer copies");
        return;
    }
    char const* name = copies[static_cast<std::size_t>(state.range(0))].name;
    if (!copies.select(name)) {
        state.SkipWithError("this processor lacks the copy");
        return;
    }
    auto const [s, n] = scene_for(0.05f);
    time_glow(state, s, 0.05f);
    copies.select(nullptr);
    report_adds(state, n, s.adds);
    state.SetLabel(name);
}

}  // namespace

BENCHMARK(BM_GlowCopy)->DenseRange(0, 2)->Apply(whole_image);
BENCHMARK(BM_Glow)->Arg(2)->Arg(5)->Arg(10)->Apply(whole_image);
BENCHMARK(BM_GlowLiteral)->Arg(5)->Arg(10)->Apply(whole_image);
BENCHMARK(BM_PlainScatter)->Arg(2)->Apply(whole_image);
BENCHMARK(BM_Ceiling)->Arg(5)->Arg(10)->Apply(whole_image);
