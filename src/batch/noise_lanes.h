// Internal: the lane types of the array noise, one set per instruction set,
// each with the same few operations, so that one source (noise_copy.inc) reads
// like the per-point forms of the noise and compiles for every set.
//
// A block is one register of doubles: the noise forms nearly every step in
// double and rounds to float where the per-point code does, so the doubles
// set the width. The floats of a block (coordinates, fractions) use the
// matching number of float lanes.
//
//   F  floats of a block           D  doubles of a block
//   I  32-bit integers (wrapping)  M  a per-lane truth value
//
// Operations: load/store of kWidth floats; splat_f, splat_d;
// + - * on F; + - * / on D; & on M; widen (F to D, exact), narrow
// (D to F, rounded to nearest), rounded (narrow and widen again: the
// rounding to single precision of a double); abs on D; finite on F;
// select(m, yes, no) on F and D; the floor split of a finite coordinate;
// clamp_unit, the fractal sums' clamp; the row loads of the noise tables.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "base/portable.h"
#include "noise/fractal.h"
#include "noise/lattice.h"

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif
#if defined(KEL_X86_64) && (defined(__GNUC__) || defined(__clang__))
#  include <immintrin.h>
#  define KEL_BATCH_HAS_AVX 1
#endif
#if defined(__wasm_simd128__)
#  include <wasm_simd128.h>
#endif

// Lambdas of the hot paths are inlined like the functions around them.
#if defined(__GNUC__) || defined(__clang__)
#  define KEL_LAMBDA_INLINE __attribute__((always_inline))
#else
#  define KEL_LAMBDA_INLINE
#endif

// Each lane set's unrolled(f): f(0), f(1), ..., f(N - 1) written out, for
// the fixed loops over the points or corners of a block, so that their
// arrays stay in registers (at -O2 the compiler keeps such loops, and the
// arrays in memory). Defined in every set, so that it is compiled for the
// set's instruction set like the lambdas it calls.
#define KEL_BATCH_UNROLLED                                                    \
  template <class Fn, int... K>                                               \
  KEL_ALWAYS_INLINE void unrolled(Fn&& f, std::integer_sequence<int, K...>) { \
    (f(K), ...);                                                              \
  }                                                                           \
  template <int N, class Fn>                                                  \
  KEL_ALWAYS_INLINE void unrolled(Fn&& f) {                                   \
    unrolled(f, std::make_integer_sequence<int, N>{});                        \
  }

