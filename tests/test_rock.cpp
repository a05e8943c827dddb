// Rock: the feature size and switch behaviours, the float blend, and the
// texture, under every copy of the noise hot paths, against a literal
// composition of the oracle's fractal sums and the exported Fadeout.
#include <KELRmaShaders.h>

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "noise_copies.h"
#include "noise_oracle.h"
#include "texture_support.h"

namespace {

// Dyadic colours, so that first + (second - first) * t is exact wherever t
// is 0 or 1, and its channels are n, 0.25 + 0.5 n and 1 - n.
constexpr Text3DRGB kFirst{0.0f, 0.25f, 1.0f};
constexpr Text3DRGB kSecond{1.0f, 0.75f, 0.0f};

// Holds the arguments of one Rock call, so that a test can compare at() with the plain noise sum
// for the same settings. The default feature size 5 gives 1 / 5 = 0.2, the lower edge of Fadeout's
// ramp, where the sum still passes through unchanged.
struct Rocks {
    int dimension = 3;
    unsigned char turbulence = 0;
    float octaves = 6.0f, lacunarity = 2.0f, gain = 0.5f, featureSize = 5.0f;
    Text3DRGB first = kFirst, second = kSecond;

    Text3DRGB at(float x, float y, float z) const {
        return Rock(dimension, x, y, z, turbulence, octaves, lacunarity, gain, featureSize, first,
                    second);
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

// The channel differences 1, 0.5 and -1 are exact, so this rounds just as first + (second - first)
// * n does and can be compared with ==. Nothing is clamped: n = -0.25 gives (-0.25, 0.125, 1.25).
Text3DRGB blend_at(float n) { return Text3DRGB{n, 0.25f + 0.5f * n, 1.0f - n}; }

// Each test builds its own Points and so sees the same fixed sequence. The three draws are
// separate statements because the order of evaluation of function arguments is unspecified.
struct Points {
    std::mt19937 rng{99};
    std::uniform_real_distribution<float> coord{-8.0f, 8.0f};
    void next(float& x, float& y, float& z) {
        x = coord(rng);
        y = coord(rng);
        z = coord(rng);
    }
};

}  // namespace

TEST(Rock, FeatureSizeShapesTheBlend) {
    struct Case {
        float featureSize;
        enum {
            kSecondColour,
            kFirstColour,
            kPassThrough
        } expect;
    };
    // Fadeout compares 1 / featureSize with 0.2 and 0.6. Size 0 is special and gives t = 1, the
    // second colour. Sizes 1, 1.6 and 0.001 give 1, 0.625 and 1000, all past 0.6, so t is 0 and
    // the first colour remains. Sizes 5, 64 and -1 give 0.2, about 0.016 and -1, none above 0.2,
    // so t is the sum itself.
    const Case cases[] = {
        {0.0f, Case::kSecondColour}, {1.0f, Case::kFirstColour}, {1.6f, Case::kFirstColour},
        {1e-3f, Case::kFirstColour}, {5.0f, Case::kPassThrough}, {64.0f, Case::kPassThrough},
        {-1.0f, Case::kPassThrough},
    };
    Points pts;
    for (const Case& c : cases)
        for (const unsigned char sw : {0, 1}) {
            Rocks r;
            r.turbulence = sw;
            r.featureSize = c.featureSize;
            for (int i = 0; i < 200; ++i) {
                float x, y, z;
                pts.next(x, y, z);
                const Text3DRGB want = c.expect == Case::kSecondColour ? kSecond
                                       : c.expect == Case::kFirstColour
                                           ? kFirst
                                           : blend_at(r.noise(x, y, z));
                EXPECT_EQ(r.at(x, y, z), want) << "feature size " << c.featureSize << " switch "
                                               << int(sw) << " at " << x << ", " << y << ", " << z;
            }
        }
}

TEST(Rock, ZeroOctavesGiveTheFirstColour) {
    Points pts;
    const Text3DRGB first{0.1f, 0.7f, 0.3f}, second{0.9f, 0.2f, 0.6f};
    // With no octaves the sum is 0, and fading 0 towards 0 leaves t = 0 for each of these sizes,
    // even 2, where 1 / 2 lies inside the ramp. Size 0 is left out because it forces t = 1 and
    // would give the second colour.
    for (const float fs : {5.0f, 2.0f, 1.0f, -3.0f}) {
        Rocks r;
        r.octaves = 0.0f;
        r.featureSize = fs;
        r.first = first;
        r.second = second;
        float x, y, z;
        pts.next(x, y, z);
        EXPECT_EQ(r.at(x, y, z), first) << "feature size " << fs;
    }
}

// second - first is exactly 0 here, so t drops out whatever the noise or the fade yields, and the
// comparison can be exact even for colours such as 0.1.
TEST(Rock, EqualColoursGiveThatColour) {
    const Text3DRGB c{0.1f, 0.7f, 0.3f};
    Points pts;
    for (int i = 0; i < 300; ++i) {
        Rocks r;
        r.first = r.second = c;
        r.turbulence = static_cast<unsigned char>(i % 2);
        // Cycles through 0, 2.5, 5 and 7.5. As the switch alternates too, 0 and 5 run with Fbm,
        // 2.5 and 7.5 with Turbulence.
        r.featureSize = (i % 4) * 2.5f;
        float x, y, z;
        pts.next(x, y, z);
        EXPECT_EQ(r.at(x, y, z), c) << x << ", " << y << ", " << z;
    }
}

TEST(Rock, AnyNonZeroByteSelectsTurbulence) {
    Points pts;
    int distinguishing = 0;
    for (int i = 0; i < 100; ++i) {
        float x, y, z;
        pts.next(x, y, z);
        Rocks fbm, turb;
        turb.turbulence = 1;
        const float nf = fbm.noise(x, y, z), nt = turb.noise(x, y, z);
        // Where both sums agree the colour cannot tell which one was used, so the point proves
        // nothing. The count after the loop makes sure that more than half of the points did.
        if (nf == nt) continue;
        ++distinguishing;
        // 2 and 128 have a clear lowest bit, and 128 and 255 would be negative as signed bytes, so
        // a test for 1, for the low bit or for > 0 on a signed value would fail here.
        for (const int sw : {0, 1, 2, 128, 255}) {
            Rocks r;
            r.turbulence = static_cast<unsigned char>(sw);
            EXPECT_EQ(r.at(x, y, z), blend_at(sw ? nt : nf)) << "switch " << sw;
        }
    }
    EXPECT_GT(distinguishing, 50);
}

// first + (second - first) * t per channel in float, t = Fadeout of the sum.
TEST(Rock, MatchesLiteralCompositionOnRandomInputsInEveryCopy) {
    const std::vector<const char*> copies = noise_copies::available();
    std::mt19937 rng(4321);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int mismatches = 0;
    for (int i = 0; i < 20000; ++i) {
        Rocks r;
        r.dimension = 1 + static_cast<int>(rng() % 3);
        // Yields 0, 1 or 2, so a non-zero byte other than 1 is compared as well.
        r.turbulence = static_cast<unsigned char>(rng() % 3);
        r.octaves = unit(rng) < 0.1f ? 0.0f : 9.0f * unit(rng);
        r.lacunarity = 1.5f + 1.5f * unit(rng);
        r.gain = 0.2f + 0.6f * unit(rng);
        // About a fifth of the cases take the special size 0. The others spread over -2 to 8,
        // which covers negative sizes, full fade (up to about 1.67), partial fade (up to 5) and no
        // fade.
        r.featureSize = unit(rng) < 0.2f ? 0.0f : 10.0f * unit(rng) - 2.0f;
        r.first = {unit(rng), unit(rng), unit(rng)};
        r.second = {unit(rng), unit(rng), unit(rng)};
        const float x = 20.0f * unit(rng) - 10.0f, y = 20.0f * unit(rng) - 10.0f,
                    z = 20.0f * unit(rng) - 10.0f;
        // Computed once per case, before any copy is forced, so all copies are held to the same
        // expected colour.
        const float t = Fadeout(r.literal_noise(x, y, z), 0.0f, 1.0f, r.featureSize);
        const Text3DRGB want{r.first.r + (r.second.r - r.first.r) * t,
                             r.first.g + (r.second.g - r.first.g) * t,
                             r.first.b + (r.second.b - r.first.b) * t};
        for (const char* copy : copies) {
            noise_copies::Forced forced(copy);
            const Text3DRGB got = r.at(x, y, z);
            // The counter goes up only on a mismatch. The first ten are printed, and the rest
            // still count towards the final check.
            if (!kt::same_bits(got, want) && ++mismatches <= 10)
                ADD_FAILURE() << "case " << i << ": got " << got << " want " << want;
        }
    }
    EXPECT_EQ(mismatches, 0);
}
