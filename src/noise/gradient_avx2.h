// Internal: gradient noise in 256-bit registers, for the AVX2 copy only:
// copies.cpp includes this inside its AVX2 target region, so nothing else may
// include it. The arithmetic is that of gnoise3_scalar (and of gnoise1_scalar
// and gnoise2_scalar for the fractal sums in one and two dimensions),
// operation for operation; only the lane layout differs.
//
// Two layouts. A single point in three dimensions (and a pair of octaves)
// holds its eight corner terms in two registers, the two x-corners of two
// cell rows each, and its x blends in one. A fractal sum in any dimension
// takes four octaves per register, one octave per lane, so that every step
// is one vertical instruction for four octaves and the dependent blend
// levels, the long chain of a single call, are paid once for four.
#pragma once

#include <cfloat>
#include <cstdint>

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

KEL_ALWAYS_INLINE __m128d gnoise3_two(__m128 p0, __m128 p1) {
    __m128i c0, c1;
    __m128 f0, f1;
    const bool ok0 = split(p0, c0, f0), ok1 = split(p1, c1, f1);
    if (!ok0 || !ok1) return _mm_set_pd(gnoise3(p1), gnoise3(p0));
    return finish(octave(c0, f0), octave(c1, f1));
}

// Octaves of a fractal sum side by side, one per lane: every register holds
// the same quantity of four octaves, so each step of the noise is one
// vertical instruction for all of them; the only lane moves left are the
// transposes of the points and of the gradient pairs.

KEL_ALWAYS_INLINE __m256d smoothstep(__m256d d) {
    return round_to_float(_mm256_mul_pd(_mm256_mul_pd(d, d),
                                        _mm256_sub_pd(_mm256_set1_pd(3.0), _mm256_add_pd(d, d))));
}

// The two x-corner terms of one cell row in four octaves, given the byte
// offsets of the row's gradient pairs: c0 at (dx0, dy, dz), c1 at (dx1, dy,
// dz); the terms stop at the dimension (dz, and in one dimension dy, are not
// read).
template <int Dimension>
KEL_ALWAYS_INLINE void row_terms(const std::uint32_t offset[4], __m256d dx0, __m256d dx1,
                                 __m256d dy, __m256d dz, __m256d& c0, __m256d& c1) {
    const GradientPair &q0 = pair_at(offset[0]), &q1 = pair_at(offset[1]);
    const GradientPair &q2 = pair_at(offset[2]), &q3 = pair_at(offset[3]);
    // [o0 | o2] and [o1 | o3] per component; unpacking them gives the corner
    // a = 0 (the low element of each pair) and a = 1 in octave order.
    const __m256d x02 = pair_load(q0.x, q2.x), x13 = pair_load(q1.x, q3.x);
    if constexpr (Dimension == 1) {
        c0 = round_to_float(_mm256_mul_pd(_mm256_unpacklo_pd(x02, x13), dx0));
        c1 = round_to_float(_mm256_mul_pd(_mm256_unpackhi_pd(x02, x13), dx1));
        return;
    }
    const __m256d y02 = pair_load(q0.y, q2.y), y13 = pair_load(q1.y, q3.y);
    const __m256d xy0 = _mm256_add_pd(_mm256_mul_pd(_mm256_unpacklo_pd(x02, x13), dx0),
                                      _mm256_mul_pd(_mm256_unpacklo_pd(y02, y13), dy));
    const __m256d xy1 = _mm256_add_pd(_mm256_mul_pd(_mm256_unpackhi_pd(x02, x13), dx1),
                                      _mm256_mul_pd(_mm256_unpackhi_pd(y02, y13), dy));
    if constexpr (Dimension == 2) {
        c0 = round_to_float(xy0);
        c1 = round_to_float(xy1);
    } else {
        const __m256d z02 = pair_load(q0.z, q2.z), z13 = pair_load(q1.z, q3.z);
        c0 = round_to_float(_mm256_add_pd(xy0, _mm256_mul_pd(_mm256_unpacklo_pd(z02, z13), dz)));
        c1 = round_to_float(_mm256_add_pd(xy1, _mm256_mul_pd(_mm256_unpackhi_pd(z02, z13), dz)));
    }
}

