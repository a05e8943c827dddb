// The library's own maths functions against the host's, on the arguments the
// glow passes them, and the kernel build that calls them most: one pow per
// kernel cell. per_call is the time of one call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "base/maths.h"
#include "glow/kernel.h"

namespace {

constexpr int kArgs = 4096;

// Ray mask values in [0, 1], ring weight arguments -19.75 q^2 for q in
// [-10.7, 5.6], and angles over a turn.
std::vector<double> const& args(int which) {
    static std::vector<double> sets[3];
    std::vector<double>& v = sets[which];
    if (!v.empty()) return v;
    std::mt19937_64 g(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < kArgs; ++i) {
        const double u = unit(g);
        const double q = -10.7 + 16.3 * u;
        v.push_back(which == 0   ? static_cast<double>(static_cast<float>(u))
                    : which == 1 ? -19.75 * q * q
                                 : static_cast<double>(static_cast<float>(6.283185307179586 * u)));
    }
    return v;
}

template <class F>
void run(benchmark::State& state, int which, F f) {
    std::vector<double> const& a = args(which);
    double sum = 0.0;
    for (auto _ : state) {
        for (double x : a) sum += f(x);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kArgs,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

constexpr double kY = static_cast<double>(1.2f);

void BM_MathsPow(benchmark::State& s) {
    run(s, 0, [](double x) { return kel::pow(x, kY); });
}
void BM_HostPow(benchmark::State& s) {
    run(s, 0, [](double x) { return std::pow(x, kY); });
}
void BM_MathsExp(benchmark::State& s) {
    run(s, 1, [](double x) { return kel::exp(x); });
}
void BM_HostExp(benchmark::State& s) {
    run(s, 1, [](double x) { return std::exp(x); });
}
void BM_MathsSinCos(benchmark::State& s) {
    run(s, 2, [](double x) { return kel::sin(x) + kel::cos(x); });
}
void BM_HostSinCos(benchmark::State& s) {
    run(s, 2, [](double x) { return std::sin(x) + std::cos(x); });
}

// One kernel build of side n (a 1920 x 1080 image with size 0.1 gives 109).
void BM_KernelBuild(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<float> gk(3 * static_cast<std::size_t>(n) * static_cast<std::size_t>(n)),
        rk(gk.size());
    for (auto _ : state) {
        kel::compute_glow_kernels(gk.data(), rk.data(), n, 40.0f, 0.5f, 0, 0.5f, 0.8f, 0.3f);
        benchmark::DoNotOptimize(gk.data());
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_MathsPow);
BENCHMARK(BM_HostPow);
BENCHMARK(BM_MathsExp);
BENCHMARK(BM_HostExp);
BENCHMARK(BM_MathsSinCos);
BENCHMARK(BM_HostSinCos);
BENCHMARK(BM_KernelBuild)->Arg(109)->Arg(481)->Unit(benchmark::kMillisecond);
