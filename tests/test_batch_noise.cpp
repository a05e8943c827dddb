// The array noise (include/kelrma/noise.h) against the classic exports, bit
// for bit, point by point, under every copy of the array noise this target
// can have: random and raster points, a table of awkward coordinates, every
// dimension (supported or not), fractal parameters from the ordinary to the
// degenerate, partial blocks, strides and unused null coordinates. The classic
// side runs its plain copy, so each array copy is held to the plain form.
#include <gtest/gtest.h>

#include <KELRmaShaders.h>
#include <kelrma/noise.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/portable.h"
#include "batch/noise_batch.h"
#include "noise/copies.h"
#include "test_util.h"

namespace {

using kel_test::bits;

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The copies every target could have, and whether this target must build it.
std::vector<std::string> copy_names() {
    return {"avx512vbmi", "avx512", "avx2", "sse2", "simd128", "scalar"};
}

bool built_here(std::string const& name) {
    if (name == "scalar") return true;
#if defined(KEL_X86_64)
    if (name == "avx512vbmi" || name == "avx512" || name == "avx2" || name == "sse2") return true;
#endif
#if defined(__EMSCRIPTEN__)
    if (name == "simd128") return true;
#endif
    return false;
}

// Forces the array copy under test and the classic plain copy.
class BatchNoiseCopy : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const std::string& name = GetParam();
        const bool has = kel::batch::noise_copies.has(name.c_str());
        ASSERT_EQ(has, built_here(name)) << "the " << name << " array noise copy";
        if (!has) GTEST_SKIP() << "the " << name << " array noise copy is not built for this target";
        if (!kel::batch::noise_copies.select(name.c_str()))
            GTEST_SKIP() << "this processor cannot run the " << name << " array noise copy";
        ASSERT_STREQ(kelrma::instruction_set(), name.c_str());
        ASSERT_TRUE(kel::noise::copies.select("scalar"));
    }
    void TearDown() override {
        kel::batch::noise_copies.select(nullptr);
        kel::noise::copies.select(nullptr);
    }
};

// Coordinates for every path of the split: signed zeros, integers and values
// just below them, tiny and subnormal magnitudes, the ends of the int range,
// magnitudes where floats are multiples of 256, and the non-finite.
const std::vector<float>& awkward() {
    static const std::vector<float> v = {
        0.0f,          -0.0f,         1.0f,         -1.0f,         0.5f,         -0.5f,
        255.5f,        256.0f,        -256.0f,      0.99999994f,   -0.99999994f, -1e-10f,
        1e-30f,        -1e-30f,       FLT_MIN,      -FLT_MIN,      1e-45f,       -1e-45f,
        8388607.5f,    -8388607.5f,   16777216.0f,  -16777218.0f,  2147483520.f, -2147483520.f,
        2147483648.f,  -2147483648.f, 2147483904.f, -2147483904.f, 0x1p40f,      0x1p62f,
        -0x1p62f,      0x1p63f,       -0x1p100f,    FLT_MAX,       -FLT_MAX,     kInf,
        -kInf,         kNaN,          -kNaN,        3.25f,         -7.75f,       100.125f};
    return v;
}

// n points, a mix of uniform ones in [-100, 100] and awkward ones.
struct Cloud {
    std::vector<float> x, y, z;
};
Cloud cloud(std::uint32_t seed, std::size_t n, bool with_awkward = true) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> uniform(-100.0f, 100.0f);
    const std::vector<float>& a = awkward();
    Cloud c;
    auto pick = [&]() {
        if (with_awkward && rng() % 4 == 0) return a[rng() % a.size()];
        return uniform(rng);
    };
    for (std::size_t i = 0; i < n; ++i) {
        c.x.push_back(pick());
        c.y.push_back(pick());
        c.z.push_back(pick());
    }
    return c;
}

// A 64 x 64 raster over [0, 4)^2 at z = 0.37, as a texture bake samples.
Cloud raster() {
    Cloud c;
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i) {
            c.x.push_back(i / 16.0f);
            c.y.push_back(j / 16.0f);
            c.z.push_back(0.37f);
        }
    return c;
}

