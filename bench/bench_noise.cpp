// Lattice noise per call over the two fixed point sets, beside the gradient
// noise of libraries in common use, on the same points. Every result is
// summed so nothing is optimised away; "per_call" is the time per point.
// bench/summarize.py turns a JSON run into the table of bench/README.md.
#include <benchmark/benchmark.h>

#include <KELRmaShaders.h>

#include "bench_points.h"

#if defined(KELRMA_BENCH_STB_PERLIN)
#  define STB_PERLIN_IMPLEMENTATION
#  include <stb_perlin.h>
#endif
#if defined(KELRMA_BENCH_LIBNOISE)
#  include <noise.h>
#endif

namespace {

using bench::Point;

enum Set {
    kRandom = 0,
    kRaster = 1
};

const std::vector<Point>& points(const benchmark::State& state) {
    return state.range(0) == kRandom ? bench::random_points() : bench::raster_points();
}

template <class F>
void run(benchmark::State& state, F f) {
    const std::vector<Point>& p = points(state);
    f(p[0]);  // any first-use table fill stays out of the timing
    for (auto _ : state) {
        float sum = 0.0f;
        for (const Point& q : p) sum += f(q);
        benchmark::DoNotOptimize(sum);
    }
    // Seconds per point, shown with an SI prefix ("26.7n" is 26.7 ns).
    state.counters["per_call"] = benchmark::Counter(
        static_cast<double>(p.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(state.range(0) == kRandom ? "random" : "raster");
}

void GNoise1D(benchmark::State& s) {
    run(s, [](const Point& q) { return GNoise(1, q.x, q.y, q.z); });
}
void GNoise2D(benchmark::State& s) {
    run(s, [](const Point& q) { return GNoise(2, q.x, q.y, q.z); });
}
void GNoise3D(benchmark::State& s) {
    run(s, [](const Point& q) { return GNoise(3, q.x, q.y, q.z); });
}
void VNoise3D(benchmark::State& s) {
    run(s, [](const Point& q) { return VNoise(3, q.x, q.y, q.z); });
}
// The fractal sums at Octaves octaves, lacunarity 2, gain 0.5.
template <int Octaves>
void Fbm1D(benchmark::State& s) {
    run(s, [](const Point& q) {
        return Fbm(1, q.x, q.y, q.z, static_cast<float>(Octaves), 2.0f, 0.5f);
    });
}
template <int Octaves>
void Fbm2D(benchmark::State& s) {
    run(s, [](const Point& q) {
        return Fbm(2, q.x, q.y, q.z, static_cast<float>(Octaves), 2.0f, 0.5f);
    });
}
template <int Octaves>
void Fbm3D(benchmark::State& s) {
    run(s, [](const Point& q) {
        return Fbm(3, q.x, q.y, q.z, static_cast<float>(Octaves), 2.0f, 0.5f);
    });
}
template <int Octaves>
void Turbulence3D(benchmark::State& s) {
    run(s, [](const Point& q) {
        return Turbulence(3, q.x, q.y, q.z, static_cast<float>(Octaves), 2.0f, 0.5f);
    });
}

// Every fractal case at these octave counts.
#define KELRMA_BENCH_OCTAVES(name)                         \
  BENCHMARK_TEMPLATE(name, 1)->Arg(kRandom)->Arg(kRaster); \
  BENCHMARK_TEMPLATE(name, 2)->Arg(kRandom)->Arg(kRaster); \
  BENCHMARK_TEMPLATE(name, 3)->Arg(kRandom)->Arg(kRaster); \
  BENCHMARK_TEMPLATE(name, 4)->Arg(kRandom)->Arg(kRaster); \
  BENCHMARK_TEMPLATE(name, 8)->Arg(kRandom)->Arg(kRaster); \
  BENCHMARK_TEMPLATE(name, 16)->Arg(kRandom)->Arg(kRaster)

BENCHMARK(GNoise1D)->Arg(kRandom)->Arg(kRaster);
BENCHMARK(GNoise2D)->Arg(kRandom)->Arg(kRaster);
BENCHMARK(GNoise3D)->Arg(kRandom)->Arg(kRaster);
BENCHMARK(VNoise3D)->Arg(kRandom)->Arg(kRaster);
KELRMA_BENCH_OCTAVES(Fbm1D);
KELRMA_BENCH_OCTAVES(Fbm2D);
KELRMA_BENCH_OCTAVES(Fbm3D);
KELRMA_BENCH_OCTAVES(Turbulence3D);

#if defined(KELRMA_BENCH_STB_PERLIN)
void StbPerlinNoise3(benchmark::State& s) {
    run(s, [](const Point& q) { return stb_perlin_noise3(q.x, q.y, q.z, 0, 0, 0); });
}
template <int Octaves>
void StbPerlinFbm3(benchmark::State& s) {
    run(s,
        [](const Point& q) { return stb_perlin_fbm_noise3(q.x, q.y, q.z, 2.0f, 0.5f, Octaves); });
}
template <int Octaves>
void StbPerlinTurbulence3(benchmark::State& s) {
    run(s, [](const Point& q) {
        return stb_perlin_turbulence_noise3(q.x, q.y, q.z, 2.0f, 0.5f, Octaves);
    });
}
BENCHMARK(StbPerlinNoise3)->Arg(kRandom)->Arg(kRaster);
KELRMA_BENCH_OCTAVES(StbPerlinFbm3);
KELRMA_BENCH_OCTAVES(StbPerlinTurbulence3);
#endif

#if defined(KELRMA_BENCH_LIBNOISE)
void LibnoiseGradientCoherent3D(benchmark::State& s) {
    run(s, [](const Point& q) {
        return static_cast<float>(noise::GradientCoherentNoise3D(q.x, q.y, q.z));
    });
}
// The signed sum (Perlin) and the sum of absolute values (Billow), each at
// Octaves octaves, lacunarity 2, persistence 0.5.
template <class Module, int Octaves>
void libnoise_sum(benchmark::State& s) {
    Module m;
    m.SetOctaveCount(Octaves);
    m.SetFrequency(1.0);
    m.SetLacunarity(2.0);
    m.SetPersistence(0.5);
    run(s, [&m](const Point& q) { return static_cast<float>(m.GetValue(q.x, q.y, q.z)); });
}
template <int Octaves>
void LibnoisePerlin(benchmark::State& s) {
    libnoise_sum<noise::module::Perlin, Octaves>(s);
}
template <int Octaves>
void LibnoiseBillow(benchmark::State& s) {
    libnoise_sum<noise::module::Billow, Octaves>(s);
}
BENCHMARK(LibnoiseGradientCoherent3D)->Arg(kRandom)->Arg(kRaster);
KELRMA_BENCH_OCTAVES(LibnoisePerlin);
KELRMA_BENCH_OCTAVES(LibnoiseBillow);
#endif

}  // namespace
