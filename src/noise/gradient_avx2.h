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

#include <cfloat>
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

// split_sse2 with the floor instruction: below 2^31 the cell is floor(x)
// and the fraction x - floor(x), rounded once; adding +0 to the floor turns
// a floor of -0 into +0, so that x = -0 keeps its fraction -0. From 2^31 on,
// cell 0 and fraction +0. Returns false when a coordinate is infinite or not
// a number.
KEL_ALWAYS_INLINE bool split(__m128 p, __m128i& cell, __m128& frac) {
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), p);
    if (_mm_movemask_ps(_mm_cmple_ps(magnitude, _mm_set1_ps(FLT_MAX))) != 0xF) {
        cell = _mm_setzero_si128();
        frac = _mm_setzero_ps();
        return false;
    }
    const __m128 in_range = _mm_cmplt_ps(magnitude, _mm_set1_ps(0x1p31f));
    const __m128 fl = _mm_floor_ps(p);
    cell = _mm_and_si128(_mm_cvttps_epi32(fl), _mm_castps_si128(in_range));
    frac = _mm_and_ps(_mm_sub_ps(p, _mm_add_ps(fl, _mm_setzero_ps())), in_range);
    return true;
}

// Gradient noise at the point [x, y, z, 0].
KEL_ALWAYS_INLINE float gnoise3(__m128 p) {
    __m128i cell;
    __m128 frac;
    if (!split(p, cell, frac)) return 0.0f;
    return finish(octave(cell, frac));
}

KEL_ALWAYS_INLINE __m128d gnoise3_two(__m128 p0, __m128 p1) {
    __m128i c0, c1;
    __m128 f0, f1;
    const bool ok0 = split(p0, c0, f0), ok1 = split(p1, c1, f1);
    if (!ok0 || !ok1) return _mm_set_pd(gnoise3(p1), gnoise3(p0));
    return finish(octave(c0, f0), octave(c1, f1));
}

KEL_ALWAYS_INLINE __m256d gnoise3_four(__m128 p0, __m128 p1, __m128 p2, __m128 p3) {
    __m128i c0, c1, c2, c3;
    __m128 f0, f1, f2, f3;
    const bool ok0 = split(p0, c0, f0), ok1 = split(p1, c1, f1);
    const bool ok2 = split(p2, c2, f2), ok3 = split(p3, c3, f3);
    if (!ok0 || !ok1 || !ok2 || !ok3)
        return _mm256_set_pd(gnoise3(p3), gnoise3(p2), gnoise3(p1), gnoise3(p0));
    return finish(octave(c0, f0), octave(c1, f1), octave(c2, f2), octave(c3, f3));
}

// Eight octaves stage by stage: all points split, then all corner terms,
// then the blends of two groups of four. A call's steps form one long chain;
// laid out so, the eight chains sit side by side in the processor's window
// instead of one after the other. p holds the eight points [x, y, z, 0];
// returns false, leaving n alone, when a point is infinite or not a number.
KEL_ALWAYS_INLINE __m256 finite_mask(__m256 q) {
    return _mm256_cmp_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), q), _mm256_set1_ps(FLT_MAX),
                         _CMP_LE_OQ);
}

// split for two points at once (finiteness checked by the caller).
KEL_ALWAYS_INLINE void split_two(__m256 q, __m128i& c0, __m128i& c1, __m128& f0, __m128& f1) {
    const __m256 in_range = _mm256_cmp_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), q),
                                          _mm256_set1_ps(0x1p31f), _CMP_LT_OQ);
    const __m256 fl = _mm256_round_ps(q, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __m256i c = _mm256_and_si256(_mm256_cvttps_epi32(fl), _mm256_castps_si256(in_range));
    const __m256 f =
        _mm256_and_ps(_mm256_sub_ps(q, _mm256_add_ps(fl, _mm256_setzero_ps())), in_range);
    c0 = _mm256_castsi256_si128(c);
    c1 = _mm256_extracti128_si256(c, 1);
    f0 = _mm256_castps256_ps128(f);
    f1 = _mm256_extractf128_ps(f, 1);
}

KEL_ALWAYS_INLINE __m256 two_points(__m128 p0, __m128 p1) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(p0), p1, 1);
}

// Eight octaves stage by stage: all points split, then all corner terms,
// then the blends of two groups of four. A call's steps form one long chain;
// laid out so, the eight chains sit side by side in the processor's window
// instead of one after the other. p holds the eight points [x, y, z, 0];
// returns false, leaving n alone, when a point is infinite or not a number.
KEL_ALWAYS_INLINE bool gnoise3_eight(const __m128 p[8], __m256d& n0, __m256d& n1) {
    const __m256 q0 = two_points(p[0], p[1]), q1 = two_points(p[2], p[3]);
    const __m256 q2 = two_points(p[4], p[5]), q3 = two_points(p[6], p[7]);
    const __m256 finite = _mm256_and_ps(_mm256_and_ps(finite_mask(q0), finite_mask(q1)),
                                        _mm256_and_ps(finite_mask(q2), finite_mask(q3)));
    if (_mm256_movemask_ps(finite) != 0xFF) return false;
    __m128i c0, c1, c2, c3, c4, c5, c6, c7;
    __m128 f0, f1, f2, f3, f4, f5, f6, f7;
    split_two(q0, c0, c1, f0, f1);
    split_two(q1, c2, c3, f2, f3);
    split_two(q2, c4, c5, f4, f5);
    split_two(q3, c6, c7, f6, f7);
    const Octave o0 = octave(c0, f0), o1 = octave(c1, f1), o2 = octave(c2, f2), o3 = octave(c3, f3),
                 o4 = octave(c4, f4), o5 = octave(c5, f5), o6 = octave(c6, f6), o7 = octave(c7, f7);
    n0 = finish(o0, o1, o2, o3);
    n1 = finish(o4, o5, o6, o7);
    return true;
}

}  // namespace avx2
}  // namespace noise
}  // namespace kel
