// The glow's kernel side: ray pattern, spectral ring and kernel builder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "glow/kernel.h"
#include "glow/ray_pattern.h"
#include "glow/ring_colour.h"

namespace {

// Checks the kernel code from the bottom up, so the first failing test points at the lowest broken
// step. Seeded tables give each ray its strength, line drawers composite the rays into square
// single-float masks, and matching curves are summed into ring colours. Radius-indexed profiles
// then hold glow and ring colours, which the builder turns into two kernels of three interleaved
// floats per cell. Exact comparisons are used where results must match bit for bit, tolerances
// where only the formula matters. Output buffers are often prefilled with sentinels, so skipped or
// stray writes show up.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// ---------------------------------------------------------------- ray pattern

TEST(RayTables, AreTheSeededDrawsOfTheLibraryGenerator) {
    // The generator as the public header documents it, seeded with 5; draws
    // alternate ray, streak, ray, ...
    std::uint32_t state = 5;
    // Unsigned arithmetic wraps modulo 2^32, which the recurrence relies on. Bits 16 to 30 become
    // the draw, so it lies in 0..32767. From state 5 the next state is 3601076 and the first draw
    // is 54.
    auto draw = [&] {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFFu);
    };
    kel::RayTables const& t = kel::ray_tables();
    for (int i = 0; i < kel::kRayCount; ++i) {
        // The ray draw must come before the streak draw, since both share one state; swapping them
        // would exchange the inputs of the two tables. With the first draw of 54, u is about
        // 0.00165 and ray[0] about 0.990.
        const float u = static_cast<float>(draw() / 32767.0);
        const float v = static_cast<float>(draw() / 32767.0);
        EXPECT_EQ(t.ray[i], static_cast<float>(std::pow(1.0 - u, 6.0))) << i;
        // The exact comparison depends on each rounding step: v is narrowed to float first, and
        // the exponent is the float 0.06 widened to double, which is not the same number as the
        // double 0.06.
        const float w = static_cast<float>(std::pow(static_cast<double>(v), static_cast<double>(0.06f)));
        EXPECT_EQ(t.streak[i], static_cast<float>(1.0 - w)) << i;
        EXPECT_TRUE(t.ray[i] >= 0.0f && t.ray[i] <= 1.0f);
        EXPECT_TRUE(t.streak[i] >= 0.0f && t.streak[i] <= 1.0f);
    }
    EXPECT_EQ(&kel::ray_tables(), &t);  // filled once, the same tables after
}

// Regularity 0 gives each ray level 1. At regularity 1 the level depends on how often 2 divides
// the index: multiples of 32 get 1, odd multiples of 16, 8, 4 and 2 get 0.4, 0.2, 0.1 and 0.05,
// and odd indices get 0. For example 48 = 3 * 16 gives 0.4.
TEST(RayLevel, HierarchyAtBothEndsOfRegularity) {
    for (int i = 0; i < 128; ++i) EXPECT_EQ(kel::ray_level(i, 0.0f), 1.0f) << i;
    const struct {
        int ray;
        float level;
    } cases[] = {{0, 1.0f},  {32, 1.0f},  {64, 1.0f},  {96, 1.0f}, {16, 0.4f}, {48, 0.4f},
                 {8, 0.2f},  {24, 0.2f},  {4, 0.1f},   {12, 0.1f}, {2, 0.05f}, {6, 0.05f},
                 {1, 0.0f},  {127, 0.0f}};
    for (auto const& c : cases) EXPECT_EQ(kel::ray_level(c.ray, 1.0f), c.level) << c.ray;
}

