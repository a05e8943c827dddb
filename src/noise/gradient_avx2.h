// Internal: gradient noise in 256-bit registers, for the AVX2 copy only:
// copies.cpp includes this inside its AVX2 target region, so nothing else may
// include it. The arithmetic is that of gnoise3_scalar (and of gnoise1_scalar
// and gnoise2_scalar for the fractal sums in one and two dimensions),
// operation for operation; only the lane layout differs.
//
// Two layouts. A single point in three dimensions holds its eight corner
// terms in two registers, the two x-corners of two cell rows each, and its x
// blends in one. A fractal sum in any dimension takes its octaves one per
// lane, so that every step is one vertical instruction for four (or eight)
// octaves and the dependent blend levels, the long chain of a single call,
// are paid once for all of them.
#pragma once

#include <cfloat>
#include <cstdint>
#include <type_traits>

#include "base/portable.h"
#include "noise/gradient.h"
#include "noise/lattice.h"
#include "noise/sse2.h"

namespace kel {
namespace noise {
namespace avx2 {

KEL_ALWAYS_INLINE __m256d round_to_float(__m256d v) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(v)); }

// x0 + (x1 - x0) * t per lane, rounded to float.
KEL_ALWAYS_INLINE __m256d lerp(__m256d t, __m256d x0, __m256d x1) {
    return round_to_float(_mm256_add_pd(x0, _mm256_mul_pd(_mm256_sub_pd(x1, x0), t)));
}

// The gradient pair at a byte offset into gradient_pairs.
KEL_ALWAYS_INLINE const GradientPair& pair_at(std::uint32_t offset) {
    return *reinterpret_cast<const GradientPair*>(reinterpret_cast<const char*>(gradient_pairs) +
                                                  offset);
}

KEL_ALWAYS_INLINE __m256d pair_load(const double* lo, const double* hi) {
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(lo)), _mm_load_pd(hi), 1);
}

// The corner terms of the rows lo and hi (in the lower and upper half) at the
// offsets dx = [fx, fx - 1, fx, fx - 1], dy, dz: gx * dx + gy * dy + gz * dz.
KEL_ALWAYS_INLINE __m256d corners(const GradientPair& lo, const GradientPair& hi, __m256d dx,
                                  __m256d dy, __m256d dz) {
    const __m256d xy = _mm256_add_pd(_mm256_mul_pd(pair_load(lo.x, hi.x), dx),
                                     _mm256_mul_pd(pair_load(lo.y, hi.y), dy));
    return round_to_float(_mm256_add_pd(xy, _mm256_mul_pd(pair_load(lo.z, hi.z), dz)));
}

// One point up to its x blends.
struct Octave {
    __m256d s;  // [sx, sy, sz, .]
    __m256d x;  // [x(b0, c0), x(b0, c1), x(b1, c0), x(b1, c1)]
};

// From a split point (split_sse2 of [x, y, z, 0]).
KEL_ALWAYS_INLINE Octave octave(__m128i cell, __m128 frac) {
    const __m256d f = _mm256_cvtps_pd(frac);                                     // [fx, fy, fz, 0]
    const __m256d g = _mm256_cvtps_pd(_mm_sub_ps(frac, _mm_load_ps(kSse.one)));  // [gx, gy, gz, .]
    Octave o;
    o.s = round_to_float(
        _mm256_mul_pd(_mm256_mul_pd(f, f),
                      _mm256_sub_pd(_mm256_set1_pd(3.0), _mm256_mul_pd(f, _mm256_set1_pd(2.0)))));
    const __m128d fxy = _mm256_castpd256_pd128(f), gxy = _mm256_castpd256_pd128(g);
    const __m128d dx2 = _mm_unpacklo_pd(fxy, gxy);
    const __m256d dx = _mm256_insertf128_pd(_mm256_castpd128_pd256(dx2), dx2, 1);
    const __m256d dy = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_unpackhi_pd(fxy, fxy)),
                                            _mm_unpackhi_pd(gxy, gxy), 1);
    const __m256d dz0 = _mm256_permute4x64_pd(f, 0xAA);
    const __m256d dz1 = _mm256_permute4x64_pd(g, 0xAA);
    const std::uint64_t ixy = static_cast<std::uint64_t>(_mm_cvtsi128_si64(cell));
    const std::uint32_t ix = static_cast<std::uint32_t>(ixy);
    const std::uint32_t iy = static_cast<std::uint32_t>(ixy >> 32);
    const std::uint32_t iz =
        static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(cell, cell)));
    const std::int32_t* y = &permutation_offsets[iy & 0xFFu];
    const std::int32_t* z = &permutation_offsets[iz & 0xFFu];
    const std::uint32_t x = ix << kPairShift;
    const std::uint32_t y0 = static_cast<std::uint32_t>(y[0]),
                        y1 = static_cast<std::uint32_t>(y[1]);
    const std::uint32_t z0 = static_cast<std::uint32_t>(z[0]),
                        z1 = static_cast<std::uint32_t>(z[1]);
    const GradientPair& q00 = pair_at((x + y0 + z0) & kPairOffsetMask);
    const GradientPair& q10 = pair_at((x + y1 + z0) & kPairOffsetMask);
    const GradientPair& q01 = pair_at((x + y0 + z1) & kPairOffsetMask);
    const GradientPair& q11 = pair_at((x + y1 + z1) & kPairOffsetMask);
    const __m256d k0 = corners(q00, q10, dx, dy, dz0);  // [c000, c100, c010, c110]
    const __m256d k1 = corners(q01, q11, dx, dy, dz1);  // [c001, c101, c011, c111]
    const __m256d sx = _mm256_broadcastsd_pd(_mm256_castpd256_pd128(o.s));
    o.x = lerp(sx, _mm256_unpacklo_pd(k0, k1), _mm256_unpackhi_pd(k0, k1));
    return o;
}

