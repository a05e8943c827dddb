// Lattice noise: the lattice index, the tables, and the noise functions
// against a literal transcription of their steps (tests/noise_oracle.h), bit
// for bit. These tests read whatever tables the process filled, so they do
// not depend on the order in which tests run; the tests of the fills
// themselves need a fresh process and live in test_noise_fresh.cpp.
#include <gtest/gtest.h>

#include <KELRmaShaders.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "base/portable.h"
#include "base/random.h"
#include "noise/copies.h"
#include "noise/lattice.h"
#include "noise/noise.h"
#include "noise_copies.h"
#include "noise_oracle.h"
#include "test_util.h"

namespace {

namespace nz = kel::noise;
using kel_test::bits;

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

using noise_copies::library_tables;

// The table index of a lattice point as the library's hot paths form it: the
// y and z coordinates hashed each on its own and added to x (not nested), in
// unsigned arithmetic, so that the sum wraps instead of overflowing, and only
// its low eight bits used. Coordinates beyond the dimension are ignored; any
// dimension other than 1 or 2 hashes as 3.
int lattice_index(int dimension, int ix, int iy, int iz) {
    const std::uint32_t x = static_cast<std::uint32_t>(ix);
    const std::uint32_t y = static_cast<std::uint32_t>(iy);
    const std::uint32_t z = static_cast<std::uint32_t>(iz);
    const std::uint8_t* P = nz::kPermutation;
    if (dimension == 1) return P[x & 0xFFu];
    if (dimension == 2) return P[(x + P[y & 0xFFu]) & 0xFFu];
    return P[(x + P[y & 0xFFu] + P[z & 0xFFu]) & 0xFFu];
}

// Points that exercise every path of the coordinate split: ordinary ranges,
// negative values, values just below integers (where the fraction rounds up
// to 1), signed zeros, integers, and magnitudes from 2^23 to beyond 2^62.
std::vector<float> coordinate_samples(std::mt19937& rng, int count) {
    std::vector<float> v = {0.0f,          -0.0f,        1.0f,          -1.0f,         0.5f,
                            -0.5f,         255.5f,       256.0f,        -1e-10f,       -1e-30f,
                            1e-30f,        -FLT_MIN,     FLT_MIN,       8388607.5f,    -8388607.5f,
                            16777216.0f,   -16777218.0f, 2147483520.f,  -2147483520.f, 2147483648.f,
                            -2147483648.f, 2147483904.f, -2147483904.f, 0x1p40f,       0x1p62f,
                            -0x1p62f,      0x1p63f,      -0x1p100f,     FLT_MAX,       -FLT_MAX};
    std::uniform_real_distribution<float> small(-100.0f, 100.0f);
    std::uniform_real_distribution<float> wide(-1e6f, 1e6f);
    std::uniform_int_distribution<int> exponent(-40, 100);
    std::uniform_int_distribution<int> integer(-1000, 1000);
    while (static_cast<int>(v.size()) < count) {
        switch (rng() % 5) {
            case 0: v.push_back(small(rng)); break;
            case 1: v.push_back(wide(rng)); break;
            case 2: v.push_back(std::ldexp(small(rng), exponent(rng))); break;
            case 3: v.push_back(static_cast<float>(integer(rng))); break;
            default: v.push_back(std::nextafter(static_cast<float>(integer(rng)), -kInf)); break;
        }
    }
    return v;
}

TEST(NoiseLattice, IndexOfTellingPoints) {
    struct Case {
        int dimension, ix, iy, iz, expected;
    };
    const Case cases[] = {
        {1, 0, 0, 0, 225},   {1, -1, 0, 0, 52},   {1, 256, 0, 0, 225},
        {2, 0, 0, 0, 79},    {3, 0, 0, 0, 171},   {3, 1, 2, 3, 129},  // nested: 225
        {3, -1, -1, -1, 16}, {1, 0, 77, -5, 225},                     // unused coordinates ignored
    };
    for (const Case& c : cases)
        EXPECT_EQ(lattice_index(c.dimension, c.ix, c.iy, c.iz), c.expected)
            << c.dimension << ": " << c.ix << ", " << c.iy << ", " << c.iz;
}

TEST(NoiseLattice, IndexMatchesOracleAndWrapsWithoutOverflow) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> any(INT_MIN, INT_MAX);
    const int edges[] = {INT_MIN, INT_MIN + 1, -257, -256, -255, -1, 0, 1, 255, 256, INT_MAX};
    for (int d = 1; d <= 3; ++d) {
        for (int a : edges)
            for (int b : edges)
                for (int c : edges)
                    ASSERT_EQ(lattice_index(d, a, b, c), oracle::LatticeIndex(d, a, b, c))
                        << d << ": " << a << ", " << b << ", " << c;
        for (int n = 0; n < 20000; ++n) {
            const int a = any(rng), b = any(rng), c = any(rng);
            ASSERT_EQ(lattice_index(d, a, b, c), oracle::LatticeIndex(d, a, b, c))
                << d << ": " << a << ", " << b << ", " << c;
        }
    }
}

