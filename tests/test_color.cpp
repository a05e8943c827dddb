// RGB <-> HLS and RGB <-> HSV.
#include <KELRmaShaders.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "test_util.h"

namespace {

using kel_test::bits;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::nanf("");

// Holds three numbers by position, so the meaning of a, b and c depends on the function: red,
// green, blue on one side, and hue, lightness, saturation or hue, saturation, value on the other.
// The second and third fields therefore swap roles between HLS and HSV.
struct Triple {
    float a, b, c;
};

// ---------------------------------------------------------------------------
// Oracles: the documented steps, written out independently of src/. The
// inputs stay in ranges where every integer conversion is defined.

float oracle_hls_channel(float m1, float m2, float h) {
    int k;
    // The conversion to int cuts toward zero, so a negative hue takes one extra turn off first to
    // end up at or above 0. For h = -60, -0.17 - 1 = -1.17 gives k = -1 and hh = 300. An exact
    // -360 gives k = -2 and hh = 360, which yields m1 just as 0 would.
    if (h >= 0.0f) k = static_cast<int>(static_cast<double>(h) * (1.0 / 360.0));
    else k = static_cast<int>(static_cast<double>(h) * (1.0 / 360.0) - 1.0);
    const float hh = static_cast<float>(static_cast<double>(h) - 360.0 * k);
    // Widened so that the products below are worked out in double and rounded to float once, at
    // the return. Rounding earlier could change the last bit, and the results are compared bit for
    // bit.
    const double dm1 = m1, dm2 = m2, dhh = hh;
    // The channel climbs from m1 to m2 over the first 60 degrees, stays at m2 up to 180, falls
    // back by 240 and rests at m1 for the remainder. With m1 = 0 and m2 = 1, hh = 30 gives 0.5.
    if (hh < 60.0f) return static_cast<float>(dm1 + (dm2 - dm1) * dhh * (1.0 / 60.0));
    if (hh < 180.0f) return m2;
    if (hh < 240.0f) return static_cast<float>(dm1 + (dm2 - dm1) * (240.0 - dhh) * (1.0 / 60.0));
    return m1;
}

Triple oracle_hls_to_rgb(float h, float l, float s) {
    float L = l;
    if (l >= 1.0f) L = 1.0f;
    if (l <= 0.0f) L = 0.0f;
    float m2;
    // m2 is the high level and m1, its mirror image about L, the low one. For L = 0.25 and s =
    // 0.5, m2 = 0.375 and m1 = 0.125; for L = 0.75 the other branch gives 0.75 + 0.5 - 0.375 =
    // 0.875, and m1 = 0.625.
    if (L <= 0.5f) m2 = static_cast<float>(static_cast<double>(L) * (1.0 + static_cast<double>(s)));
    else
        m2 = static_cast<float>(static_cast<double>(L) + static_cast<double>(s) -
                                static_cast<double>(L) * static_cast<double>(s));
    const float m1 = static_cast<float>(2.0 * static_cast<double>(L) - static_cast<double>(m2));
    if (s == 0.0f) return {L, L, L};
    // All three channels read the same curve, red 120 degrees ahead of the hue and blue 120
    // behind. At h = 0 red reads 120 and gets m2, green reads 0 and gets m1, and blue reads -120,
    // wrapped to 240, and gets m1: pure red.
    const float hr = static_cast<float>(static_cast<double>(h) + 120.0);
    const float hb = static_cast<float>(static_cast<double>(h) - 120.0);
    return {oracle_hls_channel(m1, m2, hr), oracle_hls_channel(m1, m2, h),
            oracle_hls_channel(m1, m2, hb)};
}

// Step 5 of the RGB-to-HLS conversion, shared by RGB-to-HSV.
float oracle_hue(float r, float g, float b, float mx, float d) {
    double h;
    // The tests run in channel order, so red wins a tie for the maximum and green wins over blue.
    // The quotient is an offset in sixths of a turn around 0 for red, 2 for green and 4 for blue.
    // Both callers return before this point when the spread d is zero.
    if (r == mx) h = (static_cast<double>(g) - static_cast<double>(b)) / static_cast<double>(d);
    else if (g == mx)
        h = 2.0 + (static_cast<double>(b) - static_cast<double>(r)) / static_cast<double>(d);
    else h = 4.0 + (static_cast<double>(r) - static_cast<double>(g)) / static_cast<double>(d);
    float hf = static_cast<float>(h);
    hf = static_cast<float>(static_cast<double>(hf) * 60.0);
    // Red with more blue than green comes out negative: (1, 0, 0.5) gives -0.5, then -30, then
    // 330. A tiny negative hue can round to exactly 360 here, so 360 is a possible result.
    if (hf < 0.0f) hf = static_cast<float>(static_cast<double>(hf) + 360.0);
    return hf;
}

// Channel order, a NaN passed over unless all are, ties to the earlier channel.
void max_min(float r, float g, float b, float& mx, float& mn) {
    mx = r;
    // mx != mx holds only for a NaN, which lets the next channel replace it whatever its value.
    // The strict > keeps the earlier channel on a tie and is false for a NaN candidate. From (NaN,
    // 0.25, 0.5), mx goes NaN, 0.25, 0.5.
    if (g > mx || mx != mx) mx = g;
    if (b > mx || mx != mx) mx = b;
    mn = r;
    if (g < mn || mn != mn) mn = g;
    if (b < mn || mn != mn) mn = b;
}

Triple oracle_rgb_to_hls(float r, float g, float b) {
    float mx, mn;
    max_min(r, g, b, mx, mn);
    const float d = static_cast<float>(static_cast<double>(mx) - static_cast<double>(mn));
    const float l = static_cast<float>((static_cast<double>(mx) + static_cast<double>(mn)) * 0.5);
    // A grey has no hue, and returning here also avoids 0 / 0: for white, both d and 2 - mx - mn
    // are zero.
    if (mx == mn) return {0.0f, l, 0.0f};
    float s;
    // The divisor is the largest spread possible at this lightness. (0.75, 0.25, 0.25) has d =
    // 0.5, l = 0.5 and a sum of 1, so s = 0.5.
    if (l <= 0.5f) s = static_cast<float>(d / (static_cast<double>(mx) + static_cast<double>(mn)));
    else s = static_cast<float>(d / (2.0 - static_cast<double>(mx) - static_cast<double>(mn)));
    return {oracle_hue(r, g, b, mx, d), l, s};
}

// Writes into out only where the steps write.
void oracle_hsv_to_rgb(float h, float s, float v, Triple& out) {
    if (s == 0.0f) {
        out = {v, v, v};
        return;
    }
    // Without this, 360 / 60 = 6 would match no case in the switch and a full turn would write
    // nothing.
    if (h == 360.0f) h = 0.0f;
    const float H = static_cast<float>(static_cast<double>(h) / 60.0);
    int i = static_cast<int>(H);
    // Turns the cut toward zero into a floor. A hue of -20 gives H = -0.33 and i = 0, which would
    // pass for the first sector; stepping down to -1 sends it to the default case.
    if (H < 0.0f && static_cast<float>(i) != H) i -= 1;
    const float F = static_cast<float>(static_cast<double>(H) - static_cast<double>(i));
    const double dv = v, ds = s, dF = F;
    // p is the low level, q falls as the hue crosses a sector and t rises. For h = 30, s = 0.5, v
    // = 0.8, F is 0.5, so p = 0.4 and q = t = 0.6, giving (0.8, 0.6, 0.4).
    const float p = static_cast<float>(dv * (1.0 - ds));
    const float q = static_cast<float>(dv * (1.0 - ds * dF));
    const float t = static_cast<float>(dv * (1.0 - ds * (1.0 - dF)));
    // clang-format off
    switch (i) {
        // In every sector one channel sits at v and one at p, while the third moves: t in the even
        // sectors, q in the odd ones.
        case 0: out = {v, t, p}; break;
        case 1: out = {q, v, p}; break;
        case 2: out = {p, v, t}; break;
        case 3: out = {p, q, v}; break;
        case 4: out = {t, p, v}; break;
        case 5: out = {v, p, q}; break;
        default: break;
    }
    // clang-format on
}

Triple oracle_rgb_to_hsv(float r, float g, float b) {
    float mx, mn;
    max_min(r, g, b, mx, mn);
    const float d = static_cast<float>(static_cast<double>(mx) - static_cast<double>(mn));
    // Returns mx rather than a literal zero so that a black keeps the sign of its zero. It also
    // keeps the division below from dividing by zero.
    if (mx == 0.0f) return {0.0f, 0.0f, mx};
    const float s = static_cast<float>(static_cast<double>(d) / static_cast<double>(mx));
    // s is zero for a grey, so the hue is fixed at 0 before oracle_hue would divide by a zero
    // spread. (0.2, 0.4, 0.6) goes on instead: s = 0.4 / 0.6 and hue (4 - 0.5) * 60 = 210.
    if (s == 0.0f) return {0.0f, s, mx};
    return {oracle_hue(r, g, b, mx, d), s, mx};
}

Triple hls_to_rgb(float h, float l, float s) {
    // The -7 fill lies outside the expected results, so an output that the library leaves
    // unwritten shows up in the comparison.
    Triple t{-7, -7, -7};
    HLStoRGB(h, l, s, t.a, t.b, t.c);
    return t;
}
Triple rgb_to_hls(float r, float g, float b) {
    Triple t{-7, -7, -7};
    RGBtoHLS(r, g, b, t.a, t.b, t.c);
    return t;
}
// Here the fill matters most: HSVtoRGB may write nothing, and AllFourConversions starts its
// expected triple from the same -7 to match.
Triple hsv_to_rgb(float h, float s, float v) {
    Triple t{-7, -7, -7};
    HSVtoRGB(h, s, v, t.a, t.b, t.c);
    return t;
}
Triple rgb_to_hsv(float r, float g, float b) {
    Triple t{-7, -7, -7};
    RGBtoHSV(r, g, b, t.a, t.b, t.c);
    return t;
}

struct Case {
    Triple in, want;
};

// Runs each row of [begin, end) through f and compares within the few units in the last place that
// EXPECT_FLOAT_EQ allows. Failures are not fatal, so later rows still run. A NaN never compares
// equal, so the want column must hold numbers.
void expect_cases(const char* name, Triple (*f)(float, float, float), const Case* begin,
                  const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        const Triple got = f(c->in.a, c->in.b, c->in.c);
        EXPECT_FLOAT_EQ(got.a, c->want.a)
            << name << "(" << c->in.a << ", " << c->in.b << ", " << c->in.c << ")";
        EXPECT_FLOAT_EQ(got.b, c->want.b)
            << name << "(" << c->in.a << ", " << c->in.b << ", " << c->in.c << ")";
        EXPECT_FLOAT_EQ(got.c, c->want.c)
            << name << "(" << c->in.a << ", " << c->in.b << ", " << c->in.c << ")";
    }
}