// Gradient noise of one octave, as gnoise3_scalar.
KEL_ALWAYS_INLINE float finish(const Octave& o) {
    const __m128d s = _mm256_castpd256_pd128(o.s);
    const __m128d y = lerp_pd(_mm_unpackhi_pd(s, s), _mm256_castpd256_pd128(o.x),
                              _mm256_extractf128_pd(o.x, 1));  // [y(c0), y(c1)]
    return lerp_lanes(_mm_cvtsd_f64(_mm256_extractf128_pd(o.s, 1)), y);
}

// split_sse2 with the floor instruction, for finite lanes: the cell is
// floor(x) and the fraction x - floor(x), rounded once; adding +0 to the
// floor turns a floor of -0 into +0, so that x = -0 keeps its fraction -0.
// No lane needs the range mask of split_sse2: every float of magnitude 2^23
// or more is an integer, so its fraction comes out +0, and from 2^31 on the
// conversion's out-of-range value 0x80000000 has the low eight bits of the
// cell, 0, as every such float is a multiple of 256.
KEL_ALWAYS_INLINE void split_lanes(__m128 v, __m128i& cell, __m128& frac) {
    const __m128 fl = _mm_floor_ps(v);
    cell = _mm_cvttps_epi32(fl);
    frac = _mm_sub_ps(v, _mm_add_ps(fl, _mm_setzero_ps()));
}

// The same for the point [x, y, z, 0]; false when a coordinate is infinite
// or not a number.
KEL_ALWAYS_INLINE bool split(__m128 p, __m128i& cell, __m128& frac) {
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), p);
    if (_mm_movemask_ps(_mm_cmple_ps(magnitude, _mm_set1_ps(FLT_MAX))) != 0xF) {
        cell = _mm_setzero_si128();
        frac = _mm_setzero_ps();
        return false;
    }
    split_lanes(p, cell, frac);
    return true;
}

// Gradient noise at the point [x, y, z, 0].
KEL_ALWAYS_INLINE float gnoise3(__m128 p) {
    __m128i cell;
    __m128 frac;
    if (!split(p, cell, frac)) return 0.0f;
    return finish(octave(cell, frac));
}

// Octaves of a fractal sum side by side, one per lane. N (4 or 8) lanes are
// held as N / 4 registers; every operation on them is one instruction per
// register, issued register after register, so that two groups of four
// octaves advance stage by stage and their dependency chains sit side by
// side in the processor's window. The steps are gnoise1_scalar's,
// gnoise2_scalar's and gnoise3_scalar's, under the same names.

template <int N>
struct Floats {
    static_assert(N == 4 || N == 8, "four or eight lanes");
    __m128 lo, hi;  // lanes 0-3 and, with eight, 4-7
};

template <int N>
struct Doubles {
    static_assert(N == 4 || N == 8, "four or eight lanes");
    __m256d lo, hi;
};

// The register of lanes 4 g to 4 g + 3.
template <int G, class Lanes>
KEL_ALWAYS_INLINE auto& group(Lanes& v) {
    if constexpr (G == 0) return v.lo;
    else return v.hi;
}

