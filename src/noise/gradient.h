// Internal: gradient noise, inline so that the fractal sums and the textures
// run it without a call. The table must be filled before these are called
// (ensure_gradient_table).
//
// Two forms compute the same bits: a scalar one, the plain statement of the
// steps, and on x86-64 an SSE2 one that splits the coordinates and evaluates
// pairs of corners per instruction. Packed double arithmetic rounds exactly
// as scalar double arithmetic does, and a double-to-float-to-double round
// trip is the rounding to single precision the steps call for, so only the
// shape of the code differs.
#pragma once

#include <cfloat>
#include <cstdint>

#include "kit/shaping.h"
#include "noise/lattice.h"
#include "noise/sse2.h"

namespace kel {
namespace noise {

KEL_ALWAYS_INLINE const HashedGradient& hashed_gradient(std::uint32_t index) {
    return hashed_gradients[index & 0xFFu];
}

// One dimension: the corners ix and ix + 1.
KEL_ALWAYS_INLINE float gnoise1_scalar(float x) {
    if (!finite_coordinate(x)) return 0.0f;
    const LatticeCoord cx = split_coordinate(x);
    const float fx = cx.frac;
    const float sx = smoothstep2(fx);
    const float c0 = gradient_dot1(hashed_gradient(cx.cell).x, fx);
    const float c1 = gradient_dot1(hashed_gradient(cx.cell + 1u).x, fx - 1.0f);
    return lerp(sx, c0, c1);
}

// Two dimensions: the y hash of each row is looked up once for both corners.
KEL_ALWAYS_INLINE float gnoise2_scalar(float x, float y) {
    if (!finite_coordinate(x) || !finite_coordinate(y)) return 0.0f;
    const LatticeCoord cx = split_coordinate(x);
    const LatticeCoord cy = split_coordinate(y);
    const float fx = cx.frac, fy = cy.frac;
    const float gx = fx - 1.0f, gy = fy - 1.0f;
    const float sx = smoothstep2(fx), sy = smoothstep2(fy);
    const std::uint32_t h0 = cx.cell + kPermutation[cy.cell & 0xFFu];
    const std::uint32_t h1 = cx.cell + kPermutation[(cy.cell + 1u) & 0xFFu];
    const HashedGradient& g00 = hashed_gradient(h0);
    const HashedGradient& g10 = hashed_gradient(h0 + 1u);
    const HashedGradient& g01 = hashed_gradient(h1);
    const HashedGradient& g11 = hashed_gradient(h1 + 1u);
    const float c00 = gradient_dot2(g00.x, g00.y, fx, fy);
    const float c10 = gradient_dot2(g10.x, g10.y, gx, fy);
    const float c01 = gradient_dot2(g01.x, g01.y, fx, gy);
    const float c11 = gradient_dot2(g11.x, g11.y, gx, gy);
    return lerp(sy, lerp(sx, c00, c10), lerp(sx, c01, c11));
}

// Three dimensions: the four y + z hash sums are formed once from two y and
// two z lookups, then shared by the corner pairs along x. This is the
// reference form: the vector forms take the same steps, under the same names.
KEL_ALWAYS_INLINE float gnoise3_scalar(float x, float y, float z) {
    if (!finite_coordinate(x) || !finite_coordinate(y) || !finite_coordinate(z)) return 0.0f;
    // Split: the cell and the fraction of each coordinate.
    const LatticeCoord cx = split_coordinate(x);
    const LatticeCoord cy = split_coordinate(y);
    const LatticeCoord cz = split_coordinate(z);
    // Offsets from the near corners (f) and the far ones (g), and the blend
    // weights, each rounded to float.
    const float fx = cx.frac, fy = cy.frac, fz = cz.frac;
    const float gx = fx - 1.0f, gy = fy - 1.0f, gz = fz - 1.0f;
    const float sx = smoothstep2(fx), sy = smoothstep2(fy), sz = smoothstep2(fz);
    // Hash: the row (b, c) of the cell starts at h_bc; its corner a = 1 is
    // the next entry of the hashed table.
    const std::uint32_t y0 = kPermutation[cy.cell & 0xFFu];
    const std::uint32_t y1 = kPermutation[(cy.cell + 1u) & 0xFFu];
    const std::uint32_t z0 = kPermutation[cz.cell & 0xFFu];
    const std::uint32_t z1 = kPermutation[(cz.cell + 1u) & 0xFFu];
    const std::uint32_t h00 = cx.cell + y0 + z0;
    const std::uint32_t h10 = cx.cell + y1 + z0;
    const std::uint32_t h01 = cx.cell + y0 + z1;
    const std::uint32_t h11 = cx.cell + y1 + z1;
    // Gradients at the eight corners, and their terms: the dot product of
    // the gradient with the offset to the point, in double, rounded once.
    const HashedGradient& g000 = hashed_gradient(h00);
    const HashedGradient& g100 = hashed_gradient(h00 + 1u);
    const HashedGradient& g010 = hashed_gradient(h10);
    const HashedGradient& g110 = hashed_gradient(h10 + 1u);
    const HashedGradient& g001 = hashed_gradient(h01);
    const HashedGradient& g101 = hashed_gradient(h01 + 1u);
    const HashedGradient& g011 = hashed_gradient(h11);
    const HashedGradient& g111 = hashed_gradient(h11 + 1u);
    const float c000 = gradient_dot3(g000.x, g000.y, g000.z, fx, fy, fz);
    const float c100 = gradient_dot3(g100.x, g100.y, g100.z, gx, fy, fz);
    const float c010 = gradient_dot3(g010.x, g010.y, g010.z, fx, gy, fz);
    const float c110 = gradient_dot3(g110.x, g110.y, g110.z, gx, gy, fz);
    const float c001 = gradient_dot3(g001.x, g001.y, g001.z, fx, fy, gz);
    const float c101 = gradient_dot3(g101.x, g101.y, g101.z, gx, fy, gz);
    const float c011 = gradient_dot3(g011.x, g011.y, g011.z, fx, gy, gz);
    const float c111 = gradient_dot3(g111.x, g111.y, g111.z, gx, gy, gz);
    // Blend along x, then y, then z, each lerp rounded to float.
    return lerp(sz, lerp(sy, lerp(sx, c000, c100), lerp(sx, c010, c110)),
                lerp(sy, lerp(sx, c001, c101), lerp(sx, c011, c111)));
}

#if defined(__SSE2__)

// Smoothstep2 on two fractions in double, each rounded to float.
KEL_ALWAYS_INLINE __m128d smoothstep2_pd(__m128d d) {
    const __m128d cubic =
        _mm_mul_pd(_mm_mul_pd(d, d), _mm_sub_pd(_mm_load_pd(kSse.three), _mm_add_pd(d, d)));
    return round_to_float(cubic);
}

// Lerp on two lanes: x0 + (x1 - x0) * t, rounded to float.
KEL_ALWAYS_INLINE __m128d lerp_pd(__m128d t, __m128d x0, __m128d x1) {
    return round_to_float(_mm_add_pd(x0, _mm_mul_pd(_mm_sub_pd(x1, x0), t)));
}

// Lerp between the two lanes of v: lane 0 + (lane 1 - lane 0) * t, to float.
KEL_ALWAYS_INLINE float lerp_lanes(double t, __m128d v) {
    const double x0 = _mm_cvtsd_f64(v);
    const double x1 = _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
    return static_cast<float>(x0 + (x1 - x0) * t);
}

KEL_ALWAYS_INLINE float gnoise1_sse2(float x) {
    __m128i cell;
    __m128 frac;
    if (!split_sse2(_mm_set_ss(x), cell, frac)) return 0.0f;
    const __m128d f = _mm_cvtps_pd(frac);                                     // [fx, 0]
    const __m128d g = _mm_cvtps_pd(_mm_sub_ps(frac, _mm_load_ps(kSse.one)));  // [fx - 1, .]
    const __m128d fx = _mm_unpacklo_pd(f, g);                                 // [fx, fx - 1]
    const double sx = _mm_cvtsd_f64(smoothstep2_pd(f));
    const GradientPair& q = gradient_pairs[lane_cell(cell, 0) & 0xFFu];
    return lerp_lanes(sx, round_to_float(_mm_mul_pd(_mm_load_pd(q.x), fx)));  // [c0, c1]
}

KEL_ALWAYS_INLINE float gnoise2_sse2(float x, float y) {
    __m128i cell;
    __m128 frac;
    if (!split_sse2(_mm_set_ps(0.0f, 0.0f, y, x), cell, frac)) return 0.0f;
    const __m128d f = _mm_cvtps_pd(frac);                                     // [fx, fy]
    const __m128d g = _mm_cvtps_pd(_mm_sub_ps(frac, _mm_load_ps(kSse.one)));  // [gx, gy]
    const __m128d s = smoothstep2_pd(f);                                      // [sx, sy]
    const __m128d dx = _mm_unpacklo_pd(f, g);                                 // [fx, gx]
    const __m128d fy = _mm_unpackhi_pd(f, f), gy = _mm_unpackhi_pd(g, g);
    const std::uint32_t ix = lane_cell(cell, 0), iy = lane_cell(cell, 1);
    const GradientPair& q0 = gradient_pairs[(ix + kPermutation[iy & 0xFFu]) & 0xFFu];
    const GradientPair& q1 = gradient_pairs[(ix + kPermutation[(iy + 1u) & 0xFFu]) & 0xFFu];
    // d_b = [c0b, c1b]: the corners a = 0, 1 of row b.
    const __m128d d0 = round_to_float(
        _mm_add_pd(_mm_mul_pd(_mm_load_pd(q0.x), dx), _mm_mul_pd(_mm_load_pd(q0.y), fy)));
    const __m128d d1 = round_to_float(
        _mm_add_pd(_mm_mul_pd(_mm_load_pd(q1.x), dx), _mm_mul_pd(_mm_load_pd(q1.y), gy)));
    // Along x for both rows at once: [x0, x1].
    const __m128d rows =
        lerp_pd(_mm_unpacklo_pd(s, s), _mm_unpacklo_pd(d0, d1), _mm_unpackhi_pd(d0, d1));
    return lerp_lanes(_mm_cvtsd_f64(_mm_unpackhi_pd(s, s)), rows);
}

// Three dimensions in three stages, so that two points can be interleaved
// stage by stage (gnoise3_sse2_two): a call's steps form one long dependency
// chain, and two independent chains side by side keep the core busy.

// What the corners of a cell need: the offsets, the blend weights and the
// gradient pairs of the four rows (b, c) along x.
struct Cell3 {
    __m128d dx;        // [fx, fx - 1]
    __m128d dy0, dy1;  // fy and fy - 1 in both lanes
    __m128d dz0, dz1;  // fz and fz - 1 in both lanes
    __m128d sxy;       // [sx, sy]; sz is formed where it is used
    const GradientPair *q00, *q10, *q01, *q11;
};

KEL_ALWAYS_INLINE Cell3 cell3_sse2(__m128i cell, __m128 frac) {
    Cell3 c;
    const __m128 far = _mm_sub_ps(frac, _mm_load_ps(kSse.one));
    const __m128d fxy = _mm_cvtps_pd(frac);                      // [fx, fy]
    const __m128d gxy = _mm_cvtps_pd(far);                       // [gx, gy]
    const __m128d fz = _mm_cvtps_pd(_mm_movehl_ps(frac, frac));  // [fz, .]
    const __m128d gz = _mm_cvtps_pd(_mm_movehl_ps(far, far));    // [gz, .]
    c.sxy = smoothstep2_pd(fxy);
    c.dx = _mm_unpacklo_pd(fxy, gxy);
    c.dy0 = _mm_unpackhi_pd(fxy, fxy);
    c.dy1 = _mm_unpackhi_pd(gxy, gxy);
    c.dz0 = _mm_unpacklo_pd(fz, fz);
    c.dz1 = _mm_unpacklo_pd(gz, gz);
    const std::uint32_t ix = lane_cell(cell, 0), iy = lane_cell(cell, 1), iz = lane_cell(cell, 2);
    const std::uint32_t y0 = kPermutation[iy & 0xFFu], y1 = kPermutation[(iy + 1u) & 0xFFu];
    const std::uint32_t z0 = kPermutation[iz & 0xFFu], z1 = kPermutation[(iz + 1u) & 0xFFu];
    c.q00 = &gradient_pairs[(ix + y0 + z0) & 0xFFu];
    c.q10 = &gradient_pairs[(ix + y1 + z0) & 0xFFu];
    c.q01 = &gradient_pairs[(ix + y0 + z1) & 0xFFu];
    c.q11 = &gradient_pairs[(ix + y1 + z1) & 0xFFu];
    return c;
}

// d_bc = [c0bc, c1bc]: the corner terms a = 0, 1 of the row (b, c).
struct Corners3 {
    __m128d d00, d10, d01, d11;
};

KEL_ALWAYS_INLINE __m128d row3_sse2(const GradientPair& q, __m128d dx, __m128d dy, __m128d dz) {
    return round_to_float(
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_load_pd(q.x), dx), _mm_mul_pd(_mm_load_pd(q.y), dy)),
                   _mm_mul_pd(_mm_load_pd(q.z), dz)));
}