TEST(Color, HLStoRGBEdgeCases) {
    // Lightness 1.5 and -1 are limited to 1 and 0, where m1 equals m2 and the hue no longer
    // matters. With zero saturation the result is the lightness itself, even at a hue of -1e6.
    const Case cases[] = {
        {{0, 0.5f, 1}, {1, 0, 0}},
        {{120, 0.5f, 1}, {0, 1, 0}},
        {{240, 0.5f, 1}, {0, 0, 1}},
        {{60, 0.5f, 1}, {1, 1, 0}},
        {{-60, 0.5f, 1}, {1, 0, 1}},
        {{420, 0.5f, 1}, {1, 1, 0}},
        {{-360, 0.5f, 1}, {1, 0, 0}},
        {{720, 0.5f, 1}, {1, 0, 0}},
        {{0, 0.25f, 0.5f}, {0.375f, 0.125f, 0.125f}},
        {{0, 0.75f, 0.5f}, {0.875f, 0.625f, 0.625f}},
        {{200, 1.5f, 0.5f}, {1, 1, 1}},
        {{200, -1, 0.5f}, {0, 0, 0}},
        {{0, 0.4f, 0}, {0.4f, 0.4f, 0.4f}},
        {{123.4f, 0.4f, 0}, {0.4f, 0.4f, 0.4f}},
        {{-1e6f, 0.4f, 0}, {0.4f, 0.4f, 0.4f}},
    };
    expect_cases("HLStoRGB", hls_to_rgb, std::begin(cases), std::end(cases));
}