// The weight depends on the size of the distance, not its sign, and reaches 0 at 1.5. Near the
// line it falls by 0.7 per unit, so 0.05 gives 1 - 0.035 = 0.965. A NaN distance must leave the
// cell unchanged instead of spreading into the mask.
TEST(PlotRaySample, FalloffWeightsAndCompositing) {
    struct Case {
        float distance;
        float expected;  // on an empty cell with amplitude 1
    } cases[] = {{0.0f, 1.0f}, {0.05f, 0.965f}, {-0.05f, 0.965f}, {0.1f, 0.93f},
                 {1.45f, 0.012f}, {1.5f, 0.0f},  {2.0f, 0.0f},    {kNaN, 0.0f}};
    for (auto const& c : cases) {
        float mask[9] = {};
        // Cell (1, 1) of a side-3 mask is index 1 * 3 + 1 = 4, the centre.
        kel::plot_ray_sample(1, 1, c.distance, 1.0f, mask, 3);
        EXPECT_NEAR(mask[4], c.expected, 1e-7) << c.distance;
    }
    // A brighter cell is kept; amplitudes of 0 or below never change a cell
    // that is 0 or more.
    float mask[9] = {0.9f, 0, 0, 0, 0, 0, 0, 0, 0};
    // Distance 0 means full coverage, so plain blending would replace 0.9 with 0.5. Keeping the
    // brighter value is what stops a later weak ray from cutting into a strong one.
    kel::plot_ray_sample(0, 0, 0.0f, 0.5f, mask, 3);
    EXPECT_EQ(mask[0], 0.9f);
    kel::plot_ray_sample(1, 0, 0.0f, 0.0f, mask, 3);
    kel::plot_ray_sample(2, 0, 0.0f, -1.0f, mask, 3);
    EXPECT_EQ(mask[1], 0.0f);
    EXPECT_EQ(mask[2], 0.0f);
    // Half coverage over 0.5: 0.5 * 0.6 + 0.5 * 0.5.
    float half[1] = {0.5f};
    // At distance 0.4 the weight is 0.701, so the amplitude is chosen to make the weighted sample
    // 0.6, which beats the stored 0.5. The result is 0.6 + 0.299 * 0.5 = 0.7495: the old value
    // still shows through the uncovered part.
    kel::plot_ray_sample(0, 0, 0.4f, 0.6f / 0.701f, half, 1);
    EXPECT_NEAR(half[0], 0.701f * (0.6f / 0.701f) + (1 - 0.701f) * 0.5f, 1e-6);
}

TEST(PlotRaySample, ClipsToTheMask) {
    // The mask is the inner nine floats, so index -1 and index 9 land on the guards.
    std::vector<float> guard(3 * 3 + 2, 7.0f);  // one guard float each side
    float* mask = guard.data() + 1;
    for (int i = 0; i < 9; ++i) mask[i] = 0.0f;
    // Some of these points map to indices inside the buffer: (3, 0) is index 3, the start of the
    // next row. Checking the flat index alone would therefore not be enough; x and y must each be
    // tested against the side.
    for (int x : {-1, 3})
        for (int y : {-1, 0, 3}) kel::plot_ray_sample(x, y, 0.0f, 1.0f, mask, 3);
    kel::plot_ray_sample(0, -1, 0.0f, 1.0f, mask, 3);
    kel::plot_ray_sample(0, 3, 0.0f, 1.0f, mask, 3);
    // A stray plot would write 1 here, which is neither the guard value nor the cleared value, so
    // this sweep also catches writes that wrapped onto another row.
    for (float v : guard) EXPECT_TRUE(v == 7.0f || v == 0.0f);
    EXPECT_EQ(guard.front(), 7.0f);
    EXPECT_EQ(guard.back(), 7.0f);
}

// Runs a drawer on an empty 16 by 16 mask with amplitude 0.8, the same settings as stepped(), so
// that the two results can be compared cell for cell.
std::vector<float> line(void (*draw)(int, int, int, int, float, float*, int), int x0, int y0,
                        int x1, int y1) {
    std::vector<float> m(16 * 16, 0.0f);
    draw(x0, y0, x1, y1, 0.8f, m.data(), 16);
    return m;
}

// The midpoint drawer on one axis or the other, given x and y.
std::vector<float> stepped(bool steep, int x0, int y0, int x1, int y1) {
    std::vector<float> m(16 * 16, 0.0f);
    // The stepped drawer takes the axis it walks along first. For a steep line that is y, so the
    // coordinates go in swapped and the flag tells it that they are. Callers here pass the ends in
    // increasing order along that axis.
    if (steep) kel::draw_ray_line_stepped(y0, x0, y1, x1, true, 0.8f, m.data(), 16);
    else kel::draw_ray_line_stepped(x0, y0, x1, y1, false, 0.8f, m.data(), 16);
    return m;
}

