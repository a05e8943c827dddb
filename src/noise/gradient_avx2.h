// Internal: three-dimensional gradient noise in 256-bit registers, for the
// AVX2 copy only: copies.cpp includes this inside its AVX2 target region, so
// nothing else may include it. The arithmetic is that of gnoise3_scalar,
// operation for operation; only the lane layout differs.
//
// One octave's eight corner terms fill two registers (the two x-corners of
// two cell rows each) and its x blends one. A fractal sum then takes four
// octaves at once: their y blends in two registers and their z blends in one,
// so the three dependent blend levels, the long chain of a single call, are
// paid once for four octaves.
#pragma once

#include <cstdint>

#include "kit/portable.h"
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

// One octave up to its x blends.
struct Octave {
    __m256d s;  // [sx, sy, sz, .]
    __m256d x;  // [x(b0, c0), x(b0, c1), x(b1, c0), x(b1, c1)]
};

// From a split point (split_sse2 of [x, y, z, 0]).
KEL_ALWAYS_INLINE Octave octave(__m128i cell, __m128 frac) {
    const __m256d f = _mm256_cvtps_pd(frac);                                     // [fx, fy, fz, 0]
    const __m256d g = _mm256_cvtps_pd(_mm_sub_ps(frac, _mm_load_ps(kSse.one)));  // [gx, gy, gz, .]
    Octave o;
    o.s = round_to_float(_mm256_mul_pd(_mm256_mul_pd(f, f),
                                       _mm256_sub_pd(_mm256_set1_pd(3.0), _mm256_add_pd(f, f))));
    const __m128d fxy = _mm256_castpd256_pd128(f), gxy = _mm256_castpd256_pd128(g);
    const __m128d dx2 = _mm_unpacklo_pd(fxy, gxy);
    const __m256d dx = _mm256_insertf128_pd(_mm256_castpd128_pd256(dx2), dx2, 1);
    const __m256d dy = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_unpackhi_pd(fxy, fxy)),
                                            _mm_unpackhi_pd(gxy, gxy), 1);
    const __m256d dz0 = _mm256_permute4x64_pd(f, 0xAA);
    const __m256d dz1 = _mm256_permute4x64_pd(g, 0xAA);
    const std::uint32_t ix = static_cast<std::uint32_t>(_mm_cvtsi128_si32(cell));
    const std::uint32_t iy = static_cast<std::uint32_t>(_mm_extract_epi32(cell, 1));
    const std::uint32_t iz = static_cast<std::uint32_t>(_mm_extract_epi32(cell, 2));
    const std::uint32_t y0 = kPermutation[iy & 0xFFu], y1 = kPermutation[(iy + 1u) & 0xFFu];
    const std::uint32_t z0 = kPermutation[iz & 0xFFu], z1 = kPermutation[(iz + 1u) & 0xFFu];
    const GradientPair& q00 = gradient_pairs[(ix + y0 + z0) & 0xFFu];
    const GradientPair& q10 = gradient_pairs[(ix + y1 + z0) & 0xFFu];
    const GradientPair& q01 = gradient_pairs[(ix + y0 + z1) & 0xFFu];
    const GradientPair& q11 = gradient_pairs[(ix + y1 + z1) & 0xFFu];
    const __m256d k0 = corners(q00, q10, dx, dy, dz0);  // [c000, c100, c010, c110]
    const __m256d k1 = corners(q01, q11, dx, dy, dz1);  // [c001, c101, c011, c111]
    const __m256d sx = _mm256_broadcastsd_pd(_mm256_castpd256_pd128(o.s));
    o.x = lerp(sx, _mm256_unpacklo_pd(k0, k1), _mm256_unpackhi_pd(k0, k1));
    return o;
}

