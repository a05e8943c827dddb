// Marble and Rock: both colour Fadeout(n, 0, 1, featureSize) of one fractal
// sum n, Turbulence for any non-zero switch byte and Fbm for 0; marble looks
// it up in a five-key ramp, rock blends two colours. One table of behaviours
// runs on each, and each texture, under every copy of the noise hot paths, is
// checked against a literal composition of the oracle's fractal sums and the
// exports on random inputs.
#include <KELRmaShaders.h>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "noise_copies.h"
#include "noise_oracle.h"
#include "texture_support.h"

using kt::kBlue;
using kt::kRed;

namespace {

constexpr float kOff = -1.0f;

// The noise arguments both textures pass to Fbm or Turbulence unchanged.
struct Noise {
    int dimension = 3;
    unsigned char turbulence = 0;
    float octaves = 6.0f, lacunarity = 2.0f, gain = 0.5f, featureSize = 5.0f;

    float sum(float x, float y, float z) const {
        return turbulence != 0 ? Turbulence(dimension, x, y, z, octaves, lacunarity, gain)
                               : Fbm(dimension, x, y, z, octaves, lacunarity, gain);
    }
    // The same sum from the literal transcription of the noise.
    float literal_sum(float x, float y, float z) const {
        return oracle::FractalSum(noise_copies::library_tables(), turbulence != 0, dimension, x, y,
                                  z, octaves, lacunarity, gain);
    }
};

class FractalTexture {
public:
    virtual ~FractalTexture() = default;
    virtual Text3DRGB shade(Noise const& n, float x, float y, float z) const = 0;
    // The colour at pattern value t for the default colours, worked out by
    // hand (exact for every t the tests use).
    virtual Text3DRGB expected_at(float t) const = 0;
    // The texture's colouring of t composed from the exports, for any colours.
    virtual Text3DRGB composed_at(float t) const = 0;
    virtual void set_random_colours(std::mt19937& rng) = 0;
    virtual void set_one_colour(Text3DRGB c) = 0;
};

class MarbleTexture : public FractalTexture {
public:
    Text3DRGB shade(Noise const& n, float x, float y, float z) const override {
        return MarbleShader(n.dimension, x, y, z, n.turbulence, n.octaves, n.lacunarity, n.gain,
                            n.featureSize, keys_[0].color, keys_[0].position, keys_[1].color,
                            keys_[1].position, keys_[2].color, keys_[2].position, keys_[3].color,
                            keys_[3].position, keys_[4].color, keys_[4].position);
    }
    // Red at 0 to blue at 1: red + (blue - red) * t / 1 per channel.
    Text3DRGB expected_at(float t) const override {
        return Text3DRGB{static_cast<float>(1.0 - t), 0.0f, t};
    }
    Text3DRGB composed_at(float t) const override { return ComputeRampColor(t, keys_); }
    void set_random_colours(std::mt19937& rng) override {
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (auto& k : keys_)
            k = {{unit(rng), unit(rng), unit(rng)}, unit(rng) < 0.25f ? kOff : unit(rng)};
    }
    void set_one_colour(Text3DRGB c) override {
        for (int k = 0; k < 5; ++k) keys_[k] = {c, 0.25f * k};
    }

private:
    ColorCursor keys_[5] = {{kRed, 0.0f}, {kRed, kOff}, {kRed, kOff}, {kRed, kOff}, {kBlue, 1.0f}};
};

class RockTexture : public FractalTexture {
public:
    Text3DRGB shade(Noise const& n, float x, float y, float z) const override {
        return Rock(n.dimension, x, y, z, n.turbulence, n.octaves, n.lacunarity, n.gain,
                    n.featureSize, first_, second_);
    }
    // Dyadic default colours make first + (second - first) * t exact:
    // n, 0.25 + 0.5 n and 1 - n.
    Text3DRGB expected_at(float t) const override {
        return Text3DRGB{t, 0.25f + 0.5f * t, 1.0f - t};
    }
    // first + (second - first) * t per channel, in float.
    Text3DRGB composed_at(float t) const override {
        return Text3DRGB{first_.r + (second_.r - first_.r) * t,
                         first_.g + (second_.g - first_.g) * t,
                         first_.b + (second_.b - first_.b) * t};
    }
    void set_random_colours(std::mt19937& rng) override {
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        first_ = {unit(rng), unit(rng), unit(rng)};
        second_ = {unit(rng), unit(rng), unit(rng)};
    }
    void set_one_colour(Text3DRGB c) override { first_ = second_ = c; }

private:
    Text3DRGB first_{0.0f, 0.25f, 1.0f};
    Text3DRGB second_{1.0f, 0.75f, 0.0f};
};

struct Points {
    std::mt19937 rng{42};
    std::uniform_real_distribution<float> coord{-8.0f, 8.0f};
    void next(float& x, float& y, float& z) {
        x = coord(rng);
        y = coord(rng);
        z = coord(rng);
    }
};

struct Kind {
    char const* name;
    std::unique_ptr<FractalTexture> (*make)();
};

const Kind kKinds[] = {
    {"Marble", [] { return std::unique_ptr<FractalTexture>(new MarbleTexture); }},
    {"Rock", [] { return std::unique_ptr<FractalTexture>(new RockTexture); }},
};

class FractalTextures : public ::testing::TestWithParam<Kind> {
protected:
    std::unique_ptr<FractalTexture> texture = GetParam().make();
};

// A texture and a noise copy.
class FractalTexturesInCopy
    : public ::testing::TestWithParam<std::tuple<Kind, std::string>> {
protected:
    std::unique_ptr<FractalTexture> texture = std::get<0>(GetParam()).make();
};

}  // namespace