KEL_ALWAYS_INLINE Corners3 corners3_sse2(const Cell3& c) {
    return Corners3{row3_sse2(*c.q00, c.dx, c.dy0, c.dz0), row3_sse2(*c.q10, c.dx, c.dy1, c.dz0),
                    row3_sse2(*c.q01, c.dx, c.dy0, c.dz1), row3_sse2(*c.q11, c.dx, c.dy1, c.dz1)};
}

// Along x: [x(b=0), x(b=1)] for each c, then along y: [y(c=0), y(c=1)].
KEL_ALWAYS_INLINE __m128d blend3_xy_sse2(const Cell3& c, const Corners3& k) {
    const __m128d sx = _mm_unpacklo_pd(c.sxy, c.sxy), sy = _mm_unpackhi_pd(c.sxy, c.sxy);
    const __m128d xc0 = lerp_pd(sx, _mm_unpacklo_pd(k.d00, k.d10), _mm_unpackhi_pd(k.d00, k.d10));
    const __m128d xc1 = lerp_pd(sx, _mm_unpacklo_pd(k.d01, k.d11), _mm_unpackhi_pd(k.d01, k.d11));
    return lerp_pd(sy, _mm_unpacklo_pd(xc0, xc1), _mm_unpackhi_pd(xc0, xc1));
}