namespace kel {
namespace batch {

// The permutation as 32-bit words, twice over, so that a cell's entry and the
// next three are read at (cell & 255) + k without a second mask.
struct alignas(64) Permutation32 {
    std::int32_t p[512];
};
Permutation32 const& permutation32();

// The permutation as bytes, for the byte-lane hash.
struct alignas(64) PermutationBytes {
    std::uint8_t b[256];
};
PermutationBytes const& permutation_bytes();

// ---------------------------------------------------------------------------
namespace lanes_scalar {

KEL_BATCH_UNROLLED

// Whether the three-dimensional noise runs in chunks (noise_copy.inc).
constexpr bool kChunked = false;

constexpr int kWidth = 1;
struct F {
    float v;
};
struct D {
    double v;
};
struct I {
    std::uint32_t v;
};
struct M {
    bool v;
};

KEL_ALWAYS_INLINE F load(float const* p) { return F{*p}; }
KEL_ALWAYS_INLINE void store(float* p, F a) { *p = a.v; }
KEL_ALWAYS_INLINE F splat_f(float a) { return F{a}; }
KEL_ALWAYS_INLINE D splat_d(double a) { return D{a}; }
KEL_ALWAYS_INLINE F operator+(F a, F b) { return F{a.v + b.v}; }
KEL_ALWAYS_INLINE F operator-(F a, F b) { return F{a.v - b.v}; }
KEL_ALWAYS_INLINE F operator*(F a, F b) { return F{a.v * b.v}; }
KEL_ALWAYS_INLINE D operator+(D a, D b) { return D{a.v + b.v}; }
KEL_ALWAYS_INLINE D operator-(D a, D b) { return D{a.v - b.v}; }
KEL_ALWAYS_INLINE D operator*(D a, D b) { return D{a.v * b.v}; }
KEL_ALWAYS_INLINE D operator/(D a, D b) { return D{a.v / b.v}; }
KEL_ALWAYS_INLINE M operator&(M a, M b) { return M{a.v && b.v}; }
KEL_ALWAYS_INLINE D widen(F a) { return D{a.v}; }
KEL_ALWAYS_INLINE F narrow(D a) { return F{static_cast<float>(a.v)}; }
KEL_ALWAYS_INLINE D rounded(D a) { return D{static_cast<float>(a.v)}; }
KEL_ALWAYS_INLINE D abs(D a) { return D{std::fabs(a.v)}; }
// a * b + c, for a product that is exact in double (of two floats): the
// sum rounds once either way, so a fused multiply-add, where the set has
// one, gives the same bits in one operation.
KEL_ALWAYS_INLINE D exact_product_add(D a, D b, D c) { return a * b + c; }
KEL_ALWAYS_INLINE M finite(F a) { return M{noise::finite_coordinate(a.v)}; }
KEL_ALWAYS_INLINE F select(M m, F yes, F no) { return m.v ? yes : no; }
KEL_ALWAYS_INLINE D select(M m, D yes, D no) { return m.v ? yes : no; }

KEL_ALWAYS_INLINE void split(F x, I& cell, F& frac) {
    const noise::LatticeCoord c = noise::split_coordinate(x.v);
    cell = I{c.cell};
    frac = F{c.frac};
}

KEL_ALWAYS_INLINE F clamp_unit(F r) {
    if (r.v != r.v) return F{0.0f};
    return F{noise::clamp_unit(r.v)};
}

KEL_ALWAYS_INLINE void store_cells(std::uint32_t* p, I a) { *p = a.v; }

// The gradient pair at a byte offset (the block's points' offsets are four
// words apart, one per cell row): g = x0, x1, y0, y1, z0, z1 (corner
// a = 0 and 1), as far as the dimension needs.
template <int Dimension>
KEL_ALWAYS_INLINE void row_gradients(std::uint32_t const* offset, D (&g)[6]) {
    noise::GradientPair const& q = noise::gradient_pairs[offset[0] >> noise::kPairShift];
    g[0] = D{q.x[0]};
    g[1] = D{q.x[1]};
    if constexpr (Dimension >= 2) {
        g[2] = D{q.y[0]};
        g[3] = D{q.y[1]};
    }
    if constexpr (Dimension == 3) {
        g[4] = D{q.z[0]};
        g[5] = D{q.z[1]};
    }
}

// The value-noise row window at index[0]: w = the four hashed values.
template <int Stride>
KEL_ALWAYS_INLINE void value_windows_at(std::uint32_t const* index, D (&w)[4]) {
    noise::ValueWindow const& v = noise::value_windows[index[0]];
    for (int k = 0; k < 4; ++k) w[k] = D{v.w[k]};
}

}  // namespace lanes_scalar

// ---------------------------------------------------------------------------
#if defined(__SSE2__)
namespace lanes_sse2 {

KEL_BATCH_UNROLLED

// Whether the three-dimensional noise runs in chunks (noise_copy.inc).
constexpr bool kChunked = false;

// Two points: the low two float lanes, one register of doubles.
constexpr int kWidth = 2;
struct F {
    __m128 v;
};
struct D {
    __m128d v;
};
struct I {
    __m128i v;
};
struct M {
    __m128 v;
};

KEL_ALWAYS_INLINE F load(float const* p) {
    return F{_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<__m64 const*>(p))};
}
KEL_ALWAYS_INLINE void store(float* p, F a) { _mm_storel_pi(reinterpret_cast<__m64*>(p), a.v); }
KEL_ALWAYS_INLINE F splat_f(float a) { return F{_mm_set1_ps(a)}; }
KEL_ALWAYS_INLINE D splat_d(double a) { return D{_mm_set1_pd(a)}; }
KEL_ALWAYS_INLINE F operator+(F a, F b) { return F{_mm_add_ps(a.v, b.v)}; }
KEL_ALWAYS_INLINE F operator-(F a, F b) { return F{_mm_sub_ps(a.v, b.v)}; }
KEL_ALWAYS_INLINE F operator*(F a, F b) { return F{_mm_mul_ps(a.v, b.v)}; }
KEL_ALWAYS_INLINE D operator+(D a, D b) { return D{_mm_add_pd(a.v, b.v)}; }
KEL_ALWAYS_INLINE D operator-(D a, D b) { return D{_mm_sub_pd(a.v, b.v)}; }
KEL_ALWAYS_INLINE D operator*(D a, D b) { return D{_mm_mul_pd(a.v, b.v)}; }
KEL_ALWAYS_INLINE D operator/(D a, D b) { return D{_mm_div_pd(a.v, b.v)}; }
KEL_ALWAYS_INLINE M operator&(M a, M b) { return M{_mm_and_ps(a.v, b.v)}; }
KEL_ALWAYS_INLINE D widen(F a) { return D{_mm_cvtps_pd(a.v)}; }
KEL_ALWAYS_INLINE F narrow(D a) { return F{_mm_cvtpd_ps(a.v)}; }
KEL_ALWAYS_INLINE D rounded(D a) { return D{_mm_cvtps_pd(_mm_cvtpd_ps(a.v))}; }
KEL_ALWAYS_INLINE D abs(D a) { return D{_mm_andnot_pd(_mm_set1_pd(-0.0), a.v)}; }
// a * b + c, for a product that is exact in double (of two floats): the
// sum rounds once either way, so a fused multiply-add, where the set has
// one, gives the same bits in one operation.
KEL_ALWAYS_INLINE D exact_product_add(D a, D b, D c) { return a * b + c; }
KEL_ALWAYS_INLINE M finite(F a) {
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), a.v);
    return M{_mm_cmple_ps(magnitude, _mm_set1_ps(FLT_MAX))};
}
KEL_ALWAYS_INLINE F select(M m, F yes, F no) {
    return F{_mm_or_ps(_mm_and_ps(m.v, yes.v), _mm_andnot_ps(m.v, no.v))};
}
KEL_ALWAYS_INLINE D select(M m, D yes, D no) {
    const __m128d w = _mm_castps_pd(_mm_unpacklo_ps(m.v, m.v));
    return D{_mm_or_pd(_mm_and_pd(w, yes.v), _mm_andnot_pd(w, no.v))};
}