// f applied to each register of the lanes, in order.
template <int N, class F>
KEL_ALWAYS_INLINE void each_group(F f) {
    f(std::integral_constant<int, 0>{});
    if constexpr (N == 8) f(std::integral_constant<int, 1>{});
}

#define KEL_LANES_OPERATOR(op, instruction)                              \
  template <int N>                                                       \
  KEL_ALWAYS_INLINE Doubles<N> operator op(Doubles<N> a, Doubles<N> b) { \
    a.lo = instruction(a.lo, b.lo);                                      \
    if constexpr (N == 8) a.hi = instruction(a.hi, b.hi);                \
    return a;                                                            \
  }
KEL_LANES_OPERATOR(+, _mm256_add_pd)
KEL_LANES_OPERATOR(-, _mm256_sub_pd)
KEL_LANES_OPERATOR(*, _mm256_mul_pd)
#undef KEL_LANES_OPERATOR

template <int N>
KEL_ALWAYS_INLINE Floats<N> operator-(Floats<N> a, float b) {
    a.lo = _mm_sub_ps(a.lo, _mm_set1_ps(b));
    if constexpr (N == 8) a.hi = _mm_sub_ps(a.hi, _mm_set1_ps(b));
    return a;
}

template <int N>
KEL_ALWAYS_INLINE Doubles<N> splat(double v) {
    Doubles<N> d{};
    d.lo = _mm256_set1_pd(v);
    if constexpr (N == 8) d.hi = d.lo;
    return d;
}

// widen is exact: every float is a double.
#define KEL_LANES_CONVERSION(name, From, To, instruction) \
  template <int N>                                        \
  KEL_ALWAYS_INLINE To<N> name(From<N> v) {               \
    To<N> r{};                                            \
    r.lo = instruction(v.lo);                             \
    if constexpr (N == 8) r.hi = instruction(v.hi);       \
    return r;                                             \
  }
KEL_LANES_CONVERSION(widen, Floats, Doubles, _mm256_cvtps_pd)
KEL_LANES_CONVERSION(to_float, Doubles, Floats, _mm256_cvtpd_ps)
#undef KEL_LANES_CONVERSION

// The rounding to single precision, kept in double.
template <int N>
KEL_ALWAYS_INLINE Doubles<N> round_to_float(Doubles<N> d) {
    return widen(to_float(d));
}

