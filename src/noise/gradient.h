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
#include "noise/lanes.h"
#include "noise/lattice.h"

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

// The SSE2 forms hold the corners a = 0 and a = 1 of a cell row in the two
// lanes of a pair, so that each corner term and each x blend is one
// operation for two corners. lanes0 and lanes1 gather the a = 0 and a = 1
// lanes of two rows.

KEL_ALWAYS_INLINE const GradientPair& gradient_pair(std::uint32_t index) {
    return gradient_pairs[index & 0xFFu];
}

KEL_ALWAYS_INLINE float gnoise1_sse2(float x) {
    using namespace lanes;
    LatticePoint c;
    if (!split_point(point(x, 0.0f, 0.0f), c)) return 0.0f;
    const Doubles<2> f = widen01(c.frac), g = widen01(c.frac - 1.0f);  // [fx, 0], [gx, .]
    const Doubles<2> dx = lanes0(f, g);                                // [fx, gx]
    const Doubles<2> sx = smoothstep2(f);
    const Doubles<2> c01 = gradient_dot1(load(gradient_pair(c.cx).x), dx);  // [c0, c1]
    return lerp_lanes(lane0(sx), c01);
}

KEL_ALWAYS_INLINE float gnoise2_sse2(float x, float y) {
    using namespace lanes;
    LatticePoint c;
    if (!split_point(point(x, y, 0.0f), c)) return 0.0f;
    const Doubles<2> f = widen01(c.frac), g = widen01(c.frac - 1.0f);  // [fx, fy], [gx, gy]
    const Doubles<2> dx = lanes0(f, g);                                // [fx, gx]
    const Doubles<2> fy = splat1(f), gy = splat1(g);
    const Doubles<2> s = smoothstep2(f);  // [sx, sy]
    const std::uint32_t h0 = c.cx + kPermutation[c.cy & 0xFFu];
    const std::uint32_t h1 = c.cx + kPermutation[(c.cy + 1u) & 0xFFu];
    const GradientPair& g0 = gradient_pair(h0);
    const GradientPair& g1 = gradient_pair(h1);
    const Doubles<2> c0 = gradient_dot2(load(g0.x), load(g0.y), dx, fy);  // [c00, c10]
    const Doubles<2> c1 = gradient_dot2(load(g1.x), load(g1.y), dx, gy);  // [c01, c11]
    // Along x for both rows at once: [x0, x1].
    const Doubles<2> rows = lerp(splat0(s), lanes0(c0, c1), lanes1(c0, c1));
    return lerp_lanes(lane1(s), rows);
}

// Three dimensions in three stages, so that two points can be interleaved
// stage by stage (gnoise3_sse2_two): a call's steps form one long dependency
// chain, and two independent chains side by side keep the core busy.

// What the corners of a cell need: the offsets, the blend weights and the
// gradient pairs of the four rows (b, c) along x.
struct Cell3 {
    lanes::Doubles<2> dx;      // [fx, gx]
    lanes::Doubles<2> fy, gy;  // in both lanes
    lanes::Doubles<2> fz, gz;  // in both lanes
    lanes::Doubles<2> sxy;     // [sx, sy]; sz is formed where it is used
    const GradientPair *g00, *g10, *g01, *g11;
};

KEL_ALWAYS_INLINE Cell3 cell3_sse2(const lanes::LatticePoint& c) {
    using namespace lanes;
    Cell3 k;
    // Offsets from the near corners (f) and the far ones (g), and the blend
    // weights of x and y.
    const Floats<4> far = c.frac - 1.0f;
    const Doubles<2> fxy = widen01(c.frac), gxy = widen01(far);
    const Doubles<2> fz = widen23(c.frac), gz = widen23(far);
    k.dx = lanes0(fxy, gxy);
    k.fy = splat1(fxy);
    k.gy = splat1(gxy);
    k.fz = splat0(fz);
    k.gz = splat0(gz);
    k.sxy = smoothstep2(fxy);
    // Hash: the row (b, c) of the cell starts at h_bc.
    const std::uint32_t y0 = kPermutation[c.cy & 0xFFu];
    const std::uint32_t y1 = kPermutation[(c.cy + 1u) & 0xFFu];
    const std::uint32_t z0 = kPermutation[c.cz & 0xFFu];
    const std::uint32_t z1 = kPermutation[(c.cz + 1u) & 0xFFu];
    k.g00 = &gradient_pair(c.cx + y0 + z0);
    k.g10 = &gradient_pair(c.cx + y1 + z0);
    k.g01 = &gradient_pair(c.cx + y0 + z1);
    k.g11 = &gradient_pair(c.cx + y1 + z1);
    return k;
}