TEST(NoiseLattice, PermutationIsTheFixedOne) {
    bool seen[256] = {};
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(nz::kPermutation[i], oracle::kPermutation[i]) << i;
        seen[nz::kPermutation[i]] = true;
    }
    for (int i = 0; i < 256; ++i) EXPECT_TRUE(seen[i]) << i;
}

// Seeds that make the next draw 0 and 32767: solve
// s * 214013 + 2531011 == target (mod 2^32) with the multiplier's inverse.
TEST(NoiseLattice, RandomSignedEnds) {
    // The tables come from the process's generator: fill them before it is
    // reseeded here, so that tests run after this one in the same process
    // see the same tables as when run alone.
    library_tables();
    std::uint32_t inverse = 214013u;  // Newton's iteration for the 2-adic inverse
    for (int i = 0; i < 5; ++i) inverse *= 2u - 214013u * inverse;
    ASSERT_EQ(214013u * inverse, 1u);
    struct Case {
        std::uint32_t state_after;
        float expected;
    };
    const Case cases[] = {{0x00000000u, 1.0f},
                          {0x7FFF0000u, -1.0f},
                          {0x40000000u, static_cast<float>(1.0 - 2.0 * (16384 / 32767.0))}};
    for (const Case& c : cases) {
        kel::RandomSession session;
        session.seed((c.state_after - 2531011u) * inverse);
        EXPECT_EQ(nz::random_signed(session), c.expected) << std::hex << c.state_after;
    }
}

TEST(NoiseTables, InvariantsAfterFill) {
    const oracle::Tables& t = library_tables();
    ASSERT_EQ(nz::value_table_ready.load(), 1);
    ASSERT_EQ(nz::gradient_table_ready.load(), 1);
    for (int i = 0; i < 256; ++i) {
        EXPECT_GE(t.value[i], -1.0f) << i;
        EXPECT_LE(t.value[i], 1.0f) << i;
        const double len = std::sqrt(static_cast<double>(t.gradient[i][0]) * t.gradient[i][0] +
                                     static_cast<double>(t.gradient[i][1]) * t.gradient[i][1] +
                                     static_cast<double>(t.gradient[i][2]) * t.gradient[i][2]);
        EXPECT_NEAR(len, 1.0, 2.0 * FLT_EPSILON) << i;
        // The hashed copies the hot paths read are the same data through P.
        const int p = oracle::kPermutation[i];
        EXPECT_EQ(nz::hashed_values[i], static_cast<double>(t.value[p])) << i;
        EXPECT_EQ(nz::hashed_gradients[i].x, static_cast<double>(t.gradient[p][0])) << i;
        EXPECT_EQ(nz::hashed_gradients[i].y, static_cast<double>(t.gradient[p][1])) << i;
        EXPECT_EQ(nz::hashed_gradients[i].z, static_cast<double>(t.gradient[p][2])) << i;
    }
}