// The cell rows of a lattice cell: 1, 2 or 4.
template <int Dimension>
constexpr int kRows = 1 << (Dimension - 1);

// Four octaves' corner terms and the offsets to their near corners, from
// which the blends' weights are formed.
template <int Dimension>
struct Corners {
    __m256d c[2 * kRows<Dimension>];  // c[a + 2b + 4c]: the corner (a, b, c)
    __m256d dx, dy, dz;
};

// From the octaves' fractions (as floats) and the byte offsets of their rows'
// gradient pairs, offset[b + 2c][k] for row (b, c) of octave k.
template <int Dimension>
KEL_ALWAYS_INLINE void corner_terms(__m128 fx, __m128 fy, __m128 fz,
                                    const std::uint32_t (*offset)[4], Corners<Dimension>& k) {
    const __m128 one = _mm_set1_ps(1.0f);
    const __m256d dx0 = _mm256_cvtps_pd(fx), dx1 = _mm256_cvtps_pd(_mm_sub_ps(fx, one));
    __m256d dy0 = _mm256_setzero_pd(), dy1 = dy0, dz0 = dy0, dz1 = dy0;
    if constexpr (Dimension >= 2) {
        dy0 = _mm256_cvtps_pd(fy);
        dy1 = _mm256_cvtps_pd(_mm_sub_ps(fy, one));
    }
    if constexpr (Dimension == 3) {
        dz0 = _mm256_cvtps_pd(fz);
        dz1 = _mm256_cvtps_pd(_mm_sub_ps(fz, one));
    }
    row_terms<Dimension>(offset[0], dx0, dx1, dy0, dz0, k.c[0], k.c[1]);
    if constexpr (Dimension >= 2)
        row_terms<Dimension>(offset[1], dx0, dx1, dy1, dz0, k.c[2], k.c[3]);
    if constexpr (Dimension == 3) {
        row_terms<3>(offset[2], dx0, dx1, dy0, dz1, k.c[4], k.c[5]);
        row_terms<3>(offset[3], dx0, dx1, dy1, dz1, k.c[6], k.c[7]);
    }
    k.dx = dx0;
    k.dy = dy0;
    k.dz = dz0;
}

// The last lerp of a blend, left as floats: the running sum takes them as
// they are, without the trip back to double.
KEL_ALWAYS_INLINE __m128 lerp_to_float(__m256d t, __m256d x0, __m256d x1) {
    return _mm256_cvtpd_ps(_mm256_add_pd(x0, _mm256_mul_pd(_mm256_sub_pd(x1, x0), t)));
}

// The blends along x, y and z: [n0, n1, n2, n3] as floats.
template <int Dimension>
KEL_ALWAYS_INLINE __m128 blend(const Corners<Dimension>& k) {
    const __m256d sx = smoothstep(k.dx);
    if constexpr (Dimension == 1) return lerp_to_float(sx, k.c[0], k.c[1]);
    const __m256d sy = smoothstep(k.dy);
    if constexpr (Dimension == 2) {
        return lerp_to_float(sy, lerp(sx, k.c[0], k.c[1]), lerp(sx, k.c[2], k.c[3]));
    } else {
        const __m256d y0 = lerp(sy, lerp(sx, k.c[0], k.c[1]), lerp(sx, k.c[2], k.c[3]));
        const __m256d y1 = lerp(sy, lerp(sx, k.c[4], k.c[5]), lerp(sx, k.c[6], k.c[7]));
        return lerp_to_float(smoothstep(k.dz), y0, y1);
    }
}

// Four octaves' points by coordinate (lane k: octave k), split and hashed:
// their fractions and the byte offsets of their rows' gradient pairs.
template <int Dimension>
struct Front {
    __m128 fx, fy, fz;
    alignas(16) std::uint32_t offset[kRows<Dimension>][4];  // [b + 2c][k]: row (b, c) of octave k
};

