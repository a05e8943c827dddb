// Internal: value noise, a four-knot cardinal spline through the lattice values
// along each axis, x innermost, then y, then z. The table must be filled
// before these are called (ensure_value_table).
#pragma once

#include <cmath>
#include <cstdint>

#include "kit/spline.h"
#include "noise/lattice.h"

namespace kel {
namespace noise {

// The spline through the four lattice values h - 1 .. h + 2 along x, where h
// is the hash sum of the row's first interior point. t is a fraction in
// [0, 1], where the four-knot spline's span is the whole curve and its local
// parameter is |t| (a fraction of -0 from x = -0 is read as +0, as the
// spline's own span rule does).
KEL_NOISE_INLINE float vnoise_row(std::uint32_t h, float t) {
    t = std::fabs(t);
    return spline_window(hashed_values[(h - 1u) & 0xFFu], hashed_values[h & 0xFFu],
                         hashed_values[(h + 1u) & 0xFFu], hashed_values[(h + 2u) & 0xFFu], t);
}

KEL_NOISE_INLINE float vnoise1(float x) {
    if (!finite_coordinate(x)) return 0.0f;
    const LatticeCoord cx = split_coordinate(x);
    return vnoise_row(cx.cell, cx.frac);
}

// Splines over the rows j = -1..2 at height hz (the z hash, 0 in two
// dimensions), then one spline across them.
KEL_NOISE_INLINE float vnoise_plane(std::uint32_t ix, std::uint32_t iy, std::uint32_t hz, float fx,
                                    float fy) {
    float column[4];
    for (std::uint32_t j = 0; j < 4; ++j) {
        const std::uint32_t hy = kPermutation[(iy + j - 1u) & 0xFFu];
        column[j] = vnoise_row(ix + hy + hz, fx);
    }
    return spline4(column, std::fabs(fy));
}

KEL_NOISE_INLINE float vnoise2(float x, float y) {
    if (!finite_coordinate(x) || !finite_coordinate(y)) return 0.0f;
    const LatticeCoord cx = split_coordinate(x);
    const LatticeCoord cy = split_coordinate(y);
    return vnoise_plane(cx.cell, cy.cell, 0u, cx.frac, cy.frac);
}

KEL_NOISE_INLINE float vnoise3(float x, float y, float z) {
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

// Value noise with the table already filled.
KEL_NOISE_INLINE float vnoise_filled(int dimension, float x, float y, float z) {
    switch (dimension) {
        case 1: return vnoise1(x);
        case 2: return vnoise2(x, y);
        case 3: return vnoise3(x, y, z);
        default: return 0.0f;
    }
}

}  // namespace noise
}  // namespace kel