// The per-corner gradient term as the scalar forms take it, from the hashed
// table at the unmasked hash sum, against the design's lattice term.
TEST(NoiseLattice, GradientTermFromTheHashedTable) {
    const oracle::Tables& t = library_tables();
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> cell(-1000, 1000);
    std::uniform_real_distribution<float> frac(-1.0f, 1.0f);
    for (int n = 0; n < 3000; ++n) {
        const int d = 1 + n % 3;
        const int ix = cell(rng), iy = cell(rng), iz = cell(rng);
        const float fx = frac(rng), fy = frac(rng), fz = frac(rng);
        const std::uint32_t x = static_cast<std::uint32_t>(ix);
        const std::uint32_t y = nz::kPermutation[static_cast<std::uint32_t>(iy) & 0xFFu];
        const std::uint32_t z = nz::kPermutation[static_cast<std::uint32_t>(iz) & 0xFFu];
        float term = 0.0f;
        if (d == 1) {
            term = nz::gradient_dot1(nz::hashed_gradients[x & 0xFFu].x, fx);
        } else if (d == 2) {
            const nz::HashedGradient& g = nz::hashed_gradients[(x + y) & 0xFFu];
            term = nz::gradient_dot2(g.x, g.y, fx, fy);
        } else {
            const nz::HashedGradient& g = nz::hashed_gradients[(x + y + z) & 0xFFu];
            term = nz::gradient_dot3(g.x, g.y, g.z, fx, fy, fz);
        }
        ASSERT_EQ(bits(term), bits(oracle::GNoiseLattice(t, d, ix, iy, iz, fx, fy, fz)))
            << d << ": " << ix << ", " << iy << ", " << iz;
    }
}

// Without a forced copy the processor's best one runs.
TEST(NoiseCopies, TheBestCopyRunsByDefault) {
    ASSERT_TRUE(nz::copies.select(nullptr));
    GNoise(3, 0.5f, 0.25f, 0.125f);
    const char* expected = "scalar";
#if defined(KEL_X86_64)
    expected = kel::cpu_has_avx2() ? "avx2" : "sse2";
#endif
    EXPECT_STREQ(nz::copies.name(), expected);
    EXPECT_FALSE(nz::copies.select("avx512"));
    EXPECT_FALSE(nz::copies.select("no such copy"));
    EXPECT_STREQ(nz::copies.name(), expected);
}

class NoiseCopy : public ::testing::TestWithParam<std::string> {};

// The exports and the inline entry the textures use, every copy, against
// the oracle on the same tables, every used coordinate drawn from the samples
// above.
TEST_P(NoiseCopy, MatchesOracleBitForBit) {
    const oracle::Tables& t = library_tables();
    FORCE_NOISE_COPY_OR_SKIP(GetParam());
    std::mt19937 rng(11);
    const std::vector<float> s = coordinate_samples(rng, 4000);
    std::uniform_int_distribution<std::size_t> pick(0, s.size() - 1);
    std::mt19937 draws(17);
    for (int d = -1; d <= 4; ++d) {
        for (int n = 0; n < 40000; ++n) {
            const float x = s[pick(draws)], y = s[pick(draws)], z = s[pick(draws)];
            const float g = oracle::GNoise(t, d, x, y, z);
            const float v = oracle::VNoise(t, d, x, y, z);
            ASSERT_EQ(bits(GNoise(d, x, y, z)), bits(g))
                << d << ": " << x << ", " << y << ", " << z;
            ASSERT_EQ(bits(kel::gnoise(d, x, y, z)), bits(g))
                << d << ": " << x << ", " << y << ", " << z;
            ASSERT_EQ(bits(VNoise(d, x, y, z)), bits(v))
                << d << ": " << x << ", " << y << ", " << z;
            ASSERT_EQ(bits(NormalizeGNoise(d, x, y, z)),
                      bits(static_cast<float>((g + 1.0) * 0.5)));
            ASSERT_EQ(bits(NormalizeVNoise(d, x, y, z)),
                      bits(static_cast<float>((v + 1.0) * 0.5)));
        }
    }
}

