// Marble: the feature size and switch behaviours, and the texture, under
// every copy of the noise hot paths, against a literal composition of the
// oracle's fractal sums and the exported Fadeout and ramp on random inputs.
#include <KELRmaShaders.h>

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "noise_copies.h"
#include "noise_oracle.h"
#include "texture_support.h"

using kt::kBlue;
using kt::kGreen;
using kt::kRed;

namespace {

constexpr float kOff = -1.0f;

struct Marble {
    int dimension = 3;
    unsigned char turbulence = 0;
    float octaves = 6.0f, lacunarity = 2.0f, gain = 0.5f, featureSize = 5.0f;
    ColorCursor keys[5] = {
        {kRed, 0.0f}, {kGreen, kOff}, {kGreen, kOff}, {kGreen, kOff}, {kBlue, 1.0f}};

    Text3DRGB at(float x, float y, float z) const {
        return MarbleShader(dimension, x, y, z, turbulence, octaves, lacunarity, gain, featureSize,
                            keys[0].color, keys[0].position, keys[1].color, keys[1].position,
                            keys[2].color, keys[2].position, keys[3].color, keys[3].position,
                            keys[4].color, keys[4].position);
    }
    float noise(float x, float y, float z) const {
        return turbulence != 0 ? Turbulence(dimension, x, y, z, octaves, lacunarity, gain)
                               : Fbm(dimension, x, y, z, octaves, lacunarity, gain);
    }
    // The same sum from the literal transcription of the noise.
    float literal_noise(float x, float y, float z) const {
        return oracle::FractalSum(noise_copies::library_tables(), turbulence != 0, dimension, x, y,
                                  z, octaves, lacunarity, gain);
    }
};

// The ramp red at 0 -> blue at 1 at position t in [0, 1]: red + (blue - red)
// * t / 1 per channel, in double, rounded.
Text3DRGB red_to_blue(float t) { return Text3DRGB{static_cast<float>(1.0 - t), 0.0f, t}; }

struct Points {
    std::mt19937 rng{42};
    std::uniform_real_distribution<float> coord{-8.0f, 8.0f};
    void next(float& x, float& y, float& z) {
        x = coord(rng);
        y = coord(rng);
        z = coord(rng);
    }
};

}  // namespace

TEST(Marble, FeatureSizeShapesThePatternValue) {
    struct Case {
        float featureSize;
        enum {
            kRampAtOne,
            kRampAtZero,
            kPassThrough
        } expect;
    };
    const Case cases[] = {
        {0.0f, Case::kRampAtOne},    {1.0f, Case::kRampAtZero},    {1.6f, Case::kRampAtZero},
        {1e-3f, Case::kRampAtZero},  {5.0f, Case::kPassThrough},   {100.0f, Case::kPassThrough},
        {-1.0f, Case::kPassThrough}, {-1e-3f, Case::kPassThrough},
    };
    Points pts;
    for (const Case& c : cases)
        for (const unsigned char sw : {0, 1}) {
            Marble m;
            m.turbulence = sw;
            m.featureSize = c.featureSize;
            for (int i = 0; i < 200; ++i) {
                float x, y, z;
                pts.next(x, y, z);
                const Text3DRGB want = c.expect == Case::kRampAtOne ? kBlue
                                       : c.expect == Case::kRampAtZero
                                           ? kRed
                                           : red_to_blue(m.noise(x, y, z));
                EXPECT_EQ(m.at(x, y, z), want) << "feature size " << c.featureSize << " switch "
                                               << int(sw) << " at " << x << ", " << y << ", " << z;
            }
        }
}

TEST(Marble, ZeroOctavesGiveTheRampAtZero) {
    Points pts;
    for (const float fs : {5.0f, 2.0f, 1.0f, -3.0f})
        for (const unsigned char sw : {0, 1}) {
            Marble m;
            m.octaves = 0.0f;
            m.turbulence = sw;
            m.featureSize = fs;
            float x, y, z;
            pts.next(x, y, z);
            EXPECT_EQ(m.at(x, y, z), kRed) << "feature size " << fs << " switch " << int(sw);
        }
}

TEST(Marble, OneColourRampGivesThatColour) {
    const Text3DRGB grey{0.3f, 0.3f, 0.3f};
    Marble m;
    for (int k = 0; k < 5; ++k) m.keys[k] = {grey, 0.25f * k};
    Points pts;
    for (int i = 0; i < 300; ++i) {
        float x, y, z;
        pts.next(x, y, z);
        m.turbulence = i % 2;
        m.featureSize = 5.0f + i % 3;
        EXPECT_EQ(m.at(x, y, z), grey) << x << ", " << y << ", " << z;
    }
}

// Any non-zero byte selects turbulence; the points are chosen where the two
// sums differ, so a wrong switch shows.
TEST(Marble, AnyNonZeroByteSelectsTurbulence) {
    Points pts;
    int distinguishing = 0;
    for (int i = 0; i < 100; ++i) {
        float x, y, z;
        pts.next(x, y, z);
        Marble fbm, turb;
        turb.turbulence = 1;
        const float nf = fbm.noise(x, y, z), nt = turb.noise(x, y, z);
        if (nf == nt) continue;
        ++distinguishing;
        for (const int sw : {0, 1, 2, 128, 255}) {
            Marble m;
            m.turbulence = static_cast<unsigned char>(sw);
            EXPECT_EQ(m.at(x, y, z), red_to_blue(sw ? nt : nf)) << "switch " << sw;
        }
    }
    EXPECT_GT(distinguishing, 50);
}

// The texture is Fadeout of the chosen fractal sum looked up in the ramp of
// its five pairs; composed here from the literal sums, over random parameters,
// keys in any order and disabled keys.
TEST(Marble, MatchesLiteralCompositionOnRandomInputsInEveryCopy) {
    const std::vector<const char*> copies = noise_copies::available();
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int mismatches = 0;
    for (int i = 0; i < 20000; ++i) {
        Marble m;
        m.dimension = 1 + static_cast<int>(rng() % 4);  // 4: unsupported, every octave 0
        m.turbulence = static_cast<unsigned char>(rng() % 3);
        m.octaves = unit(rng) < 0.1f ? 0.0f : 9.0f * unit(rng);
        m.lacunarity = 1.5f + 1.5f * unit(rng);
        m.gain = 0.2f + 0.6f * unit(rng);
        m.featureSize = unit(rng) < 0.2f ? 0.0f : 10.0f * unit(rng) - 2.0f;
        for (auto& k : m.keys)
            k = {{unit(rng), unit(rng), unit(rng)}, unit(rng) < 0.25f ? kOff : unit(rng)};
        const float x = 20.0f * unit(rng) - 10.0f, y = 20.0f * unit(rng) - 10.0f,
                    z = 20.0f * unit(rng) - 10.0f;
        const float t = Fadeout(m.literal_noise(x, y, z), 0.0f, 1.0f, m.featureSize);
        const Text3DRGB want = ComputeRampColor(t, m.keys);
        for (const char* copy : copies) {
            noise_copies::Forced forced(copy);
            const Text3DRGB got = m.at(x, y, z);
            if (!kt::same_bits(got, want) && ++mismatches <= 10)
                ADD_FAILURE() << "case " << i << ": got " << got << " want " << want;
        }
    }
    EXPECT_EQ(mismatches, 0);
}