using PointFn = float (*)(int, float, float, float);
using ArrayFn = void (*)(int, kelrma::Points const&, float*);

struct NoiseCase {
    char const* name;
    ArrayFn array;
    PointFn classic;
};
const NoiseCase kNoise[] = {
    {"vnoise", kelrma::vnoise, VNoise},
    {"normalize_vnoise", kelrma::normalize_vnoise, NormalizeVNoise},
    {"gnoise", kelrma::gnoise, GNoise},
    {"normalize_gnoise", kelrma::normalize_gnoise, NormalizeGNoise},
};

// Every result of one call over c, against the classic export point by point.
void expect_noise(NoiseCase const& f, int dimension, Cloud const& c) {
    std::vector<float> out(c.x.size(), kNaN);
    f.array(dimension, kelrma::separate(c.x.data(), c.y.data(), c.z.data(), c.x.size()),
            out.data());
    for (std::size_t i = 0; i < c.x.size(); ++i)
        ASSERT_EQ(bits(out[i]), bits(f.classic(dimension, c.x[i], c.y[i], c.z[i])))
            << f.name << " dimension " << dimension << " at (" << c.x[i] << ", " << c.y[i] << ", "
            << c.z[i] << ")";
}

TEST_P(BatchNoiseCopy, NoiseMatchesTheExports) {
    const Cloud points = cloud(7, 1003);  // not a whole number of blocks
    const Cloud grid = raster();
    for (NoiseCase const& f : kNoise)
        for (int d : {1, 2, 3, 0, 4, -1}) {
            expect_noise(f, d, points);
            expect_noise(f, d, grid);
        }
}

TEST_P(BatchNoiseCopy, EveryAwkwardCoordinateOnEveryAxis) {
    // Each awkward value on each axis, the other two ordinary.
    const std::vector<float>& a = awkward();
    Cloud c;
    for (float v : a)
        for (int axis = 0; axis < 3; ++axis) {
            c.x.push_back(axis == 0 ? v : 0.3f);
            c.y.push_back(axis == 1 ? v : -1.7f);
            c.z.push_back(axis == 2 ? v : 12.6f);
        }
    for (NoiseCase const& f : kNoise)
        for (int d = 1; d <= 3; ++d) expect_noise(f, d, c);
}

using FractalPointFn = float (*)(int, float, float, float, float, float, float);
using FractalArrayFn = void (*)(kelrma::Fractal const&, kelrma::Points const&, float*);

void expect_fractal(kelrma::Fractal const& f, Cloud const& c) {
    const struct {
        char const* name;
        FractalArrayFn array;
        FractalPointFn classic;
    } sums[] = {{"fbm", kelrma::fbm, Fbm}, {"turbulence", kelrma::turbulence, Turbulence}};
    for (auto const& s : sums) {
        std::vector<float> out(c.x.size(), kNaN);
        s.array(f, kelrma::separate(c.x.data(), c.y.data(), c.z.data(), c.x.size()), out.data());
        for (std::size_t i = 0; i < c.x.size(); ++i)
            ASSERT_EQ(bits(out[i]), bits(s.classic(f.dimension, c.x[i], c.y[i], c.z[i], f.octaves,
                                                    f.lacunarity, f.gain)))
                << s.name << " dimension " << f.dimension << ", octaves " << f.octaves
                << ", lacunarity " << f.lacunarity << ", gain " << f.gain << " at (" << c.x[i]
                << ", " << c.y[i] << ", " << c.z[i] << ")";
    }
}

TEST_P(BatchNoiseCopy, FractalSumsMatchTheExports) {
    const Cloud points = cloud(11, 203);
    const Cloud grid = raster();
    for (int d : {1, 2, 3})
        for (float octaves : {1.0f, 2.5f, 3.0f, 4.0f, 5.0f, 7.25f, 8.0f, 16.0f}) {
            expect_fractal(kelrma::Fractal{d, octaves, 2.0f, 0.5f}, points);
            expect_fractal(kelrma::Fractal{d, octaves, 1.9f, 0.7f}, points);
        }
    expect_fractal(kelrma::Fractal{3, 8.0f, 2.0f, 0.5f}, grid);
    expect_fractal(kelrma::Fractal{2, 6.0f, 2.1f, 0.6f}, grid);
}