// SSE2 has no floor: truncate, and step a negative non-integer down. A float
// of magnitude 2^31 or more is a multiple of 256 with no fraction: cell 0,
// fraction +0, as the per-point split gives modulo 256. The fraction is
// (x - t) + 1 below, exact before that one rounding, and (x - t) + -0
// elsewhere, which keeps a fraction of -0 from x = -0.
KEL_ALWAYS_INLINE void split(F x, I& cell, F& frac) {
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 in_range = _mm_cmplt_ps(_mm_andnot_ps(sign, x.v), _mm_set1_ps(0x1p31f));
    const __m128i t = _mm_cvttps_epi32(x.v);
    const __m128 tf = _mm_cvtepi32_ps(t);
    const __m128 below = _mm_cmplt_ps(x.v, tf);
    const __m128 one_or_minus_zero = _mm_xor_ps(_mm_and_ps(below, _mm_set1_ps(-1.0f)), sign);
    cell = I{_mm_and_si128(_mm_add_epi32(t, _mm_castps_si128(below)), _mm_castps_si128(in_range))};
    frac = F{_mm_and_ps(_mm_add_ps(_mm_sub_ps(x.v, tf), one_or_minus_zero), in_range)};
}

// maxps(a, b) is a > b ? a : b and minps(a, b) a < b ? a : b: clamp's order.
KEL_ALWAYS_INLINE F clamp_unit(F r) {
    const __m128 c = _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_setzero_ps(), r.v));
    return F{_mm_andnot_ps(_mm_cmpunord_ps(r.v, r.v), c)};
}

KEL_ALWAYS_INLINE void store_cells(std::uint32_t* p, I a) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), a.v);
}

// The gradient pairs of the two points' rows: each component's pair (both
// x-corners) is one load, and the two points' pairs unpack into the corners.
template <int Dimension>
KEL_ALWAYS_INLINE void row_gradients(std::uint32_t const* offset, D (&g)[6]) {
    char const* base = reinterpret_cast<char const*>(noise::gradient_pairs);
    double const* p0 = reinterpret_cast<double const*>(base + offset[0]);
    double const* p1 = reinterpret_cast<double const*>(base + offset[4]);
    unrolled<Dimension>([&](int c) KEL_LAMBDA_INLINE {
        const __m128d a = _mm_load_pd(p0 + 2 * c), b = _mm_load_pd(p1 + 2 * c);
        g[2 * c] = D{_mm_unpacklo_pd(a, b)};
        g[2 * c + 1] = D{_mm_unpackhi_pd(a, b)};
    });
}

// The value-noise row windows of the two points (index[0], index[Stride]):
// two loads each, unpacked into the four knots.
template <int Stride>
KEL_ALWAYS_INLINE void value_windows_at(std::uint32_t const* index, D (&w)[4]) {
    double const* a = noise::value_windows[index[0]].w;
    double const* b = noise::value_windows[index[Stride]].w;
    const __m128d a01 = _mm_load_pd(a), a23 = _mm_load_pd(a + 2);
    const __m128d b01 = _mm_load_pd(b), b23 = _mm_load_pd(b + 2);
    w[0] = D{_mm_unpacklo_pd(a01, b01)};
    w[1] = D{_mm_unpackhi_pd(a01, b01)};
    w[2] = D{_mm_unpacklo_pd(a23, b23)};
    w[3] = D{_mm_unpackhi_pd(a23, b23)};
}

}  // namespace lanes_sse2
#endif

