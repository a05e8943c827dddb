// Internal: lanes of floats and doubles as small value types with the few
// operations the vector forms of the noise use, so that each vector form
// takes the steps of its scalar form under the same names. Floats<4> and
// Doubles<2> are SSE2 registers, which x86-64 always has; Floats<8>,
// Doubles<4> and Doubles<8> hold AVX2 registers, and their operations are
// compiled in a target region: only code compiled for AVX2 may use them,
// and such code splits coordinates by the floor instruction, which SSE2
// lacks. Elsewhere the scalar forms are used.
#pragma once

#include <cfloat>
#include <cstdint>

#include "base/portable.h"
#include "noise/lattice.h"

#if defined(__SSE2__)
#  include <immintrin.h>

namespace kel {
namespace noise {
namespace lanes {

// N lanes of floats: lanes 0-3, and 4-7 with eight (hi is unused with four).
template <int N>
struct Floats {
    static_assert(N == 4 || N == 8, "four or eight lanes");
    __m128 lo, hi;
};

KEL_ALWAYS_INLINE Floats<4> floats(__m128 v) {
    Floats<4> f{};
    f.lo = v;
    return f;
}

// N lanes of doubles: two in an SSE2 register, four or eight in one or two
// AVX2 registers.
template <int N>
struct Doubles {
    static_assert(N == 8, "two, four or eight lanes");
    __m256d lo, hi;
};
template <>
struct Doubles<4> {
    __m256d lo;
};
template <>
struct Doubles<2> {
    __m128d lo;
};

template <int N>
KEL_ALWAYS_INLINE Floats<N> operator-(Floats<N> a, float b) {
    a.lo = _mm_sub_ps(a.lo, _mm_set1_ps(b));
    if constexpr (N == 8) a.hi = _mm_sub_ps(a.hi, _mm_set1_ps(b));
    return a;
}

// ---- Two doubles -----------------------------------------------------------

KEL_ALWAYS_INLINE Doubles<2> operator+(Doubles<2> a, Doubles<2> b) {
    return {_mm_add_pd(a.lo, b.lo)};
}
KEL_ALWAYS_INLINE Doubles<2> operator-(Doubles<2> a, Doubles<2> b) {
    return {_mm_sub_pd(a.lo, b.lo)};
}
KEL_ALWAYS_INLINE Doubles<2> operator*(Doubles<2> a, Doubles<2> b) {
    return {_mm_mul_pd(a.lo, b.lo)};
}
KEL_ALWAYS_INLINE Doubles<2> operator*(double a, Doubles<2> b) {
    return {_mm_mul_pd(_mm_set1_pd(a), b.lo)};
}
KEL_ALWAYS_INLINE Doubles<2> operator-(double a, Doubles<2> b) {
    return {_mm_sub_pd(_mm_set1_pd(a), b.lo)};
}

KEL_ALWAYS_INLINE Doubles<2> load(const double* p) { return {_mm_load_pd(p)}; }
KEL_ALWAYS_INLINE double lane0(Doubles<2> a) { return _mm_cvtsd_f64(a.lo); }
KEL_ALWAYS_INLINE double lane1(Doubles<2> a) { return _mm_cvtsd_f64(_mm_unpackhi_pd(a.lo, a.lo)); }

// [a0, b0] and [a1, b1]: lane 0 or lane 1 of two pairs.
KEL_ALWAYS_INLINE Doubles<2> lanes0(Doubles<2> a, Doubles<2> b) {
    return {_mm_unpacklo_pd(a.lo, b.lo)};
}
KEL_ALWAYS_INLINE Doubles<2> lanes1(Doubles<2> a, Doubles<2> b) {
    return {_mm_unpackhi_pd(a.lo, b.lo)};
}
KEL_ALWAYS_INLINE Doubles<2> splat0(Doubles<2> a) { return lanes0(a, a); }
KEL_ALWAYS_INLINE Doubles<2> splat1(Doubles<2> a) { return lanes1(a, a); }

// Lanes 0-1 and 2-3 of four floats, widened (exactly: every float is a double).
KEL_ALWAYS_INLINE Doubles<2> widen01(Floats<4> v) { return {_mm_cvtps_pd(v.lo)}; }
KEL_ALWAYS_INLINE Doubles<2> widen23(Floats<4> v) {
    return {_mm_cvtps_pd(_mm_movehl_ps(v.lo, v.lo))};
}

// The rounding to single precision, kept in double.
KEL_ALWAYS_INLINE Doubles<2> round_to_float(Doubles<2> d) {
    return {_mm_cvtps_pd(_mm_cvtpd_ps(d.lo))};
}

// The steps of the scalar forms on lanes, each lane rounded where they round.
KEL_ALWAYS_INLINE Doubles<2> smoothstep2(Doubles<2> d) {
    return round_to_float(d * d * (3.0 - 2.0 * d));
}
KEL_ALWAYS_INLINE Doubles<2> lerp(Doubles<2> t, Doubles<2> x0, Doubles<2> x1) {
    return round_to_float(x0 + (x1 - x0) * t);
}
KEL_ALWAYS_INLINE Doubles<2> gradient_dot1(Doubles<2> gx, Doubles<2> fx) {
    return round_to_float(gx * fx);
}
KEL_ALWAYS_INLINE Doubles<2> gradient_dot2(Doubles<2> gx, Doubles<2> gy, Doubles<2> fx,
                                           Doubles<2> fy) {
    return round_to_float(gx * fx + gy * fy);
}
KEL_ALWAYS_INLINE Doubles<2> gradient_dot3(Doubles<2> gx, Doubles<2> gy, Doubles<2> gz,
                                           Doubles<2> fx, Doubles<2> fy, Doubles<2> fz) {
    return round_to_float(gx * fx + gy * fy + gz * fz);
}
KEL_ALWAYS_INLINE Doubles<2> spline_window(Doubles<2> w0, Doubles<2> w1, Doubles<2> w2,
                                           Doubles<2> w3, Doubles<2> t) {
    const Doubles<2> c3 = -0.5 * w0 + 1.5 * w1 - 1.5 * w2 + 0.5 * w3;
    const Doubles<2> c2 = w0 - 2.5 * w1 + 2.0 * w2 - 0.5 * w3;
    const Doubles<2> c1 = -0.5 * w0 + 0.5 * w2;
    const Doubles<2> c0 = w1;
    return round_to_float(((c3 * t + c2) * t + c1) * t + c0);
}

// The last lerp of a single point, between the two lanes of x: a float.
KEL_ALWAYS_INLINE float lerp_lanes(double t, Doubles<2> x) {
    const double x0 = lane0(x), x1 = lane1(x);
    return static_cast<float>(x0 + (x1 - x0) * t);
}

// ---- The coordinate split ----------------------------------------------------

// Whether every lane is finite.
KEL_ALWAYS_INLINE bool all_finite(__m128 v) {
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
    return _mm_movemask_ps(_mm_cmple_ps(magnitude, _mm_set1_ps(FLT_MAX))) == 0xF;
}

// split_coordinate of finite lanes: cells in the integer lanes, fractions in
// the float lanes. A float of magnitude 2^31 or more is a multiple of 256
// with no fraction, so its lane is set to cell 0, fraction +0 afterwards (the
// conversion gives a defined out-of-range value there), which keeps the
// masking off the critical path. Truncation rounds a negative non-integer
// up: its cell is one lower and its fraction (x - t) + 1, exact before that
// one rounding. Elsewhere -0 is added, which leaves every value as it is, a
// fraction of -0 too.
KEL_ALWAYS_INLINE void split_lanes(__m128 x, __m128i& cell, __m128& frac) {
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 in_range = _mm_cmplt_ps(_mm_andnot_ps(sign, x), _mm_set1_ps(0x1p31f));
    const __m128i t = _mm_cvttps_epi32(x);
    const __m128 tf = _mm_cvtepi32_ps(t);
    const __m128 below = _mm_cmplt_ps(x, tf);
    const __m128 one_or_minus_zero = _mm_xor_ps(_mm_and_ps(below, _mm_set1_ps(-1.0f)), sign);
    cell = _mm_and_si128(_mm_add_epi32(t, _mm_castps_si128(below)), _mm_castps_si128(in_range));
    frac = _mm_and_ps(_mm_add_ps(_mm_sub_ps(x, tf), one_or_minus_zero), in_range);
}

// A point [x, y, z, 0] split: its cells (only their low eight bits are ever
// used) and fractions [fx, fy, fz, 0].
struct LatticePoint {
    std::uint32_t cx, cy, cz;
    Floats<4> frac;
};

KEL_ALWAYS_INLINE Floats<4> point(float x, float y, float z) {
    return floats(_mm_set_ps(0.0f, z, y, x));
}

// False when a coordinate is infinite or not a number.
KEL_ALWAYS_INLINE bool split_point(Floats<4> p, LatticePoint& c) {
    if (!all_finite(p.lo)) return false;
    __m128i cell;
    split_lanes(p.lo, cell, c.frac.lo);
    // The low 16 bits of a lane hold the low eight of its cell, and SSE2
    // extracts those directly.
    c.cx = static_cast<std::uint32_t>(_mm_cvtsi128_si32(cell));
    c.cy = static_cast<std::uint32_t>(_mm_extract_epi16(cell, 2));
    c.cz = static_cast<std::uint32_t>(_mm_extract_epi16(cell, 4));
    return true;
}

}  // namespace lanes
}  // namespace noise
}  // namespace kel