TEST(DrawRayLine, PicksTheDrawerBySlope) {
    const auto shallow = stepped(false, 5, 5, 8, 8);
    const auto steep = stepped(true, 5, 5, 8, 8);
    // Without this difference the slope-1 checks below would pass whichever drawer was picked.
    ASSERT_NE(shallow, steep);  // the two drawers differ on this line
    // Equal extents count as shallow. One more row, as in (5, 5) to (8, 9) with extents 3 and 4,
    // switches to the steep drawer, and swapping the ends must not change the mask in either case.
    EXPECT_EQ(line(kel::draw_ray_line, 5, 5, 8, 8), shallow);  // slope exactly 1
    EXPECT_EQ(line(kel::draw_ray_line, 8, 8, 5, 5), shallow);  // ends swapped
    EXPECT_EQ(line(kel::draw_ray_line, 5, 5, 8, 9), stepped(true, 5, 5, 8, 9));
    EXPECT_EQ(line(kel::draw_ray_line, 8, 9, 5, 5), stepped(true, 5, 5, 8, 9));
    EXPECT_EQ(line(kel::draw_ray_line, 9, 5, 2, 5), stepped(false, 2, 5, 9, 5));
    EXPECT_EQ(line(kel::draw_ray_line, 5, 9, 5, 2), stepped(true, 5, 2, 5, 9));
    // A single point sets its cell to 1 whatever the amplitude.
    std::vector<float> m(16 * 16, 0.25f);
    kel::draw_ray_line(3, 4, 3, 4, 0.0f, m.data(), 16);
    EXPECT_EQ(m[4 * 16 + 3], 1.0f);
    // On-line cells of a horizontal line get the amplitude, each column three samples.
    const auto h = line(kel::draw_ray_line, 2, 5, 9, 5);
    for (int x = 2; x <= 9; ++x) {
        // The line's own row is at distance 0 and gets the full 0.8. The rows above and below are
        // at distance 1, still inside the 1.5 falloff, so they are positive too.
        EXPECT_FLOAT_EQ(h[5 * 16 + x], 0.8f) << x;
        EXPECT_GT(h[4 * 16 + x], 0.0f) << x;
        EXPECT_GT(h[6 * 16 + x], 0.0f) << x;
    }
    // The columns just past both ends stay empty: a line has no cap beyond its end points.
    EXPECT_EQ(h[5 * 16 + 10], 0.0f);
    EXPECT_EQ(h[5 * 16 + 1], 0.0f);
}

// Expected strength of ray i. Regularity w blends the random table value towards 1, then the level
// scales it: a table value of 0.5 at w = 0.3 gives 0.5 * 0.7 + 0.3 = 0.65 before the level. At w =
// 1 only the level is left.
float amplitude(int i, float w) {
    kel::RayTables const& t = kel::ray_tables();
    return static_cast<float>(kel::ray_level(i, w) *
                              (static_cast<double>(t.ray[i]) * (1.0 - w) + w));
}

TEST(DrawRayPattern, CasesOfSizeAndRegularity) {
    kel::RayTables const& t = kel::ray_tables();
    for (int n : {1, 3, 4, 11, 64}) {
        for (float w : {0.0f, 0.3f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << "n " << n << " regularity " << w);
            // Prefilling with 5 proves that the pattern clears both masks first. Since plotting
            // keeps the brighter cell, a leftover 5 would survive and break the upper bounds
            // below.
            std::vector<float> ray(n * n, 5.0f), streak(n * n, 5.0f);
            kel::draw_ray_pattern(ray.data(), streak.data(), n, t.ray, t.streak, w);
            const int h = n / 2;
            float top = 0.0f;
            float topStreak = 0.0f;
            for (int i = 0; i < 128; ++i) {
                top = std::max(top, amplitude(i, w));
                // The streak peak uses the raw table values, because regularity shapes only the
                // ray mask.
                topStreak = std::max(topStreak, t.streak[i]);
            }
            if (n == 1) {
                // Every ray ends at the only cell: single points, set to 1.
                EXPECT_EQ(ray[0], 1.0f);
                EXPECT_EQ(streak[0], 1.0f);
                // The bounds below do not hold for side 1, since a single point is set to 1
                // regardless of the strongest amplitude.
                continue;
            }
            // Every ray plots the centre at distance 0.
            EXPECT_FLOAT_EQ(ray[h * n + h], top);
            EXPECT_FLOAT_EQ(streak[h * n + h], topStreak);
            for (int c = 0; c < n * n; ++c) {
                // Compositing either keeps a cell or blends it with a ray's amplitude, and a blend
                // cannot exceed the larger of its two inputs. No cell can therefore be brighter
                // than the strongest ray.
                EXPECT_TRUE(ray[c] >= 0.0f && ray[c] <= top) << c;
                EXPECT_TRUE(streak[c] >= 0.0f && streak[c] <= topStreak) << c;
            }
            if (n == 3) {
                // No ray ends at the centre, so every neighbour is reached.
                for (int c = 0; c < 9; ++c) EXPECT_GT(streak[c], 0.0f) << c;
            }
            if (w == 1.0f) {
                // Ray 0 runs along the centre row at full strength.
                for (int x = h; x < n; ++x) EXPECT_EQ(ray[h * n + x], 1.0f) << x;
            }
        }
    }
}