// Every copy against the oracle. The counts cover each remainder of the
// eight-, four- and two-lane splits, fractional counts and the cap; the
// lacunarities include ones that take the points to infinity partway
// through a group of octaves, and to zero.
TEST_P(NoiseCopy, FractalSumsMatchOracleBitForBit) {
    const oracle::Tables& t = library_tables();
    FORCE_NOISE_COPY_OR_SKIP(GetParam());
    std::mt19937 rng(13);
    const std::vector<float> s = coordinate_samples(rng, 2000);
    std::uniform_int_distribution<std::size_t> pick(0, s.size() - 1);
    const float octaves[] = {0.0f, 1.0f,  2.0f,    3.0f, 4.0f, 5.0f,  7.0f,  8.0f,
                             9.0f, 16.0f, 1024.0f, 0.5f, 2.5f, 11.3f, -1.0f, 6.0f};
    const float lacunarity[] = {2.0f, 1.7f, 0.5f, -2.0f, 1.0f, 1e10f};
    const float gain[] = {0.5f, 0.7f, 0.0f, -0.5f, -2.0f, 1.5f};
    for (int n = 0; n < 12000; ++n) {
        const int d = n % 5;  // 0 and 4 make every octave 0
        const float x = s[pick(rng)], y = s[pick(rng)], z = s[pick(rng)];
        const float o = octaves[n / 5 % 16], l = lacunarity[rng() % 6], g = gain[rng() % 6];
        const float f = oracle::FractalSum(t, false, d, x, y, z, o, l, g);
        const float u = oracle::FractalSum(t, true, d, x, y, z, o, l, g);
        ASSERT_EQ(bits(Fbm(d, x, y, z, o, l, g)), bits(f))
            << d << ": " << x << ", " << y << ", " << z << " / " << o << ", " << l << ", " << g;
        ASSERT_EQ(bits(kel::fbm(d, x, y, z, o, l, g)), bits(f));
        ASSERT_EQ(bits(Turbulence(d, x, y, z, o, l, g)), bits(u))
            << d << ": " << x << ", " << y << ", " << z << " / " << o << ", " << l << ", " << g;
        ASSERT_EQ(bits(kel::turbulence(d, x, y, z, o, l, g)), bits(u));
        // Coordinates beyond the dimension are not read, whatever they hold.
        if (d == 1 || d == 2) {
            const float y_unused = d == 1 ? kNaN : y;
            ASSERT_EQ(bits(Fbm(d, x, y_unused, kInf, o, l, g)), bits(f)) << d;
            ASSERT_EQ(bits(Turbulence(d, x, y_unused, kNaN, o, l, g)), bits(u)) << d;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, NoiseCopy, ::testing::ValuesIn(noise_copies::names()),
                         noise_copies::param_name);

TEST(NoiseFunctions, LatticePointValues) {
    const oracle::Tables& t = library_tables();
    for (int ix : {-513, -256, -1, 0, 1, 7, 255, 256, 100000}) {
        for (int iy : {-3, 0, 5}) {
            for (int iz : {-300, 0, 9}) {
                const float x = static_cast<float>(ix), y = static_cast<float>(iy),
                            z = static_cast<float>(iz);
                for (int d = 1; d <= 3; ++d) {
                    EXPECT_EQ(GNoise(d, x, y, z), 0.0f)
                        << d << ": " << ix << ", " << iy << ", " << iz;
                    EXPECT_EQ(NormalizeGNoise(d, x, y, z), 0.5f);
                }
                // Value noise passes through the lattice values; y and z here
                // are fractional, so dimension 1 must ignore them.
                EXPECT_EQ(VNoise(1, x, y + 0.3f, z - 0.7f),
                          t.value[oracle::kPermutation[oracle::low8(ix)]]);
                EXPECT_EQ(VNoise(2, x, y, z + 0.3f), t.value[oracle::LatticeIndex(2, ix, iy, 0)]);
                EXPECT_EQ(VNoise(3, x, y, z), t.value[oracle::LatticeIndex(3, ix, iy, iz)]);
            }
        }
    }
}

// Between two lattice points in one dimension the corner terms are
// g0x * 0.5 and g1x * -0.5 and the weight 0.5, all exact.
TEST(NoiseFunctions, GradientHalfwayInOneDimension) {
    const oracle::Tables& t = library_tables();
    for (int ix = -300; ix <= 300; ix += 7) {
        const float g0 = t.gradient[oracle::kPermutation[oracle::low8(ix)]][0];
        const float g1 = t.gradient[oracle::kPermutation[oracle::low8(ix + 1)]][0];
        EXPECT_EQ(GNoise(1, ix + 0.5f, 0.0f, 0.0f), static_cast<float>(0.25 * (double(g0) - g1)))
            << ix;
    }
}

TEST(NoiseFunctions, UnusedCoordinatesAndPeriod) {
    std::mt19937 rng(5);
    // Multiples of 1/256 below 4096 in magnitude: shifting them by 256 or 512
    // stays exact (at most 21 significant bits).
    std::uniform_int_distribution<int> u(-3000 * 256, 3000 * 256);
    for (int n = 0; n < 2000; ++n) {
        const float x = u(rng) / 256.0f, y = u(rng) / 256.0f, z = u(rng) / 256.0f;
        for (auto noise : {&GNoise, &VNoise}) {
            EXPECT_EQ(bits(noise(1, x, y, z)), bits(noise(1, x, -y, kNaN)));
            EXPECT_EQ(bits(noise(2, x, y, z)), bits(noise(2, x, y, kInf)));
            for (int d = 1; d <= 3; ++d) {
                EXPECT_EQ(bits(noise(d, x, y, z)), bits(noise(d, x + 256.0f, y, z))) << x;
                EXPECT_EQ(bits(noise(d, x, y, z)), bits(noise(d, x, y - 512.0f, z))) << y;
                EXPECT_EQ(bits(noise(d, x, y, z)), bits(noise(d, x, y, z + 256.0f))) << z;
            }
        }
    }
}

// Approaching a lattice plane from below reaches the value on it: a corner
// or blend taken from the wrong cell would jump there.
TEST(NoiseFunctions, ContinuousAcrossCellBorders) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-50.0f, 50.0f);
    std::uniform_int_distribution<int> cell(-50, 50);
    for (int n = 0; n < 3000; ++n) {
        float p[3] = {u(rng), u(rng), u(rng)};
        const int axis = n % 3;
        p[axis] = static_cast<float>(cell(rng));
        float q[3] = {p[0], p[1], p[2]};
        q[axis] = p[axis] - 1e-4f;
        for (int d = axis + 1; d <= 3; ++d) {
            EXPECT_NEAR(GNoise(d, q[0], q[1], q[2]), GNoise(d, p[0], p[1], p[2]), 2e-3)
                << d << " axis " << axis << ": " << p[0] << ", " << p[1] << ", " << p[2];
            EXPECT_NEAR(VNoise(d, q[0], q[1], q[2]), VNoise(d, p[0], p[1], p[2]), 5e-3)
                << d << " axis " << axis << ": " << p[0] << ", " << p[1] << ", " << p[2];
        }
    }
}