// ---------------------------------------------------------------------------
#if defined(__wasm_simd128__)
namespace lanes_simd128 {

KEL_BATCH_UNROLLED

// Whether the three-dimensional noise runs in chunks (noise_copy.inc).
constexpr bool kChunked = true;

// Two points: the low two float lanes, one register of doubles.
constexpr int kWidth = 2;
struct F {
    v128_t v;
};
struct D {
    v128_t v;
};
struct I {
    v128_t v;
};
struct M {
    v128_t v;
};

KEL_ALWAYS_INLINE F load(float const* p) { return F{wasm_v128_load64_zero(p)}; }
KEL_ALWAYS_INLINE void store(float* p, F a) { wasm_v128_store64_lane(p, a.v, 0); }
KEL_ALWAYS_INLINE F splat_f(float a) { return F{wasm_f32x4_splat(a)}; }
KEL_ALWAYS_INLINE D splat_d(double a) { return D{wasm_f64x2_splat(a)}; }
KEL_ALWAYS_INLINE F operator+(F a, F b) { return F{wasm_f32x4_add(a.v, b.v)}; }
KEL_ALWAYS_INLINE F operator-(F a, F b) { return F{wasm_f32x4_sub(a.v, b.v)}; }
KEL_ALWAYS_INLINE F operator*(F a, F b) { return F{wasm_f32x4_mul(a.v, b.v)}; }
KEL_ALWAYS_INLINE D operator+(D a, D b) { return D{wasm_f64x2_add(a.v, b.v)}; }
KEL_ALWAYS_INLINE D operator-(D a, D b) { return D{wasm_f64x2_sub(a.v, b.v)}; }
KEL_ALWAYS_INLINE D operator*(D a, D b) { return D{wasm_f64x2_mul(a.v, b.v)}; }
KEL_ALWAYS_INLINE D operator/(D a, D b) { return D{wasm_f64x2_div(a.v, b.v)}; }
KEL_ALWAYS_INLINE M operator&(M a, M b) { return M{wasm_v128_and(a.v, b.v)}; }
KEL_ALWAYS_INLINE D widen(F a) { return D{wasm_f64x2_promote_low_f32x4(a.v)}; }
// The empty asm keeps the packed conversion: seeing only two of the float
// lanes used (or the floats going straight back to double), the compiler
// converts lane by lane instead, eight instructions for rounded's two.
KEL_ALWAYS_INLINE F narrow(D a) {
    v128_t f = wasm_f32x4_demote_f64x2_zero(a.v);
    __asm__("" : "+r"(f));
    return F{f};
}
KEL_ALWAYS_INLINE D rounded(D a) { return widen(narrow(a)); }
KEL_ALWAYS_INLINE D abs(D a) { return D{wasm_f64x2_abs(a.v)}; }
// a * b + c, for a product that is exact in double (of two floats): the
// sum rounds once either way, so a fused multiply-add, where the set has
// one, gives the same bits in one operation.
KEL_ALWAYS_INLINE D exact_product_add(D a, D b, D c) { return a * b + c; }
KEL_ALWAYS_INLINE M finite(F a) {
    return M{wasm_f32x4_le(wasm_f32x4_abs(a.v), wasm_f32x4_splat(FLT_MAX))};
}
KEL_ALWAYS_INLINE F select(M m, F yes, F no) { return F{wasm_v128_bitselect(yes.v, no.v, m.v)}; }
KEL_ALWAYS_INLINE D select(M m, D yes, D no) {
    return D{wasm_v128_bitselect(yes.v, no.v, wasm_i32x4_shuffle(m.v, m.v, 0, 0, 1, 1))};
}

// floor(x) + 0 turns a floor of -0 into +0, so that x = -0 keeps its
// fraction -0. A float of magnitude 2^31 or more is a multiple of 256: its
// fraction is +0 and its cell is set to 0 (the saturating conversion would
// give 0x7FFFFFFF).
KEL_ALWAYS_INLINE void split(F x, I& cell, F& frac) {
    const v128_t fl = wasm_f32x4_floor(x.v);
    const v128_t in_range = wasm_f32x4_lt(wasm_f32x4_abs(x.v), wasm_f32x4_splat(0x1p31f));
    cell = I{wasm_v128_and(wasm_i32x4_trunc_sat_f32x4(fl), in_range)};
    frac = F{wasm_f32x4_sub(x.v, wasm_f32x4_add(fl, wasm_f32x4_splat(0.0f)))};
}

// pmax(r, 0) is r < 0 ? 0 : r and pmin(l, 1) is 1 < l ? 1 : l: clamp's order.
KEL_ALWAYS_INLINE F clamp_unit(F r) {
    const v128_t c =
        wasm_f32x4_pmin(wasm_f32x4_pmax(r.v, wasm_f32x4_splat(0.0f)), wasm_f32x4_splat(1.0f));
    return F{wasm_v128_andnot(c, wasm_f32x4_ne(r.v, r.v))};
}

KEL_ALWAYS_INLINE void store_cells(std::uint32_t* p, I a) { wasm_v128_store64_lane(p, a.v, 0); }

// As lanes_sse2::row_gradients.
template <int Dimension>
KEL_ALWAYS_INLINE void row_gradients(std::uint32_t const* offset, D (&g)[6]) {
    char const* base = reinterpret_cast<char const*>(noise::gradient_pairs);
    double const* p0 = reinterpret_cast<double const*>(base + offset[0]);
    double const* p1 = reinterpret_cast<double const*>(base + offset[4]);
    unrolled<Dimension>([&](int c) KEL_LAMBDA_INLINE {
        const v128_t a = wasm_v128_load(p0 + 2 * c), b = wasm_v128_load(p1 + 2 * c);
        g[2 * c] = D{wasm_i64x2_shuffle(a, b, 0, 2)};
        g[2 * c + 1] = D{wasm_i64x2_shuffle(a, b, 1, 3)};
    });
}

// As lanes_sse2::value_windows_at.
template <int Stride>
KEL_ALWAYS_INLINE void value_windows_at(std::uint32_t const* index, D (&w)[4]) {
    double const* a = noise::value_windows[index[0]].w;
    double const* b = noise::value_windows[index[Stride]].w;
    const v128_t a01 = wasm_v128_load(a), a23 = wasm_v128_load(a + 2);
    const v128_t b01 = wasm_v128_load(b), b23 = wasm_v128_load(b + 2);
    w[0] = D{wasm_i64x2_shuffle(a01, b01, 0, 2)};
    w[1] = D{wasm_i64x2_shuffle(a01, b01, 1, 3)};
    w[2] = D{wasm_i64x2_shuffle(a23, b23, 0, 2)};
    w[3] = D{wasm_i64x2_shuffle(a23, b23, 1, 3)};
}

}  // namespace lanes_simd128
#endif

}  // namespace batch
}  // namespace kel

