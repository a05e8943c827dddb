// Internal: the SSE2 pieces shared by the vector forms of gradient and value
// noise: constants, the coordinate split and the rounding to float of packed
// doubles. x86-64 always has SSE2; elsewhere the scalar forms are used.
#pragma once

#include <cfloat>
#include <cstdint>

#include "noise/lattice.h"

#if defined(__SSE2__)
#  include <emmintrin.h>

namespace kel {
namespace noise {

// Vector constants as memory operands: a broadcast built in registers would
// cost two instructions each per call.
struct alignas(16) SseConstants {
    float sign[4];  // -0: the sign bit
    float flt_max[4];
    float two_pow_31[4];
    float minus_one[4];
    float one[4];
    double three[2];
    // The spline basis constants.
    double minus_half[2], half[2], one_and_half[2], two[2], two_and_half[2];
};
inline constexpr SseConstants kSse = {{-0.0f, -0.0f, -0.0f, -0.0f},
                                      {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX},
                                      {0x1p31f, 0x1p31f, 0x1p31f, 0x1p31f},
                                      {-1.0f, -1.0f, -1.0f, -1.0f},
                                      {1.0f, 1.0f, 1.0f, 1.0f},
                                      {3.0, 3.0},
                                      {-0.5, -0.5},
                                      {0.5, 0.5},
                                      {1.5, 1.5},
                                      {2.0, 2.0},
                                      {2.5, 2.5}};

// The used coordinates (unused lanes 0), split as split_coordinate does:
// cells in the integer lanes, fractions in the float lanes. A float of
// magnitude 2^31 or more is a multiple of 256 with no fraction, so its lane is
// set to cell 0, fraction +0 afterwards (the conversion gives a defined
// out-of-range value there); this keeps the masking off the critical path.
// Returns false when a coordinate is infinite or not a number.
KEL_ALWAYS_INLINE bool split_sse2(__m128 p, __m128i& cell, __m128& frac) {
    const __m128 sign = _mm_load_ps(kSse.sign);
    const __m128 magnitude = _mm_andnot_ps(sign, p);
    if (_mm_movemask_ps(_mm_cmple_ps(magnitude, _mm_load_ps(kSse.flt_max))) != 0xF) {
        cell = _mm_setzero_si128();
        frac = _mm_setzero_ps();
        return false;
    }
    const __m128 in_range = _mm_cmplt_ps(magnitude, _mm_load_ps(kSse.two_pow_31));
    const __m128i t = _mm_cvttps_epi32(p);
    const __m128 tf = _mm_cvtepi32_ps(t);
    // Truncation rounded a negative non-integer up: the cell is one lower and
    // the fraction is (p - t) + 1, exact before that one rounding. Elsewhere
    // -0 is added, which leaves every value as it is, a fraction of -0 too.
    const __m128 below = _mm_cmplt_ps(p, tf);
    const __m128 one_or_minus_zero =
        _mm_xor_ps(_mm_and_ps(below, _mm_load_ps(kSse.minus_one)), sign);
    cell = _mm_and_si128(_mm_add_epi32(t, _mm_castps_si128(below)), _mm_castps_si128(in_range));
    frac = _mm_and_ps(_mm_add_ps(_mm_sub_ps(p, tf), one_or_minus_zero), in_range);
    return true;
}

KEL_ALWAYS_INLINE __m128d round_to_float(__m128d v) { return _mm_cvtps_pd(_mm_cvtpd_ps(v)); }

// The cell of lane 0, 1 or 2. Only its low eight bits are used, so the low 16
// bits of a lane are enough, and SSE2 extracts those directly.
KEL_ALWAYS_INLINE std::uint32_t lane_cell(__m128i cell, int lane) {
    switch (lane) {
        case 0: return static_cast<std::uint32_t>(_mm_cvtsi128_si32(cell));
        case 1: return static_cast<std::uint32_t>(_mm_extract_epi16(cell, 2));
        default: return static_cast<std::uint32_t>(_mm_extract_epi16(cell, 4));
    }
}

}  // namespace noise
}  // namespace kel

#endif