TEST(Color, RGBtoHLSEdgeCases) {
    // The mixed colours depend on the tie order: for (1, 0, 1) red wins, giving -1, then -60, then
    // 300.
    const Case cases[] = {
        {{1, 0, 0}, {0, 0.5f, 1}},
        {{0, 1, 0}, {120, 0.5f, 1}},
        {{0, 0, 1}, {240, 0.5f, 1}},
        {{1, 0, 1}, {300, 0.5f, 1}},
        {{1, 1, 0}, {60, 0.5f, 1}},
        {{0, 1, 1}, {180, 0.5f, 1}},
        {{0.5f, 0.5f, 0.5f}, {0, 0.5f, 0}},
        {{1, 1, 1}, {0, 1, 0}},
        {{0, 0, 0}, {0, 0, 0}},
        {{0.75f, 0.25f, 0.25f}, {0, 0.5f, 0.5f}},
    };
    expect_cases("RGBtoHLS", rgb_to_hls, std::begin(cases), std::end(cases));
}

TEST(Color, HSVtoRGBEdgeCases) {
    const Case cases[] = {
        {{0, 1, 1}, {1, 0, 0}},
        {{180, 1, 1}, {0, 1, 1}},
        {{300, 1, 1}, {1, 0, 1}},
        {{360, 1, 1}, {1, 0, 0}},
        {{30, 0.5f, 0.8f}, {0.8f, 0.6f, 0.4f}},
        {{30, 0, 0.7f}, {0.7f, 0.7f, 0.7f}},
        {{-30, 0, 0.7f}, {0.7f, 0.7f, 0.7f}},  // s == 0 ignores the hue
        {{kNaN, 0, 0.7f}, {0.7f, 0.7f, 0.7f}},
    };
    expect_cases("HSVtoRGB", hsv_to_rgb, std::begin(cases), std::end(cases));
}