// ---------------------------------------------------------------------------
#if defined(KEL_BATCH_HAS_AVX)
KEL_AVX2_REGION_BEGIN
namespace kel {
namespace batch {
namespace lanes_avx2 {

KEL_BATCH_UNROLLED

// Whether the three-dimensional noise runs in chunks (noise_copy.inc): 3 to
// 5 % slower with this set (bench/NOTES.md).
constexpr bool kChunked = false;

// Four points: one 128-bit register of floats, one 256-bit register of
// doubles.
constexpr int kWidth = 4;
struct F {
    __m128 v;
};
struct D {
    __m256d v;
};
struct I {
    __m128i v;
};
struct M {
    __m128 v;
};

KEL_ALWAYS_INLINE F load(float const* p) { return F{_mm_loadu_ps(p)}; }
KEL_ALWAYS_INLINE void store(float* p, F a) { _mm_storeu_ps(p, a.v); }
KEL_ALWAYS_INLINE F splat_f(float a) { return F{_mm_set1_ps(a)}; }
KEL_ALWAYS_INLINE D splat_d(double a) { return D{_mm256_set1_pd(a)}; }
KEL_ALWAYS_INLINE F operator+(F a, F b) { return F{_mm_add_ps(a.v, b.v)}; }
KEL_ALWAYS_INLINE F operator-(F a, F b) { return F{_mm_sub_ps(a.v, b.v)}; }
KEL_ALWAYS_INLINE F operator*(F a, F b) { return F{_mm_mul_ps(a.v, b.v)}; }
KEL_ALWAYS_INLINE D operator+(D a, D b) { return D{_mm256_add_pd(a.v, b.v)}; }
KEL_ALWAYS_INLINE D operator-(D a, D b) { return D{_mm256_sub_pd(a.v, b.v)}; }
KEL_ALWAYS_INLINE D operator*(D a, D b) { return D{_mm256_mul_pd(a.v, b.v)}; }
KEL_ALWAYS_INLINE D operator/(D a, D b) { return D{_mm256_div_pd(a.v, b.v)}; }
KEL_ALWAYS_INLINE M operator&(M a, M b) { return M{_mm_and_ps(a.v, b.v)}; }
KEL_ALWAYS_INLINE D widen(F a) { return D{_mm256_cvtps_pd(a.v)}; }
KEL_ALWAYS_INLINE F narrow(D a) { return F{_mm256_cvtpd_ps(a.v)}; }
KEL_ALWAYS_INLINE D rounded(D a) { return D{_mm256_cvtps_pd(_mm256_cvtpd_ps(a.v))}; }
KEL_ALWAYS_INLINE D abs(D a) { return D{_mm256_andnot_pd(_mm256_set1_pd(-0.0), a.v)}; }
// a * b + c, for a product that is exact in double (of two floats): the
// sum rounds once either way, so a fused multiply-add, where the set has
// one, gives the same bits in one operation.
KEL_ALWAYS_INLINE D exact_product_add(D a, D b, D c) { return a * b + c; }
KEL_ALWAYS_INLINE M finite(F a) {
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), a.v);
    return M{_mm_cmple_ps(magnitude, _mm_set1_ps(FLT_MAX))};
}
KEL_ALWAYS_INLINE F select(M m, F yes, F no) { return F{_mm_blendv_ps(no.v, yes.v, m.v)}; }
KEL_ALWAYS_INLINE D select(M m, D yes, D no) {
    const __m256d w = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_castps_si128(m.v)));
    return D{_mm256_blendv_pd(no.v, yes.v, w)};
}

// floor(x) + 0 turns a floor of -0 into +0, so that x = -0 keeps its
// fraction -0. From 2^31 on the conversion gives 0x80000000, whose low eight
// bits, 0, are those of the cell: every such float is a multiple of 256.
KEL_ALWAYS_INLINE void split(F x, I& cell, F& frac) {
    const __m128 fl = _mm_floor_ps(x.v);
    cell = I{_mm_cvttps_epi32(fl)};
    frac = F{_mm_sub_ps(x.v, _mm_add_ps(fl, _mm_setzero_ps()))};
}

KEL_ALWAYS_INLINE F clamp_unit(F r) {
    const __m128 c = _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_setzero_ps(), r.v));
    return F{_mm_andnot_ps(_mm_cmpunord_ps(r.v, r.v), c)};
}

KEL_ALWAYS_INLINE void store_cells(std::uint32_t* p, I a) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), a.v);
}