// Octave counts, lacunarities and gains from the degenerate to the extreme,
// each against a few points of every dimension.
TEST_P(BatchNoiseCopy, FractalParameterTable) {
    const Cloud few = cloud(13, 19);
    const float octaves[] = {0.0f, -1.0f, kNaN, 1e-30f, 0.5f, 1.0f, 1.5f, 33.0f, 1023.5f,
                             1024.0f, 1025.0f, 1e9f, kInf};
    const struct {
        float lacunarity, gain;
    } settings[] = {{2.0f, 0.5f},  {1.0f, 1.0f},   {-2.0f, 0.5f}, {0.0f, 0.5f},  {kInf, 0.5f},
                    {kNaN, 0.5f},  {2.0f, 0.0f},   {2.0f, -0.5f}, {2.0f, -1.5f}, {2.0f, 2.0f},
                    {2.0f, 1e30f}, {2.0f, 1e-30f}, {2.0f, kNaN},  {2.0f, -kInf}, {1e-3f, 0.9f}};
    for (int d : {1, 2, 3, 0, 4})
        for (float o : octaves)
            for (auto const& s : settings) {
                // Past a few octaves the counts only repeat the same path: the
                // longest ones run on the plain settings alone.
                if (o > 40.0f && !(s.lacunarity == 2.0f && s.gain == 0.5f) &&
                    !(s.lacunarity == 1.0f && s.gain == 1.0f))
                    continue;
                expect_fractal(kelrma::Fractal{d, o, s.lacunarity, s.gain}, few);
            }
}

// Long arrays run in chunks of many blocks, hashed before they are
// evaluated, octave by octave: counts around a chunk's end, and settings that
// send the sample points to infinity or NaN part-way, against the exports.
TEST_P(BatchNoiseCopy, LongArraysMatchTheExports) {
    const Cloud c = cloud(19, 777);
    const struct {
        float octaves, lacunarity, gain;
    } settings[] = {{8.0f, 2.0f, 0.5f},   {2.5f, 1.9f, 0.7f},  {1024.0f, 1.0f, 1.0f},
                    {6.0f, kInf, 0.5f},   {6.0f, kNaN, 0.5f},  {40.0f, 1e10f, 0.5f},
                    {5.0f, -2.0f, -1.5f}, {7.0f, 1e-3f, 0.9f}, {1.0f, 2.0f, 0.5f}};
    for (std::size_t n : {std::size_t{255}, std::size_t{256}, std::size_t{257}, std::size_t{777}}) {
        Cloud head;
        head.x.assign(c.x.begin(), c.x.begin() + static_cast<std::ptrdiff_t>(n));
        head.y.assign(c.y.begin(), c.y.begin() + static_cast<std::ptrdiff_t>(n));
        head.z.assign(c.z.begin(), c.z.begin() + static_cast<std::ptrdiff_t>(n));
        for (NoiseCase const& f : kNoise) expect_noise(f, 3, head);
        for (auto const& s : settings)
            expect_fractal(kelrma::Fractal{3, s.octaves, s.lacunarity, s.gain}, head);
    }
}

// Every count up to three blocks of the widest copy: the full blocks and the
// padded last one give the same bits, and nothing past the count is written.
TEST_P(BatchNoiseCopy, PartialBlocksWriteOnlyTheirPoints) {
    const Cloud c = cloud(17, 40);
    for (std::size_t n = 0; n <= 40; ++n) {
        std::vector<float> out(n + 4, -7.0f);
        const kelrma::Points p = kelrma::separate(c.x.data(), c.y.data(), c.z.data(), n);
        kelrma::gnoise(3, p, out.data());
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(bits(out[i]), bits(GNoise(3, c.x[i], c.y[i], c.z[i]))) << n << ": " << i;
        kelrma::fbm(kelrma::Fractal{3, 3.0f, 2.0f, 0.5f}, p, out.data());
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(bits(out[i]), bits(Fbm(3, c.x[i], c.y[i], c.z[i], 3.0f, 2.0f, 0.5f)))
                << n << ": " << i;
        for (std::size_t i = n; i < n + 4; ++i) ASSERT_EQ(out[i], -7.0f) << n << ": " << i;
    }
}