TEST(Color, HSVtoRGBOutOfRangeHueWritesNothing) {
    // The saturation below must stay nonzero, as a zero would write a grey whatever the hue. The
    // list includes values just past either end, 360.0001 and -1e-30, which a plain cut to int
    // could mistake for sector 0 in the negative case.
    for (float h : {400.0f, -30.0f, 360.0001f, -1e-30f, 1e30f, kInf, -kInf, kNaN}) {
        float r = 0.125f, g = -2.0f, b = 99.0f;
        HSVtoRGB(h, 0.5f, 0.5f, r, g, b);
        EXPECT_EQ(r, 0.125f) << h;
        EXPECT_EQ(g, -2.0f) << h;
        EXPECT_EQ(b, 99.0f) << h;
    }
}

TEST(Color, RGBtoHSVEdgeCases) {
    const Case cases[] = {
        {{0.2f, 0.4f, 0.6f}, {210, 2.0f / 3.0f, 0.6f}},
        {{0, 0, 0}, {0, 0, 0}},
        {{0.5f, 0.5f, 0.5f}, {0, 0, 0.5f}},
        {{1, 1, 0}, {60, 1, 1}},  // red wins the tie
        {{0, 1, 1}, {180, 1, 1}},
        {{1, 0, 0.5f}, {330, 1, 1}},
    };
    expect_cases("RGBtoHSV", rgb_to_hsv, std::begin(cases), std::end(cases));
}

