// Cardinal spline through float, byte and colour knots.
#include <KELRmaShaders.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "test_util.h"

namespace {

using kel_test::bits;
using kel_test::oracle_bits;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::nanf("");

// The documented steps, written out independently of src/. Knots arrive
// widened to double, which is exact for floats and bytes alike.
float oracle_spline(float x, int n, const std::vector<double>& k) {
    // Each span needs four neighbouring knots, so n knots give n - 3 spans: one for 4 knots, four
    // for 7.
    const int m = n - 3;
    if (m < 1) return 0.0f;
    const float ax = std::fabs(x);
    const float S = ax < 1.0f ? ax : 1.0f;
    // The position is rounded to float before it is split into span and fraction; keeping it in
    // double would change the last bits of t.
    const float P = static_cast<float>(static_cast<double>(m) * static_cast<double>(S));
    int s = static_cast<int>(P);
    // At |x| = 1 the position equals m, one past the last span. The span is held at m - 1, so t
    // becomes 1 and the curve ends on the window's third knot.
    if (s > m - 1) s = m - 1;
    const float t = static_cast<float>(static_cast<double>(P) - static_cast<double>(s));
    double w0, w1, w2, w3;
    // -0.0 >= 0 holds, so it takes the forward window. For negative x the span and t stay the same
    // but the window is reversed, which reads the span at 1 - t: with one span, x = -0.25 gives
    // the forward value at 0.75.
    if (x >= 0.0f) {
        w0 = k[s], w1 = k[s + 1], w2 = k[s + 2], w3 = k[s + 3];
    } else {
        w0 = k[s + 3], w1 = k[s + 2], w2 = k[s + 1], w3 = k[s];
    }
    // At t = 0 only c0 = w1 is left; at t = 1 the four coefficients add up to w2. The curve
    // therefore runs from the second knot of the window to the third.
    const double c3 = -0.5 * w0 + 1.5 * w1 - 1.5 * w2 + 0.5 * w3;
    const double c2 = w0 - 2.5 * w1 + 2.0 * w2 - 0.5 * w3;
    const double c1 = -0.5 * w0 + 0.5 * w2;
    const double c0 = w1;
    const double td = t;
    return static_cast<float>(((c3 * td + c2) * td + c1) * td + c0);
}

// The Catmull-Rom segment in its matrix form, a second independent reading.
double catmull_rom(double p0, double p1, double p2, double p3, double t) {
    return 0.5 * (2 * p1 + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t +
                  (-p0 + 3 * p1 - 3 * p2 + p3) * t * t * t);
}

TEST(Spline, FewerThanFourKnotsGiveZeroAndReadNothing) {
    // A null array proves that nothing is read.
    for (int n : {3, 2, 1, 0, -1, -1000}) {
        for (float x : {0.0f, 0.5f, 1.0f, -0.5f}) {
            EXPECT_EQ(bits(SplineFloat(x, n, nullptr)), bits(0.0f)) << n;
            EXPECT_EQ(bits(SplineUInt(x, n, nullptr)), bits(0.0f)) << n;
            const Text3DRGB c = SplineRGB(x, n, nullptr);
            EXPECT_EQ(bits(c.r), bits(0.0f));
            EXPECT_EQ(bits(c.g), bits(0.0f));
            EXPECT_EQ(bits(c.b), bits(0.0f));
        }
    }
    float three[3] = {1, 2, 3};
    EXPECT_EQ(SplineFloat(0.5f, 3, three), 0.0f);
    // Four knots are enough for a span, so here it is the null pointer and not the count that has
    // to give 0.
    EXPECT_EQ(SplineFloat(0.5f, 4, nullptr), 0.0f);  // null knots: 0 too
}

TEST(Spline, FourKnots) {
    // Small integers keep every step exact, so the values are the formulas'.
    float k[4] = {3, 5, -2, 7};
    // At t = 0.5 the weights are -1/16, 9/16, 9/16 and -1/16, so the middle value is (-3 + 45 - 18
    // - 7) / 16 = 1.0625. Beyond |x| = 1 the position is clamped, which is why 1.5 and infinity
    // repeat the end value.
    const struct {
        float x, want;
    } cases[] = {
        {0.0f, 5},
        {-0.0f, 5},
        {1.0f, -2},
        {1.5f, -2},
        {kInf, -2},
        {0.5f, (-3 + 9 * 5 + 9 * -2 - 7) / 16.0f},
        {-0.5f, (-3 + 9 * 5 + 9 * -2 - 7) / 16.0f},  // t = 0.5 is its own mirror
        {0.25f, static_cast<float>(catmull_rom(3, 5, -2, 7, 0.25))},
        {-0.25f, static_cast<float>(catmull_rom(3, 5, -2, 7, 0.75))},
        {-0.75f, static_cast<float>(catmull_rom(3, 5, -2, 7, 0.25))},
        {-1.0f, 5},  // the reversed window ends at k[1]
        {-kInf, 5},
    };
    for (const auto& c : cases) EXPECT_EQ(SplineFloat(c.x, 4, k), c.want) << "x = " << c.x;
}

TEST(Spline, EndValuesForAnyCount) {
    for (int n = 4; n <= 12; ++n) {
        std::vector<float> k(n);
        // No two neighbouring knots are equal and all are exact in float, so an index that is off
        // by one shows up as a different value.
        for (int i = 0; i < n; ++i) k[i] = static_cast<float>(i * i) * 0.125f - 3.0f;
        for (float x : {1.0f, 1.0001f, 7.0f, kInf})
            EXPECT_EQ(SplineFloat(x, n, k.data()), k[n - 2]) << "n = " << n << ", x = " << x;
        // The last span is reversed and ends on its own second knot. For n = 5 that is k[2], while
        // x >= 1 ends on k[3].
        for (float x : {-1.0f, -2.0f, -kInf})
            EXPECT_EQ(SplineFloat(x, n, k.data()), k[n - 3]) << "n = " << n << ", x = " << x;
        EXPECT_EQ(SplineFloat(0.0f, n, k.data()), k[1]) << "n = " << n;
    }
}

TEST(Spline, ByteKnotsAreNotScaled) {
    unsigned char k[6] = {10, 200, 30, 255, 0, 77};
    EXPECT_EQ(SplineUInt(0.0f, 6, k), 200.0f);
    // Six knots make three spans, so x = 0.5 is position 1.5: the middle of the window 200, 30,
    // 255, 0. The result is (9 * 285 - 200) / 16 = 147.8125, so the fraction must survive too.
    EXPECT_EQ(SplineUInt(0.5f, 6, k), (9.0f * (30 + 255) - 200) / 16);
    EXPECT_GT(SplineUInt(0.5f, 6, k), 147.0f);
    EXPECT_EQ(SplineUInt(1.0f, 6, k), 0.0f);
}

TEST(Spline, EqualKnotsGiveThatValueEverywhere) {
    float f[7];
    unsigned char u[7];
    Text3DRGB c[7];
    for (int i = 0; i < 7; ++i) {
        f[i] = 0.3f;
        u[i] = 77;
        c[i] = Text3DRGB{0.3f, -1.25f, 4e7f};
    }
    for (int i = -120; i <= 120; ++i) {
        const float x = i / 100.0f;
        EXPECT_EQ(SplineFloat(x, 7, f), 0.3f) << x;
        EXPECT_EQ(SplineUInt(x, 7, u), 77.0f) << x;
        const Text3DRGB v = SplineRGB(x, 7, c);
        EXPECT_EQ(v.r, 0.3f) << x;
        EXPECT_EQ(v.g, -1.25f) << x;
        EXPECT_EQ(v.b, 4e7f) << x;
    }
}

// For x >= 0 the spans join without a jump; for x < 0 each span is mirrored,
// so the curve jumps at every span boundary.
TEST(Spline, ContinuousForPositiveXAndMirroredSpansForNegative) {
    const float k[7] = {0.0f, 1.0f, 0.25f, 0.75f, 0.5f, 1.0f, 0.0f};  // 4 spans
    float knots[7];
    std::copy(k, k + 7, knots);
    // A step of 1e-4 in x is 4e-4 of a span here. The slopes at the inner knots are small enough
    // to keep the change well below the tolerance of 1e-3.
    const float eps = 1e-4f;
    for (int b = 1; b < 4; ++b) {
        const float x = b / 4.0f;
        const float left = SplineFloat(x - eps, 7, knots);
        const float right = SplineFloat(x + eps, 7, knots);
        EXPECT_NEAR(left, right, 1e-3f) << "boundary " << x;
        EXPECT_NEAR(left, k[b + 1], 1e-3f) << "boundary " << x;
        // Mirrored: just above the boundary at -x the reversed span ends at
        // its first knot, just below it the next reversed span starts at its
        // last.
        EXPECT_NEAR(SplineFloat(-x + eps, 7, knots), k[b], 1e-3f) << "boundary " << -x;
        // For b = 1 the value is near k[1] = 1 just above x = -0.25 and near k[3] = 0.75 just
        // below it.
        EXPECT_NEAR(SplineFloat(-x - eps, 7, knots), k[b + 2], 1e-3f) << "boundary " << -x;
    }
}

// Our choice: a not-a-number x is read as 0. The knots sit between NaN
// guards, so a read outside the array would make the result NaN.
TEST(Spline, NonFiniteXReadsOnlyTheKnots) {
    for (int n : {4, 5, 9}) {
        // The two extra slots keep their NaN, one before and one after the knots. Bytes have no
        // NaN, so their array goes without guards.
        std::vector<float> guarded(n + 2, kNaN);
        std::vector<unsigned char> bytes(n);
        std::vector<Text3DRGB> colours(n + 2, Text3DRGB{kNaN, kNaN, kNaN});
        for (int i = 0; i < n; ++i) {
            guarded[i + 1] = static_cast<float>(i) + 0.5f;
            // At most 10 * 8 + 1 = 81, which fits a byte, and never 0, so a knot cannot be
            // confused with the result for too few knots.
            bytes[i] = static_cast<unsigned char>(10 * i + 1);
            colours[i + 1] = Text3DRGB{static_cast<float>(i), 2.0f * i, -1.0f * i};
        }
        float* f = guarded.data() + 1;
        Text3DRGB* c = colours.data() + 1;
        for (float x : {kNaN, -kNaN}) {
            EXPECT_EQ(SplineFloat(x, n, f), f[1]) << n;
            EXPECT_EQ(SplineUInt(x, n, bytes.data()), static_cast<float>(bytes[1])) << n;
            const Text3DRGB v = SplineRGB(x, n, c);
            EXPECT_EQ(v.r, c[1].r);
            EXPECT_EQ(v.g, c[1].g);
            EXPECT_EQ(v.b, c[1].b);
        }
        // 1e30 would not fit an int if it were converted before clamping. The values at and just
        // inside 1 test the hold on the last span, and the tiny ones the first span from both
        // signs.
        for (float x :
             {kInf, -kInf, 1e30f, -1e30f, 1.0f, -1.0f, 0.9999999f, -0.9999999f, 1e-45f, -1e-45f}) {
            EXPECT_FALSE(std::isnan(SplineFloat(x, n, f))) << "n = " << n << ", x = " << x;
            EXPECT_FALSE(std::isnan(SplineRGB(x, n, c).g)) << "n = " << n << ", x = " << x;
        }
    }
}

TEST(SplineOracle, AllThreeKnotTypes) {
    kel_test::Floats rnd(7);
    int failures = 0;
    for (int i = 0; i < kel_test::kOracleSamples; ++i) {
        const int n = rnd.integer(4, 12);
        std::vector<float> f(n);
        std::vector<unsigned char> u(n);
        std::vector<Text3DRGB> c(n);
        // The same knots widened to double, with one array per colour channel, because the oracle
        // takes a single scalar sequence.
        std::vector<double> wf(n), wu(n), wr(n), wg(n), wb(n);
        for (int j = 0; j < n; ++j) {
            f[j] = rnd(-10, 10);
            u[j] = static_cast<unsigned char>(rnd.integer(0, 255));
            c[j] = Text3DRGB{rnd(0, 1), rnd(0, 1), rnd(-1, 2)};
            wf[j] = f[j], wu[j] = u[j], wr[j] = c[j].r, wg[j] = c[j].g, wb[j] = c[j].b;
        }
        float x = rnd(-1.2f, 1.2f);
        // Random draws would hardly ever hit negative zero, which must take the forward window.
        if (i % 50 == 0) x = -0.0f;
        const float want = oracle_spline(x, n, wf);
        const float got = SplineFloat(x, n, f.data());
        if (bits(got) != oracle_bits(want)) {
            ADD_FAILURE() << "SplineFloat(" << x << ", " << n << "): " << got << " vs " << want;
            // The three knot types share one counter, and the test stops at the sixth failure.
            if (++failures > 5) return;
        }
        const float gotu = SplineUInt(x, n, u.data());
        if (bits(gotu) != oracle_bits(oracle_spline(x, n, wu))) {
            ADD_FAILURE() << "SplineUInt(" << x << ", " << n << ")";
            if (++failures > 5) return;
        }
        const Text3DRGB v = SplineRGB(x, n, c.data());
        if (bits(v.r) != oracle_bits(oracle_spline(x, n, wr)) ||
            bits(v.g) != oracle_bits(oracle_spline(x, n, wg)) ||
            bits(v.b) != oracle_bits(oracle_spline(x, n, wb))) {
            ADD_FAILURE() << "SplineRGB(" << x << ", " << n << ")";
            if (++failures > 5) return;
        }
    }
}

}  // namespace
