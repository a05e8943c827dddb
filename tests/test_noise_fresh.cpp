// The first fills of the noise tables: what they draw, in which order, and
// that each noise family fills only its own table. Each test needs a fresh
// process (see noise_fresh.h).
#include <gtest/gtest.h>

#include <KELRmaShaders.h>

#include <cstdlib>

#include "base/random.h"
#include "noise/noise.h"
#include "noise_fresh.h"
#include "noise_oracle.h"

namespace {

namespace nz = kel::noise;

TEST(NoiseFill, ValueNoiseFirstDrawsFromTheInitialState) {
    KEL_REQUIRE_FRESH_PROCESS();
    // An unsupported dimension still fills the table.
    EXPECT_EQ(VNoise(4, 0.5f, 0.5f, 0.5f), 0.0f);
    ASSERT_EQ(nz::value_table_ready.load(), 1);
    // The first draw after load is 41.
    EXPECT_EQ(nz::value_table[0], static_cast<float>(1.0 - 2.0 * (41 / 32767.0)));
    oracle::Lcg lcg;
    oracle::Tables expected{};
    oracle::InitVNoiseTable(lcg, expected.value);
    EXPECT_TRUE(fresh::value_table_is(expected.value));
    // The gradient table is a separate affair.
    EXPECT_EQ(nz::gradient_table_ready.load(), 0);
    EXPECT_TRUE(fresh::gradient_table_is_zero());

    // Gradient noise then continues the generator's sequence.
    EXPECT_EQ(GNoise(1, 0.0f, 0.0f, 0.0f), 0.0f);
    oracle::InitGNoiseTable(lcg, expected.gradient);
    EXPECT_TRUE(fresh::gradient_table_is(expected.gradient));
    EXPECT_TRUE(fresh::value_table_is(expected.value));  // untouched
}

TEST(NoiseFill, GradientNoiseFirstDrawsFromTheInitialState) {
    KEL_REQUIRE_FRESH_PROCESS();
    EXPECT_EQ(NormalizeGNoise(0, 0.5f, 0.5f, 0.5f), 0.5f);
    ASSERT_EQ(nz::gradient_table_ready.load(), 1);
    oracle::Lcg lcg;
    oracle::Tables expected{};
    oracle::InitGNoiseTable(lcg, expected.gradient);
    EXPECT_TRUE(fresh::gradient_table_is(expected.gradient));
    EXPECT_EQ(nz::value_table_ready.load(), 0);
    EXPECT_TRUE(fresh::value_table_is_zero());

    EXPECT_EQ(NormalizeVNoise(-1, 0.5f, 0.5f, 0.5f), 0.5f);
    oracle::InitVNoiseTable(lcg, expected.value);
    EXPECT_TRUE(fresh::value_table_is(expected.value));
    EXPECT_TRUE(fresh::gradient_table_is(expected.gradient));
}

// The generator's first draws are 41, 18467, 6334, 26500, 19169, 15724. The
// first candidate (41, 18467, 6334) lies outside the unit ball, so gradient 0
// is the second one, normalised.
TEST(NoiseFill, FirstGradientRejectsTheFirstCandidate) {
    KEL_REQUIRE_FRESH_PROCESS();
    GNoise(3, 0.5f, 0.5f, 0.5f);
    auto signed_draw = [](int r) { return static_cast<float>(1.0 - 2.0 * (r / 32767.0)); };
    const float rx = signed_draw(41), ry = signed_draw(18467), rz = signed_draw(6334);
    ASSERT_GT(
        static_cast<double>(rx) * rx + static_cast<double>(ry) * ry + static_cast<double>(rz) * rz,
        1.0);
    float x = signed_draw(26500), y = signed_draw(19169), z = signed_draw(15724);
    oracle::Normalize3(&x, &y, &z);
    EXPECT_EQ(nz::gradient_table[0].x, x);
    EXPECT_EQ(nz::gradient_table[0].y, y);
    EXPECT_EQ(nz::gradient_table[0].z, z);
}

// Fractal sums with no octave to run return before any gradient noise call,
// so they leave the table unfilled; the first octave fills it.
TEST(NoiseFill, FractalSumsFillOnlyWhenAnOctaveRuns) {
    KEL_REQUIRE_FRESH_PROCESS();
    EXPECT_EQ(Fbm(3, 0.5f, 0.5f, 0.5f, 0.0f, 2.0f, 0.5f), 0.0f);
    EXPECT_EQ(Turbulence(3, 0.5f, 0.5f, 0.5f, -1.0f, 2.0f, 0.5f), 0.0f);
    EXPECT_EQ(nz::gradient_table_ready.load(), 0);
    EXPECT_EQ(Turbulence(0, 0.5f, 0.5f, 0.5f, 1.0f, 2.0f, 0.5f), 0.0f);
    EXPECT_EQ(nz::gradient_table_ready.load(), 1);
    EXPECT_EQ(nz::value_table_ready.load(), 0);
    oracle::Lcg lcg;
    oracle::Tables expected{};
    oracle::InitGNoiseTable(lcg, expected.gradient);
    EXPECT_TRUE(fresh::gradient_table_is(expected.gradient));
}

// Another user of the generator before the first noise call (the glow seeds
// it with 5 and draws 256 values) changes the tables that follow.
TEST(NoiseFill, TablesFollowEarlierDraws) {
    KEL_REQUIRE_FRESH_PROCESS();
    {
        kel::RandomSession session;
        session.seed(5);
        EXPECT_EQ(session.draw(), 54);
        for (int i = 1; i < 256; ++i) session.draw();
    }
    kel::gnoise(3, 0.1f, 0.2f, 0.3f);  // the textures' entry fills it too
    ASSERT_EQ(nz::gradient_table_ready.load(), 1);
    oracle::Lcg lcg;
    lcg.state = 5;
    for (int i = 0; i < 256; ++i) lcg.rand();
    oracle::Tables expected{};
    oracle::InitGNoiseTable(lcg, expected.gradient);
    EXPECT_TRUE(fresh::gradient_table_is(expected.gradient));
    oracle::Lcg from_load;
    oracle::Tables unseeded{};
    oracle::InitGNoiseTable(from_load, unseeded.gradient);
    EXPECT_FALSE(fresh::gradient_table_is(unseeded.gradient));
}

// The host's rand() is not the library's generator.
TEST(NoiseFill, HostRandDoesNotDisturbTheTables) {
    KEL_REQUIRE_FRESH_PROCESS();
    std::srand(12345);
    for (int i = 0; i < 1000; ++i) (void)std::rand();
    VNoise(1, 0.5f, 0.0f, 0.0f);
    oracle::Lcg lcg;
    oracle::Tables expected{};
    oracle::InitVNoiseTable(lcg, expected.value);
    EXPECT_TRUE(fresh::value_table_is(expected.value));
}

}  // namespace