// A hue that is not finite wraps to nothing, so every channel takes the low
// level m1 = 2L - m2; a huge hue wraps exactly (every float that large is an
// integer, and +-120 is lost in it, so all three channels share one hue).
TEST(Color, HLStoRGBHugeAndNonFiniteHues) {
    const Case cases[] = {
        {{kNaN, 0.5f, 1}, {0, 0, 0}},
        {{kInf, 0.5f, 1}, {0, 0, 0}},
        {{-kInf, 0.5f, 1}, {0, 0, 0}},
        {{kNaN, 0.25f, 0.5f}, {0.125f, 0.125f, 0.125f}},
        // 1e20f is 100000002004087734272, which is 272 (mod 360): the low level.
        {{1e20f, 0.5f, 1}, {0, 0, 0}},
        // -1e20f is 88 (mod 360): the high level.
        {{-1e20f, 0.5f, 1}, {1, 1, 1}},
        // 3e38f is 152 (mod 360): the high level.
        {{3e38f, 0.25f, 0.5f}, {0.375f, 0.375f, 0.375f}},
    };
    expect_cases("HLStoRGB", hls_to_rgb, std::begin(cases), std::end(cases));
    // Whatever the hue, a channel stays between the two levels.
    for (float h = 1e9f; h < 3e38f; h *= 3.7f) {
        for (float sign : {1.0f, -1.0f}) {
            // Lightness 0.25 and saturation 0.5 give the levels 0.375 and 0.125, which are the
            // bounds checked below.
            const Triple t = hls_to_rgb(sign * h, 0.25f, 0.5f);
            for (float ch : {t.a, t.b, t.c}) {
                EXPECT_GE(ch, 0.125f) << sign * h;
                EXPECT_LE(ch, 0.375f) << sign * h;
            }
        }
    }
}

TEST(Color, NonFiniteChannelsDoNotCrash) {
    for (float x : {kNaN, kInf, -kInf, 3e38f, -3e38f}) {
        // These results are dropped on purpose: the calls only have to return.
        rgb_to_hls(x, 0.5f, 0.25f);
        rgb_to_hls(0.5f, x, x);
        rgb_to_hsv(x, 0.5f, 0.25f);
        rgb_to_hsv(0.25f, 0.5f, x);
        hls_to_rgb(10, x, 0.5f);
        hls_to_rgb(10, 0.5f, x);
        hsv_to_rgb(10, x, 0.5f);
        hsv_to_rgb(10, 0.5f, x);
    }
    // Defined results where the steps give one.
    EXPECT_FLOAT_EQ(hls_to_rgb(0, kInf, 1).a, 1.0f);  // lightness limited to 1: white
    EXPECT_FLOAT_EQ(hls_to_rgb(0, -kInf, 1).a, 0.0f);
    // The spread is 0 and the value -1, so the saturation is a negative zero, which still equals 0
    // and selects hue 0.
    EXPECT_EQ(rgb_to_hsv(-1, -1, -1).a, 0.0f);  // a grey, however dark
}

// ---------------------------------------------------------------------------
// Round trips over a grid.

TEST(ColorRoundTrip, RGBtoHLStoRGB) {
    for (int i = 0; i <= 16; ++i)
        for (int j = 0; j <= 16; ++j)
            for (int k = 0; k <= 16; ++k) {
                // Sixteenths are exact in float, so the tolerance has to cover only the rounding
                // inside the two conversions. The grid holds 17 * 17 * 17 = 4913 colours, greys
                // and ties included.
                const float r = i / 16.0f, g = j / 16.0f, b = k / 16.0f;
                const Triple hls = rgb_to_hls(r, g, b);
                ASSERT_GE(hls.a, 0.0f);
                ASSERT_LE(hls.a, 360.0f);
                const Triple rgb = hls_to_rgb(hls.a, hls.b, hls.c);
                ASSERT_NEAR(rgb.a, r, 2e-6f) << r << " " << g << " " << b;
                ASSERT_NEAR(rgb.b, g, 2e-6f) << r << " " << g << " " << b;
                ASSERT_NEAR(rgb.c, b, 2e-6f) << r << " " << g << " " << b;
            }
}