TEST(DrawRayPattern, RegularStarHasFourMainArms) {
    kel::RayTables const& t = kel::ray_tables();
    const int n = 41, h = 20;
    std::vector<float> ray(n * n), streak(n * n);
    kel::draw_ray_pattern(ray.data(), streak.data(), n, t.ray, t.streak, 1.0f);
    auto at = [&](int x, int y) { return ray[y * n + x]; };
    // Runs from the cell next to the centre to the border, so an arm that breaks off early fails.
    for (int d = 1; d <= h; ++d) {
        // Within a pixel of each axis the arm is full strength.
        EXPECT_GT(std::max(at(h + d, h), std::max(at(h + d, h - 1), at(h + d, h + 1))), 0.5f) << d;
        EXPECT_GT(std::max(at(h - d, h), std::max(at(h - d, h - 1), at(h - d, h + 1))), 0.5f) << d;
        EXPECT_GT(std::max(at(h, h + d), std::max(at(h - 1, h + d), at(h + 1, h + d))), 0.5f) << d;
        EXPECT_GT(std::max(at(h, h - d), std::max(at(h - 1, h - d), at(h + 1, h - d))), 0.5f) << d;
    }
    // The diagonals carry the level-0.4 arms, nowhere near full strength.
    for (int d = 3; d <= 12; ++d) EXPECT_LT(at(h + d, h + d), 0.45f) << d;
}

// ------------------------------------------------------------ spectral colour

TEST(MatchingCurves, KnotsSegmentsAndOutside) {
    // Each row holds a wavelength in nanometres and the red, green and blue values there. Some
    // values are negative, such as red from 430 to 520, so colours summed from these curves can be
    // negative as well.
    const float knots[14][4] = {
        {400, 0, 0, 0},
        {430, -0.00271f, 0, 0.491803f},
        {440, -0.0287f, 0.00375f, 0.655738f},
        {461, -0.083279f, 0.079597f, 1.00369f},
        {480, -0.13266f, 0.14822f, 0.9845f},
        {500, -0.36043f, 0.87359f, 0.48737f},
        {510, -0.37144f, 1.24302f, 0.12916f},
        {520, -0.294f, 1.29955f, -0.0048f},
        {540, 0.02897f, 1.06807f, -0.09651f},
        {560, 0.33644f, 0.73958f, -0.07576f},
        {580, 0.66824f, 0.36968f, -0.03796f},
        {600, 0.91156f, 0.09842f, -0.01024f},
        {638, 0.995616f, 0.004712f, -0.000664f},
        {700, 0, 0, 0}};
    float (*const curve[3])(float) = {kel::red_match, kel::green_match, kel::blue_match};
    for (int k = 0; k < 14; ++k) {
        for (int c = 0; c < 3; ++c) {
            // Equality is exact at a knot, so the blend there must return the stored value without
            // rounding error.
            EXPECT_EQ(curve[c](knots[k][0]), knots[k][1 + c]) << knots[k][0] << " curve " << c;
            if (k == 13) continue;
            // The midpoint of each segment is the mean of its ends.
            const float mid = (knots[k][0] + knots[k + 1][0]) / 2;
            const double mean = (static_cast<double>(knots[k][1 + c]) + knots[k + 1][1 + c]) / 2;
            EXPECT_NEAR(curve[c](mid), mean, 1e-7) << mid << " curve " << c;
            // Just below the next knot still blends, no jump.
            const float below = std::nextafter(knots[k + 1][0], 0.0f);
            EXPECT_NEAR(curve[c](below), knots[k + 1][1 + c], 1e-5) << below;
        }
    }
    EXPECT_EQ(kel::red_match(415.0f), -0.00271f / 2);
    // The last segment is 62 wide, so 0.1 before its end red is about 0.995616 * 0.1 / 62 =
    // 0.0016. It must fade out linearly and not be cut off early.
    EXPECT_NEAR(kel::red_match(699.9f), 0.995616f * (700.0 - 699.9f) / 62, 1e-9);
    EXPECT_GT(kel::red_match(699.9f), 0.0f);
    // The curves cover 400 up to but not including 700. NaN fails ordinary range comparisons, so
    // it needs to end up on the zero path too.
    for (float wl : {399.99f, 0.0f, -1e30f, -kInf, 700.0f, 700.01f, 1e30f, kInf, kNaN}) {
        EXPECT_EQ(kel::red_match(wl), 0.0f) << wl;
        EXPECT_EQ(kel::green_match(wl), 0.0f) << wl;
        EXPECT_EQ(kel::blue_match(wl), 0.0f) << wl;
    }
}