// The gradient pairs of the four points' rows, transposed: [x0 x1 y0 y1]
// of each point is one load (a 4 x 4 transpose gives x0, x1, y0, y1), and
// the z pairs of points 0 and 2, 1 and 3 share a register each.
template <int Dimension>
KEL_ALWAYS_INLINE void row_gradients(std::uint32_t const* offset, D (&g)[6]) {
    char const* base = reinterpret_cast<char const*>(noise::gradient_pairs);
    double const* p[4];
    unrolled<4>([&](int q) KEL_LAMBDA_INLINE {
        p[q] = reinterpret_cast<double const*>(base + offset[4 * q]);
    });
    if constexpr (Dimension == 1) {
        const __m256d x02 =
            _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(p[0])), _mm_load_pd(p[2]), 1);
        const __m256d x13 =
            _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(p[1])), _mm_load_pd(p[3]), 1);
        g[0] = D{_mm256_unpacklo_pd(x02, x13)};
        g[1] = D{_mm256_unpackhi_pd(x02, x13)};
        return;
    }
    const __m256d a0 = _mm256_load_pd(p[0]), a1 = _mm256_load_pd(p[1]);
    const __m256d a2 = _mm256_load_pd(p[2]), a3 = _mm256_load_pd(p[3]);
    const __m256d lo01 = _mm256_unpacklo_pd(a0, a1), hi01 = _mm256_unpackhi_pd(a0, a1);
    const __m256d lo23 = _mm256_unpacklo_pd(a2, a3), hi23 = _mm256_unpackhi_pd(a2, a3);
    g[0] = D{_mm256_permute2f128_pd(lo01, lo23, 0x20)};
    g[2] = D{_mm256_permute2f128_pd(lo01, lo23, 0x31)};
    g[1] = D{_mm256_permute2f128_pd(hi01, hi23, 0x20)};
    g[3] = D{_mm256_permute2f128_pd(hi01, hi23, 0x31)};
    if constexpr (Dimension == 3) {
        const __m256d z02 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(p[0] + 4)),
                                                 _mm_load_pd(p[2] + 4), 1);
        const __m256d z13 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(p[1] + 4)),
                                                 _mm_load_pd(p[3] + 4), 1);
        g[4] = D{_mm256_unpacklo_pd(z02, z13)};
        g[5] = D{_mm256_unpackhi_pd(z02, z13)};
    }
}

// The value-noise row windows of the four points (index[q * Stride]), one
// load each, transposed 4 x 4.
template <int Stride>
KEL_ALWAYS_INLINE void value_windows_at(std::uint32_t const* index, D (&w)[4]) {
    const __m256d r0 = _mm256_load_pd(noise::value_windows[index[0]].w);
    const __m256d r1 = _mm256_load_pd(noise::value_windows[index[Stride]].w);
    const __m256d r2 = _mm256_load_pd(noise::value_windows[index[2 * Stride]].w);
    const __m256d r3 = _mm256_load_pd(noise::value_windows[index[3 * Stride]].w);
    const __m256d lo01 = _mm256_unpacklo_pd(r0, r1), hi01 = _mm256_unpackhi_pd(r0, r1);
    const __m256d lo23 = _mm256_unpacklo_pd(r2, r3), hi23 = _mm256_unpackhi_pd(r2, r3);
    w[0] = D{_mm256_permute2f128_pd(lo01, lo23, 0x20)};
    w[1] = D{_mm256_permute2f128_pd(hi01, hi23, 0x20)};
    w[2] = D{_mm256_permute2f128_pd(lo01, lo23, 0x31)};
    w[3] = D{_mm256_permute2f128_pd(hi01, hi23, 0x31)};
}

}  // namespace lanes_avx2
}  // namespace batch
}  // namespace kel
KEL_AVX2_REGION_END