TEST(ColorRoundTrip, RGBtoHSVtoRGB) {
    for (int i = 0; i <= 16; ++i)
        for (int j = 0; j <= 16; ++j)
            for (int k = 0; k <= 16; ++k) {
                const float r = i / 16.0f, g = j / 16.0f, b = k / 16.0f;
                const Triple hsv = rgb_to_hsv(r, g, b);
                ASSERT_GE(hsv.a, 0.0f);
                // The bound includes 360 because a slightly negative hue may round up to it, and
                // HSVtoRGB takes 360 as 0.
                ASSERT_LE(hsv.a, 360.0f);
                const Triple rgb = hsv_to_rgb(hsv.a, hsv.b, hsv.c);
                ASSERT_NEAR(rgb.a, r, 2e-6f) << r << " " << g << " " << b;
                ASSERT_NEAR(rgb.b, g, 2e-6f) << r << " " << g << " " << b;
                ASSERT_NEAR(rgb.c, b, 2e-6f) << r << " " << g << " " << b;
            }
}

// ---------------------------------------------------------------------------
// Bit for bit against the oracles over random inputs.

void expect_same(const Triple& got, const Triple& want, const char* what, float x, float y, float z,
                 int& failures) {
    using kel_test::oracle_bits;
    // Comparing bits rather than values tells -0 from +0, which == would treat as equal.
    if (bits(got.a) == oracle_bits(want.a) && bits(got.b) == oracle_bits(want.b) &&
        bits(got.c) == oracle_bits(want.c))
        return;
    // Counted through the reference so that a caller can stop its loop after enough mismatches.
    ++failures;
    ADD_FAILURE() << what << "(" << x << ", " << y << ", " << z << "): (" << got.a << ", " << got.b
                  << ", " << got.c << ") vs (" << want.a << ", " << want.b << ", " << want.c << ")";
}

// The maximum and minimum come from comparisons in channel order, not from the
// C library's fmax/fmin (which disagree between platforms on a signalling NaN
// and on -0 against +0): a tie keeps the earlier channel, so the sign of red
// decides a black's value and lightness.
TEST(ColorOracle, SignedZeroChannels) {
    int failures = 0;
    for (int pattern = 0; pattern < 8; ++pattern) {
        // Each bit of pattern picks the sign of one channel, so the eight patterns cover every
        // combination.
        const float r = pattern & 4 ? -0.0f : 0.0f;
        const float g = pattern & 2 ? -0.0f : 0.0f;
        const float b = pattern & 1 ? -0.0f : 0.0f;
        const Triple hls = rgb_to_hls(r, g, b), hsv = rgb_to_hsv(r, g, b);
        expect_same(hls, oracle_rgb_to_hls(r, g, b), "RGBtoHLS", r, g, b, failures);
        expect_same(hsv, oracle_rgb_to_hsv(r, g, b), "RGBtoHSV", r, g, b, failures);
        EXPECT_EQ(bits(hsv.c), bits(r)) << "value of pattern " << pattern;
        // All three zeros compare equal, so red is both maximum and minimum, and half of red plus
        // red keeps red's sign.
        EXPECT_EQ(bits(hls.b), bits(r)) << "lightness of pattern " << pattern;
    }
}