TEST(HaloColor, DegenerateSpreadAndSteps) {
    for (float radius : {0.0f, 2.5f, 3.0f}) {
        float out[3] = {9, 9, 9};
        // The output starts at 9, so these checks show that black is actually written when the
        // last argument is 0 or the step count is 0 or negative, and that no NaN comes out.
        kel::halo_color(radius, 400, 700, 15, out, 1, 1, 1, 0.0f);
        EXPECT_EQ(out[0], 0.0f);
        EXPECT_EQ(out[1], 0.0f);
        EXPECT_EQ(out[2], 0.0f);
        for (int steps : {0, -3}) {
            float o[3] = {9, 9, 9};
            kel::halo_color(radius, 400, 700, steps, o, 1, 1, 1, 1.0f);
            EXPECT_EQ(o[0], 0.0f);
            EXPECT_EQ(o[1], 0.0f);
            EXPECT_EQ(o[2], 0.0f);
        }
    }
}

TEST(HaloColor, WhiteRingRunsBlueGreenRed) {
    auto ring = [](float radius, int c) {
        float out[3];
        kel::halo_color(radius, 400, 700, 15, out, 1, 1, 1, 1.0f);
        // Raw channels may be negative, so they are clamped before being compared.
        return std::max(out[c], 0.0f);
    };
    auto dominant = [&](float radius) {
        int best = 0;
        for (int c = 1; c < 3; ++c)
            if (ring(radius, c) > ring(radius, best)) best = c;
        return best;
    };
    // The dominant channel moves from blue at radius 2.5 through green at 2.8 to red at 3.2, so
    // shorter wavelengths lie nearer the centre.
    EXPECT_EQ(dominant(2.5f), 2);
    EXPECT_EQ(dominant(2.8f), 1);
    EXPECT_EQ(dominant(3.2f), 0);
    // The limits below are fractions of this peak, which keeps them independent of the overall
    // brightness of the ring.
    const float peak = std::max(ring(2.5f, 2), std::max(ring(2.8f, 1), ring(3.2f, 0)));
    for (int c = 0; c < 3; ++c) {
        EXPECT_LT(ring(2.0f, c), 0.2f * peak) << c;
        EXPECT_LT(ring(1.4f, c), 1e-4f * peak) << c;
        EXPECT_LT(ring(4.1f, c), 1e-3f * peak) << c;
    }
}

// Which entries of a sentinel-filled profile the ring band writes.
std::vector<int> written(float step, float hue = 0.0f, float saturation = 0.0f) {
    const int count = 80;
    std::vector<float> table(3 * count, 42.0f);
    kel::compute_ring_profile(table.data(), count, step, hue, saturation, 1.0f);
    std::vector<int> entries;
    for (int k = 0; k < count; ++k)
        if (table[3 * k] != 42.0f) entries.push_back(k);
    return entries;
}

TEST(RingProfile, BandBounds) {
    EXPECT_TRUE(written(6.0f).empty());                   // side 1
    EXPECT_EQ(written(3.0f), std::vector<int>{0});        // side 3
    // Entry k stands for radius k * step, so with a step of 6 / 51 entries 12 to 36 span radii of
    // about 1.41 to 4.24. The size of 25 equals 36 - 12 + 1, which proves that the band has no
    // gaps.
    const auto band = written(static_cast<float>(6.0 / 51));  // side 101
    ASSERT_FALSE(band.empty());
    EXPECT_EQ(band.front(), 12);
    EXPECT_EQ(band.back(), 36);
    EXPECT_EQ(band.size(), 25u);
}

TEST(RingProfile, RedBaseHasNoBlueAndChannelsAreNeverNegative) {
    // The table has to reach the corner of a side-101 kernel: 1 + floor(51 * 1.41421356) = 73
    // entries.
    const int count = 73;
    const float step = static_cast<float>(6.0 / 51);
    std::vector<float> red(3 * count, 0.0f);
    kel::compute_ring_profile(red.data(), count, step, 0.0f, 1.0f, 1.0f);
    float any = 0.0f;
    for (int k = 0; k < count; ++k) {
        // Hue 0 at full saturation has no blue, and the result must be exactly 0. Green is only
        // required not to be negative, because the ring can still contain some.
        EXPECT_EQ(red[3 * k + 2], 0.0f) << k;
        for (int c = 0; c < 3; ++c) EXPECT_GE(red[3 * k + c], 0.0f);
        any = std::max(any, red[3 * k]);
    }
    EXPECT_GT(any, 0.0f);
}

