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
void Fbm3D_8(benchmark::State& s) {
    run(s, [](const Point& q) { return Fbm(3, q.x, q.y, q.z, 8.0f, 2.0f, 0.5f); });
}
void Turbulence3D_8(benchmark::State& s) {
    run(s, [](const Point& q) { return Turbulence(3, q.x, q.y, q.z, 8.0f, 2.0f, 0.5f); });
}

BENCHMARK(GNoise1D)->Arg(kRandom)->Arg(kRaster);
BENCHMARK(GNoise2D)->Arg(kRandom)->Arg(kRaster);
BENCHMARK(GNoise3D)->Arg(kRandom)->Arg(kRaster);
BENCHMARK(VNoise3D)->Arg(kRandom)->Arg(kRaster);
BENCHMARK(Fbm3D_8)->Arg(kRandom)->Arg(kRaster);
BENCHMARK(Turbulence3D_8)->Arg(kRandom)->Arg(kRaster);

#if defined(KELRMA_BENCH_STB_PERLIN)
void StbPerlinNoise3(benchmark::State& s) {
    run(s, [](const Point& q) { return stb_perlin_noise3(q.x, q.y, q.z, 0, 0, 0); });
}
void StbPerlinFbm3_8(benchmark::State& s) {
    run(s, [](const Point& q) { return stb_perlin_fbm_noise3(q.x, q.y, q.z, 2.0f, 0.5f, 8); });
}
BENCHMARK(StbPerlinNoise3)->Arg(kRandom)->Arg(kRaster);
BENCHMARK(StbPerlinFbm3_8)->Arg(kRandom)->Arg(kRaster);
#endif

#if defined(KELRMA_BENCH_LIBNOISE)
void LibnoiseGradientCoherent3D(benchmark::State& s) {
    run(s, [](const Point& q) {
        return static_cast<float>(noise::GradientCoherentNoise3D(q.x, q.y, q.z));
    });
}
template <int Octaves>
void LibnoisePerlin(benchmark::State& s) {
    noise::module::Perlin perlin;
    perlin.SetOctaveCount(Octaves);
    perlin.SetFrequency(1.0);
    perlin.SetLacunarity(2.0);
    perlin.SetPersistence(0.5);
    run(s,
        [&perlin](const Point& q) { return static_cast<float>(perlin.GetValue(q.x, q.y, q.z)); });
}
BENCHMARK(LibnoiseGradientCoherent3D)->Arg(kRandom)->Arg(kRaster);
BENCHMARK_TEMPLATE(LibnoisePerlin, 1)->Arg(kRandom)->Arg(kRaster);
BENCHMARK_TEMPLATE(LibnoisePerlin, 8)->Arg(kRandom)->Arg(kRaster);
#endif

}  // namespace