TEST_P(FractalTextures, FeatureSizeShapesThePatternValue) {
    struct Case {
        float featureSize;
        enum {
            kAtOne,
            kAtZero,
            kPassThrough
        } expect;
    };
    const Case cases[] = {
        {0.0f, Case::kAtOne},         {1.0f, Case::kAtZero},       {1.6f, Case::kAtZero},
        {1e-3f, Case::kAtZero},       {5.0f, Case::kPassThrough},  {64.0f, Case::kPassThrough},
        {100.0f, Case::kPassThrough}, {-1.0f, Case::kPassThrough}, {-1e-3f, Case::kPassThrough},
    };
    Points pts;
    for (const Case& c : cases)
        for (const unsigned char sw : {0, 1}) {
            Noise n;
            n.turbulence = sw;
            n.featureSize = c.featureSize;
            for (int i = 0; i < 200; ++i) {
                float x, y, z;
                pts.next(x, y, z);
                const Text3DRGB want = c.expect == Case::kAtOne ? texture->expected_at(1.0f)
                                       : c.expect == Case::kAtZero
                                           ? texture->expected_at(0.0f)
                                           : texture->expected_at(n.sum(x, y, z));
                EXPECT_EQ(texture->shade(n, x, y, z), want)
                    << "feature size " << c.featureSize << " switch " << int(sw) << " at " << x
                    << ", " << y << ", " << z;
            }
        }
}

TEST_P(FractalTextures, ZeroOctavesGiveTheColourAtZero) {
    Points pts;
    for (const float fs : {5.0f, 2.0f, 1.0f, -3.0f})
        for (const unsigned char sw : {0, 1}) {
            Noise n;
            n.octaves = 0.0f;
            n.turbulence = sw;
            n.featureSize = fs;
            float x, y, z;
            pts.next(x, y, z);
            EXPECT_EQ(texture->shade(n, x, y, z), texture->expected_at(0.0f))
                << "feature size " << fs << " switch " << int(sw);
        }
}

TEST_P(FractalTextures, OneColourGivesThatColour) {
    const Text3DRGB c{0.1f, 0.7f, 0.3f};
    texture->set_one_colour(c);
    Points pts;
    for (int i = 0; i < 300; ++i) {
        Noise n;
        n.turbulence = static_cast<unsigned char>(i % 2);
        n.featureSize = (i % 4) * 2.5f;
        float x, y, z;
        pts.next(x, y, z);
        EXPECT_EQ(texture->shade(n, x, y, z), c) << x << ", " << y << ", " << z;
    }
}

// The points are chosen where the two sums differ, so a wrong switch shows.
TEST_P(FractalTextures, AnyNonZeroByteSelectsTurbulence) {
    Points pts;
    int distinguishing = 0;
    for (int i = 0; i < 100; ++i) {
        float x, y, z;
        pts.next(x, y, z);
        Noise fbm, turb;
        turb.turbulence = 1;
        const float nf = fbm.sum(x, y, z), nt = turb.sum(x, y, z);
        if (nf == nt) continue;
        ++distinguishing;
        for (const int sw : {0, 1, 2, 128, 255}) {
            Noise n;
            n.turbulence = static_cast<unsigned char>(sw);
            EXPECT_EQ(texture->shade(n, x, y, z), texture->expected_at(sw ? nt : nf))
                << "switch " << sw;
        }
    }
    EXPECT_GT(distinguishing, 50);
}

// Over random noise settings and colours (marble keys in any order, some
// disabled; dimension 4 is unsupported, so every octave is 0), every copy.
TEST_P(FractalTexturesInCopy, MatchesLiteralCompositionOnRandomInputs) {
    FORCE_NOISE_COPY_OR_SKIP(std::get<1>(GetParam()));
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int mismatches = 0;
    for (int i = 0; i < 20000; ++i) {
        Noise n;
        n.dimension = 1 + static_cast<int>(rng() % 4);
        n.turbulence = static_cast<unsigned char>(rng() % 3);
        n.octaves = unit(rng) < 0.1f ? 0.0f : 9.0f * unit(rng);
        n.lacunarity = 1.5f + 1.5f * unit(rng);
        n.gain = 0.2f + 0.6f * unit(rng);
        n.featureSize = unit(rng) < 0.2f ? 0.0f : 10.0f * unit(rng) - 2.0f;
        texture->set_random_colours(rng);
        const float x = 20.0f * unit(rng) - 10.0f, y = 20.0f * unit(rng) - 10.0f,
                    z = 20.0f * unit(rng) - 10.0f;
        const Text3DRGB want =
            texture->composed_at(Fadeout(n.literal_sum(x, y, z), 0.0f, 1.0f, n.featureSize));
        const Text3DRGB got = texture->shade(n, x, y, z);
        if (!kt::same_bits(got, want) && ++mismatches <= 10)
            ADD_FAILURE() << "case " << i << ": got " << got << " want " << want;
    }
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(, FractalTextures, ::testing::ValuesIn(kKinds),
                         [](::testing::TestParamInfo<Kind> const& info) {
                             return std::string(info.param.name);
                         });
INSTANTIATE_TEST_SUITE_P(
    , FractalTexturesInCopy,
    ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::ValuesIn(noise_copies::names())),
    [](::testing::TestParamInfo<std::tuple<Kind, std::string>> const& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
    });