#  if defined(KEL_X86_64) && (defined(__GNUC__) || defined(__clang__))
KEL_AVX2_REGION_BEGIN
namespace kel {
namespace noise {
namespace lanes {

// ---- Four and eight doubles (AVX2) --------------------------------------------
// Every operation is one instruction per register, issued register after
// register, so that two groups of four lanes advance stage by stage.

#    define KEL_LANES_OPERATOR(op, instruction)                              \
      template <int N>                                                       \
      KEL_ALWAYS_INLINE Doubles<N> operator op(Doubles<N> a, Doubles<N> b) { \
        a.lo = instruction(a.lo, b.lo);                                      \
        if constexpr (N == 8) a.hi = instruction(a.hi, b.hi);                \
        return a;                                                            \
      }
KEL_LANES_OPERATOR(+, _mm256_add_pd)
KEL_LANES_OPERATOR(-, _mm256_sub_pd)
KEL_LANES_OPERATOR(*, _mm256_mul_pd)
#    undef KEL_LANES_OPERATOR

// With a constant on the left, as the scalar forms write them.
#    define KEL_LANES_OPERATOR(op, instruction)                            \
      template <int N>                                                     \
      KEL_ALWAYS_INLINE Doubles<N> operator op(double a, Doubles<N> b) {   \
        b.lo = instruction(_mm256_set1_pd(a), b.lo);                       \
        if constexpr (N == 8) b.hi = instruction(_mm256_set1_pd(a), b.hi); \
        return b;                                                          \
      }
KEL_LANES_OPERATOR(-, _mm256_sub_pd)
KEL_LANES_OPERATOR(*, _mm256_mul_pd)
#    undef KEL_LANES_OPERATOR

// widen is exact: every float is a double.
#    define KEL_LANES_CONVERSION(name, From, To, instruction) \
      template <int N>                                        \
      KEL_ALWAYS_INLINE To<N> name(From<N> v) {               \
        To<N> r{};                                            \
        r.lo = instruction(v.lo);                             \
        if constexpr (N == 8) r.hi = instruction(v.hi);       \
        return r;                                             \
      }
KEL_LANES_CONVERSION(widen, Floats, Doubles, _mm256_cvtps_pd)
KEL_LANES_CONVERSION(to_float, Doubles, Floats, _mm256_cvtpd_ps)
#    undef KEL_LANES_CONVERSION

template <int N>
KEL_ALWAYS_INLINE Doubles<N> round_to_float(Doubles<N> d) {
    return widen(to_float(d));
}

template <int N>
KEL_ALWAYS_INLINE Doubles<N> smoothstep2(Doubles<N> d) {
    return round_to_float(d * d * (3.0 - 2.0 * d));
}

template <int N>
KEL_ALWAYS_INLINE Doubles<N> lerp(Doubles<N> t, Doubles<N> x0, Doubles<N> x1) {
    return round_to_float(x0 + (x1 - x0) * t);
}

// The last lerp, left as floats for the running sum.
template <int N>
KEL_ALWAYS_INLINE Floats<N> lerp_to_float(Doubles<N> t, Doubles<N> x0, Doubles<N> x1) {
    return to_float(x0 + (x1 - x0) * t);
}

template <int N>
KEL_ALWAYS_INLINE Doubles<N> gradient_dot1(Doubles<N> gx, Doubles<N> fx) {
    return round_to_float(gx * fx);
}

template <int N>
KEL_ALWAYS_INLINE Doubles<N> gradient_dot2(Doubles<N> gx, Doubles<N> gy, Doubles<N> fx,
                                           Doubles<N> fy) {
    return round_to_float(gx * fx + gy * fy);
}

template <int N>
KEL_ALWAYS_INLINE Doubles<N> gradient_dot3(Doubles<N> gx, Doubles<N> gy, Doubles<N> gz,
                                           Doubles<N> fx, Doubles<N> fy, Doubles<N> fz) {
    return round_to_float(gx * fx + gy * fy + gz * fz);
}

// ---- The coordinate split by the floor instruction (SSE4.1) ----------------------
// The cells and fractions of split_lanes and split_point, taken as
// split_coordinate states them: the cell is floor(x) and the fraction
// x - floor(x), rounded once; adding +0 to the floor turns a floor of -0
// into +0, so that x = -0 keeps its fraction -0. No lane needs a range mask:
// every float of magnitude 2^23 or more is an integer, so its fraction comes
// out +0, and from 2^31 on the conversion's out-of-range value 0x80000000
// has the low eight bits of the cell, 0, as every such float is a multiple
// of 256.
KEL_ALWAYS_INLINE void split_lanes_by_floor(__m128 x, __m128i& cell, __m128& frac) {
    const __m128 fl = _mm_floor_ps(x);
    cell = _mm_cvttps_epi32(fl);
    frac = _mm_sub_ps(x, _mm_add_ps(fl, _mm_setzero_ps()));
}

KEL_ALWAYS_INLINE bool split_point_by_floor(Floats<4> p, LatticePoint& c) {
    if (!all_finite(p.lo)) return false;
    __m128i cell;
    split_lanes_by_floor(p.lo, cell, c.frac.lo);
    const std::uint64_t cxy = static_cast<std::uint64_t>(_mm_cvtsi128_si64(cell));
    c.cx = static_cast<std::uint32_t>(cxy);
    c.cy = static_cast<std::uint32_t>(cxy >> 32);
    c.cz = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(cell, cell)));
    return true;
}

// Four lanes as two pairs side by side: lanes0 and lanes1 gather lane 0 or
// lane 1 of each pair of a and b, [a0, b0, a2, b2] and [a1, b1, a3, b3].
KEL_ALWAYS_INLINE Doubles<4> lanes0(Doubles<4> a, Doubles<4> b) {
    return {_mm256_unpacklo_pd(a.lo, b.lo)};
}
KEL_ALWAYS_INLINE Doubles<4> lanes1(Doubles<4> a, Doubles<4> b) {
    return {_mm256_unpackhi_pd(a.lo, b.lo)};
}

// Lane 0 or lane 2 in all four.
KEL_ALWAYS_INLINE Doubles<4> splat0(Doubles<4> a) {
    return {_mm256_broadcastsd_pd(_mm256_castpd256_pd128(a.lo))};
}
KEL_ALWAYS_INLINE Doubles<4> splat2(Doubles<4> a) { return {_mm256_permute4x64_pd(a.lo, 0xAA)}; }

// The pairs of four lanes, and four lanes from two pairs: [lo | hi].
KEL_ALWAYS_INLINE Doubles<2> lanes01(Doubles<4> a) { return {_mm256_castpd256_pd128(a.lo)}; }
KEL_ALWAYS_INLINE Doubles<2> lanes23(Doubles<4> a) { return {_mm256_extractf128_pd(a.lo, 1)}; }
KEL_ALWAYS_INLINE Doubles<4> join(Doubles<2> lo, Doubles<2> hi) {
    return {_mm256_insertf128_pd(_mm256_castpd128_pd256(lo.lo), hi.lo, 1)};
}

}  // namespace lanes
}  // namespace noise
}  // namespace kel
KEL_AVX2_REGION_END
#  endif

#endif
