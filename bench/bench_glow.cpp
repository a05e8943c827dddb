// Glow filter: the library's Glow against the literal filter, and the ceiling
// of the exact adds alone. Every case reports channel-cell adds per second
// (one add = one channel of one accumulation cell receiving one source's
// weighted kernel value), so the three rates compare directly.
#include <benchmark/benchmark.h>

#include <KELRmaShaders.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#if defined(__x86_64__)
#  include <immintrin.h>
#endif

#include "../tests/glow_reference.h"
#include "glow/glow.h"
#include "glow/kernel.h"
#include "glow/simd.h"
#include "kit/portable.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr float kThreshold = 0.9f;

struct Scene {
    std::vector<float> image;
    int n = 0;
    double adds = 0;  // channel-cell adds of one call
};

// 5 % of the pixels, at random positions, are glow sources.
Scene const& scene(float size) {
    static Scene scenes[3];
    Scene& s = scenes[size > 0.075f ? 2 : (size > 0.035f ? 1 : 0)];
    if (!s.image.empty()) return s;
    std::mt19937 g(2026);
    std::uniform_real_distribution<float> dim(0.0f, 0.6f), unit(0.0f, 1.0f);
    s.image.resize(4 * static_cast<size_t>(kWidth) * kHeight);
    s.n = kel::glow_kernel_size(kWidth, kHeight, size);
    const int r = s.n / 2;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            float* p = &s.image[4 * (static_cast<size_t>(y) * kWidth + x)];
            p[0] = dim(g);
            p[1] = dim(g);
            p[2] = dim(g);
            p[3] = 1.0f;
            if (unit(g) < 0.05f) {
                p[std::uniform_int_distribution<int>(0, 2)(g)] = 1.0f;
                const int cols = std::min(kWidth, x + r + 1) - std::max(0, x - r);
                const int rows = std::min(kHeight, y + r + 1) - std::max(0, y - r);
                s.adds += 3.0 * cols * rows;
            }
        }
    return s;
}

// Settings of a typical glow.
constexpr float kIntensity = 0.6f, kHue = 40.0f, kSaturation = 0.5f, kRingIntensity = 0.4f,
                kRingWidth = 0.5f, kRayLength = 0.8f, kRayRegularity = 0.3f;
constexpr int kUseHLS = 0;

void BM_Glow(benchmark::State& state) {
    const float size = static_cast<float>(state.range(0)) / 100.0f;
    Scene const& s = scene(size);
    std::vector<float> dst(s.image.size());
    std::vector<float> src = s.image;
    for (auto _ : state) {
        Glow(src.data(), dst.data(), kWidth, kHeight, kThreshold, size, kIntensity, kHue,
             kSaturation, kUseHLS, kRingIntensity, kRingWidth, kRayLength, kRayRegularity);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.counters["n"] = s.n;
    state.counters["adds_per_call"] = s.adds;
    state.counters["adds"] = benchmark::Counter(s.adds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_GlowLiteral(benchmark::State& state) {
    const float size = static_cast<float>(state.range(0)) / 100.0f;
    Scene const& s = scene(size);
    std::vector<float> dst(s.image.size());
    std::vector<float> src = s.image;
    const int n = s.n;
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
    state.counters["adds"] = benchmark::Counter(s.adds, benchmark::Counter::kIsIterationInvariantRate);
}

// The ceiling: the exact add alone (float to double, add, back to float),
// the library's own inner loop on the same instruction set, over one long
// contiguous stretch: a float buffer and a double addend that together fill
// about 384 KiB of the second-level cache.
void BM_Ceiling(benchmark::State& state) {
    const float size = static_cast<float>(state.range(0)) / 100.0f;
    Scene const& s = scene(size);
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
    state.SetLabel(kel::instruction_set());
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
    Scene const& s = scene(size);
    const int n = s.n, r = n / 2;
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

// Other work on the machine only ever adds time: the fastest repetition is
// the steadiest figure, so it is reported beside the median.
double fastest(std::vector<double> const& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_Glow)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_GlowLiteral)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_Glow)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_PlainScatter)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_GlowInterruptLatency)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ceiling)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->ComputeStatistics("min", fastest);
