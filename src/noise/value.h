// Internal: value noise, a four-knot cardinal spline through the lattice values
// along each axis, x innermost, then y, then z. The table must be filled
// before these are called (ensure_value_table).
//
// As for gradient noise, a scalar form states the steps and on x86-64 an SSE2
// form computes the same bits, two splines per instruction: the rows of a
// plane in pairs, then the columns of two planes at once. Its spline_window
// on lanes is kit/spline.h's, operation for operation.
#pragma once

#include <cmath>
#include <cstdint>

#include "kit/spline.h"
#include "noise/lanes.h"
#include "noise/lattice.h"

namespace kel {
namespace noise {

// The spline through the four lattice values h - 1 .. h + 2 along x, where h
// is the hash sum of the row's first interior point. t is a fraction in
// [0, 1], where the four-knot spline's span is the whole curve and its local
// parameter is |t| (a fraction of -0 from x = -0 is read as +0, as the
// spline's own span rule does).
KEL_ALWAYS_INLINE float vnoise_row(std::uint32_t h, float t) {
    t = std::fabs(t);
    return spline_window(hashed_values[(h - 1u) & 0xFFu], hashed_values[h & 0xFFu],
                         hashed_values[(h + 1u) & 0xFFu], hashed_values[(h + 2u) & 0xFFu], t);
}

KEL_ALWAYS_INLINE float vnoise1(float x) {
    if (!finite_coordinate(x)) return 0.0f;
    const LatticeCoord cx = split_coordinate(x);
    return vnoise_row(cx.cell, cx.frac);
}

// Splines over the rows j = -1..2 at height hz (the z hash, 0 in two
// dimensions), then one spline across them.
KEL_ALWAYS_INLINE float vnoise_plane(std::uint32_t ix, std::uint32_t iy, std::uint32_t hz, float fx,
                                     float fy) {
    float column[4];
    for (std::uint32_t j = 0; j < 4; ++j) {
        const std::uint32_t hy = kPermutation[(iy + j - 1u) & 0xFFu];
        column[j] = vnoise_row(ix + hy + hz, fx);
    }
    return spline4(column, std::fabs(fy));
}

KEL_ALWAYS_INLINE float vnoise2_scalar(float x, float y) {
    if (!finite_coordinate(x) || !finite_coordinate(y)) return 0.0f;
    const LatticeCoord cx = split_coordinate(x);
    const LatticeCoord cy = split_coordinate(y);
    return vnoise_plane(cx.cell, cy.cell, 0u, cx.frac, cy.frac);
}

KEL_ALWAYS_INLINE float vnoise3_scalar(float x, float y, float z) {
    if (!finite_coordinate(x) || !finite_coordinate(y) || !finite_coordinate(z)) return 0.0f;
    const LatticeCoord cx = split_coordinate(x);
    const LatticeCoord cy = split_coordinate(y);
    const LatticeCoord cz = split_coordinate(z);
    float plane[4];
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t hz = kPermutation[(cz.cell + k - 1u) & 0xFFu];
        plane[k] = vnoise_plane(cx.cell, cy.cell, hz, cx.frac, cy.frac);
    }
    return spline4(plane, std::fabs(cz.frac));
}

#if defined(__SSE2__)

// The splines along x of two rows, whose hash sums are ha and hb: [ra, rb].
KEL_ALWAYS_INLINE lanes::Doubles<2> vnoise_rows_sse2(std::uint32_t ha, std::uint32_t hb,
                                                     lanes::Doubles<2> tx) {
    using namespace lanes;
    const ValueWindow& a = value_windows[ha & 0xFFu];
    const ValueWindow& b = value_windows[hb & 0xFFu];
    const Doubles<2> a01 = load(a.w), a23 = load(a.w + 2);
    const Doubles<2> b01 = load(b.w), b23 = load(b.w + 2);
    return spline_window(lanes0(a01, b01), lanes1(a01, b01), lanes0(a23, b23), lanes1(a23, b23),
                         tx);
}

// The spline through the four lanes of k01 = [k0, k1] and k23 = [k2, k3].
KEL_ALWAYS_INLINE float spline_lanes(lanes::Doubles<2> k01, lanes::Doubles<2> k23, double t) {
    using namespace lanes;
    return kel::spline_window(lane0(k01), lane1(k01), lane0(k23), lane1(k23),
                              static_cast<float>(t));
}

// |fraction| of each lane: the splines' local parameters, as vnoise_row
// takes them.
KEL_ALWAYS_INLINE lanes::Floats<4> spline_parameters(lanes::Floats<4> frac) {
    return lanes::floats(_mm_andnot_ps(_mm_set1_ps(-0.0f), frac.lo));
}

KEL_ALWAYS_INLINE float vnoise2_sse2(float x, float y) {
    using namespace lanes;
    LatticePoint c;
    if (!split_point(point(x, y, 0.0f), c)) return 0.0f;
    const Doubles<2> txy = widen01(spline_parameters(c.frac));
    const Doubles<2> tx = splat0(txy);
    std::uint32_t h[4];
    for (std::uint32_t j = 0; j < 4; ++j) h[j] = c.cx + kPermutation[(c.cy + j - 1u) & 0xFFu];
    const Doubles<2> c01 = vnoise_rows_sse2(h[0], h[1], tx);
    const Doubles<2> c23 = vnoise_rows_sse2(h[2], h[3], tx);
    return spline_lanes(c01, c23, lane1(txy));
}

KEL_ALWAYS_INLINE float vnoise3_sse2(float x, float y, float z) {
    using namespace lanes;
    LatticePoint c;
    if (!split_point(point(x, y, z), c)) return 0.0f;
    const Floats<4> t = spline_parameters(c.frac);
    const Doubles<2> txy = widen01(t), tz = widen23(t);
    const Doubles<2> tx = splat0(txy), ty = splat1(txy);
    std::uint32_t hy[4], hz[4];
    for (std::uint32_t j = 0; j < 4; ++j) hy[j] = c.cx + kPermutation[(c.cy + j - 1u) & 0xFFu];
    for (std::uint32_t k = 0; k < 4; ++k) hz[k] = kPermutation[(c.cz + k - 1u) & 0xFFu];
    // Columns of plane k: c01[k] = [c0, c1], c23[k] = [c2, c3].
    Doubles<2> c01[4], c23[4];
    for (int k = 0; k < 4; ++k) {
        c01[k] = vnoise_rows_sse2(hy[0] + hz[k], hy[1] + hz[k], tx);
        c23[k] = vnoise_rows_sse2(hy[2] + hz[k], hy[3] + hz[k], tx);
    }
    // Planes k and k + 1 along y at once: [p_k, p_k+1].
    const auto planes = [&](int k) {
        return spline_window(lanes0(c01[k], c01[k + 1]), lanes1(c01[k], c01[k + 1]),
                             lanes0(c23[k], c23[k + 1]), lanes1(c23[k], c23[k + 1]), ty);
    };
    return spline_lanes(planes(0), planes(2), lane0(tz));
}

#endif

}  // namespace noise
}  // namespace kel