// The y blends of octaves o and p: [y_o(c0), y_o(c1), y_p(c0), y_p(c1)].
KEL_ALWAYS_INLINE __m256d blend_y(const Octave& o, const Octave& p) {
    const __m256d sy = _mm256_permute_pd(_mm256_permute2f128_pd(o.s, p.s, 0x20), 0xF);
    return lerp(sy, _mm256_permute2f128_pd(o.x, p.x, 0x20), _mm256_permute2f128_pd(o.x, p.x, 0x31));
}

// The z weights of octaves o and p: [sz_o, ., sz_p, .].
KEL_ALWAYS_INLINE __m256d weights_z(const Octave& o, const Octave& p) {
    return _mm256_permute2f128_pd(o.s, p.s, 0x31);
}

// Gradient noise of one octave, as gnoise3_scalar.
KEL_ALWAYS_INLINE float finish(const Octave& o) {
    const __m128d s = _mm256_castpd256_pd128(o.s);
    const __m128d y = lerp_pd(_mm_unpackhi_pd(s, s), _mm256_castpd256_pd128(o.x),
                              _mm256_extractf128_pd(o.x, 1));  // [y(c0), y(c1)]
    return lerp_lanes(_mm_cvtsd_f64(_mm256_extractf128_pd(o.s, 1)), y);
}

// Two octaves: [n0, n1].
KEL_ALWAYS_INLINE __m128d finish(const Octave& o0, const Octave& o1) {
    const __m256d y = blend_y(o0, o1);
    const __m256d sz = weights_z(o0, o1);
    const __m128d lo = _mm256_castpd256_pd128(y), hi = _mm256_extractf128_pd(y, 1);
    const __m128d tz = _mm_unpacklo_pd(_mm256_castpd256_pd128(sz), _mm256_extractf128_pd(sz, 1));
    return lerp_pd(tz, _mm_unpacklo_pd(lo, hi), _mm_unpackhi_pd(lo, hi));
}

// Four octaves: [n0, n1, n2, n3]. The y blends pair octaves 0 with 2 and 1
// with 3, so that the z blends' operands come out in octave order.
KEL_ALWAYS_INLINE __m256d finish(const Octave& o0, const Octave& o1, const Octave& o2,
                                 const Octave& o3) {
    const __m256d y02 = blend_y(o0, o2), y13 = blend_y(o1, o3);
    const __m256d sz = _mm256_unpacklo_pd(weights_z(o0, o2), weights_z(o1, o3));
    return lerp(sz, _mm256_unpacklo_pd(y02, y13), _mm256_unpackhi_pd(y02, y13));
}

// Gradient noise at the point [x, y, z, 0].
KEL_ALWAYS_INLINE float gnoise3(__m128 p) {
    __m128i cell;
    __m128 frac;
    if (!split_sse2(p, cell, frac)) return 0.0f;
    return finish(octave(cell, frac));
}

KEL_ALWAYS_INLINE __m128d gnoise3_two(__m128 p0, __m128 p1) {
    __m128i c0, c1;
    __m128 f0, f1;
    const bool ok0 = split_sse2(p0, c0, f0), ok1 = split_sse2(p1, c1, f1);
    if (!ok0 || !ok1) return _mm_set_pd(gnoise3(p1), gnoise3(p0));
    return finish(octave(c0, f0), octave(c1, f1));
}

KEL_ALWAYS_INLINE __m256d gnoise3_four(__m128 p0, __m128 p1, __m128 p2, __m128 p3) {
    __m128i c0, c1, c2, c3;
    __m128 f0, f1, f2, f3;
    const bool ok0 = split_sse2(p0, c0, f0), ok1 = split_sse2(p1, c1, f1);
    const bool ok2 = split_sse2(p2, c2, f2), ok3 = split_sse2(p3, c3, f3);
    if (!ok0 || !ok1 || !ok2 || !ok3)
        return _mm256_set_pd(gnoise3(p3), gnoise3(p2), gnoise3(p1), gnoise3(p0));
    return finish(octave(c0, f0), octave(c1, f1), octave(c2, f2), octave(c3, f3));
}

}  // namespace avx2
}  // namespace noise
}  // namespace kel
