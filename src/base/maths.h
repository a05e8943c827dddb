// Internal: the library's own exp, pow, sin and cos, so that no result depends
// on the platform's maths library. They use only IEEE additions, subtractions,
// multiplications, square roots and integer operations, carry about 100 bits
// through double-double arithmetic (maths_dd.h) and round once at the end; an
// exact tie of the double-double is settled by the sign of what lies beyond
// it. Accuracy, as the maths test measures it against MPFR:
// - every result is one of the two doubles around the exact value, and it is
//   the correctly rounded one unless the exact value lies within about 2^-100
//   of its magnitude from a midpoint between two doubles;
// - exp(x) for |x| < ln2 / 128 and pow(x, y) for |y log x| < ln2 / 128 carry
//   the result's distance from 1 in full, so the exception above shrinks to
//   2^-100 of that distance: every argument a few units of the last place from
//   0 (exp) and every base a few units from 1 (pow) is correctly rounded;
// - pow takes y e apart exactly (x = 2^e m, m in [0.6875, 1.375)), so where y
//   e is an integer and |y log m| < ln2 / 128 the result carries its distance
//   from the power of two 2^(y e) in full, with the same effect: every base a
//   few units from a power of two, with every exponent that makes y e an
//   integer (1/4, 3/4, 3/2, -1/2 and the like), is correctly rounded;
// - pow(x, 0.5) is the square root, and pow(x, n) for integers 2 <= n <= 64
//   whose exact power is a double or a midpoint is that double or the even
//   neighbour, all correctly rounded;
// - elsewhere, within 2^-100 of a midpoint, the result may be the other
//   neighbour; no such argument is known.
// Special values follow the C library's functions (C99 Annex F), except that
// errno and the floating-point flags are left alone.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "base/maths_dd.h"
#include "base/maths_tables.h"
#include "base/portable.h"

