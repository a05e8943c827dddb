// Internal: value noise, a four-knot cardinal spline through the lattice values
// along each axis, x innermost, then y, then z. The table must be filled
// before these are called (ensure_value_table).
//
// As for gradient noise, a scalar form states the steps and on x86-64 an SSE2
// form computes the same bits, two splines per instruction: the rows of a
// plane in pairs, then the columns of two planes at once.
#pragma once

#include <cmath>
#include <cstdint>

#include "kit/spline.h"
#include "noise/lattice.h"
#include "noise/sse2.h"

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

// spline_window on two lanes at once, the same operations in the same order,
// each lane rounded to float.
KEL_ALWAYS_INLINE __m128d spline_pd(__m128d w0, __m128d w1, __m128d w2, __m128d w3, __m128d t) {
    const __m128d h0 = _mm_mul_pd(_mm_load_pd(kSse.minus_half), w0);
    const __m128d c3 =
        _mm_add_pd(_mm_sub_pd(_mm_add_pd(h0, _mm_mul_pd(_mm_load_pd(kSse.one_and_half), w1)),
                              _mm_mul_pd(_mm_load_pd(kSse.one_and_half), w2)),
                   _mm_mul_pd(_mm_load_pd(kSse.half), w3));
    const __m128d c2 =
        _mm_sub_pd(_mm_add_pd(_mm_sub_pd(w0, _mm_mul_pd(_mm_load_pd(kSse.two_and_half), w1)),
                              _mm_mul_pd(_mm_load_pd(kSse.two), w2)),
                   _mm_mul_pd(_mm_load_pd(kSse.half), w3));
    const __m128d c1 = _mm_add_pd(h0, _mm_mul_pd(_mm_load_pd(kSse.half), w2));
    const __m128d r = _mm_add_pd(
        _mm_mul_pd(_mm_add_pd(_mm_mul_pd(_mm_add_pd(_mm_mul_pd(c3, t), c2), t), c1), t), w1);
    return round_to_float(r);
}

// The splines along x of two rows, whose hash sums are ha and hb: [ra, rb].
KEL_ALWAYS_INLINE __m128d vnoise_rows_sse2(std::uint32_t ha, std::uint32_t hb, __m128d tx) {
    const ValueWindow& a = value_windows[ha & 0xFFu];
    const ValueWindow& b = value_windows[hb & 0xFFu];
    const __m128d a01 = _mm_load_pd(a.w), a23 = _mm_load_pd(a.w + 2);
    const __m128d b01 = _mm_load_pd(b.w), b23 = _mm_load_pd(b.w + 2);
    return spline_pd(_mm_unpacklo_pd(a01, b01), _mm_unpackhi_pd(a01, b01),
                     _mm_unpacklo_pd(a23, b23), _mm_unpackhi_pd(a23, b23), tx);
}

// The spline through the four lanes of lo = [k0, k1] and hi = [k2, k3].
KEL_ALWAYS_INLINE float spline_lanes(__m128d lo, __m128d hi, double t) {
    return spline_window(_mm_cvtsd_f64(lo), _mm_cvtsd_f64(_mm_unpackhi_pd(lo, lo)),
                         _mm_cvtsd_f64(hi), _mm_cvtsd_f64(_mm_unpackhi_pd(hi, hi)),
                         static_cast<float>(t));
}

// |fraction| of each lane, in double: the splines' local parameters.
KEL_ALWAYS_INLINE void spline_parameters(__m128 frac, __m128d& txy, __m128d& tz) {
    const __m128 t = _mm_andnot_ps(_mm_load_ps(kSse.sign), frac);
    txy = _mm_cvtps_pd(t);
    tz = _mm_cvtps_pd(_mm_movehl_ps(t, t));
}

KEL_ALWAYS_INLINE float vnoise2_sse2(float x, float y) {
    __m128i cell;
    __m128 frac;
    if (!split_sse2(_mm_set_ps(0.0f, 0.0f, y, x), cell, frac)) return 0.0f;
    __m128d txy, tz;
    spline_parameters(frac, txy, tz);
    const __m128d tx = _mm_unpacklo_pd(txy, txy);
    const std::uint32_t ix = lane_cell(cell, 0), iy = lane_cell(cell, 1);
    std::uint32_t h[4];
    for (std::uint32_t j = 0; j < 4; ++j) h[j] = ix + kPermutation[(iy + j - 1u) & 0xFFu];
    const __m128d c01 = vnoise_rows_sse2(h[0], h[1], tx);
    const __m128d c23 = vnoise_rows_sse2(h[2], h[3], tx);
    return spline_lanes(c01, c23, _mm_cvtsd_f64(_mm_unpackhi_pd(txy, txy)));
}

KEL_ALWAYS_INLINE float vnoise3_sse2(float x, float y, float z) {
    __m128i cell;
    __m128 frac;
    if (!split_sse2(_mm_set_ps(0.0f, z, y, x), cell, frac)) return 0.0f;
    __m128d txy, tz;
    spline_parameters(frac, txy, tz);
    const __m128d tx = _mm_unpacklo_pd(txy, txy), ty = _mm_unpackhi_pd(txy, txy);
    const std::uint32_t ix = lane_cell(cell, 0), iy = lane_cell(cell, 1), iz = lane_cell(cell, 2);
    std::uint32_t hy[4], hz[4];
    for (std::uint32_t j = 0; j < 4; ++j) hy[j] = ix + kPermutation[(iy + j - 1u) & 0xFFu];
    for (std::uint32_t k = 0; k < 4; ++k) hz[k] = kPermutation[(iz + k - 1u) & 0xFFu];
    // Columns of plane k: lo[k] = [c0, c1], hi[k] = [c2, c3].
    __m128d lo[4], hi[4];
    for (int k = 0; k < 4; ++k) {
        lo[k] = vnoise_rows_sse2(hy[0] + hz[k], hy[1] + hz[k], tx);
        hi[k] = vnoise_rows_sse2(hy[2] + hz[k], hy[3] + hz[k], tx);
    }
    // Planes k and k + 1 along y at once: [p_k, p_k+1].
    auto planes = [&](int k) {
        return spline_pd(_mm_unpacklo_pd(lo[k], lo[k + 1]), _mm_unpackhi_pd(lo[k], lo[k + 1]),
                         _mm_unpacklo_pd(hi[k], hi[k + 1]), _mm_unpackhi_pd(hi[k], hi[k + 1]), ty);
    };
    return spline_lanes(planes(0), planes(2), _mm_cvtsd_f64(tz));
}

#endif

}  // namespace noise
}  // namespace kel