TEST(NoiseFunctions, DegenerateInputs) {
    for (int d : {0, 4, -1, INT_MAX}) {
        EXPECT_EQ(GNoise(d, 0.3f, 0.4f, 0.5f), 0.0f);
        EXPECT_EQ(VNoise(d, 0.3f, 0.4f, 0.5f), 0.0f);
        EXPECT_EQ(NormalizeGNoise(d, 0.3f, 0.4f, 0.5f), 0.5f);
        EXPECT_EQ(NormalizeVNoise(d, 0.3f, 0.4f, 0.5f), 0.5f);
    }
    for (float bad : {kInf, -kInf, kNaN}) {
        for (int d = 1; d <= 3; ++d) {
            const float p[3] = {0.3f, 0.4f, 0.5f};
            for (int axis = 0; axis < d; ++axis) {
                float q[3] = {p[0], p[1], p[2]};
                q[axis] = bad;
                EXPECT_EQ(GNoise(d, q[0], q[1], q[2]), 0.0f) << d << " axis " << axis;
                EXPECT_EQ(VNoise(d, q[0], q[1], q[2]), 0.0f) << d << " axis " << axis;
                EXPECT_EQ(NormalizeVNoise(d, q[0], q[1], q[2]), 0.5f);
            }
        }
    }
}