TEST(RingProfile, HueOutsideTheCircleWraps) {
    const int count = 73;
    const float step = static_cast<float>(6.0 / 51);
    auto profile = [&](float hue) {
        // Entries outside the band keep this zero fill, so comparing whole vectors stays
        // meaningful.
        std::vector<float> t(3 * count, 0.0f);
        kel::compute_ring_profile(t.data(), count, step, hue, 0.8f, 0.7f);
        return t;
    };
    EXPECT_EQ(profile(400.0f), profile(40.0f));
    EXPECT_EQ(profile(-30.0f), profile(330.0f));
    EXPECT_EQ(profile(720.0f), profile(0.0f));
    EXPECT_EQ(profile(360.0f), profile(0.0f));
    // A NaN hue is treated as 0. The equality also proves that no NaN reaches the table, since NaN
    // never equals itself.
    EXPECT_EQ(profile(kNaN), profile(0.0f));
}

// ------------------------------------------------------------- kernel builder

TEST(GlareIntegral, EmptyGridsAndSymmetry) {
    // A subdivision count of 0 or less means there are no sub-cells to sum, so the result is 0.
    EXPECT_EQ(kel::glare_integral(-0.5f, 0.5f, -0.5f, 0.5f, 0, 4, 1.0f), 0.0f);
    EXPECT_EQ(kel::glare_integral(-0.5f, 0.5f, -0.5f, 0.5f, 4, -1, 1.0f), 0.0f);
    // The function is radial: mirrored and transposed rectangles agree.
    const float a = kel::glare_integral(1.5f, 2.5f, -0.5f, 0.5f, 4, 4, 0.5f);
    EXPECT_FLOAT_EQ(kel::glare_integral(-0.5f, 0.5f, 1.5f, 2.5f, 4, 4, 0.5f), a);
    // One sub-cell is the mean of the corners times the area.
    auto P = [](double x, double y) {
        // The offset of 0.02 keeps the integrand finite at the origin, where the distance is 0. At
        // (1, 0) rho is 1.02 and the value is about 6.81e-5 + 1.43e-4 = 2.11e-4.
        const double rho = std::sqrt(x * x + y * y) * 1.0 + 0.02;
        return 0.698 / (9662.35 * rho * rho * rho) + 0.302 / (2025.11 * rho * rho);
    };
    const double one = 0.25 * (P(2, 0) + P(1, 0) + P(1, 1) + P(2, 1));
    EXPECT_NEAR(kel::glare_integral(1, 2, 0, 1, 1, 1, 1.0f), one, 1e-6 * one);
}

// Returns the first three entries of the tone curve for a kernel of side n. The side must be at
// least 3, since side 1 gives a table of only two entries.
std::vector<float> tone_values(int n) {
    const int h = n / 2;
    const float step = static_cast<float>(6.0 / (h + 1));
    // The longest distance in the kernel runs to a corner, about sqrt(2) times the half side, so
    // the table is longer than the half side by that factor.
    const size_t M = 1 + static_cast<size_t>((h + 1) * 1.41421356);
    std::vector<float> t(3 * M);
    // Saturation 0 in HSV: every channel is the tone value itself.
    kel::compute_glow_profile(t.data(), M, step, 0.0f, 0.0f, 0);
    return {t[0], t[3], t[6]};
}

TEST(GlowProfile, ToneValuesGrowWithTheKernel) {
    struct Case {
        // Entry 1 lies at radius 6 / (h + 1): 1.0 for side 11, 0.118 for side 101 and 0.024 for
        // side 501. The tone falls with radius, so larger kernels have brighter entries. The first
        // value gets an absolute tolerance, the small ones a relative 6 percent.
        int n;
        double v0, v1, v2;
    } cases[] = {{11, 0.90, 9e-4, 1.6e-4}, {101, 0.95, 0.071, 0.018}, {501, 1.0, 0.43, 0.21}};
    for (auto const& c : cases) {
        const auto v = tone_values(c.n);
        EXPECT_NEAR(v[0], c.v0, 0.006) << c.n;
        EXPECT_NEAR(v[1], c.v1, 0.06 * c.v1) << c.n;
        EXPECT_NEAR(v[2], c.v2, 0.06 * c.v2) << c.n;
    }
}