// The hash in two forms with the same result, each where it measured faster:
// gathered, the permutation lookups as gathers and the sums in the integer
// lanes, for a group of four alone and for two groups in one and two
// dimensions (no gathers or two a group); scalar, lane by lane in general
// registers, for two groups in three dimensions (four gathers a group). In
// three dimensions each form was 5 to 14 % slower in the other's place; two
// groups in two dimensions took 0.81 of the scalar form's time with gathers.
template <int Dimension>
KEL_ALWAYS_INLINE void hash_gathered(__m128i cx, __m128i cy, __m128i cz, Front<Dimension>& f) {
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i xs = _mm_slli_epi32(cx, kPairShift);
    const __m128i mask = _mm_set1_epi32(static_cast<int>(kPairOffsetMask));
    __m128i* row = reinterpret_cast<__m128i*>(f.offset);
    if constexpr (Dimension == 1) {
        (void)cy, (void)cz;
        _mm_store_si128(row, _mm_and_si128(xs, mask));
        return;
    }
    const __m128i iy = _mm_and_si128(cy, low);
    const __m128i y0 = _mm_i32gather_epi32(permutation_offsets, iy, 4);
    const __m128i y1 = _mm_i32gather_epi32(permutation_offsets + 1, iy, 4);
    if constexpr (Dimension == 2) {
        (void)cz;
        _mm_store_si128(row, _mm_and_si128(_mm_add_epi32(xs, y0), mask));
        _mm_store_si128(row + 1, _mm_and_si128(_mm_add_epi32(xs, y1), mask));
    } else {
        const __m128i iz = _mm_and_si128(cz, low);
        const __m128i z0 = _mm_i32gather_epi32(permutation_offsets, iz, 4);
        const __m128i z1 = _mm_i32gather_epi32(permutation_offsets + 1, iz, 4);
        const __m128i t0 = _mm_add_epi32(xs, y0), t1 = _mm_add_epi32(xs, y1);
        _mm_store_si128(row, _mm_and_si128(_mm_add_epi32(t0, z0), mask));
        _mm_store_si128(row + 1, _mm_and_si128(_mm_add_epi32(t1, z0), mask));
        _mm_store_si128(row + 2, _mm_and_si128(_mm_add_epi32(t0, z1), mask));
        _mm_store_si128(row + 3, _mm_and_si128(_mm_add_epi32(t1, z1), mask));
    }
}

template <int Dimension>
KEL_ALWAYS_INLINE void hash_scalar(__m128i cx, __m128i cy, __m128i cz, Front<Dimension>& f) {
    alignas(16) std::uint32_t ix[4], iy[4], iz[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(ix), cx);
    if constexpr (Dimension >= 2) _mm_store_si128(reinterpret_cast<__m128i*>(iy), cy);
    if constexpr (Dimension == 3) _mm_store_si128(reinterpret_cast<__m128i*>(iz), cz);
    for (int k = 0; k < 4; ++k) {
        const std::uint32_t x = ix[k] << kPairShift;
        if constexpr (Dimension == 1) {
            f.offset[0][k] = x & kPairOffsetMask;
            continue;
        }
        const std::int32_t* y = &permutation_offsets[iy[k] & 0xFFu];
        const std::uint32_t t0 = x + static_cast<std::uint32_t>(y[0]);
        const std::uint32_t t1 = x + static_cast<std::uint32_t>(y[1]);
        if constexpr (Dimension == 2) {
            f.offset[0][k] = t0 & kPairOffsetMask;
            f.offset[1][k] = t1 & kPairOffsetMask;
        } else {
            const std::int32_t* z = &permutation_offsets[iz[k] & 0xFFu];
            const std::uint32_t z0 = static_cast<std::uint32_t>(z[0]);
            const std::uint32_t z1 = static_cast<std::uint32_t>(z[1]);
            f.offset[0][k] = (t0 + z0) & kPairOffsetMask;
            f.offset[1][k] = (t1 + z0) & kPairOffsetMask;
            f.offset[2][k] = (t0 + z1) & kPairOffsetMask;
            f.offset[3][k] = (t1 + z1) & kPairOffsetMask;
        }
    }
}