template <int N>
KEL_ALWAYS_INLINE Doubles<N> smoothstep2(Doubles<N> d) {
    return round_to_float(d * d * (splat<N>(3.0) - splat<N>(2.0) * d));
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

// split_coordinate of finite lanes: the cells (in memory, for the hash) and
// the fractions.
template <int N>
struct LatticeLanes {
    alignas(16) std::uint32_t cell[N];
    Floats<N> frac;
};

template <int N>
KEL_ALWAYS_INLINE LatticeLanes<N> split_coordinates(Floats<N> x) {
    LatticeLanes<N> c;
    each_group<N>([&](auto g) {
        __m128i cell;
        split_lanes(group<g>(x), cell, group<g>(c.frac));
        _mm_store_si128(reinterpret_cast<__m128i*>(c.cell + 4 * g), cell);
    });
    return c;
}

// The byte offsets into gradient_pairs of one cell row's gradient pairs, a
// lane each. The permutation entries come pre-scaled (permutation_offsets),
// y[1] serving the next cell; hashed lane by lane in general registers.
template <int N>
struct RowOffsets {
    alignas(16) std::uint32_t lane[N];
};

// The gradients at the two corners along x of a row, a = 0 and a = 1.
template <int N>
struct RowGradients {
    Doubles<N> x0, x1, y0, y1, z0, z1;
};

// Loaded pair by pair, [o0 | o2] and [o1 | o3] per component; unpacking them
// gives the corners a = 0 (each pair's low element) and a = 1 in lane order.
template <int Dimension, int N>
KEL_ALWAYS_INLINE RowGradients<N> row_gradients(const RowOffsets<N>& h) {
    RowGradients<N> g{};
    each_group<N>([&](auto i) {
        const GradientPair &q0 = pair_at(h.lane[4 * i]), &q1 = pair_at(h.lane[4 * i + 1]);
        const GradientPair &q2 = pair_at(h.lane[4 * i + 2]), &q3 = pair_at(h.lane[4 * i + 3]);
        const __m256d x02 = pair_load(q0.x, q2.x), x13 = pair_load(q1.x, q3.x);
        group<i>(g.x0) = _mm256_unpacklo_pd(x02, x13);
        group<i>(g.x1) = _mm256_unpackhi_pd(x02, x13);
        if constexpr (Dimension >= 2) {
            const __m256d y02 = pair_load(q0.y, q2.y), y13 = pair_load(q1.y, q3.y);
            group<i>(g.y0) = _mm256_unpacklo_pd(y02, y13);
            group<i>(g.y1) = _mm256_unpackhi_pd(y02, y13);
        }
        if constexpr (Dimension == 3) {
            const __m256d z02 = pair_load(q0.z, q2.z), z13 = pair_load(q1.z, q3.z);
            group<i>(g.z0) = _mm256_unpacklo_pd(z02, z13);
            group<i>(g.z1) = _mm256_unpackhi_pd(z02, z13);
        }
    });
    return g;
}

// The terms of a row's two corners along x, a = 0 at (fx, dy, dz) and a = 1
// at (gx, dy, dz).
template <int N>
struct RowTerms {
    Doubles<N> a0, a1;
};

template <int N>
KEL_ALWAYS_INLINE RowTerms<N> row_terms3(const RowOffsets<N>& h, Doubles<N> fx, Doubles<N> gx,
                                         Doubles<N> dy, Doubles<N> dz) {
    const RowGradients<N> g = row_gradients<3>(h);
    return {gradient_dot3(g.x0, g.y0, g.z0, fx, dy, dz),
            gradient_dot3(g.x1, g.y1, g.z1, gx, dy, dz)};
}

template <int N>
KEL_ALWAYS_INLINE Floats<N> gnoise1_lanes(Floats<N> x) {
    const LatticeLanes<N> cx = split_coordinates(x);
    const Doubles<N> fx = widen(cx.frac);
    const Doubles<N> gx = widen(cx.frac - 1.0f);
    const Doubles<N> sx = smoothstep2(fx);
    RowOffsets<N> h;
    for (int k = 0; k < N; ++k) h.lane[k] = (cx.cell[k] << kPairShift) & kPairOffsetMask;
    const RowGradients<N> g = row_gradients<1>(h);
    const Doubles<N> c0 = gradient_dot1(g.x0, fx);
    const Doubles<N> c1 = gradient_dot1(g.x1, gx);
    return lerp_to_float(sx, c0, c1);
}

template <int N>
KEL_ALWAYS_INLINE Floats<N> gnoise2_lanes(Floats<N> x, Floats<N> y) {
    const LatticeLanes<N> cx = split_coordinates(x);
    const LatticeLanes<N> cy = split_coordinates(y);
    const Doubles<N> fx = widen(cx.frac), fy = widen(cy.frac);
    const Doubles<N> gx = widen(cx.frac - 1.0f), gy = widen(cy.frac - 1.0f);
    RowOffsets<N> h0, h1;
    for (int k = 0; k < N; ++k) {
        const std::uint32_t ix = cx.cell[k] << kPairShift;
        const std::int32_t* py = &permutation_offsets[cy.cell[k] & 0xFFu];
        h0.lane[k] = (ix + static_cast<std::uint32_t>(py[0])) & kPairOffsetMask;
        h1.lane[k] = (ix + static_cast<std::uint32_t>(py[1])) & kPairOffsetMask;
    }
    const RowGradients<N> g0 = row_gradients<2>(h0);
    const Doubles<N> c00 = gradient_dot2(g0.x0, g0.y0, fx, fy);
    const Doubles<N> c10 = gradient_dot2(g0.x1, g0.y1, gx, fy);
    const RowGradients<N> g1 = row_gradients<2>(h1);
    const Doubles<N> c01 = gradient_dot2(g1.x0, g1.y0, fx, gy);
    const Doubles<N> c11 = gradient_dot2(g1.x1, g1.y1, gx, gy);
    const Doubles<N> sx = smoothstep2(fx), sy = smoothstep2(fy);
    return lerp_to_float(sy, lerp(sx, c00, c10), lerp(sx, c01, c11));
}

template <int N>
KEL_ALWAYS_INLINE Floats<N> gnoise3_lanes(Floats<N> x, Floats<N> y, Floats<N> z) {
    const LatticeLanes<N> cx = split_coordinates(x);
    const LatticeLanes<N> cy = split_coordinates(y);
    const LatticeLanes<N> cz = split_coordinates(z);
    const Doubles<N> fx = widen(cx.frac), fy = widen(cy.frac), fz = widen(cz.frac);
    const Doubles<N> gx = widen(cx.frac - 1.0f), gy = widen(cy.frac - 1.0f),
                     gz = widen(cz.frac - 1.0f);
    RowOffsets<N> h00, h10, h01, h11;
    for (int k = 0; k < N; ++k) {
        const std::uint32_t ix = cx.cell[k] << kPairShift;
        const std::int32_t* py = &permutation_offsets[cy.cell[k] & 0xFFu];
        const std::int32_t* pz = &permutation_offsets[cz.cell[k] & 0xFFu];
        const std::uint32_t y0 = static_cast<std::uint32_t>(py[0]);
        const std::uint32_t y1 = static_cast<std::uint32_t>(py[1]);
        const std::uint32_t z0 = static_cast<std::uint32_t>(pz[0]);
        const std::uint32_t z1 = static_cast<std::uint32_t>(pz[1]);
        h00.lane[k] = (ix + y0 + z0) & kPairOffsetMask;
        h10.lane[k] = (ix + y1 + z0) & kPairOffsetMask;
        h01.lane[k] = (ix + y0 + z1) & kPairOffsetMask;
        h11.lane[k] = (ix + y1 + z1) & kPairOffsetMask;
    }
    // Row by row, so that few loaded gradients are live at once: the terms
    // of the corners (0, b, c) and (1, b, c) of the row at h_bc.
    const RowTerms<N> c00 = row_terms3(h00, fx, gx, fy, fz);
    const RowTerms<N> c10 = row_terms3(h10, fx, gx, gy, fz);
    const RowTerms<N> c01 = row_terms3(h01, fx, gx, fy, gz);
    const RowTerms<N> c11 = row_terms3(h11, fx, gx, gy, gz);
    // The weights last, for the same reason.
    const Doubles<N> sx = smoothstep2(fx), sy = smoothstep2(fy), sz = smoothstep2(fz);
    return lerp_to_float(sz, lerp(sy, lerp(sx, c00.a0, c00.a1), lerp(sx, c10.a0, c10.a1)),
                         lerp(sy, lerp(sx, c01.a0, c01.a1), lerp(sx, c11.a0, c11.a1)));
}

// Whether every coordinate the dimension uses is finite.
template <int Dimension, int N>
KEL_ALWAYS_INLINE bool all_finite(Floats<N> x, Floats<N> y, Floats<N> z) {
    const __m128 sign = _mm_set1_ps(-0.0f), big = _mm_set1_ps(FLT_MAX);
    __m128 finite = _mm_castsi128_ps(_mm_set1_epi32(-1));
    each_group<N>([&](auto i) {
        finite = _mm_and_ps(finite, _mm_cmple_ps(_mm_andnot_ps(sign, group<i>(x)), big));
        if constexpr (Dimension >= 2)
            finite = _mm_and_ps(finite, _mm_cmple_ps(_mm_andnot_ps(sign, group<i>(y)), big));
        if constexpr (Dimension == 3)
            finite = _mm_and_ps(finite, _mm_cmple_ps(_mm_andnot_ps(sign, group<i>(z)), big));
    });
    return _mm_movemask_ps(finite) == 0xF;
}

// Gradient noise at N points [x, y, z, 0] (coordinates beyond the dimension
// unused), in point order; false, leaving n alone, when a coordinate the
// dimension uses is infinite or not a number.
template <int Dimension, int N>
KEL_ALWAYS_INLINE bool gnoise_lanes(const __m128 p[N], Floats<N>& n) {
    Floats<N> x{}, y{}, z{};
    each_group<N>([&](auto i) {
        const __m128* q = p + 4 * i;
        const __m128 xy01 = _mm_unpacklo_ps(q[0], q[1]), xy23 = _mm_unpacklo_ps(q[2], q[3]);
        const __m128 zw01 = _mm_unpackhi_ps(q[0], q[1]), zw23 = _mm_unpackhi_ps(q[2], q[3]);
        group<i>(x) = _mm_movelh_ps(xy01, xy23);
        group<i>(y) = _mm_movehl_ps(xy23, xy01);
        group<i>(z) = _mm_movelh_ps(zw01, zw23);
    });
    if (!all_finite<Dimension>(x, y, z)) return false;
    if constexpr (Dimension == 1) n = gnoise1_lanes(x);
    else if constexpr (Dimension == 2) n = gnoise2_lanes(x, y);
    else n = gnoise3_lanes(x, y, z);
    return true;
}

}  // namespace avx2
}  // namespace noise
}  // namespace kel