// A NaN channel is passed over: the value is the largest of the others. Quiet
// and signalling NaNs of either sign, in each channel, alone and in company.
TEST(ColorOracle, NotANumberChannels) {
    const float nans[] = {kel_test::from_bits(0x7FC00000u), kel_test::from_bits(0xFFC00000u),
                          kel_test::from_bits(0x7FA00001u), kel_test::from_bits(0xFF800123u)};
    const Triple bases[] = {
        {0.25f, 0.75f, 0.5f}, {0.9f, 0.1f, 0.3f}, {0.0f, -0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}};
    int failures = 0;
    for (const float n : nans) {
        for (const Triple& base : bases) {
            // Starts at 1 so that at least one channel is a NaN; 7 replaces all three and leaves
            // no number to fall back on.
            for (int mask = 1; mask < 8; ++mask) {
                const float r = mask & 4 ? n : base.a;
                const float g = mask & 2 ? n : base.b;
                const float b = mask & 1 ? n : base.c;
                expect_same(rgb_to_hls(r, g, b), oracle_rgb_to_hls(r, g, b), "RGBtoHLS", r, g, b,
                            failures);
                expect_same(rgb_to_hsv(r, g, b), oracle_rgb_to_hsv(r, g, b), "RGBtoHSV", r, g, b,
                            failures);
            }
        }
    }
    EXPECT_EQ(rgb_to_hsv(nans[2], 0.25f, 0.5f).c, 0.5f);
    EXPECT_EQ(rgb_to_hsv(0.5f, nans[3], 0.25f).c, 0.5f);
    EXPECT_EQ(rgb_to_hsv(0.25f, 0.5f, nans[2]).c, 0.5f);
    EXPECT_EQ(rgb_to_hls(nans[2], 0.25f, 0.75f).b, 0.5f);  // (0.75 + 0.25) / 2
    // None of these three inputs has the expected pattern, so the result cannot be just one of
    // them passed through unchanged.
    EXPECT_EQ(bits(rgb_to_hsv(nans[1], nans[2], nans[3]).c), 0x7FC00000u);
}

TEST(ColorOracle, AllFourConversions) {
    kel_test::Floats rnd(4);
    int failures = 0;
    // The limit is tested once per round, and a round can add four failures, so up to nine may be
    // reported.
    for (int i = 0; i < kel_test::kOracleSamples && failures < 6; ++i) {
        // HLS: any hue, lightness a little beyond [0, 1] to reach the limits.
        const float h = i % 10 == 0 ? 120.0f * rnd.integer(-6, 6) : rnd(-800, 800);
        const float l = rnd(-0.1f, 1.1f);
        // A random draw would hardly ever be exactly zero, so the grey path is forced every
        // twentieth round.
        const float s = i % 20 == 0 ? 0.0f : rnd(0, 1);
        expect_same(hls_to_rgb(h, l, s), oracle_hls_to_rgb(h, l, s), "HLStoRGB", h, l, s, failures);

        float r = rnd(0, 1), g = rnd(0, 1), b = rnd(0, 1);
        // Equal red and green tie for the maximum or the minimum, depending on blue. When i is a
        // multiple of 30 both assignments apply and the colour is a grey.
        if (i % 10 == 0) g = r;  // ties
        if (i % 15 == 0) b = r;
        expect_same(rgb_to_hls(r, g, b), oracle_rgb_to_hls(r, g, b), "RGBtoHLS", r, g, b, failures);
        expect_same(rgb_to_hsv(r, g, b), oracle_rgb_to_hsv(r, g, b), "RGBtoHSV", r, g, b, failures);

        // HSV: hues a little outside [0, 360] too, where nothing is written.
        const float hv = i % 10 == 0 ? 60.0f * rnd.integer(0, 6) : rnd(-20, 380);
        const float sv = i % 20 == 0 ? 0.0f : rnd(0, 1);
        const float vv = rnd(0, 1);
        // For a hue such as -20 the oracle leaves these values alone, so the comparison passes
        // only if the library also wrote nothing over the wrapper's fill.
        Triple want{-7, -7, -7};
        oracle_hsv_to_rgb(hv, sv, vv, want);
        expect_same(hsv_to_rgb(hv, sv, vv), want, "HSVtoRGB", hv, sv, vv, failures);
    }
}

}  // namespace