namespace kel {
namespace maths_detail {

KEL_ALWAYS_INLINE std::uint64_t bits_of(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

KEL_ALWAYS_INLINE double from_bits(std::uint64_t b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// 2^e for -1022 <= e <= 1023.
KEL_ALWAYS_INLINE double pow2(int e) {
    return from_bits(static_cast<std::uint64_t>(e + 1023) << 52);
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// hi + lo + rest rounded once, for hi + lo normalised (hi the rounded sum)
// and rest far below lo: rest only matters when hi + lo is exactly halfway
// between hi and its neighbour, where the double-double alone would have to
// guess the side.
KEL_ALWAYS_INLINE double round_beyond(double hi, double lo, double rest) {
    if (rest == 0.0 || lo == 0.0 || hi == 0.0) return hi;
    const bool outward = (lo > 0.0) == (hi > 0.0);
    const double next = from_bits(bits_of(hi) + (outward ? 1 : static_cast<std::uint64_t>(-1)));
    if (next - hi != lo + lo) return hi;  // not a tie
    return (rest > 0.0) == (lo > 0.0) ? next : hi;
}

// (hi + lo + rest) * 2^m rounded once to double, hi in about [0.35, 2.1] and
// hi + lo normalised. Results in the subnormal range are rounded at their own
// spacing, not first to 53 bits.
inline double scale_round(double hi, double lo, double rest, int m) {
    if (m > -1020) {
        const double s = round_beyond(hi, lo, rest);
        if (m > 1000) return s * pow2(m - 100) * pow2(100);  // may overflow to inf
        return s * pow2(m);
    }
    // In units of the smallest subnormal, where rounding to an integer is the
    // rounding the result needs.
    const double sc = pow2(m + 1074);
    const double H = hi * sc;
    const double L = (lo + rest) * sc;
    if (H >= 0x1p52) return round_beyond(hi, lo, rest) * pow2(m + 64) * 0x1p-64;  // normal
    const double B = 0x1p52;
    const double s = B + H;
    const double e = (B - s) + H;
    return ((s + (e + L)) - B) * 0x1p-1074;
}

// e^(x.hi + x.lo + K ln2/64), the whole within [-745.2, 709.8], for |x.hi|
// below about 5700. K, an exact part of the exponent, keeps its digits out
// of the double-double.
inline double exp_dd(DD x, int K = 0) {
    // x = k ln2/64 + r, |r| <= ln2/128; ln2/64 in three parts of which the
    // first two times k (|k| < 2^17) are exact.
    constexpr double kInvLn2x64 = 0x1.71547652b82fep+6;
    constexpr double kL1 = 0x1.62e42fefap-7;
    constexpr double kL2 = 0x1.cf79abc9ep-46;
    constexpr double kL3 = 0x1.d9cc01f98p-85;
    const double t = x.hi * kInvLn2x64;
    const int k = static_cast<int>(t < 0.0 ? t - 0.5 : t + 0.5);
    const int j = (((k + K) % 64) + 64) % 64;
    const int m = (k + K - j) / 64;
    const double kd = static_cast<double>(k);
    const double a = x.hi - kd * kL1;  // exact (Sterbenz)
    const DD r = add(two_sum(a, -(kd * kL2)), two_sum(x.lo, -(kd * kL3)));
    // e^r by its Taylor series to r^11 / 11!: the terms from r^6 are below
    // 2^-54 and need only double coefficients.
    double tail = 0x1.ae64567f544e4p-26;  // 1/11!
    tail = tail * r.hi + 0x1.27e4fb7789f5cp-22;
    tail = tail * r.hi + 0x1.71de3a556c734p-19;
    tail = tail * r.hi + 0x1.a01a01a01a01ap-16;
    tail = tail * r.hi + 0x1.a01a01a01a01ap-13;
    tail = tail * r.hi + 0x1.6c16c16c16c17p-10;  // 1/6!
    DD p = add(DD{0x1.1111111111111p-7, 0x1.1111111111111p-63}, mul(r, tail));
    p = add(DD{0x1.5555555555555p-5, 0x1.5555555555555p-59}, mul(p, r));
    p = add(DD{0x1.5555555555555p-3, 0x1.5555555555555p-57}, mul(p, r));
    p = add(mul(p, r), 0.5);
    p = add(mul(p, r), 1.0);
    // e^r - 1 on its own, so that a result near a table entry keeps the
    // digits of its distance from it: T e^r = T.hi + (T.lo + T (e^r - 1)).
    const DD q = mul(p, r);
    const DD T{kExp2Table[j][0], kExp2Table[j][1]};
    const DD Tq = mul(T, q);
    const DD s = two_sum(T.hi, Tq.hi);
    const DD u = two_sum(s.lo, T.lo + Tq.lo);
    const DD v = fast_two_sum(s.hi, u.hi);
    return scale_round(v.hi, v.lo, u.lo, m);
}

// Where both logarithms start: a normal x of bits b and unbiased exponent e
// is 2^e m with m in [0.6875, 1.375) (e is adjusted in place); m times the
// inverse in its table row is 1 + z exactly, |z| < 2^-7.
struct LogSplit {
    LogRow const* row;
    DD z;
};

inline LogSplit split_for_log(std::uint64_t b, int& e) {
    double m = from_bits((b & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    if (m >= 1.375) {
        m *= 0.5;
        e += 1;
    }
    const int i =
        m < 1.0 ? static_cast<int>((m - 0.6875) * 256.0) : 80 + static_cast<int>((m - 1.0) * 128.0);
    LogRow const& row = kLogTable[i];
    const DD p = two_prod(m, row.invc);
    return {&row, two_sum(p.hi - 1.0, p.lo)};
}

// log(x) - e ln2 as a double-double, x positive and finite, with the
// exponent e that makes it the logarithm of a mantissa in [0.6875, 1.375).
inline DD log_mantissa(double x, int& e) {
    std::uint64_t b = bits_of(x);
    e = static_cast<int>(b >> 52) - 1023;
    if (e == -1023) {  // subnormal
        b = bits_of(x * 0x1p54);
        e = static_cast<int>(b >> 52) - 1023 - 54;
    }
    const LogSplit split = split_for_log(b, e);
    const LogRow& row = *split.row;
    const DD z = split.z;
    // log(1 + z) = z * (1 - z/2 + z^2/3 - ... - z^15/16); from z^8 on the
    // terms are below 2^-56 and need only double arithmetic.
    double tail = -0x1p-4;  // -1/16
    tail = tail * z.hi + 0x1.1111111111111p-4;
    tail = tail * z.hi - 0x1.2492492492492p-4;
    tail = tail * z.hi + 0x1.3b13b13b13b14p-4;
    tail = tail * z.hi - 0x1.5555555555555p-4;
    tail = tail * z.hi + 0x1.745d1745d1746p-4;
    tail = tail * z.hi - 0x1.999999999999ap-4;
    tail = tail * z.hi + 0x1.c71c71c71c71cp-4;  // 1/9
    DD q = add(mul(z, tail), -0.125);
    q = add(DD{0x1.2492492492492p-3, 0x1.2492492492492p-57}, mul(q, z));
    q = add(DD{-0x1.5555555555555p-3, -0x1.5555555555555p-57}, mul(q, z));
    q = add(DD{0x1.999999999999ap-3, -0x1.999999999999ap-57}, mul(q, z));
    q = add(mul(q, z), -0.25);
    q = add(DD{0x1.5555555555555p-2, 0x1.5555555555555p-56}, mul(q, z));
    q = add(mul(q, z), -0.5);
    q = add(mul(q, z), 1.0);
    return add(DD{row.logc_hi, row.logc_lo}, mul(q, z));
}

// A first, quicker x^y for x positive and finite and y finite, to within
// |y| 2^-72 + 2^-74 relative: log_mantissa and exp_dd with everything beyond their
// second-order terms in double. True when that is enough to prove the
// rounding, that is when both ends of four times that error round to the same
// double. That fails for results that near a rounding boundary, for
// subnormal arguments and outside the normal range of results, and the
// accurate path then answers.
inline bool pow_fast(double x, double y, double& out) {
    const std::uint64_t b = bits_of(x);
    int e = static_cast<int>(b >> 52) - 1023;
    if (e == -1023) return false;
    const LogSplit split = split_for_log(b, e);
    const LogRow& row = *split.row;
    const DD z = split.z;
    // log(1 + z) = z - z^2/2 + z^3 (1/3 - z/4 + ... - z^7/10), |z| < 2^-7.
    double c = -0.1;
    c = c * z.hi + 0x1.c71c71c71c71cp-4;
    c = c * z.hi - 0.125;
    c = c * z.hi + 0x1.2492492492492p-3;
    c = c * z.hi - 0x1.5555555555555p-3;
    c = c * z.hi + 0x1.999999999999ap-3;
    c = c * z.hi - 0.25;
    c = c * z.hi + 0x1.5555555555555p-2;
    const DD zz = two_prod(z.hi, z.hi);
    const double ed = static_cast<double>(e);
    const double small = zz.hi * z.hi * c - 0.5 * zz.lo - z.hi * z.lo + ed * -0x1.9ff0342543p-90;
    DD l = add(two_sum(ed * 0x1.62e42fefa38p-1, row.logc_hi),
               two_sum(ed * 0x1.ef35793c768p-45, row.logc_lo));
    l = add(add(l, z), -0.5 * zz.hi);
    l = add(l, small);
    DD t = two_prod(y, l.hi);
    t.lo += y * l.lo;
    t = fast_two_sum(t.hi, t.lo);
    if (!(t.hi < 709.0 && t.hi > -708.0)) return false;  // NaN too (a huge y)
    // e^t = 2^(k/64) e^r as in exp_dd, e^r = 1 + r + r^2/2 + r^3 (1/6 + ... + r^5/8!).
    const double tk = t.hi * 0x1.71547652b82fep+6;
    const int k = static_cast<int>(tk < 0.0 ? tk - 0.5 : tk + 0.5);
    const int j = ((k % 64) + 64) % 64;
    const int me = (k - j) / 64;
    const double kd = static_cast<double>(k);
    const double a = t.hi - kd * 0x1.62e42fefap-7;
    const DD r =
        add(two_sum(a, -(kd * 0x1.cf79abc9ep-46)), two_sum(t.lo, -(kd * 0x1.d9cc01f98p-85)));
    double q = 0x1.a01a01a01a01ap-16;  // 1/8!
    q = q * r.hi + 0x1.a01a01a01a01ap-13;
    q = q * r.hi + 0x1.6c16c16c16c17p-10;
    q = q * r.hi + 0x1.1111111111111p-7;
    q = q * r.hi + 0x1.5555555555555p-5;
    q = q * r.hi + 0x1.5555555555555p-3;
    const DD rr = two_prod(r.hi, r.hi);
    const double low = r.lo + 0.5 * rr.lo + r.hi * r.lo + rr.hi * r.hi * q;
    DD er = add(add(fast_two_sum(1.0, r.hi), 0.5 * rr.hi), low);
    const DD v = mul(DD{kExp2Table[j][0], kExp2Table[j][1]}, er);
    const double ay = y < 0.0 ? -y : y;
    const double eps = (ay * 0x1p-70 + 0x1p-72) * v.hi;
    const double down = v.hi + (v.lo - eps);
    if (down != v.hi + (v.lo + eps)) return false;
    out = down * pow2(me);  // normal, so exact
    return true;
}

// x^y for x positive and finite and y finite, through log_mantissa and
// exp_dd. With x = 2^e m, y log x = y e ln2 + y log m; the multiple of
// ln2/64 nearest y e ln2 goes to exp_dd exactly, so that a power near 2^(K /
// 64), such as (2^52 (1 + 2^-52))^0.75, keeps its distance from it in full.
inline double pow_accurate(double x, double y) {
    int e;
    const DD lm = log_mantissa(x, e);
    const double ed = static_cast<double>(e);
    const double est = y * (ed * 0x1.62e42fefa39efp-1 + lm.hi);
    if (est > 709.8) return kInf;
    if (est < -745.2) return 0.0;
    // Here |y e| < 2^22: |y log m| <= 0.38 |y| stays below |y e ln2| / 2
    // whenever e != 0.
    const DD ye = two_prod(y, ed);  // exact
    const double K = static_cast<double>(
        static_cast<std::int64_t>(ye.hi * 64.0 < 0.0 ? ye.hi * 64.0 - 0.5 : ye.hi * 64.0 + 0.5));
    const DD f = two_sum(ye.hi - K * 0.015625, ye.lo);  // y e - K / 64, exact
    DD t = mul(f, DD{0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56});
    DD ylm = two_prod(y, lm.hi);
    ylm.lo += y * lm.lo;
    t = add(t, fast_two_sum(ylm.hi, ylm.lo));
    return exp_dd(t, static_cast<int>(K));
}

// 0 when y is not an integer, 1 when it is an odd one, 2 when an even one
// (every double of magnitude 2^53 or more, and infinity, counts as even).
KEL_ALWAYS_INLINE int integer_class(double y) {
    const double ay = y < 0.0 ? -y : y;
    if (!(ay < 0x1p53)) return 2;
    const auto n = static_cast<std::int64_t>(ay);
    if (static_cast<double>(n) != ay) return 0;
    return (n & 1) != 0 ? 1 : 2;
}

// x^n for an integer 2 <= n <= 64 when every step but the last is exact, so
// that the result is the correctly rounded product even where the exact power
// lies halfway between two doubles (only such powers can). False otherwise.
inline bool exact_power(double x, int n, double& out) {
    int top = 6;
    while (((n >> top) & 1) == 0) --top;
    double r = x;
    for (int bit = top - 1; bit >= 0; --bit) {
        DD sq = two_prod(r, r);
        const bool last = bit == 0 && ((n >> bit) & 1) == 0;
        if (!last && sq.lo != 0.0) return false;
        r = sq.hi;
        if ((n >> bit) & 1) {
            const DD px = two_prod(r, x);
            if (bit != 0 && px.lo != 0.0) return false;
            r = px.hi;
        }
    }
    out = r;
    return true;
}

struct Reduced {
    DD r;   // |r| <= pi/4 (barely more at the edges)
    int q;  // quadrant: the argument is r + q pi/2 modulo 2 pi
};

// Bits i .. i + 31 of 2/pi, bit i weighing 2^-i; bits before the point are 0.
KEL_ALWAYS_INLINE std::uint32_t two_over_pi_bits(int i) {
    if (i <= -31) return 0;
    if (i < 1) return kTwoOverPiBits[0] >> (1 - i);
    const int w = (i - 1) / 32;
    const int off = (i - 1) % 32;
    if (off == 0) return kTwoOverPiBits[w];
    return (kTwoOverPiBits[w] << off) | (kTwoOverPiBits[w + 1] >> (32 - off));
}

// Exact reduction for any finite ax >= 1 (Payne and Hanek): the fraction of
// ax * 2/pi from a 192-bit window of 2/pi's digits, in integer arithmetic.
inline Reduced reduce_large(double ax) {
    const std::uint64_t b = bits_of(ax);
    const int ex = static_cast<int>(b >> 52) - 1075;  // ax = M 2^ex, normal
    const std::uint64_t M = (b & 0x000FFFFFFFFFFFFFull) | 0x0010000000000000ull;
    // Digits before bit ex - 1 of 2/pi give multiples of 4, nothing mod 2 pi.
    const int i0 = ex - 1;
    std::uint32_t w[6];  // least significant first
    for (int k = 0; k < 6; ++k) w[5 - k] = two_over_pi_bits(i0 + 32 * k);
    std::uint32_t p[8] = {};
    const std::uint32_t mm[2] = {static_cast<std::uint32_t>(M),
                                 static_cast<std::uint32_t>(M >> 32)};
    for (int a = 0; a < 2; ++a) {
        std::uint64_t carry = 0;
        for (int k = 0; k < 6; ++k) {
            const std::uint64_t cur = static_cast<std::uint64_t>(mm[a]) * w[k] + p[a + k] + carry;
            p[a + k] = static_cast<std::uint32_t>(cur);
            carry = cur >> 32;
        }
        for (int c = a + 6; c < 8; ++c) {
            const std::uint64_t cur = static_cast<std::uint64_t>(p[c]) + carry;
            p[c] = static_cast<std::uint32_t>(cur);
            carry = cur >> 32;
        }
    }
    // ax * 2/pi = p * 2^-190 + (less than 2^-138): bits 190 and 191 are the
    // quadrant, the 190 below the fraction.
    int q = static_cast<int>((p[5] >> 30) & 3u);
    p[5] &= 0x3FFFFFFFu;
    double sign = 1.0;
    if ((p[5] & 0x20000000u) != 0) {  // fraction >= 1/2: take the next quadrant
        q = (q + 1) & 3;
        sign = -1.0;
        std::uint64_t borrow = 1;  // 2^190 - fraction, word by word
        for (int k = 0; k < 6; ++k) {
            const std::uint64_t cur = static_cast<std::uint64_t>(~p[k]) + borrow;
            p[k] = static_cast<std::uint32_t>(cur);
            borrow = cur >> 32;
        }
        p[5] &= 0x3FFFFFFFu;
    }
    // The top 128 bits of the fraction as four exact doubles.
    const std::uint64_t A = (static_cast<std::uint64_t>(p[5]) << 34) |
                            (static_cast<std::uint64_t>(p[4]) << 2) | (p[3] >> 30);
    const std::uint64_t B = (static_cast<std::uint64_t>(p[3] & 0x3FFFFFFFu) << 34) |
                            (static_cast<std::uint64_t>(p[2]) << 2) | (p[1] >> 30);
    const DD fa =
        two_sum(static_cast<double>(A >> 11) * 0x1p-53, static_cast<double>(A & 0x7FFu) * 0x1p-64);
    const DD fb = two_sum(static_cast<double>(B >> 11) * 0x1p-117,
                          static_cast<double>(B & 0x7FFu) * 0x1p-128);
    const DD f = add(fa, fb);
    const DD r = mul(f, DD{0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54});
    return {{sign * r.hi, sign * r.lo}, q};
}

// ax = r + q pi/2, ax >= 0 finite.
inline Reduced reduce_half_pi(double ax) {
    if (ax <= 0x1.921fb54442d18p-1) return {{ax, 0.0}, 0};  // pi/4
    if (ax >= 823549.0) return reduce_large(ax);            // about 2^19 pi/2
    // Cody and Waite: pi/2 in four parts, the first three of 33 bits, so that
    // n times each (n <= 2^19) is exact.
    constexpr double kP1 = 0x1.921fb544p+0;
    constexpr double kP2 = 0x1.0b4611a6p-34;
    constexpr double kP3 = 0x1.3198a2ep-69;
    constexpr double kP4 = 0x1.b839a252p-104;
    const int n = static_cast<int>(ax * 0x1.45f306dc9c883p-1 + 0.5);
    const double nd = static_cast<double>(n);
    const double a = ax - nd * kP1;  // exact (Sterbenz)
    const DD t = two_sum(a, -(nd * kP2));
    const DD u = two_sum(t.hi, -(nd * kP3));
    const double lo = (t.lo + u.lo) - nd * kP4;
    return {two_sum(u.hi, lo), n & 3};
}

// A series' small terms by Horner's scheme in double, t = t * x + c[k] from
// the highest coefficient down.
template <std::size_t N>
inline double horner(double x, const double (&c)[N]) {
    double t = c[0];
    for (std::size_t k = 1; k < N; ++k) t = t * x + c[k];
    return t;
}

// Its large terms in double-double, p = c[k] + p z, starting from p = tail.
template <std::size_t N>
inline DD horner(DD z, double tail, const DD (&c)[N]) {
    DD p = add(c[0], mul(z, tail));
    for (std::size_t k = 1; k < N; ++k) p = add(c[k], mul(p, z));
    return p;
}

// sin r and cos r for |r| <= pi/4 (and a little more), to about 2^-104.
inline DD sin_kernel(DD r) {
    const DD z = mul(r, r);
    // r (1 - z/3! + z^2/5! - ... + z^14/29!); from z^8 the terms are below
    // 2^-53 and need only double coefficients.
    constexpr double kTail[] = {
        0x1.259f98b4358adp-103,  // 1/29!
        -0x1.d1ab1c2dccea3p-94, 0x1.3f3ccdd165fa9p-84,  -0x1.761b41316381ap-75,
        0x1.71b8ef6dcf572p-66,  -0x1.2f49b46814157p-57,
        0x1.952c77030ad4ap-49,  // 1/17!
    };
    constexpr DD kHead[] = {
        {-0x1.ae7f3e733b81fp-41, -0x1.1d8656b0ee8cbp-97},
        {0x1.6124613a86d09p-33, 0x1.f28e0cc748ebep-87},
        {-0x1.ae64567f544e4p-26, 0x1.c062e06d1f209p-80},
        {0x1.71de3a556c734p-19, -0x1.c154f8ddc6cp-73},
        {-0x1.a01a01a01a01ap-13, -0x1.a01a01a01a01ap-73},
        {0x1.1111111111111p-7, 0x1.1111111111111p-63},
        {-0x1.5555555555555p-3, -0x1.5555555555555p-57},
    };
    const DD p = add(mul(horner(z, horner(z.hi, kTail), kHead), z), 1.0);
    return mul(p, r);
}

inline DD cos_kernel(DD r) {
    const DD z = mul(r, r);
    // 1 - z/2! + z^2/4! - ... + z^14/28!; from z^9 in double.
    constexpr double kTail[] = {
        0x1.0a18a2635085dp-98,  // 1/28!
        -0x1.88e85fc6a4e5ap-89, 0x1.f2cf01972f578p-80,
        -0x1.0ce396db7f853p-70, 0x1.e542ba4020225p-62,
        -0x1.6827863b97d97p-53,  // 1/18!
    };
    constexpr DD kHead[] = {
        {0x1.ae7f3e733b81fp-45, 0x1.1d8656b0ee8cbp-101},
        {-0x1.93974a8c07c9dp-37, -0x1.05d6f8a2efd1fp-92},
        {0x1.1eed8eff8d898p-29, -0x1.2aec959e14c06p-83},
        {-0x1.27e4fb7789f5cp-22, -0x1.cbbc05b4fa99ap-76},
        {0x1.a01a01a01a01ap-16, 0x1.a01a01a01a01ap-76},
        {-0x1.6c16c16c16c17p-10, 0x1.f49f49f49f49fp-65},
        {0x1.5555555555555p-5, 0x1.5555555555555p-59},
    };
    const DD p = add(mul(horner(z, horner(z.hi, kTail), kHead), z), -0.5);
    return add(mul(p, z), 1.0);
}

}  // namespace maths_detail

// e^x.
inline double exp(double x) {
    if (x != x) return x + x;
    if (x > 709.8) return maths_detail::kInf;
    if (x < -745.2) return 0.0;  // below half the smallest subnormal
    return maths_detail::exp_dd({x, 0.0});
}

// x^y with the C library's special cases.
inline double pow(double x, double y) {
    using namespace maths_detail;
    if (y == 0.0 || x == 1.0) return 1.0;  // even for a NaN in the other argument
    if (x != x || y != y) return x + y;
    const int yc = integer_class(y);
    double ax = x;
    double sign = 1.0;
    if (bits_of(x) >> 63) {  // negative, -0 and -inf included
        ax = -x;
        if (yc == 1) sign = -1.0;
        if (yc == 0 && ax != 0.0 && ax != kInf) return kNaN;
    }
    if (y == kInf || y == -kInf) {
        if (ax == 1.0) return 1.0;  // (-1)^inf
        return (ax < 1.0) == (y < 0.0) ? kInf : 0.0;
    }
    if (ax == 0.0) return y < 0.0 ? sign * kInf : sign * 0.0;
    if (ax == kInf) return y < 0.0 ? sign * 0.0 : sign * kInf;
    // (-1)^y: the logarithm's product with a y beyond 2^995 cannot be split.
    if (ax == 1.0) return sign;
    if (y == 1.0) return x;
    if (y == 0.5) return std::sqrt(ax);  // correctly rounded by IEEE 754
    if (yc != 0 && y >= 2.0 && y <= 64.0) {
        const int e = static_cast<int>(bits_of(ax) >> 52) - 1023;
        const int n = static_cast<int>(y);
        if (e > -1023 && (e < 0 ? -e : e + 1) * n < 960) {  // every step normal and splittable
            double r;
            if (exact_power(ax, n, r)) return sign * r;
        }
    }
    double quick;
    if (pow_fast(ax, y, quick)) return sign * quick;
    return sign * pow_accurate(ax, y);
}

// sin x, with an exact argument reduction for every finite x.
inline double sin(double x) {
    using namespace maths_detail;
    const double ax = x < 0.0 ? -x : x;
    if (!(ax < kInf)) return x != x ? x + x : kNaN;
    if (ax < 0x1p-26) return x;  // x - x^3/6 rounds to x
    const Reduced red = reduce_half_pi(ax);
    const DD v = (red.q & 1) != 0 ? cos_kernel(red.r) : sin_kernel(red.r);
    double s = v.hi + v.lo;
    if ((red.q & 2) != 0) s = -s;
    return x < 0.0 ? -s : s;
}

// cos x, with an exact argument reduction for every finite x.
inline double cos(double x) {
    using namespace maths_detail;
    const double ax = x < 0.0 ? -x : x;
    if (!(ax < kInf)) return x != x ? x + x : kNaN;
    if (ax < 0x1p-27) return 1.0;  // 1 - x^2/2 rounds to 1
    const Reduced red = reduce_half_pi(ax);
    const DD v = (red.q & 1) != 0 ? sin_kernel(red.r) : cos_kernel(red.r);
    const double c = v.hi + v.lo;
    return ((red.q + 1) & 2) != 0 ? -c : c;
}

}  // namespace kel