// Terms of the corners a = 0, 1 of each row (b, c): c_bc = [c0bc, c1bc].
struct Corners3 {
    lanes::Doubles<2> c00, c10, c01, c11;
};

KEL_ALWAYS_INLINE lanes::Doubles<2> row_terms3(const GradientPair& g, lanes::Doubles<2> dx,
                                               lanes::Doubles<2> dy, lanes::Doubles<2> dz) {
    using namespace lanes;
    return gradient_dot3(load(g.x), load(g.y), load(g.z), dx, dy, dz);
}

KEL_ALWAYS_INLINE Corners3 corners3_sse2(const Cell3& k) {
    return Corners3{row_terms3(*k.g00, k.dx, k.fy, k.fz), row_terms3(*k.g10, k.dx, k.gy, k.fz),
                    row_terms3(*k.g01, k.dx, k.fy, k.gz), row_terms3(*k.g11, k.dx, k.gy, k.gz)};
}

// Along x, the rows b = 0, 1 side by side for each c, then along y, the
// planes c = 0, 1 side by side: [y(c = 0), y(c = 1)].
KEL_ALWAYS_INLINE lanes::Doubles<2> blend3_xy_sse2(const Cell3& k, const Corners3& t) {
    using namespace lanes;
    const Doubles<2> sx = splat0(k.sxy), sy = splat1(k.sxy);
    const Doubles<2> x0 = lerp(sx, lanes0(t.c00, t.c10), lanes1(t.c00, t.c10));
    const Doubles<2> x1 = lerp(sx, lanes0(t.c01, t.c11), lanes1(t.c01, t.c11));
    return lerp(sy, lanes0(x0, x1), lanes1(x0, x1));
}

KEL_ALWAYS_INLINE float gnoise3_sse2(float x, float y, float z) {
    using namespace lanes;
    LatticePoint c;
    if (!split_point(point(x, y, z), c)) return 0.0f;
    const Cell3 k = cell3_sse2(c);
    const Doubles<2> sz = smoothstep2(k.fz);
    return lerp_lanes(lane0(sz), blend3_xy_sse2(k, corners3_sse2(k)));
}

// Gradient noise at two points, the same bits as two gnoise3_sse2 calls,
// as [n0, n1] (each rounded to float, held in double). The two share the
// vector steps that are cheaper done once: the z weights and the z blend.
KEL_ALWAYS_INLINE lanes::Doubles<2> gnoise3_sse2_two(float x0, float y0, float z0, float x1,
                                                     float y1, float z1) {
    using namespace lanes;
    LatticePoint p0{}, p1{};  // {}: some GCC builds warn that they may be unset
    const bool ok0 = split_point(point(x0, y0, z0), p0);
    const bool ok1 = split_point(point(x1, y1, z1), p1);
    if (!ok0 || !ok1) return {_mm_set_pd(gnoise3_sse2(x1, y1, z1), gnoise3_sse2(x0, y0, z0))};
    const Cell3 k0 = cell3_sse2(p0);
    const Cell3 k1 = cell3_sse2(p1);
    const Corners3 t0 = corners3_sse2(k0);
    const Corners3 t1 = corners3_sse2(k1);
    const Doubles<2> sz = smoothstep2(lanes0(k0.fz, k1.fz));  // [sz0, sz1]
    const Doubles<2> yz0 = blend3_xy_sse2(k0, t0);
    const Doubles<2> yz1 = blend3_xy_sse2(k1, t1);
    return lerp(sz, lanes0(yz0, yz1), lanes1(yz0, yz1));
}

#endif

}  // namespace noise
}  // namespace kel
