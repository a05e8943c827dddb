// The AVX2 fractal sums' noise alone: gradient noise at the eight (or four)
// points of one call's octaves, lacunarity 2, with no running sum, no
// normalisation and no call, so consecutive points overlap as far as the
// processor lets them. Beside Fbm3D<8> and Fbm3D<4> in kelrma_bench it shows
// how much of a fractal sum is the noise itself. "per_call" is the time per
// point (per eight or four octaves).
#include <benchmark/benchmark.h>

#include <vector>

#include "base/portable.h"
#include "bench_points.h"
#include "noise/lattice.h"

#if defined(KEL_X86_64) && (defined(__GNUC__) || defined(__clang__))
#  include <immintrin.h>

// The same target region as the library's AVX2 copy.
KEL_AVX2_REGION_BEGIN
#  include "noise/gradient_avx2.h"

namespace {

// The sum of every octave's noise over the points, Octaves of them a point.
template <int Octaves>
double octave_noise(const std::vector<bench::Point>& points) {
    namespace avx2 = kel::noise::avx2;
    const __m128 l = _mm_set_ps(1.0f, 2.0f, 2.0f, 2.0f);
    __m128 sum = _mm_setzero_ps();
    for (const bench::Point& q : points) {
        __m128 p[Octaves];
        p[0] = _mm_set_ps(0.0f, q.z, q.y, q.x);
        for (int k = 1; k < Octaves; ++k) p[k] = _mm_mul_ps(p[k - 1], l);
        avx2::Floats<Octaves> n{};
        avx2::gnoise_lanes<3>(p, n);
        sum = _mm_add_ps(sum, Octaves == 8 ? _mm_add_ps(n.lo, n.hi) : n.lo);
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, sum);
    return static_cast<double>(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
}

}  // namespace

KEL_AVX2_REGION_END

namespace {

template <int Octaves>
void NoiseCore3D(benchmark::State& state) {
    if (!kel::cpu_has_avx2()) {
        state.SkipWithError("this processor has no AVX2");
        return;
    }
    kel::noise::ensure_gradient_table();
    const std::vector<bench::Point>& p =
        state.range(0) == 0 ? bench::random_points() : bench::raster_points();
    for (auto _ : state) benchmark::DoNotOptimize(octave_noise<Octaves>(p));
    state.counters["per_call"] = benchmark::Counter(
        static_cast<double>(p.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(state.range(0) == 0 ? "random" : "raster");
}
BENCHMARK_TEMPLATE(NoiseCore3D, 4)->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(NoiseCore3D, 8)->Arg(0)->Arg(1);

}  // namespace

#endif