KEL_ALWAYS_INLINE float gnoise3_sse2(float x, float y, float z) {
    __m128i cell;
    __m128 frac;
    if (!split_sse2(_mm_set_ps(0.0f, z, y, x), cell, frac)) return 0.0f;
    const Cell3 c = cell3_sse2(cell, frac);
    const double sz = _mm_cvtsd_f64(smoothstep2_pd(c.dz0));
    return lerp_lanes(sz, blend3_xy_sse2(c, corners3_sse2(c)));
}

// Gradient noise at two points, the same bits as two gnoise3_sse2 calls,
// as [n0, n1] (each rounded to float, held in double). The two share the
// vector steps that are cheaper done once: the z weights and the z blend.
KEL_ALWAYS_INLINE __m128d gnoise3_sse2_two(float x0, float y0, float z0, float x1, float y1,
                                           float z1) {
    __m128i cell0, cell1;
    __m128 frac0, frac1;
    const bool ok0 = split_sse2(_mm_set_ps(0.0f, z0, y0, x0), cell0, frac0);
    const bool ok1 = split_sse2(_mm_set_ps(0.0f, z1, y1, x1), cell1, frac1);
    if (!ok0 || !ok1) return _mm_set_pd(gnoise3_sse2(x1, y1, z1), gnoise3_sse2(x0, y0, z0));
    const Cell3 c0 = cell3_sse2(cell0, frac0);
    const Cell3 c1 = cell3_sse2(cell1, frac1);
    const Corners3 k0 = corners3_sse2(c0);
    const Corners3 k1 = corners3_sse2(c1);
    const __m128d sz = smoothstep2_pd(_mm_unpacklo_pd(c0.dz0, c1.dz0));  // [sz0, sz1]
    const __m128d yz0 = blend3_xy_sse2(c0, k0);
    const __m128d yz1 = blend3_xy_sse2(c1, k1);
    return lerp_pd(sz, _mm_unpacklo_pd(yz0, yz1), _mm_unpackhi_pd(yz0, yz1));
}

#endif

}  // namespace noise
}  // namespace kel