template <int Dimension, bool Gathered>
KEL_ALWAYS_INLINE void front(__m128 x, __m128 y, __m128 z, Front<Dimension>& f) {
    __m128i cx, cy = _mm_setzero_si128(), cz = cy;
    f.fy = f.fz = _mm_setzero_ps();
    split_lanes(x, cx, f.fx);
    if constexpr (Dimension >= 2) split_lanes(y, cy, f.fy);
    if constexpr (Dimension == 3) split_lanes(z, cz, f.fz);
    if (Gathered) hash_gathered(cx, cy, cz, f);
    else hash_scalar(cx, cy, cz, f);
}

// Whether the coordinates the dimension uses are all finite.
template <int Dimension>
KEL_ALWAYS_INLINE bool all_finite(__m128 x, __m128 y, __m128 z) {
    const __m128 sign = _mm_set1_ps(-0.0f), big = _mm_set1_ps(FLT_MAX);
    __m128 finite = _mm_cmple_ps(_mm_andnot_ps(sign, x), big);
    if constexpr (Dimension >= 2)
        finite = _mm_and_ps(finite, _mm_cmple_ps(_mm_andnot_ps(sign, y), big));
    if constexpr (Dimension == 3)
        finite = _mm_and_ps(finite, _mm_cmple_ps(_mm_andnot_ps(sign, z), big));
    return _mm_movemask_ps(finite) == 0xF;
}

// Four points [x, y, z, 0] turned into their x, y and z coordinates.
KEL_ALWAYS_INLINE void transpose(const __m128 p[4], __m128& x, __m128& y, __m128& z) {
    const __m128 xy01 = _mm_unpacklo_ps(p[0], p[1]), xy23 = _mm_unpacklo_ps(p[2], p[3]);
    const __m128 zw01 = _mm_unpackhi_ps(p[0], p[1]), zw23 = _mm_unpackhi_ps(p[2], p[3]);
    x = _mm_movelh_ps(xy01, xy23);
    y = _mm_movehl_ps(xy23, xy01);
    z = _mm_movelh_ps(zw01, zw23);
}

// Gradient noise at four points [x, y, z, 0] (coordinates beyond the
// dimension unused), in octave order; false, leaving n alone, when a
// coordinate the dimension uses is infinite or not a number.
template <int Dimension>
KEL_ALWAYS_INLINE bool gnoise_four(const __m128 p[4], __m128& n) {
    __m128 x, y, z;
    transpose(p, x, y, z);
    if (!all_finite<Dimension>(x, y, z)) return false;
    Front<Dimension> f;
    front<Dimension, true>(x, y, z, f);
    Corners<Dimension> k;
    corner_terms(f.fx, f.fy, f.fz, f.offset, k);
    n = blend(k);
    return true;
}

// Eight points in two groups of four, stage by stage, so that the two
// groups' dependency chains sit side by side in the processor's window.
template <int Dimension>
KEL_ALWAYS_INLINE bool gnoise_eight(const __m128 p[8], __m128& n0, __m128& n1) {
    __m128 x0, y0, z0, x1, y1, z1;
    transpose(p, x0, y0, z0);
    transpose(p + 4, x1, y1, z1);
    if (!all_finite<Dimension>(x0, y0, z0) || !all_finite<Dimension>(x1, y1, z1)) return false;
    Front<Dimension> f0, f1;
    constexpr bool gathered = Dimension < 3;
    front<Dimension, gathered>(x0, y0, z0, f0);
    front<Dimension, gathered>(x1, y1, z1, f1);
    Corners<Dimension> k0, k1;
    corner_terms(f0.fx, f0.fy, f0.fz, f0.offset, k0);
    corner_terms(f1.fx, f1.fy, f1.fz, f1.offset, k1);
    n0 = blend(k0);
    n1 = blend(k1);
    return true;
}

}  // namespace avx2
}  // namespace noise
}  // namespace kel