// Interleaved and gapped points give each point's own result; coordinates a
// dimension does not use may be null and are not read.
TEST_P(BatchNoiseCopy, StridesAndUnusedCoordinates) {
    const Cloud c = cloud(19, 600);
    const std::size_t n = c.x.size();
    for (std::size_t stride : {3u, 5u}) {
        std::vector<float> xyz(n * stride, kNaN);
        for (std::size_t i = 0; i < n; ++i) {
            xyz[i * stride] = c.x[i];
            xyz[i * stride + 1] = c.y[i];
            xyz[i * stride + 2] = c.z[i];
        }
        const kelrma::Points p{xyz.data(), xyz.data() + 1, xyz.data() + 2, n, stride};
        for (int d = 1; d <= 3; ++d) {
            std::vector<float> out(n), fractal(n);
            kelrma::gnoise(d, p, out.data());
            kelrma::turbulence(kelrma::Fractal{d, 5.0f, 2.0f, 0.5f}, p, fractal.data());
            for (std::size_t i = 0; i < n; ++i) {
                ASSERT_EQ(bits(out[i]), bits(GNoise(d, c.x[i], c.y[i], c.z[i])))
                    << stride << ", " << d << ": " << i;
                ASSERT_EQ(bits(fractal[i]),
                          bits(Turbulence(d, c.x[i], c.y[i], c.z[i], 5.0f, 2.0f, 0.5f)))
                    << stride << ", " << d << ": " << i;
            }
        }
    }
    std::vector<float> out(n);
    kelrma::vnoise(1, kelrma::Points{c.x.data(), nullptr, nullptr, n, 1}, out.data());
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(bits(out[i]), bits(VNoise(1, c.x[i], 0, 0)));
    kelrma::fbm(kelrma::Fractal{2, 4.0f, 2.0f, 0.5f},
                kelrma::Points{c.x.data(), c.y.data(), nullptr, n / 2, 2}, out.data());
    for (std::size_t i = 0; i < n / 2; ++i)
        ASSERT_EQ(bits(out[i]), bits(Fbm(2, c.x[2 * i], c.y[2 * i], 0, 4.0f, 2.0f, 0.5f))) << i;
    kelrma::normalize_gnoise(7, kelrma::Points{nullptr, nullptr, nullptr, n, 1}, out.data());
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(out[i], 0.5f);
}

// The block entry the array textures call, on a copy's record directly.
TEST_P(BatchNoiseCopy, BlockEntryMatchesThePublicCall) {
    const Cloud c = cloud(23, 77);
    const std::size_t n = c.x.size();
    kel::batch::BatchNoiseCopy const& copy = kel::batch::noise_copy();
    ASSERT_EQ(GetParam(), copy.name);
    const kelrma::Fractal f{3, 8.0f, 2.0f, 0.5f};
    std::vector<float> block(n), whole(n);
    copy.fbm(f, c.x.data(), c.y.data(), c.z.data(), n, block.data());
    kelrma::fbm(f, kelrma::separate(c.x.data(), c.y.data(), c.z.data(), n), whole.data());
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(bits(block[i]), bits(whole[i])) << i;
    copy.turbulence(f, c.x.data(), c.y.data(), c.z.data(), n, block.data());
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_EQ(bits(block[i]), bits(Turbulence(3, c.x[i], c.y[i], c.z[i], 8.0f, 2.0f, 0.5f)))
            << i;
}

INSTANTIATE_TEST_SUITE_P(, BatchNoiseCopy, ::testing::ValuesIn(copy_names()),
                         [](::testing::TestParamInfo<std::string> const& info) { return info.param; });

}  // namespace