TEST(FractalSums, FixedResults) {
    const float n = GNoise(3, 0.3f, 0.4f, 0.5f);
    const float one_octave =
        oracle::Clamp(static_cast<float>(2.0 * n / std::sqrt(0.5f) + 0.5), 0.0f, 1.0f);
    struct Case {
        const char* what;
        float (*f)(int, float, float, float, float, float, float);
        int dimension;
        float x, y, z, octaves, lacunarity, gain, expected;
    };
    const Case cases[] = {
        {"no octaves", &Fbm, 3, 0.3f, 0.4f, 0.5f, 0.0f, 2.0f, 0.5f, 0.0f},
        {"no octaves", &Turbulence, 3, 0.3f, 0.4f, 0.5f, 0.0f, 2.0f, 0.5f, 0.0f},
        {"negative count", &Fbm, 3, 0.3f, 0.4f, 0.5f, -1.0f, 2.0f, 0.5f, 0.0f},
        {"NaN count", &Turbulence, 3, 0.3f, 0.4f, 0.5f, kNaN, 2.0f, 0.5f, 0.0f},
        {"gain 0", &Fbm, 3, 0.3f, 0.4f, 0.5f, 4.0f, 2.0f, 0.0f, 0.0f},
        {"gain 0", &Turbulence, 3, 0.3f, 0.4f, 0.5f, 4.0f, 2.0f, 0.0f, 0.0f},
        {"lattice points", &Fbm, 3, 0.0f, 0.0f, 0.0f, 4.0f, 2.0f, 0.5f, 0.5f},
        {"lattice points", &Turbulence, 3, 0.0f, 0.0f, 0.0f, 4.0f, 2.0f, 0.5f, 0.0f},
        {"dimension 0", &Fbm, 0, 0.3f, 0.4f, 0.5f, 5.0f, 2.0f, 0.5f, 0.5f},
        {"dimension 0", &Turbulence, 0, 0.3f, 0.4f, 0.5f, 5.0f, 2.0f, 0.5f, 0.0f},
        {"one octave", &Fbm, 3, 0.3f, 0.4f, 0.5f, 1.0f, 2.0f, 0.5f, one_octave},
        {"count in (0, 1]", &Fbm, 3, 0.3f, 0.4f, 0.5f, 0.01f, 2.0f, 0.5f, one_octave},
        {"negative gain: W < 0", &Fbm, 3, 0.3f, 0.4f, 0.5f, 2.0f, 2.0f, -0.5f, 0.0f},
        {"negative gain: W < 0", &Turbulence, 3, 0.3f, 0.4f, 0.5f, 5.0f, 2.0f, -0.5f, 0.0f},
        {"NaN gain", &Fbm, 3, 0.3f, 0.4f, 0.5f, 3.0f, 2.0f, kNaN, 0.0f},
        {"infinite gain", &Fbm, 3, 0.3f, 0.4f, 0.5f, 3.0f, 2.0f, kInf, 0.0f},
        {"infinite gain", &Turbulence, 3, 0.3f, 0.4f, 0.5f, 3.0f, 2.0f, kInf, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.f(c.dimension, c.x, c.y, c.z, c.octaves, c.lacunarity, c.gain), c.expected)
            << c.what;
}

// The count rounds up: 2.5 runs the same three octaves as 3 (Fbm does not
// otherwise use the count), and 2 runs fewer. Turbulence's scale uses the
// count as given: 4.1 - 0.5 / 6 for 2.5.
TEST(FractalSums, OctaveCountRoundsUp) {
    const float x = 0.37f, y = 1.21f, z = -2.6f;
    EXPECT_EQ(bits(Fbm(3, x, y, z, 2.5f, 2.0f, 0.5f)), bits(Fbm(3, x, y, z, 3.0f, 2.0f, 0.5f)));
    EXPECT_NE(bits(Fbm(3, x, y, z, 2.0f, 2.0f, 0.5f)), bits(Fbm(3, x, y, z, 3.0f, 2.0f, 0.5f)));
    float s = 0.0f, a = 1.0f, w = 0.0f, px = x, py = y, pz = z;
    for (int i = 0; i < 3; ++i) {
        s = static_cast<float>(s + std::fabs(GNoise(3, px, py, pz)) * static_cast<double>(a));
        a *= 0.5f;
        w += a;
        px *= 2.0f, py *= 2.0f, pz *= 2.0f;
    }
    const float k = static_cast<float>(4.0999999f - 0.5 * 0.16666667f);
    const float c = -0.3f;  // -0.2 - 0.2 * 0.5, rounded
    const float r = static_cast<float>(static_cast<double>(k) * s / std::sqrt(w) + c);
    EXPECT_EQ(Turbulence(3, x, y, z, 2.5f, 2.0f, 0.5f), oracle::Clamp(r, 0.0f, 1.0f));
}

// A count no loop could finish still returns, with the capped octave count;
// a gain below -1 makes W positive again and follows the formula.
TEST(FractalSums, EndlessCountsAndLargeNegativeGains) {
    const oracle::Tables& t = library_tables();
    for (float count : {kInf, 1e30f, 3e9f}) {
        EXPECT_EQ(Fbm(3, 0.3f, 0.4f, 0.5f, count, 1.01f, 0.99f),
                  Fbm(3, 0.3f, 0.4f, 0.5f, 1024.0f, 1.01f, 0.99f));
        const float r = Turbulence(3, 0.3f, 0.4f, 0.5f, count, 1.01f, 0.99f);
        EXPECT_TRUE(r >= 0.0f && r <= 1.0f) << count;
    }
    const float f = Fbm(2, 0.3f, 0.4f, 0.5f, 2.0f, 2.0f, -2.0f);  // W = -2 + 4
    EXPECT_EQ(bits(f), bits(oracle::FractalSum(t, false, 2, 0.3f, 0.4f, 0.5f, 2.0f, 2.0f, -2.0f)));
    EXPECT_TRUE(f >= 0.0f && f <= 1.0f);
}

// The cap is 1024 octaves exactly. With lacunarity 1 and gain 1 every octave
// samples the same point with weight 1, so each octave counts in the result:
// N octaves give 2 * (N * n) / sqrt(N) + 0.5, the sum taken octave by octave
// in float. The point is near a lattice point, where n is small enough that
// 1024 octaves stay inside [0, 1].
TEST(FractalSums, AtMost1024OctavesRun) {
    const float x = 0.003f, y = 0.002f, z = 0.001f;
    const float n = GNoise(3, x, y, z);
    ASSERT_NE(n, 0.0f);
    auto fbm_of = [n](int octaves) {
        float s = 0.0f, w = 0.0f;
        for (int i = 0; i < octaves; ++i) {
            s = static_cast<float>(static_cast<double>(s) + n);
            w = w + 1.0f;
        }
        return static_cast<float>(2.0 * s / std::sqrt(w) + 0.5);
    };
    const float at1023 = fbm_of(1023), at1024 = fbm_of(1024);
    ASSERT_NE(at1023, at1024);
    ASSERT_GT(at1024, 0.0f);
    ASSERT_LT(at1024, 1.0f);
    EXPECT_EQ(bits(Fbm(3, x, y, z, 1023.0f, 1.0f, 1.0f)), bits(at1023));
    for (float count : {1024.0f, 1023.5f, 1025.0f, 5000.0f, 1e30f, kInf})
        EXPECT_EQ(bits(Fbm(3, x, y, z, count, 1.0f, 1.0f)), bits(at1024)) << count;
}

TEST(FractalSums, ResultsStayInUnitRange) {
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> p(-1e3f, 1e3f), o(0.0f, 12.0f), l(-4.0f, 4.0f),
        g(-3.0f, 3.0f);
    for (int n = 0; n < 20000; ++n) {
        const int d = n % 3 + 1;
        const float x = p(rng), y = p(rng), z = p(rng), oc = o(rng), la = l(rng), ga = g(rng);
        for (auto f : {&Fbm, &Turbulence}) {
            const float r = f(d, x, y, z, oc, la, ga);
            ASSERT_TRUE(r >= 0.0f && r <= 1.0f) << r;
        }
    }
}

}  // namespace