TEST(GlowProfile, ColourModels) {
    const int n = 501, h = 250;
    const float step = static_cast<float>(6.0 / (h + 1));
    std::vector<float> hls(3 * 4), hsv(3 * 4), wrapped(3 * 4);
    kel::compute_glow_profile(hls.data(), 4, step, 200.0f, 0.9f, 1);
    kel::compute_glow_profile(hsv.data(), 4, step, 200.0f, 0.9f, 0);
    // The checks for white and for value 1 hold only if the tone at the centre has reached exactly
    // 1, so that is confirmed first.
    ASSERT_EQ(tone_values(n)[0], 1.0f);
    EXPECT_EQ(hls[0], 1.0f);  // lightness 1: white whatever the hue
    EXPECT_EQ(hls[1], 1.0f);
    EXPECT_EQ(hls[2], 1.0f);
    EXPECT_LT(hsv[0], hsv[2]);  // value 1 keeps the cyan-blue hue
    EXPECT_EQ(hsv[2], 1.0f);
    kel::compute_glow_profile(wrapped.data(), 4, step, 560.0f, 0.9f, 0);
    EXPECT_EQ(wrapped, hsv);
}

TEST(SampleGlowProfile, StaysInsideTheTable) {
    // A guard entry after the two-entry table catches any read past it.
    const float table[9] = {1, 2, 3, 10, 20, 30, kNaN, kNaN, kNaN};
    // The results match an index of distance / (1 + ray * stretch), clamped to 0..1, with NaN
    // going to the last entry. Distance 0.5 without a ray gives the mean of 1 and 10, 5.5. Stretch
    // -2 on a full ray gives 1 / -1, clamped to 0. Infinite stretch gives index 0 on a full ray,
    // but 0 * infinity is NaN when the ray is 0.
    const struct {
        float distance, ray, stretch;
        float r;
    } cases[] = {{0.0f, 1.0f, 0.0f, 1.0f},   {0.5f, 0.0f, 5.0f, 5.5f},  {1.0f, 0.0f, 0.0f, 10.0f},
                 {2.0f, 1.0f, 1.0f, 10.0f},  {50.0f, 0.0f, 0.0f, 10.0f}, {kNaN, 0.0f, 0.0f, 10.0f},
                 {kInf, 0.0f, 0.0f, 10.0f},  {-3.0f, 0.0f, 0.0f, 1.0f},  {1.0f, 1.0f, -2.0f, 1.0f},
                 {0.5f, 1.0f, kInf, 1.0f},   {0.5f, 0.0f, kInf, 10.0f}};
    for (auto const& c : cases) {
        float out[3];
        kel::sample_glow_profile(c.distance, table, 2, c.ray, c.stretch, out);
        EXPECT_EQ(out[0], c.r) << c.distance << " " << c.ray << " " << c.stretch;
        EXPECT_FALSE(std::isnan(out[1]));
    }
}

struct Kernels {
    int n;
    std::vector<float> glow, ring;
    bool built;
};

Kernels build(int n, float hue, float saturation, int useHLS, float ringWidth, float rayLength,
              float rayRegularity) {
    // The fill of -1 makes a cell that the builder skipped fail the later checks for negative
    // values.
    Kernels k{n, std::vector<float>(3 * n * n, -1.0f), std::vector<float>(3 * n * n, -1.0f), false};
    k.built = kel::compute_glow_kernels(k.glow.data(), k.ring.data(), n, hue, saturation, useHLS,
                                         ringWidth, rayLength, rayRegularity);
    return k;
}

