// The library's own exp, pow, sin and cos against MPFR's correctly rounded
// results, over the arguments the glow passes and over everything a caller's
// settings can make it pass, plus the special values of the C library's
// functions and the constant tables.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>

#include "base/maths.h"
#include "kit/constants.h"

namespace {

// Samples per range. The sanitizer builds run a tenth of them: the figures in
// the comments below are from the full count.
#ifdef KELRMA_MATHS_FEWER_SAMPLES
constexpr long kSamples = 100000;
#else
constexpr long kSamples = 1000000;
#endif

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kFloat1_2 = static_cast<double>(1.2f);    // the kernel's and the filter's
constexpr double kFloat0_06 = static_cast<double>(0.06f);  // the streak weights'

std::uint64_t bits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

double from_bits(std::uint64_t b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

float float_from_bits(std::uint32_t b) {
    float x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

bool same(double a, double b) { return (a != a && b != b) || bits(a) == bits(b); }

std::string hex(double x) {
    std::ostringstream s;
    s << std::hexfloat << x;
    return s.str();
}

enum class Fn {
    Exp,
    Pow,
    Sin,
    Cos
};

// MPFR evaluates f in a working precision of its own and rounds once to 53
// bits in the double exponent range, subnormals included: the correctly
// rounded double.
class Reference {
public:
    Reference() {
        mpfr_set_emin(-1073);
        mpfr_set_emax(1024);
        mpfr_init2(a_, 53);
        mpfr_init2(b_, 53);
        mpfr_init2(r_, 53);
        mpfr_init2(wide_, 256);
        mpfr_init2(diff_, 256);
    }
    ~Reference() {
        mpfr_clear(a_);
        mpfr_clear(b_);
        mpfr_clear(r_);
        mpfr_clear(wide_);
        mpfr_clear(diff_);
    }
    Reference(Reference const&) = delete;
    Reference& operator=(Reference const&) = delete;

    double rounded(Fn f, double x, double y = 0.0) {
        const int t = eval(r_, f, x, y);
        mpfr_subnormalize(r_, mpfr_check_range(r_, t, MPFR_RNDN), MPFR_RNDN);
        return mpfr_get_d(r_, MPFR_RNDN);
    }

    // |got - f(x, y)| in units of the last place of the correctly rounded
    // result (of the smallest subnormal below the normal range).
    double ulps(Fn f, double x, double y, double got) {
        mpfr_set_emin(mpfr_get_emin_min());
        mpfr_set_emax(mpfr_get_emax_max());
        eval(wide_, f, x, y);
        mpfr_sub_d(diff_, wide_, got, MPFR_RNDN);
        mpfr_abs(diff_, diff_, MPFR_RNDN);
        const long e = mpfr_zero_p(wide_) ? -1073 : mpfr_get_exp(wide_);  // wide in [2^(e-1), 2^e)
        mpfr_mul_2si(diff_, diff_, 53 - (e < -1021 ? -1021 : e), MPFR_RNDN);
        const double u = mpfr_get_d(diff_, MPFR_RNDN);
        mpfr_set_emin(-1073);
        mpfr_set_emax(1024);
        return u;
    }

private:
    int eval(mpfr_t out, Fn f, double x, double y) {
        mpfr_set_d(a_, x, MPFR_RNDN);
        switch (f) {
            case Fn::Exp: return mpfr_exp(out, a_, MPFR_RNDN);
            case Fn::Sin: return mpfr_sin(out, a_, MPFR_RNDN);
            case Fn::Cos: return mpfr_cos(out, a_, MPFR_RNDN);
            case Fn::Pow: mpfr_set_d(b_, y, MPFR_RNDN); return mpfr_pow(out, a_, b_, MPFR_RNDN);
        }
        return 0;
    }
    mpfr_t a_, b_, r_, wide_, diff_;
};

double ours(Fn f, double x, double y) {
    switch (f) {
        case Fn::Exp: return kel::exp(x);
        case Fn::Pow: return kel::pow(x, y);
        case Fn::Sin: return kel::sin(x);
        case Fn::Cos: return kel::cos(x);
    }
    return 0.0;
}

// Counts the results that are not the correctly rounded double and keeps the
// worst of them.
struct Tally {
    explicit Tally(Fn fn) : f(fn) {}
    void check(double x, double y = 0.0) {
        ++count;
        const double got = ours(f, x, y);
        const double want = ref.rounded(f, x, y);
        if (same(got, want)) return;
        ++misrounded;
        const double u =
            (got != got || want != want || std::isinf(want)) ? kInf : ref.ulps(f, x, y, got);
        if (misrounded == 1 || u > worst) {
            worst = u;
            worstCase = hex(x) + ", " + hex(y) + ": " + hex(got) + " instead of " + hex(want);
        }
    }
    std::string report() const {
        return std::to_string(misrounded) + " of " + std::to_string(count) +
               " not correctly rounded, worst " + std::to_string(worst) + " ulp at " + worstCase;
    }
    Fn f;
    Reference ref;
    long count = 0;
    long misrounded = 0;
    double worst = 0.0;
    std::string worstCase;
};

constexpr std::uint32_t kFloatOne = 0x3F800000u;
constexpr std::uint32_t kFloatMax = 0x7F7FFFFFu;

// The same arguments on every platform: the bits of a 64-bit Mersenne Twister.
class Draws {
public:
    explicit Draws(std::uint64_t seed) : engine_(seed) {}
    std::uint64_t bits64() { return engine_(); }
    double unit() { return static_cast<double>(engine_() >> 11) * 0x1p-53; }  // [0, 1)
    double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
    // Any float with a bit pattern from lo to hi, so every binade is sampled.
    float float_bits(std::uint32_t lo, std::uint32_t hi) {
        return float_from_bits(lo + static_cast<std::uint32_t>(engine_() % (hi - lo + 1ull)));
    }
    // A float in [0, 1]: draw i uniform in value when odd, over the bit
    // patterns (every binade, the subnormals too) when even.
    float unit_float(long i) {
        return (i & 1) != 0 ? static_cast<float>(unit()) : float_bits(0, kFloatOne);
    }

private:
    std::mt19937_64 engine_;
};

// ---------------------------------------------------------------- exp

TEST(Exp, CorrectlyRoundedOnTheRingWeights) {
    // The halo ring's exp(-19.75 q^2) with q = (radius - 3) / spread + 3 - 3 lambda / 568,
    // for radii of the ring band, the wavelengths sampled and spreads of ringWidth in [0, 1].
    // Measured: all 10^6 correctly rounded.
    Tally t(Fn::Exp);
    Draws d(1);
    for (long i = 0; i < kSamples; ++i) {
        const float radius = static_cast<float>(d.uniform(0.0, 4.4));
        const float spread = static_cast<float>(0.7 * d.unit() + 0.3);
        const float lambda = static_cast<float>(400 + 20 * static_cast<int>(d.bits64() % 16));
        const double q = (static_cast<double>(radius) - 3.0) / spread + 3.0 - 3.0 * lambda / 568.0;
        t.check(-19.75 * (q * q));
    }
    EXPECT_EQ(t.misrounded, 0) << t.report();
}

TEST(Exp, CorrectlyRoundedWhereverASettingCanTakeIt) {
    // Any ringWidth makes any q, so the argument is any double of at most 0;
    // below -745.2 the result is 0. Measured: all 10^6 uniform in
    // [-745.2, 0], all 10^6 over the negative bit patterns and all 10^6 over
    // the whole domain [-745.2, 709.8] correctly rounded (the subnormal
    // results included).
    Draws d(2);
    Tally uniform(Fn::Exp), patterns(Fn::Exp), domain(Fn::Exp);
    for (long i = 0; i < kSamples; ++i) {
        uniform.check(d.uniform(-745.2, 0.0));
        patterns.check(from_bits(d.bits64() | 0x8000000000000000ull));
        domain.check(d.uniform(-745.2, 709.8));
    }
    EXPECT_EQ(uniform.misrounded, 0) << uniform.report();
    EXPECT_EQ(patterns.misrounded, 0) << patterns.report();
    EXPECT_EQ(domain.misrounded, 0) << domain.report();
}

TEST(Exp, SpecialValuesAndRangeEnds) {
    const struct {
        double x, expected;
    } cases[] = {
        {0.0, 1.0},
        {-0.0, 1.0},
        {kInf, kInf},
        {-kInf, 0.0},
        {kNaN, kNaN},
        {1.0, 0x1.5bf0a8b145769p+1},
        {709.782712893384, 0x1.fffffffffff2ap+1023},  // the last finite result
        {709.7828, kInf},
        {-708.3964185322641, 0x1.000000000007cp-1022},  // near the smallest normal
        {-745.1332191019411, 0x0.0000000000001p-1022},  // the smallest subnormal
        {-745.1332191019412, 0.0},                      // below half of it
        {0x1p-60, 1.0},
        {-0x1p-60, 1.0},
    };
    Reference ref;
    for (auto const& c : cases) {
        EXPECT_TRUE(same(kel::exp(c.x), c.expected)) << hex(c.x) << " gave " << hex(kel::exp(c.x));
        EXPECT_TRUE(same(ref.rounded(Fn::Exp, c.x), c.expected)) << "table entry " << hex(c.x);
    }
}

// ---------------------------------------------------------------- pow

TEST(Pow, CorrectlyRoundedOnTheRayMaskPower) {
    // The kernel raises ray mask values, floats in [0, 1], to 1.2f; half the
    // draws uniform in value, half over the bit patterns (every binade, the
    // subnormals too). Measured: all 10^6 correctly rounded.
    Tally t(Fn::Pow);
    Draws d(3);
    for (long i = 0; i < kSamples; ++i) {
        const float v = d.unit_float(i);
        t.check(v, kFloat1_2);
    }
    EXPECT_EQ(t.misrounded, 0) << t.report();
}

TEST(Pow, CorrectlyRoundedForEveryIntensityAndMaskValue) {
    // The filter raises 10 * intensity (a float, any sign) and the kernel a
    // mask value (above 1 for a rayRegularity outside [0, 1]) to 1.2f: every
    // positive float. Negative ones give not-a-number (the special values).
    // Measured: all 10^6 correctly rounded.
    Tally t(Fn::Pow);
    Draws d(4);
    for (long i = 0; i < kSamples; ++i) t.check(d.float_bits(1, kFloatMax), kFloat1_2);
    EXPECT_EQ(t.misrounded, 0) << t.report();
}

TEST(Pow, CorrectlyRoundedOnTheRayWeightPower) {
    // The ray tables take (1 - u)^6 for u a float in [0, 1].
    // Measured: all 10^6 correctly rounded.
    Tally t(Fn::Pow);
    Draws d(5);
    for (long i = 0; i < kSamples; ++i) {
        const float u = d.unit_float(i);
        t.check(1.0 - u, 6.0);
    }
    EXPECT_EQ(t.misrounded, 0) << t.report();
}

TEST(Pow, CorrectlyRoundedOnTheStreakWeightPower) {
    // The ray tables take v^0.06f for v a float in [0, 1].
    // Measured: all 10^6 correctly rounded.
    Tally t(Fn::Pow);
    Draws d(9);
    for (long i = 0; i < kSamples; ++i) {
        const float v = d.unit_float(i);
        t.check(v, kFloat0_06);
    }
    EXPECT_EQ(t.misrounded, 0) << t.report();
}

TEST(Pow, CorrectlyRoundedOnGeneralArguments) {
    // Beyond what the glow passes: bases over 2^-200 .. 2^200, either sign, and
    // exponents in [-60, 60], a third of them integers (negative bases need
    // one). Measured: all correctly rounded.
    Tally t(Fn::Pow);
    Draws d(6);
    for (long i = 0; i < kSamples / 4; ++i) {
        double x = std::ldexp(d.uniform(1.0, 2.0), static_cast<int>(d.bits64() % 401) - 200);
        double y = d.uniform(-60.0, 60.0);
        if (i % 3 == 0) {
            y = static_cast<double>(static_cast<int>(y));
            if ((i & 1) != 0) x = -x;
        }
        t.check(x, y);
    }
    EXPECT_EQ(t.misrounded, 0) << t.report();
}

TEST(Pow, AccuratePathAloneCorrectlyRounded) {
    // pow answers from its quicker evaluation unless that cannot prove the
    // rounding; the accurate path it falls back on, on its own, over the
    // kernel's and the ray tables' arguments. Measured: all correctly rounded.
    Reference ref;
    Draws d(10);
    long misrounded = 0;
    std::string first;
    const double exponents[] = {kFloat1_2, kFloat0_06, 6.0, -2.5};
    for (long i = 0; i < kSamples / 10; ++i) {
        const double x = (i & 1) != 0 ? d.unit() : static_cast<double>(d.float_bits(1, kFloatMax));
        const double y = exponents[i % 4];
        const double got = kel::maths_detail::pow_accurate(x, y);
        const double want = ref.rounded(Fn::Pow, x, y);
        if (!same(got, want) && misrounded++ == 0)
            first = hex(x) + "^" + hex(y) + " gave " + hex(got);
    }
    EXPECT_EQ(misrounded, 0) << first;
}

TEST(Pow, ExactAndHalfwayPowers) {
    // Powers that are doubles, or lie exactly halfway between two (which only
    // integer exponents can give): ties go to even, as the correctly rounded
    // result does.
    const struct {
        double x, y;
    } cases[] = {
        {511.0 / 256.0, 6.0},  // 54 significant bits: halfway
        {1.0 + 0x1p-27, 2.0},  // 1 + 2^-26 + 2^-54: halfway
        {1.0 + 0x1p-18, 3.0},  // 55 bits
        {-(1.0 + 0x1p-27), 3.0},
        {3.0, 33.0},
        {5.0, 22.0},
        {0.5, 6.0},
        {0.75, 6.0},
        {0.1, 6.0},
        {2.0, 0.5},
        {4.0, 1.5},
        {0x1p-600, 0.5},
        {0x1p-537, 2.0},  // a subnormal square
        {1.0 + 0x1p-52, 64.0},
    };
    Reference ref;
    for (auto const& c : cases) {
        const double want = ref.rounded(Fn::Pow, c.x, c.y);
        EXPECT_TRUE(same(kel::pow(c.x, c.y), want))
            << hex(c.x) << "^" << c.y << " gave " << hex(kel::pow(c.x, c.y)) << ", not "
            << hex(want);
    }
}

TEST(Pow, SpecialValuesAsTheCLibrary) {
    const struct {
        double x, y, expected;
    } cases[] = {
        {kNaN, 0.0, 1.0},          {kNaN, -0.0, 1.0},
        {1.0, kNaN, 1.0},          {1.0, kInf, 1.0},
        {kNaN, 1.2, kNaN},         {2.0, kNaN, kNaN},
        {-1.0, kInf, 1.0},         {-1.0, -kInf, 1.0},
        {0.5, kInf, 0.0},          {0.5, -kInf, kInf},
        {2.0, kInf, kInf},         {2.0, -kInf, 0.0},
        {-0.5, kInf, 0.0},         {-2.0, -kInf, 0.0},
        {0.0, 1.2, 0.0},           {-0.0, 1.2, 0.0},
        {-0.0, 3.0, -0.0},         {-0.0, -3.0, -kInf},
        {0.0, -3.0, kInf},         {-0.0, -1.2, kInf},
        {0.0, -kInf, kInf},        {kInf, 1.2, kInf},
        {kInf, -1.2, 0.0},         {-kInf, 3.0, -kInf},
        {-kInf, 1.2, kInf},        {-kInf, -3.0, -0.0},
        {-kInf, -1.2, 0.0},        {-2.0, 1.2, kNaN},
        {-1e-30, kFloat1_2, kNaN}, {-2.0, 3.0, -8.0},
        {-2.0, -2.0, 0.25},        {-3.0, 0x1p53, kInf},
        {-0.5, 0x1p53 + 2, 0.0},   {0.7, 1.0, 0.7},
        {-0.7, 1.0, -0.7},         {10.0, 400.0, kInf},
        {-10.0, 401.0, -kInf},     {10.0, -400.0, 0.0},
        {-10.0, -401.0, -0.0},     {0x1p-1074, 0.5, 0x1p-537},
    };
    for (auto const& c : cases)
        EXPECT_TRUE(same(kel::pow(c.x, c.y), c.expected))
            << hex(c.x) << "^" << hex(c.y) << " gave " << hex(kel::pow(c.x, c.y));
}

TEST(Pow, MinusOneToEveryHugeExponent) {
    // Every double of magnitude 2^53 or more is an even integer, so (-1)^y is
    // 1 however large y is (C99 Annex F), up to the largest double.
    const double cases[][2] = {
        {0x1p53, 1.0},
        {0x1p995, 1.0},
        {0x1p997, 1.0},
        {-0x1p997, 1.0},
        {0x1.8p1000, 1.0},
        {std::numeric_limits<double>::max(), 1.0},
        {-std::numeric_limits<double>::max(), 1.0},
        {0x1p53 - 1.0, -1.0},  // the largest odd integer
        {-(0x1p53 - 1.0), -1.0},
    };
    for (auto const& c : cases)
        EXPECT_TRUE(same(kel::pow(-1.0, c[0]), c[1]))
            << "(-1)^" << hex(c[0]) << " gave " << hex(kel::pow(-1.0, c[0]));
}

TEST(ExpPow, CorrectlyRoundedNearOne) {
    // Results near 1 lie within a hair of a midpoint between two doubles
    // whenever the argument is a few units of the last place from 0 (exp) or
    // from 1 (pow): e^(2^-53) = 1 + 2^-53 + 2^-107 + ...; the distance, which
    // decides the rounding, is about the square of that offset. Every such
    // result over offsets of 1 to 64 units, and bases next to a power of two,
    // against MPFR.
    Tally exps(Fn::Exp), pows(Fn::Pow);
    for (int e = 50; e <= 60; ++e)
        for (int k = 1; k <= 64; ++k) {
            exps.check(std::ldexp(k, -e));
            exps.check(-std::ldexp(k, -e));
        }
    const double exponents[] = {0.25,  0.5,  0.75, 1.5,       -0.5,      -0.25,
                                -0.75, -1.5, 2.5,  1.0 / 3.0, kFloat1_2, 0.1};
    for (int k = 1; k <= 64; ++k)
        for (double y : exponents) {
            pows.check(1.0 + std::ldexp(k, -52), y);
            pows.check(1.0 - std::ldexp(k, -53), y);
        }
    // Bases a few units from a power of two 2^e, with exponents y that make
    // y e an integer: the result lies as near a midpoint as above.
    const double fractions[] = {0.25, 0.5, 0.75, 1.5, -0.5, -0.25, -0.75, -1.5, 2.5, 1.25, 0.125};
    for (int e = -1000; e <= 1000; e += 8)
        for (int k = 1; k <= 3; ++k)
            for (double y : fractions) {
                pows.check(std::ldexp(1.0 + std::ldexp(k, -52), e), y);
                pows.check(std::ldexp(1.0 - std::ldexp(k, -53), e), y);
            }
    for (int e = -999; e <= 999; e += 27)
        for (int k = 1; k <= 3; ++k) {
            pows.check(std::ldexp(1.0 + std::ldexp(k, -52), e), 1.0 / 3.0);
            pows.check(std::ldexp(1.0 - std::ldexp(k, -53), e), 1.0 / 3.0);
        }
    EXPECT_EQ(exps.misrounded, 0) << exps.report();
    EXPECT_EQ(pows.misrounded, 0) << pows.report();

    // The cases a review found, with their correctly rounded results.
    EXPECT_TRUE(same(kel::exp(0x1p-53), 0x1.0000000000001p+0)) << hex(kel::exp(0x1p-53));
    EXPECT_TRUE(same(kel::pow(0x1.fffffffffffffp-1, 0.5), 0x1.fffffffffffffp-1));
    EXPECT_TRUE(same(kel::pow(0x1.0000000000001p+52, 0.5), 0x1p+26));
}

TEST(GlowArguments, WhereTheHostLibraryRoundedTheOtherWay) {
    // Every distinct argument of the glow's exp and pow, over the inputs of
    // the glow's own tests, on which the host's maths library (glibc 2.36 on
    // x86-64) returned the neighbour of the correctly rounded double: 118 of
    // the 144,227 exp and pow calls (sin and cos, 48,896 calls, never
    // differed), none of which changed a float the glow keeps. Ours gives
    // MPFR's correctly rounded result on each.
    const struct {
        Fn f;
        double x, y, correct;
    } cases[] = {
        {Fn::Exp, -0x1.1555e8ccb6f3bp+6, 0x0p+0, 0x1.f6464676e5f64p-101},
        {Fn::Exp, -0x1.a8581a083b569p+4, 0x0p+0, 0x1.aad6efa5cfc1ep-39},
        {Fn::Exp, -0x1.e67f47868f7c5p+6, 0x0p+0, 0x1.7279809cd21eap-176},
        {Fn::Exp, -0x1.ee99c10a32f8fp+6, 0x0p+0, 0x1.86de72e51464fp-179},
        {Fn::Pow, 0x1.011b9ap-3, 0x1.333334p+0, 0x1.538c836abefc1p-4},
        {Fn::Pow, 0x1.07801ap-2, 0x1.333334p+0, 0x1.91b48b0f9c7e9p-3},
        {Fn::Pow, 0x1.0b44e8p-5, 0x1.333334p+0, 0x1.0d94f0aa17d41p-6},
        {Fn::Pow, 0x1.129f32p-2, 0x1.333334p+0, 0x1.a622be1fc680ap-3},
        {Fn::Pow, 0x1.1b237ep-3, 0x1.333334p+0, 0x1.7d3575059bc12p-4},
        {Fn::Pow, 0x1.20d2aap-3, 0x1.333334p+0, 0x1.86693038f5d76p-4},
        {Fn::Pow, 0x1.28562ep-2, 0x1.333334p+0, 0x1.ce802e4beddeap-3},
        {Fn::Pow, 0x1.2a4916p-2, 0x1.333334p+0, 0x1.d2272ea9e6d14p-3},
        {Fn::Pow, 0x1.2e22ecp-2, 0x1.333334p+0, 0x1.d9625416ccd74p-3},
        {Fn::Pow, 0x1.3bd53p-2, 0x1.333334p+0, 0x1.f3402769a83b6p-3},
        {Fn::Pow, 0x1.4d3982p-3, 0x1.333334p+0, 0x1.cf7fa91f57ac1p-4},
        {Fn::Pow, 0x1.522b2ap-4, 0x1.333334p+0, 0x1.9ab18de252e3dp-5},
        {Fn::Pow, 0x1.55bec6p-3, 0x1.333334p+0, 0x1.ddc1be88d215cp-4},
        {Fn::Pow, 0x1.6146c2p-3, 0x1.333334p+0, 0x1.f12a8630deaa2p-4},
        {Fn::Pow, 0x1.648f16p-3, 0x1.333334p+0, 0x1.f6b6f3e9423abp-4},
        {Fn::Pow, 0x1.76ccbap-3, 0x1.333334p+0, 0x1.0addab4017a5ap-3},
        {Fn::Pow, 0x1.7c6252p-4, 0x1.333334p+0, 0x1.d8f5d9787b25dp-5},
        {Fn::Pow, 0x1.7cbf28p-4, 0x1.333334p+0, 0x1.d98060ef869abp-5},
        {Fn::Pow, 0x1.85ca4cp-3, 0x1.333334p+0, 0x1.17b99210cac25p-3},
        {Fn::Pow, 0x1.9165e4p-5, 0x1.333334p+0, 0x1.b72dfd2f99de2p-6},
        {Fn::Pow, 0x1.97ea5p-5, 0x1.333334p+0, 0x1.bfc015d10a82bp-6},
        {Fn::Pow, 0x1.ac299ap-3, 0x1.333334p+0, 0x1.391624aca8594p-3},
        {Fn::Pow, 0x1.c8c58cp-5, 0x1.333334p+0, 0x1.006ce31cc5e97p-5},
        {Fn::Pow, 0x1.d7197p-3, 0x1.333334p+0, 0x1.5f218022ec557p-3},
        {Fn::Pow, 0x1.ea6ac6p-4, 0x1.333334p+0, 0x1.40c790a5c428ep-4},
        {Fn::Pow, 0x1.efc252p-3, 0x1.333334p+0, 0x1.754cf91057faep-3},
        {Fn::Pow, 0x1.f91b76p-2, 0x1.333334p+0, 0x1.b687f2142c5d5p-2},
        {Fn::Pow, 0x1.190c5ap+3, 0x1.333334p+0, 0x1.b2047235f6e4ep+3},
    };
    Reference ref;
    for (auto const& c : cases) {
        EXPECT_TRUE(same(ref.rounded(c.f, c.x, c.y), c.correct)) << "table entry " << hex(c.x);
        EXPECT_TRUE(same(ours(c.f, c.x, c.y), c.correct))
            << hex(c.x) << ", " << hex(c.y) << " gave " << hex(ours(c.f, c.x, c.y));
    }
}

// ---------------------------------------------------------------- sin, cos

TEST(SinCos, CorrectlyRoundedOnTheRayAngles) {
    // The 128 ray directions exactly as the pattern computes them, then floats
    // over the whole turn they lie in. Measured: all 128 and all 10^6 (each
    // function) correctly rounded.
    Tally sines(Fn::Sin), cosines(Fn::Cos);
    const float dTheta = static_cast<float>(kel::kTwoPi * 0.0078125);
    for (int i = 0; i < 128; ++i) {
        const float theta = static_cast<float>(i * static_cast<double>(dTheta));
        sines.check(theta);
        cosines.check(theta);
    }
    EXPECT_EQ(sines.misrounded + cosines.misrounded, 0) << sines.report() << cosines.report();
    Tally s(Fn::Sin), c(Fn::Cos);
    Draws d(7);
    const float turn = static_cast<float>(kel::kTwoPi);
    for (long i = 0; i < kSamples; ++i) {
        const float theta = (i & 1) != 0 ? static_cast<float>(d.uniform(0.0, turn))
                                         : d.float_bits(0, 0x40C90FDBu);  // up to 2 pi
        s.check(theta);
        c.check(theta);
    }
    EXPECT_EQ(s.misrounded, 0) << s.report();
    EXPECT_EQ(c.misrounded, 0) << c.report();
}

TEST(SinCos, CorrectlyRoundedOverTheDoubles) {
    // Beyond what the glow passes: arguments up to 823549 (the three-part
    // reduction), the bit patterns of all finite doubles (the integer
    // reduction against 1200 bits of 2/pi), and the doubles closest to a
    // multiple of pi/2. Measured: all correctly rounded.
    Tally s(Fn::Sin), c(Fn::Cos);
    Draws d(8);
    for (long i = 0; i < kSamples / 10; ++i) {
        const double near = d.uniform(-823549.0, 823549.0);
        s.check(near);
        c.check(near);
        double any = from_bits(d.bits64());
        if (!std::isfinite(any)) any = 1.0;
        s.check(any);
        c.check(any);
    }
    const double hard[] = {0x1.6ac5b262ca1ffp+849, 0x1.921fb54442d18p+0,
                           0x1.921fb54442d18p+1,   0x1.2d97c7f3321d2p+1,
                           0x1.5fdbbe9bba775p+2,   355.0,
                           0x1.f6a7a2955385ep+20,  1e22,
                           0x1.fffffffffffffp+1023};
    for (double x : hard) {
        s.check(x);
        c.check(x);
        s.check(-x);
        c.check(-x);
    }
    EXPECT_EQ(s.misrounded, 0) << s.report();
    EXPECT_EQ(c.misrounded, 0) << c.report();
}

TEST(SinCos, SpecialValues) {
    const struct {
        double x, sine, cosine;
    } cases[] = {
        {0.0, 0.0, 1.0},           {-0.0, -0.0, 1.0},  {kInf, kNaN, kNaN},
        {-kInf, kNaN, kNaN},       {kNaN, kNaN, kNaN}, {0x1p-1074, 0x1p-1074, 1.0},
        {-0x1p-30, -0x1p-30, 1.0},
    };
    for (auto const& c : cases) {
        EXPECT_TRUE(same(kel::sin(c.x), c.sine)) << hex(c.x) << " gave " << hex(kel::sin(c.x));
        EXPECT_TRUE(same(kel::cos(c.x), c.cosine)) << hex(c.x) << " gave " << hex(kel::cos(c.x));
    }
}

// ---------------------------------------------------------------- tables

TEST(Tables, MatchTheirDefinitions) {
    mpfr_set_emin(mpfr_get_emin_min());
    mpfr_set_emax(mpfr_get_emax_max());
    mpfr_t v, t;
    mpfr_init2(v, 400);
    mpfr_init2(t, 400);
    auto expect_dd = [&](double hi, double lo, const char* what, int i) {
        EXPECT_EQ(hi, mpfr_get_d(v, MPFR_RNDN)) << what << " " << i;
        mpfr_sub_d(t, v, hi, MPFR_RNDN);
        EXPECT_EQ(lo, mpfr_get_d(t, MPFR_RNDN)) << what << " " << i;
    };
    for (int j = 0; j < 64; ++j) {
        mpfr_set_si(v, j, MPFR_RNDN);
        mpfr_div_si(v, v, 64, MPFR_RNDN);
        mpfr_exp2(v, v, MPFR_RNDN);
        expect_dd(kel::maths_detail::kExp2Table[j][0], kel::maths_detail::kExp2Table[j][1],
                  "2^(j/64)", j);
    }
    for (int i = 0; i < 128; ++i) {
        auto const& row = kel::maths_detail::kLogTable[i];
        // Every m of the subinterval [lo, hi) makes |m invc - 1| < 2^-7.
        const double lo = i < 80 ? 0.6875 + i / 256.0 : 1.0 + (i - 80) / 128.0;
        const double hi = lo + (i < 80 ? 1 / 256.0 : 1 / 128.0);
        EXPECT_LT(std::fabs(lo * row.invc - 1.0), 0x1p-7) << i;
        EXPECT_LE(std::fabs(hi * row.invc - 1.0), 0x1p-7) << i;
        mpfr_set_d(v, row.invc, MPFR_RNDN);
        mpfr_log(v, v, MPFR_RNDN);
        mpfr_neg(v, v, MPFR_RNDN);
        expect_dd(row.logc_hi, row.logc_lo, "-log(invc)", i);
    }
    mpfr_set_prec(v, 1400);
    mpfr_const_pi(v, MPFR_RNDN);
    mpfr_ui_div(v, 2, v, MPFR_RNDZ);
    for (int w = 0; w < 40; ++w) {
        mpfr_mul_2ui(v, v, 32, MPFR_RNDZ);
        const unsigned long word = mpfr_get_ui(v, MPFR_RNDZ);
        mpfr_sub_ui(v, v, word, MPFR_RNDZ);
        EXPECT_EQ(kel::maths_detail::kTwoOverPiBits[w], word) << "2/pi word " << w;
    }
    mpfr_clear(v);
    mpfr_clear(t);
}

}  // namespace