KEL_AVX512_REGION_BEGIN
namespace kel {
namespace batch {
namespace lanes_avx512 {

KEL_BATCH_UNROLLED

// Whether the three-dimensional noise runs in chunks (noise_copy.inc): 5 %
// faster for GNoise 3D and 12 % for its fractal sums with this set.
constexpr bool kChunked = true;

// Eight points: one 256-bit register of floats, one 512-bit register of
// doubles; truth values are mask registers.
constexpr int kWidth = 8;
struct F {
    __m256 v;
};
struct D {
    __m512d v;
};
struct I {
    __m256i v;
};
struct M {
    __mmask8 v;
};

KEL_ALWAYS_INLINE F load(float const* p) { return F{_mm256_loadu_ps(p)}; }
KEL_ALWAYS_INLINE void store(float* p, F a) { _mm256_storeu_ps(p, a.v); }
KEL_ALWAYS_INLINE F splat_f(float a) { return F{_mm256_set1_ps(a)}; }
KEL_ALWAYS_INLINE D splat_d(double a) { return D{_mm512_set1_pd(a)}; }
KEL_ALWAYS_INLINE F operator+(F a, F b) { return F{_mm256_add_ps(a.v, b.v)}; }
KEL_ALWAYS_INLINE F operator-(F a, F b) { return F{_mm256_sub_ps(a.v, b.v)}; }
KEL_ALWAYS_INLINE F operator*(F a, F b) { return F{_mm256_mul_ps(a.v, b.v)}; }
KEL_ALWAYS_INLINE D operator+(D a, D b) { return D{_mm512_add_pd(a.v, b.v)}; }
KEL_ALWAYS_INLINE D operator-(D a, D b) { return D{_mm512_sub_pd(a.v, b.v)}; }
KEL_ALWAYS_INLINE D operator*(D a, D b) { return D{_mm512_mul_pd(a.v, b.v)}; }
KEL_ALWAYS_INLINE D operator/(D a, D b) { return D{_mm512_div_pd(a.v, b.v)}; }
KEL_ALWAYS_INLINE M operator&(M a, M b) { return M{static_cast<__mmask8>(a.v & b.v)}; }
KEL_ALWAYS_INLINE D widen(F a) { return D{_mm512_cvtps_pd(a.v)}; }
KEL_ALWAYS_INLINE F narrow(D a) { return F{_mm512_cvtpd_ps(a.v)}; }
KEL_ALWAYS_INLINE D rounded(D a) { return widen(narrow(a)); }
KEL_ALWAYS_INLINE D abs(D a) { return D{_mm512_abs_pd(a.v)}; }
// a * b + c, for a product that is exact in double (of two floats): the
// sum rounds once either way, so the fused multiply-add gives the same bits
// in one operation.
KEL_ALWAYS_INLINE D exact_product_add(D a, D b, D c) { return D{_mm512_fmadd_pd(a.v, b.v, c.v)}; }
KEL_ALWAYS_INLINE M finite(F a) {
    const __m256 magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a.v);
    return M{_mm256_cmp_ps_mask(magnitude, _mm256_set1_ps(FLT_MAX), _CMP_LE_OQ)};
}
KEL_ALWAYS_INLINE F select(M m, F yes, F no) { return F{_mm256_mask_blend_ps(m.v, no.v, yes.v)}; }
KEL_ALWAYS_INLINE D select(M m, D yes, D no) { return D{_mm512_mask_blend_pd(m.v, no.v, yes.v)}; }

// As lanes_avx2::split.
KEL_ALWAYS_INLINE void split(F x, I& cell, F& frac) {
    const __m256 fl = _mm256_floor_ps(x.v);
    cell = I{_mm256_cvttps_epi32(fl)};
    frac = F{_mm256_sub_ps(x.v, _mm256_add_ps(fl, _mm256_setzero_ps()))};
}

KEL_ALWAYS_INLINE F clamp_unit(F r) {
    const __m256 c = _mm256_min_ps(_mm256_set1_ps(1.0f), _mm256_max_ps(_mm256_setzero_ps(), r.v));
    const __mmask8 nan = _mm256_cmp_ps_mask(r.v, r.v, _CMP_UNORD_Q);
    return F{_mm256_mask_blend_ps(nan, c, _mm256_setzero_ps())};
}

KEL_ALWAYS_INLINE void store_cells(std::uint32_t* p, I a) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(p), a.v);
}

// The gradient pairs of the eight points' rows, transposed: a point's whole
// pair [x0 x1 y0 y1 z0 z1 . .] is one load; unpacking points 2k and 2k + 1
// gives [x0 x0' y0 y0' z0 z0' . .] and the same for x1 (the a = 1 corner),
// and 128-bit shuffles put the four point pairs of each component together.
template <int Dimension>
KEL_ALWAYS_INLINE void row_gradients(std::uint32_t const* offset, D (&g)[6]) {
    char const* base = reinterpret_cast<char const*>(noise::gradient_pairs);
    __m512d l[8];
    unrolled<8>([&](int q) KEL_LAMBDA_INLINE { l[q] = _mm512_load_pd(base + offset[4 * q]); });
    unrolled<2>([&](int a) KEL_LAMBDA_INLINE {
        __m512d v[4];
        unrolled<4>([&](int k) KEL_LAMBDA_INLINE {
            v[k] = a == 0 ? _mm512_unpacklo_pd(l[2 * k], l[2 * k + 1])
                          : _mm512_unpackhi_pd(l[2 * k], l[2 * k + 1]);
        });
        const __m512d xy01 = _mm512_shuffle_f64x2(v[0], v[1], 0x44);
        const __m512d xy23 = _mm512_shuffle_f64x2(v[2], v[3], 0x44);
        g[a] = D{_mm512_shuffle_f64x2(xy01, xy23, 0x88)};
        if constexpr (Dimension >= 2) g[2 + a] = D{_mm512_shuffle_f64x2(xy01, xy23, 0xDD)};
        if constexpr (Dimension == 3) {
            const __m512d z01 = _mm512_shuffle_f64x2(v[0], v[1], 0xAA);
            const __m512d z23 = _mm512_shuffle_f64x2(v[2], v[3], 0xAA);
            g[4 + a] = D{_mm512_shuffle_f64x2(z01, z23, 0x88)};
        }
    });
}

