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
#include "noise/lanes.h"
#include "noise/lattice.h"

namespace kel {
namespace noise {
namespace avx2 {

using namespace lanes;

// The byte offset into gradient_pairs of a row's gradient pair.
KEL_ALWAYS_INLINE const GradientPair& pair_at(std::uint32_t offset) {
    return *reinterpret_cast<const GradientPair*>(reinterpret_cast<const char*>(gradient_pairs) +
                                                  offset);
}

// One component of the rows lo and hi: [a = 0, a = 1 of lo | the same of hi].
KEL_ALWAYS_INLINE Doubles<4> rows(const double* lo, const double* hi) {
    return join(load(lo), load(hi));
}

// Gradient noise at the point [x, y, z, 0], as gnoise3_scalar. The eight
// corner terms are held in two registers, the corners a = 0, 1 of the rows
// b = 0, 1, one register for each c, and the x blends in one.
KEL_ALWAYS_INLINE float gnoise3(Floats<4> p) {
    // Split.
    LatticePoint c;
    if (!split_point_by_floor(p, c)) return 0.0f;
    // Offsets from the near corners (f) and the far ones (g), and the blend
    // weights: [fx, fy, fz, 0], [gx, gy, gz, .], [sx, sy, sz, .]; laid out
    // for two rows: dx = [fx, gx, fx, gx], dy = [fy, fy, gy, gy], fz and gz
    // in all four lanes.
    const Doubles<4> f = widen(c.frac), g = widen(c.frac - 1.0f);
    const Doubles<4> s = smoothstep2(f);
    const Doubles<2> fxy = lanes01(f), gxy = lanes01(g);
    const Doubles<4> dx = join(lanes0(fxy, gxy), lanes0(fxy, gxy));
    const Doubles<4> dy = join(splat1(fxy), splat1(gxy));
    const Doubles<4> fz = splat2(f), gz = splat2(g);
    // Hash, with the permutation pre-scaled to byte offsets.
    const std::int32_t* py = &permutation_offsets[c.cy & 0xFFu];
    const std::int32_t* pz = &permutation_offsets[c.cz & 0xFFu];
    const std::uint32_t x = c.cx << kPairShift;
    const std::uint32_t y0 = static_cast<std::uint32_t>(py[0]);
    const std::uint32_t y1 = static_cast<std::uint32_t>(py[1]);
    const std::uint32_t z0 = static_cast<std::uint32_t>(pz[0]);
    const std::uint32_t z1 = static_cast<std::uint32_t>(pz[1]);
    const GradientPair& g00 = pair_at((x + y0 + z0) & kPairOffsetMask);
    const GradientPair& g10 = pair_at((x + y1 + z0) & kPairOffsetMask);
    const GradientPair& g01 = pair_at((x + y0 + z1) & kPairOffsetMask);
    const GradientPair& g11 = pair_at((x + y1 + z1) & kPairOffsetMask);
    // Gradients at the eight corners, and their terms:
    // c0 = [c000, c100, c010, c110], c1 = [c001, c101, c011, c111].
    const Doubles<4> c0 =
        gradient_dot3(rows(g00.x, g10.x), rows(g00.y, g10.y), rows(g00.z, g10.z), dx, dy, fz);
    const Doubles<4> c1 =
        gradient_dot3(rows(g01.x, g11.x), rows(g01.y, g11.y), rows(g01.z, g11.z), dx, dy, gz);
    // Blend along x: [x(b0, c0), x(b0, c1), x(b1, c0), x(b1, c1)], then y:
    // [y(c0), y(c1)], then z.
    const Doubles<4> xs = lerp(splat0(s), lanes0(c0, c1), lanes1(c0, c1));
    const Doubles<2> ys = lerp(splat1(lanes01(s)), lanes01(xs), lanes23(xs));
    return lerp_lanes(lane0(lanes23(s)), ys);
}

// Octaves of a fractal sum side by side, one per lane. N (4 or 8) lanes are
// held as N / 4 registers; every operation on them is one instruction per
// register, issued register after register, so that two groups of four
// octaves advance stage by stage and their dependency chains sit side by
// side in the processor's window. The steps are gnoise1_scalar's,
// gnoise2_scalar's and gnoise3_scalar's, under the same names.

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
        split_lanes_by_floor(group<g>(x), cell, group<g>(c.frac));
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
        const __m256d x02 = rows(q0.x, q2.x).lo, x13 = rows(q1.x, q3.x).lo;
        group<i>(g.x0) = _mm256_unpacklo_pd(x02, x13);
        group<i>(g.x1) = _mm256_unpackhi_pd(x02, x13);
        if constexpr (Dimension >= 2) {
            const __m256d y02 = rows(q0.y, q2.y).lo, y13 = rows(q1.y, q3.y).lo;
            group<i>(g.y0) = _mm256_unpacklo_pd(y02, y13);
            group<i>(g.y1) = _mm256_unpackhi_pd(y02, y13);
        }
        if constexpr (Dimension == 3) {
            const __m256d z02 = rows(q0.z, q2.z).lo, z13 = rows(q1.z, q3.z).lo;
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