TEST(GlowKernels, ChannelSums) {
    // The flags mark channels that must sum to 0 instead of 1. Pure red has no green or blue glow,
    // and a ring width of -3/7 empties the ring while the glow stays. Such a channel must stay 0,
    // since dividing by its zero sum would give NaN.
    const struct {
        int n;
        float hue, sat;
        int hls;
        float ringWidth, rayLength, reg;
        bool glowZero[3], ringZero[3];
    } cases[] = {
        {1, 30, 0.5f, 0, 0.5f, 1.0f, 0.5f, {false, false, false}, {true, true, true}},
        // Side 3: the band is entry 0 alone, at radius 0, where the ring is nil.
        {3, 30, 0.5f, 1, 0.5f, 1.0f, 0.5f, {false, false, false}, {true, true, true}},
        {11, 200, 0.7f, 0, 0.5f, 0.5f, 0.0f, {false, false, false}, {false, false, false}},
        {49, 60, 0.3f, 1, 1.0f, 2.0f, 1.0f, {false, false, false}, {false, false, false}},
        {101, 0, 1.0f, 0, 0.5f, 1.0f, 0.5f, {false, true, true}, {false, false, true}},
        {101, 120, 0.2f, 0, -3.0f / 7, 1.0f, 0.5f, {false, false, false}, {true, true, true}},
        {151, 300, 0.6f, 1, 0.2f, 0.1f, 0.8f, {false, false, false}, {false, false, false}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " hue " << c.hue);
        const Kernels k = build(c.n, c.hue, c.sat, c.hls, c.ringWidth, c.rayLength, c.reg);
        ASSERT_TRUE(k.built);
        for (int ch = 0; ch < 3; ++ch) {
            // The sums are kept in double because side 151 adds up 22801 small floats, and float
            // rounding could use up much of the 1e-5 tolerance.
            double gs = 0, rs = 0;
            for (int cell = 0; cell < c.n * c.n; ++cell) {
                EXPECT_GE(k.glow[3 * cell + ch], 0.0f);
                EXPECT_GE(k.ring[3 * cell + ch], 0.0f);
                gs += k.glow[3 * cell + ch];
                rs += k.ring[3 * cell + ch];
            }
            EXPECT_NEAR(gs, c.glowZero[ch] ? 0.0 : 1.0, 1e-5) << "glow channel " << ch;
            EXPECT_NEAR(rs, c.ringZero[ch] ? 0.0 : 1.0, 1e-5) << "ring channel " << ch;
        }
    }
    // Side 1: the single glow cell normalises to exactly 1.
    const Kernels one = build(1, 30, 0.5f, 0, 0.5f, 1.0f, 0.5f);
    EXPECT_EQ(one.glow, (std::vector<float>{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(one.ring, (std::vector<float>{0.0f, 0.0f, 0.0f}));
}

TEST(GlowKernels, WithoutRaysTheGlowIsRadial) {
    const int n = 31;
    // With ray length 0 the ray mask has no effect, so a cell depends only on its distance from
    // the centre. The transpose and the two mirrors must then agree bit for bit.
    const Kernels k = build(n, 45, 0.6f, 0, 0.5f, 0.0f, 0.3f);
    auto g = [&](int i, int j, int c) { return k.glow[3 * (j * n + i) + c]; };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(g(i, j, c), g(j, i, c));
                EXPECT_EQ(g(i, j, c), g(n - 1 - i, j, c));
                EXPECT_EQ(g(i, j, c), g(i, n - 1 - j, c));
            }
}

TEST(GlowKernels, RayLengthStretchesOnlyTheGlow) {
    const int n = 41;
    const Kernels none = build(n, 45, 0.6f, 0, 0.5f, 0.0f, 1.0f);
    const Kernels rays = build(n, 45, 0.6f, 0, 0.5f, 2.0f, 1.0f);
    // The ring must not depend on the rays at all, so its kernels are compared exactly.
    EXPECT_EQ(rays.ring, none.ring);
    EXPECT_NE(rays.glow, none.glow);
    // Along a full-strength arm the glow reaches farther than off the arms.
    const int h = n / 2;
    auto g = [&](Kernels const& k, int i, int j) { return k.glow[3 * (j * n + i)]; };
    // Both cells are almost equally far from the centre, 15 against sqrt(221) = 14.87, so a radial
    // glow would give a ratio near 1. A ratio above 5 can only come from the arm. Both values are
    // from one kernel, so normalisation cancels out.
    EXPECT_GT(g(rays, h + 15, h) / g(rays, h + 11, h + 10), 5.0f);
    // A negative or missing length acts as none.
    for (float bad : {-1.0f, -1e30f, kNaN}) {
        const Kernels k = build(n, 45, 0.6f, 0, 0.5f, bad, 1.0f);
        EXPECT_EQ(k.glow, none.glow) << bad;
        EXPECT_EQ(k.ring, none.ring) << bad;
    }
}

TEST(GlowKernels, HsvHueWrapsLikeHls) {
    const Kernels in = build(21, 100, 0.5f, 0, 0.5f, 1.0f, 0.5f);
    // Hues 460 and -260 are 100 plus and minus one full turn, so they must build identical
    // kernels.
    const Kernels out = build(21, 460, 0.5f, 0, 0.5f, 1.0f, 0.5f);
    const Kernels below = build(21, -260, 0.5f, 0, 0.5f, 1.0f, 0.5f);
    EXPECT_EQ(out.glow, in.glow);
    EXPECT_EQ(out.ring, in.ring);
    EXPECT_EQ(below.glow, in.glow);
}

TEST(GlowKernels, RefusesMissingKernels) {
    std::vector<float> k(3 * 9, 5.0f);
    // The builder reports a null kernel by returning false, and must do so before writing: the
    // buffer that was supplied keeps its 5s.
    EXPECT_FALSE(kel::compute_glow_kernels(nullptr, k.data(), 3, 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(kel::compute_glow_kernels(k.data(), nullptr, 3, 0, 0, 0, 0, 0, 0));
    for (float v : k) EXPECT_EQ(v, 5.0f);
}

}  // namespace
