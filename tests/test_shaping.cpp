// Scalar shaping functions and short-vector helpers, through the shared
// library as a host calls them.
#include <KELRmaShaders.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <initializer_list>
#include <iomanip>
#include <limits>
#include <sstream>
#include <utility>

#include "test_util.h"

namespace {

using kel_test::bits;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::nanf("");

// ---------------------------------------------------------------------------
// Oracles: the documented steps written out once more, independently of
// src/, each rounding to float where the steps round.

float oracle_mod(float a, float b) {
    if (b == 0.0f) return 0.0f;
    const double q = static_cast<double>(a) / static_cast<double>(b);
    const int n = static_cast<int>(q);  // callers keep q inside the int range
    const float r = static_cast<float>(static_cast<double>(a) - static_cast<double>(n) * b);
    if (r < 0.0f) return static_cast<float>(static_cast<double>(r) + static_cast<double>(b));
    return r;
}

float oracle_lerp(float t, float x0, float x1) {
    return static_cast<float>(static_cast<double>(x0) +
                              (static_cast<double>(x1) - static_cast<double>(x0)) *
                                  static_cast<double>(t));
}

float oracle_mix(float x, float y, float t) {
    if (t <= 0.0f) return x;
    if (t >= 1.0f) return y;
    const double td = t;
    return static_cast<float>(static_cast<double>(x) * (1.0 - td) + static_cast<double>(y) * td);
}

float oracle_cubic(float t) {
    const double td = t;
    return static_cast<float>(td * td * (3.0 - 2.0 * td));
}

float oracle_smoothstep1(float a, float b, float x) {
    if (x < a) return 0.0f;
    if (x >= b) return 1.0f;
    const float t = static_cast<float>((static_cast<double>(x) - static_cast<double>(a)) /
                                       (static_cast<double>(b) - static_cast<double>(a)));
    return oracle_cubic(t);
}

float oracle_fadeout(float a, float b, float c, float d) {
    if (d == 0.0f) return 1.0f;
    const float k = static_cast<float>(static_cast<double>(c) / static_cast<double>(d));
    return oracle_mix(a, b, oracle_smoothstep1(0.2f, 0.6f, k));
}

// Compares bit patterns and reports the inputs; the oracle loops stop after
// a few failures so that one wrong rounding point does not flood the log.
void expect_same(float got, float want, std::initializer_list<float> inputs, int& failures) {
    if (bits(got) == kel_test::oracle_bits(want)) return;
    ++failures;
    std::ostringstream in;
    in << std::setprecision(9);
    for (float x : inputs) in << x << " ";
    ADD_FAILURE() << std::setprecision(9) << "got " << got << " want " << want << " for "
                  << in.str();
}

// ---------------------------------------------------------------------------
// Edge cases with exact results.

struct Case {
    const char* what;
    float got;
    float want;
};

TEST(Shaping, EdgeCases) {
    const Case cases[] = {
        {"Mod(5, 3)", Mod(5, 3), 2},
        {"Mod(-5, 3)", Mod(-5, 3), 1},
        {"Mod(7.5, 2)", Mod(7.5f, 2), 1.5f},
        {"Mod(-7.5, 2)", Mod(-7.5f, 2), 0.5f},
        {"Mod(5, -3)", Mod(5, -3), 2},
        {"Mod(-5, -3)", Mod(-5, -3), -5},
        {"Mod(3, 0)", Mod(3, 0), 0},
        {"Mod(-3, 3)", Mod(-3, 3), 0},
        {"Step(0.5, 0.5)", Step(0.5f, 0.5f), 1},
        {"Step(2, 1)", Step(2, 1), 0},
        {"Clamp(0.5, 1, 0)", Clamp(0.5f, 1, 0), 1},
        {"Clamp(2, 0, 1)", Clamp(2, 0, 1), 1},
        {"Clamp(-2, 0, 1)", Clamp(-2, 0, 1), 0},
        {"Clamp(0.25, 0, 1)", Clamp(0.25f, 0, 1), 0.25f},
        {"Lerp(0.25, 10, 20)", Lerp(0.25f, 10, 20), 12.5f},
        {"Lerp(2, 10, 20)", Lerp(2, 10, 20), 30},
        {"Lerp(-1, 10, 20)", Lerp(-1, 10, 20), 0},
        {"MixFloat(10, 20, 0.25)", MixFloat(10, 20, 0.25f), 12.5f},
        {"MixFloat(10, 20, -1)", MixFloat(10, 20, -1), 10},
        {"MixFloat(10, 20, 2)", MixFloat(10, 20, 2), 20},
        {"Smoothstep1(0, 1, 0)", Smoothstep1(0, 1, 0), 0},
        {"Smoothstep1(0, 1, 0.5)", Smoothstep1(0, 1, 0.5f), 0.5f},
        {"Smoothstep1(0, 1, 1)", Smoothstep1(0, 1, 1), 1},
        {"Smoothstep1(1, 1, 1)", Smoothstep1(1, 1, 1), 1},
        {"Smoothstep1(1, 1, 0.5)", Smoothstep1(1, 1, 0.5f), 0},
        {"Smoothstep1(2, 1, 1.5)", Smoothstep1(2, 1, 1.5f), 0},
        {"Smoothstep1(2, 1, 2.5)", Smoothstep1(2, 1, 2.5f), 1},
        {"Smoothstep1(0, 4, 1)", Smoothstep1(0, 4, 1), 0.15625f},
        {"Smoothstep2(0.5)", Smoothstep2(0.5f), 0.5f},
        {"Smoothstep2(2)", Smoothstep2(2), -4},
        {"Smoothstep2(-1)", Smoothstep2(-1), 5},
        {"Smoothpulse(0, 1, 2, 3, 1.5)", Smoothpulse(0, 1, 2, 3, 1.5f), 1},
        {"Smoothpulse(0, 1, 2, 3, 0.5)", Smoothpulse(0, 1, 2, 3, 0.5f), 0.5f},
        {"Smoothpulse(0, 1, 2, 3, 2.5)", Smoothpulse(0, 1, 2, 3, 2.5f), 0.5f},
        {"SmoothpulseTrain(0, 1, 2, 3, 4, 5.5)", SmoothpulseTrain(0, 1, 2, 3, 4, 5.5f), 1},
        {"SmoothpulseTrain(0, 1, 2, 3, 4, -3.5)", SmoothpulseTrain(0, 1, 2, 3, 4, -3.5f), 0.5f},
        {"Fadeout(3, 4, 5, 0)", Fadeout(3, 4, 5, 0), 1},
        {"Fadeout(10, 20, 0.1, 1)", Fadeout(10, 20, 0.1f, 1), 10},
        {"Fadeout(10, 20, 1, 1)", Fadeout(10, 20, 1, 1), 20},
        // The textures' call: Fadeout(value, 0, 1, featureSize).
        {"Fadeout(0.7, 0, 1, 5)", Fadeout(0.7f, 0, 1, 5), 0.7f},
        {"Fadeout(0.7, 0, 1, -2)", Fadeout(0.7f, 0, 1, -2), 0.7f},
        {"Fadeout(0.7, 0, 1, 1)", Fadeout(0.7f, 0, 1, 1), 0},
        {"Length(3, 4, 12)", Length(3, 4, 12), 13},
        {"Length(0, 0, 0)", Length(0, 0, 0), 0},
        {"Length(-2, 0, 0)", Length(-2, 0, 0), 2},
    };
    for (const Case& c : cases) EXPECT_EQ(bits(c.got), bits(c.want)) << c.what << " = " << c.got;
}

TEST(Shaping, FloorEdgeCases) {
    const struct {
        float x;
        int want;
    } cases[] = {
        {2.5f, 2},
        {-2.5f, -3},
        {-2.0f, -2},
        {-0.1f, -1},
        {-0.0f, 0},
        {0.0f, 0},
        {3.0f, 3},
        {-1e-45f, -1},
        {2147483520.0f, 2147483520},
        {-2147483648.0f, INT_MIN},
        // Our choices: saturation outside the int range, 0 for not-a-number.
        {2147483648.0f, INT_MAX},
        {3e9f, INT_MAX},
        {kInf, INT_MAX},
        {-3e9f, INT_MIN},
        {-kInf, INT_MIN},
        {kNaN, 0},
        {-kNaN, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Floor(c.x), c.want) << "Floor(" << c.x << ")";
}

// Our choices: a quotient beyond the int range gives the exact remainder with
// the usual sign rule; an infinite or not-a-number argument gives 0.
TEST(Shaping, ModOutsideTheIntRangeAndNonFinite) {
    const float big = 0x1p100f;  // 2^100 = 1 (mod 3), since 4 = 1 (mod 3)
    const struct {
        float a, b, want;
    } cases[] = {
        {big, 3, 1},
        // Remainder -1, moved up by b.
        {-big, 3, 2},
        // A non-negative remainder is kept for b < 0 ...
        {big, -3, 1},
        // ... and a negative one gets b added: further from zero.
        {-big, -3, -4},
        {3, 0x1p-100f, 0},
        // The quotient is exactly 2^31, just outside the int range.
        {0x1p31f * 3, 3, 0},
        {kInf, 3, 0},
        {-kInf, 3, 0},
        {3, kInf, 0},
        {3, -kInf, 0},
        {kNaN, 3, 0},
        {3, kNaN, 0},
        {kNaN, 0, 0},
        {kInf, kInf, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bits(Mod(c.a, c.b)), bits(c.want)) << "Mod(" << c.a << ", " << c.b << ")";
}

TEST(Shaping, MixReturnsItsEndsExactlyAndBlendsInBetween) {
    // 0.1 and 0.7 blended at t = 0 or 1 would not reproduce themselves through
    // a*(1-t) + b*t for every value; the ends must be the inputs themselves.
    const Text3DRGB c0{0.1f, 0.2f, 0.3f};
    const Text3DRGB c1{0.7f, 0.9f, -0.5f};
    for (float t : {0.0f, -0.0f, -3.0f, -kInf}) {
        const Text3DRGB c = MixRGB(c0, c1, t);
        EXPECT_EQ(bits(c.r), bits(c0.r)) << t;
        EXPECT_EQ(bits(c.g), bits(c0.g)) << t;
        EXPECT_EQ(bits(c.b), bits(c0.b)) << t;
    }
    for (float t : {1.0f, 1.5f, kInf}) {
        const Text3DRGB c = MixRGB(c0, c1, t);
        EXPECT_EQ(bits(c.r), bits(c1.r)) << t;
        EXPECT_EQ(bits(c.g), bits(c1.g)) << t;
        EXPECT_EQ(bits(c.b), bits(c1.b)) << t;
    }
    // The ends are returned, not blended: a blend at t = 0 would turn an
    // infinite far end into NaN and -0.0 into +0.0.
    const Text3DRGB e = MixRGB(Text3DRGB{-0.0f, 1, 2}, Text3DRGB{kInf, -kInf, kNaN}, 0.0f);
    EXPECT_EQ(bits(e.r), bits(-0.0f));
    EXPECT_EQ(e.g, 1.0f);
    EXPECT_EQ(e.b, 2.0f);
    EXPECT_EQ(bits(MixFloat(-0.0f, kInf, 0.0f)), bits(-0.0f));
    EXPECT_EQ(MixFloat(kNaN, 3.0f, 1.0f), 3.0f);

    const Text3DRGB m = MixRGB(Text3DRGB{10, 0, -4}, Text3DRGB{20, 1, 4}, 0.25f);
    EXPECT_EQ(m.r, 12.5f);
    EXPECT_EQ(m.g, 0.25f);
    EXPECT_EQ(m.b, -2.0f);
    // MixRGB blends each channel as MixFloat does.
    kel_test::Floats rnd(11);
    for (int i = 0; i < 1000; ++i) {
        const Text3DRGB a{rnd(-2, 2), rnd(-2, 2), rnd(-2, 2)};
        const Text3DRGB b{rnd(-2, 2), rnd(-2, 2), rnd(-2, 2)};
        const float t = rnd(-0.2f, 1.2f);
        const Text3DRGB c = MixRGB(a, b, t);
        ASSERT_EQ(bits(c.r), kel_test::oracle_bits(oracle_mix(a.r, b.r, t))) << t;
        ASSERT_EQ(bits(c.g), kel_test::oracle_bits(oracle_mix(a.g, b.g, t))) << t;
        ASSERT_EQ(bits(c.b), kel_test::oracle_bits(oracle_mix(a.b, b.b, t))) << t;
    }
}

TEST(Shaping, Normalize) {
    float x = 3, y = 4;
    Normalize2(&x, &y);
    EXPECT_EQ(x, 0.6f);
    EXPECT_EQ(y, 0.8f);

    x = 0, y = -0.0f;
    Normalize2(&x, &y);
    EXPECT_EQ(bits(x), bits(0.0f));
    EXPECT_EQ(bits(y), bits(-0.0f));

    float a = 0, b = 0, c = 0;
    Normalize3(&a, &b, &c);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 0.0f);
    EXPECT_EQ(c, 0.0f);

    a = 2, b = -3, c = 6;  // length 7
    Normalize3(&a, &b, &c);
    EXPECT_EQ(a, 2.0f / 7.0f);
    EXPECT_EQ(b, -3.0f / 7.0f);
    EXPECT_EQ(c, 6.0f / 7.0f);

    // The squared length 1e-60 is not 0 in double but vanishes in float: the
    // vector stays as it was rather than becoming inf or NaN.
    a = 1e-30f, b = 0, c = 0;
    Normalize3(&a, &b, &c);
    EXPECT_EQ(a, 1e-30f);
    EXPECT_EQ(b, 0.0f);

    Normalize2(nullptr, &y);  // must not crash
    Normalize3(&a, nullptr, &c);
    EXPECT_EQ(a, 1e-30f);
}

// A component passed twice is one float: every component is read before any
// is written, so the length is that of the vector as given.
TEST(Shaping, NormalizeSamePointerTwice) {
    float a = 3;
    Normalize2(&a, &a);
    EXPECT_EQ(bits(a), bits(3.0f / std::sqrt(18.0f)));  // 0.7071...

    // (a, a, b) with a = 2, b = 1: length 3.
    float p = 2, q = 1;
    Normalize3(&p, &p, &q);
    EXPECT_EQ(p, 2.0f / 3.0f);
    EXPECT_EQ(q, 1.0f / 3.0f);

    float u = 1, v = 2;
    Normalize3(&u, &v, &u);  // (1, 2, 1): length sqrt(6)
    const float len6 = std::sqrt(6.0f);
    EXPECT_EQ(bits(u), bits(1.0f / len6));
    EXPECT_EQ(bits(v), bits(2.0f / len6));

    float w = -5;
    Normalize3(&w, &w, &w);
    EXPECT_EQ(bits(w), bits(-5.0f / std::sqrt(75.0f)));
}

// ---------------------------------------------------------------------------
// Bit-for-bit against the oracles over random inputs.

TEST(ShapingOracle, Mod) {
    kel_test::Floats rnd(1);
    int failures = 0;
    for (int i = 0; i < kel_test::kOracleSamples && failures <= 5; ++i) {
        const float a = rnd(-1000, 1000);
        // Mostly ordinary divisors, some tiny ones for large quotients.
        float b = i % 4 == 0 ? rnd(1e-4f, 0.01f) * (i % 8 == 0 ? -1.0f : 1.0f) : rnd(-50, 50);
        if (i % 97 == 0) b = 0;
        expect_same(Mod(a, b), oracle_mod(a, b), {a, b}, failures);
    }
}

TEST(ShapingOracle, ModIsInRangeForPositiveDivisors) {
    kel_test::Floats rnd(2);
    for (int i = 0; i < kel_test::kOracleSamples; ++i) {
        const float a = rnd(-1e6f, 1e6f);
        const float b = rnd(0.001f, 100);
        const float m = Mod(a, b);
        ASSERT_GE(m, 0.0f) << a << ", " << b;
        ASSERT_LE(m, b) << a << ", " << b;  // r + b may round up to b
    }
}

// Quotients on both sides of the int limits: the in-range and the exact paths
// meet there, and neither may convert an out-of-range double to int.
TEST(ShapingOracle, ModNearTheIntLimits) {
    kel_test::Floats rnd(6);
    for (int i = 0; i < kel_test::kOracleSamples; ++i) {
        const float b = rnd(0.25f, 8.0f);
        const double q = (i % 2 ? 2147483648.0 : -2147483648.0) + rnd(-300.0f, 300.0f);
        const float a = static_cast<float>(q * b);
        const float m = Mod(a, b);
        ASSERT_GE(m, 0.0f) << a << ", " << b;
        ASSERT_LE(m, b) << a << ", " << b;
        const float mn = Mod(a, -b);
        ASSERT_GT(mn, -2 * b) << a << ", " << -b;
        ASSERT_LT(mn, b) << a << ", " << -b;
    }
}

TEST(ShapingOracle, LerpMixSmoothstepsFadeout) {
    kel_test::Floats rnd(3);
    int failures = 0;
    for (int i = 0; i < kel_test::kOracleSamples && failures <= 5; ++i) {
        const float t = rnd(-2, 2);
        const float x0 = rnd(-100, 100);
        const float x1 = rnd(-100, 100);
        expect_same(Lerp(t, x0, x1), oracle_lerp(t, x0, x1), {t, x0, x1}, failures);

        const float mt = rnd(-0.25f, 1.25f);
        expect_same(MixFloat(x0, x1, mt), oracle_mix(x0, x1, mt), {x0, x1, mt}, failures);

        expect_same(Smoothstep2(t), oracle_cubic(t), {t}, failures);

        // Mostly a < b with x around the interval, where the cubic is taken.
        float a = rnd(-2, 2), b = rnd(-2, 2);
        if (i % 8 != 0 && a > b) std::swap(a, b);
        const float x = rnd(a < b ? a - 0.2f : b - 0.2f, a < b ? b + 0.2f : a + 0.2f);
        expect_same(Smoothstep1(a, b, x), oracle_smoothstep1(a, b, x), {a, b, x}, failures);

        const float c = rnd(0, 1), d = rnd(-0.5f, 6);
        expect_same(Fadeout(x0, x1, c, d), oracle_fadeout(x0, x1, c, d), {x0, x1, c, d}, failures);
    }
}

}  // namespace