// The value-noise row windows of the eight points (index[q * Stride]), one
// load each: points k and k + 4 share a register, unpacking pairs them along
// the knots, and two-source permutes put the points in order.
template <int Stride>
KEL_ALWAYS_INLINE void value_windows_at(std::uint32_t const* index, D (&w)[4]) {
    __m512d r[4];
    unrolled<4>([&](int k) KEL_LAMBDA_INLINE {
        const __m256d lo = _mm256_load_pd(noise::value_windows[index[k * Stride]].w);
        const __m256d hi = _mm256_load_pd(noise::value_windows[index[(k + 4) * Stride]].w);
        r[k] = _mm512_insertf64x4(_mm512_castpd256_pd512(lo), hi, 1);
    });
    const __m512d lo01 = _mm512_unpacklo_pd(r[0], r[1]), hi01 = _mm512_unpackhi_pd(r[0], r[1]);
    const __m512d lo23 = _mm512_unpacklo_pd(r[2], r[3]), hi23 = _mm512_unpackhi_pd(r[2], r[3]);
    const __m512i even = _mm512_setr_epi64(0, 1, 8, 9, 4, 5, 12, 13);
    const __m512i odd = _mm512_setr_epi64(2, 3, 10, 11, 6, 7, 14, 15);
    w[0] = D{_mm512_permutex2var_pd(lo01, even, lo23)};
    w[1] = D{_mm512_permutex2var_pd(hi01, even, hi23)};
    w[2] = D{_mm512_permutex2var_pd(lo01, odd, lo23)};
    w[3] = D{_mm512_permutex2var_pd(hi01, odd, hi23)};
}

}  // namespace lanes_avx512
}  // namespace batch
}  // namespace kel
KEL_AVX512_REGION_END

// The AVX-512 set's extra for processors with VBMI: the three-dimensional
// cell rows hashed in byte lanes. The permutation is 256 bytes, four
// registers; one lookup of up to 64 bytes is two two-table byte permutes and
// a select on bit 7, so the four lookups of eight points (y, y + 1, z, z + 1)
// are one, and the row sums wrap modulo 256 as byte sums.
KEL_AVX512VBMI_REGION_BEGIN
namespace kel {
namespace batch {
namespace lanes_avx512vbmi {

using lanes_avx512::I;
using lanes_avx512::kWidth;

// offset[q][r] as row_offsets<3> writes it: rows 00, 10, 01, 11 of point q.
KEL_ALWAYS_INLINE void row_offsets3(PermutationBytes const& p, I cx, I cy, I cz,
                                    std::uint32_t (&offset)[kWidth][4]) {
    const __m256i one = _mm256_set1_epi32(1);
    auto bytes = [](__m256i v) KEL_LAMBDA_INLINE { return _mm256_cvtepi32_epi8(v); };
    const __m128i y = _mm_unpacklo_epi64(bytes(cy.v), bytes(_mm256_add_epi32(cy.v, one)));
    const __m128i z = _mm_unpacklo_epi64(bytes(cz.v), bytes(_mm256_add_epi32(cz.v, one)));
    const __m512i index =
        _mm512_castsi256_si512(_mm256_inserti128_si256(_mm256_castsi128_si256(y), z, 1));
    const __m512i t0 = _mm512_load_si512(p.b), t1 = _mm512_load_si512(p.b + 64);
    const __m512i t2 = _mm512_load_si512(p.b + 128), t3 = _mm512_load_si512(p.b + 192);
    const __m512i found =
        _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), _mm512_permutex2var_epi8(t0, index, t1),
                               _mm512_permutex2var_epi8(t2, index, t3));
    const __m128i py = _mm512_castsi512_si128(found);        // P[y] of the 8 points, P[y + 1]
    const __m128i pz = _mm512_extracti32x4_epi32(found, 1);  // P[z], P[z + 1]
    const __m128i x = bytes(cx.v);
    const __m128i xy = _mm_add_epi8(_mm_unpacklo_epi64(x, x), py);    // x + P[y + b]
    const __m128i c0 = _mm_add_epi8(xy, _mm_unpacklo_epi64(pz, pz));  // rows 00 | 10
    const __m128i c1 = _mm_add_epi8(xy, _mm_unpackhi_epi64(pz, pz));  // rows 01 | 11
    // Point by point: [00 10] pairs, [01 11] pairs, then the four rows.
    const __m128i b0 = _mm_unpacklo_epi8(c0, _mm_unpackhi_epi64(c0, c0));
    const __m128i b1 = _mm_unpacklo_epi8(c1, _mm_unpackhi_epi64(c1, c1));
    const int shift = static_cast<int>(noise::kPairShift);
    _mm512_storeu_si512(&offset[0][0],
                        _mm512_slli_epi32(_mm512_cvtepu8_epi32(_mm_unpacklo_epi16(b0, b1)), shift));
    _mm512_storeu_si512(&offset[4][0],
                        _mm512_slli_epi32(_mm512_cvtepu8_epi32(_mm_unpackhi_epi16(b0, b1)), shift));
}

}  // namespace lanes_avx512vbmi
}  // namespace batch
}  // namespace kel
KEL_AVX512VBMI_REGION_END
#endif
