// The vein textures: the phase and its triangle wave, axis selection, the
// alternating colours and their widths, skipped pairs, the switch values,
// degenerate phases, and both textures against a literal transcription of
// their steps (composed from the exported kit and noise) on random inputs.
#include <KELRmaShaders.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "noise_copies.h"
#include "noise_oracle.h"
#include "texture_support.h"

using kt::kBlack;
using kt::kBlue;
using kt::kGreen;
using kt::kRed;
using kt::kWhite;
using kt::kYellow;

namespace {

constexpr float kOff = -1.0f;
constexpr double kPi = 3.14159265358979323846;
constexpr double k2Pi = 2.0 * kPi;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

constexpr Text3DRGB kGrey{0.25f, 0.25f, 0.25f};

// The arguments of either vein texture. Defaults: warp 0, so the noise has
// no effect and the pattern depends on the distance alone; a red -> blue
// ramp for VeinPattern.
struct Veins {
    int dimension = 3;
    int direction = KELDirectionX;
    int turbulence = 0;
    float warp = 0.0f, octaves = 6.0f, lacunarity = 2.0f, gain = 0.5f, featureSize = 5.0f;
    ColorCursor pairs[5] = {
        {kRed, 0.0f}, {kGreen, kOff}, {kGreen, kOff}, {kGreen, kOff}, {kBlue, 1.0f}};

    // Pair 1 the background, pairs 2..5 the vein colours with half-width w.
    static Veins alternate(float w) {
        Veins v;
        v.pairs[0] = {kGrey, 0.0f};
        v.pairs[1] = {kRed, w};
        v.pairs[2] = {kGreen, w};
        v.pairs[3] = {kBlue, w};
        v.pairs[4] = {kYellow, w};
        return v;
    }

    Text3DRGB pattern(float x, float y = 0.0f, float z = 0.0f) const {
        return VeinPattern(dimension, KELDirectionText3D(direction), x, y, z, turbulence, warp,
                           octaves, lacunarity, gain, featureSize, pairs[0].color,
                           pairs[0].position, pairs[1].color, pairs[1].position, pairs[2].color,
                           pairs[2].position, pairs[3].color, pairs[3].position, pairs[4].color,
                           pairs[4].position);
    }
    Text3DRGB alternating(float x, float y = 0.0f, float z = 0.0f) const {
        return VeinAlternateColorPattern(
            dimension, KELDirectionText3D(direction), x, y, z, turbulence, warp, octaves,
            lacunarity, gain, featureSize, pairs[0].color, pairs[0].position, pairs[1].color,
            pairs[1].position, pairs[2].color, pairs[2].position, pairs[3].color, pairs[3].position,
            pairs[4].color, pairs[4].position);
    }
    float noise(float x, float y, float z) const {
        return (turbulence & 0xFF) == 1 ? Turbulence(dimension, x, y, z, octaves, lacunarity, gain)
                                        : Fbm(dimension, x, y, z, octaves, lacunarity, gain);
    }
    // The same sum from the literal transcription of the noise.
    float literal_noise(float x, float y, float z) const {
        return oracle::FractalSum(noise_copies::library_tables(), (turbulence & 0xFF) == 1,
                                  dimension, x, y, z, octaves, lacunarity, gain);
    }
};

// The red -> blue ramp at V in [0, 1].
Text3DRGB red_to_blue(float v) { return Text3DRGB{static_cast<float>(1.0 - v), 0.0f, v}; }

void expect_near(Text3DRGB got, Text3DRGB want, double tol, const std::string& what) {
    EXPECT_NEAR(got.r, want.r, tol) << what << ": got " << got << " want " << want;
    EXPECT_NEAR(got.g, want.g, tol) << what << ": got " << got << " want " << want;
    EXPECT_NEAR(got.b, want.b, tol) << what << ": got " << got << " want " << want;
}

Text3DRGB halfway(Text3DRGB a, Text3DRGB b, float w) {
    return Text3DRGB{a.r + (b.r - a.r) * w, a.g + (b.g - a.g) * w, a.b + (b.b - a.b) * w};
}

}  // namespace

// V rises from 0 at even to 1 at odd distances, mirrored about the plane.
TEST(VeinPattern, TriangleWaveOfTheDistance) {
    Veins v;
    // Exact where the phase rounds onto the key values.
    EXPECT_EQ(v.pattern(0.0f), kRed);
    EXPECT_EQ(v.pattern(0.5f), red_to_blue(0.5f));
    EXPECT_EQ(v.pattern(-0.5f), red_to_blue(0.5f));
    EXPECT_EQ(v.pattern(1.0f), kBlue);
    EXPECT_EQ(v.pattern(-1.0f), kBlue);
    struct Case {
        float x, V;
    };
    const Case cases[] = {{0.25f, 0.25f}, {1.5f, 0.5f},  {1.75f, 0.25f},  {2.0f, 0.0f},
                          {2.5f, 0.5f},   {3.0f, 1.0f},  {-3.25f, 0.75f}, {10.5f, 0.5f},
                          {99.0f, 1.0f},  {100.0f, 0.0f}};
    for (const Case& c : cases)
        expect_near(v.pattern(c.x), red_to_blue(c.V), 2e-5, "x " + std::to_string(c.x));
}

TEST(VeinPattern, FeatureSizeZeroGivesTheRampAtOne) {
    Veins v;
    v.featureSize = 0.0f;
    v.warp = 1.5f;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> coord(-10.0f, 10.0f);
    for (int i = 0; i < 300; ++i) {
        v.turbulence = i % 3;
        const float x = coord(rng), y = coord(rng), z = coord(rng);
        EXPECT_EQ(v.pattern(x, y, z), kBlue) << x << ", " << y << ", " << z;
    }
}

// The selected coordinate is 1 (V = 1, blue), the others 0.5 (V = 0.5).
TEST(VeinTextures, DirectionSelectsTheAxis) {
    struct Case {
        int direction;
        float x, y, z;
    };
    const Case cases[] = {{0, 1, 0.5f, 0.5f},   {0, -1, 0.5f, 0.5f},  {1, 0.5f, 1, 0.5f},
                          {1, 0.5f, -1, 0.5f},  {2, 0.5f, 0.5f, 1},   {3, 0.5f, 0.5f, 1},
                          {-1, 0.5f, 0.5f, -1}, {1000, 0.5f, 0.5f, 1}};
    for (const Case& c : cases) {
        Veins v;
        v.direction = c.direction;
        EXPECT_EQ(v.pattern(c.x, c.y, c.z), kBlue) << "direction " << c.direction;
        Veins a = Veins::alternate(0.5f);
        a.direction = c.direction;
        a.featureSize = 0.0f;
        EXPECT_EQ(a.alternating(c.x, c.y, c.z), kRed) << "direction " << c.direction;
    }
}

// Half-width 0.5 and a pass-through feature size: the background up to
// x = 0.5, the first vein colour peaking at x = 1, the next colour at x = 3,
// and so on, cycling; halfway blends at the quarter points.
TEST(VeinAlternateColorPattern, ColoursTakeTurnsPerPeriod) {
    const Veins v = Veins::alternate(0.5f);
    for (const float x : {0.0f, 0.25f, 0.5f, 1.5f, 2.0f, -0.5f, 2.5f})
        EXPECT_EQ(v.alternating(x), kGrey) << "x " << x;
    struct Case {
        float x, weight;
        Text3DRGB vein;
    };
    const Case cases[] = {
        {1.0f, 1.0f, kRed},     {3.0f, 1.0f, kGreen},  {5.0f, 1.0f, kBlue},   {7.0f, 1.0f, kYellow},
        {9.0f, 1.0f, kRed},     {-3.0f, 1.0f, kGreen}, {0.75f, 0.5f, kRed},   {1.25f, 0.5f, kRed},
        {7.25f, 0.5f, kYellow}, {0.625f, 0.25f, kRed}, {1.375f, 0.25f, kRed},
    };
    for (const Case& c : cases)
        expect_near(v.alternating(c.x), halfway(kGrey, c.vein, c.weight), 1e-5,
                    "x " + std::to_string(c.x));
}

// A feature size of 0 paints the whole inside of every vein in its full
// colour: exact colours, which show the cycling with skipped pairs.
TEST(VeinAlternateColorPattern, SkippedPairsLeaveTheCycle) {
    struct Case {
        float positions[4];
        std::vector<Text3DRGB> cycle;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f, 0.5f}, {kRed, kGreen, kBlue, kYellow}},
        {{0.5f, kOff, kOff, 0.5f}, {kRed, kYellow}},
        {{kOff, 0.5f, 0.5f, 0.5f}, {kGreen, kBlue, kYellow}},
        {{kOff, kOff, 0.5f, kOff}, {kBlue}},
        {{0.5f, 0.5f, kOff, kOff}, {kRed, kGreen}},
    };
    for (const Case& c : cases) {
        Veins v = Veins::alternate(0.0f);
        for (int i = 0; i < 4; ++i) v.pairs[1 + i].position = c.positions[i];
        v.featureSize = 0.0f;
        const int n = static_cast<int>(c.cycle.size());
        for (int k = 0; k < 12; ++k) {
            const float x = 2.0f * k + 1.0f;
            EXPECT_EQ(v.alternating(x), c.cycle[k % n]) << "period " << k << " of " << n;
            EXPECT_EQ(v.alternating(x + 0.4f), c.cycle[k % n]) << "period " << k;
            EXPECT_EQ(v.alternating(x + 0.6f), kGrey) << "period " << k;
        }
        // Far from the plane, the period index still counts exactly.
        for (const int k : {1 << 20, (1 << 20) + 1, (1 << 20) + 2, (1 << 20) + 3}) {
            const float x = 2.0f * k + 1.0f;
            EXPECT_EQ(v.alternating(x), c.cycle[k % n]) << "period " << k;
        }
    }
}

// The half-width sets the vein's extent on each side of the odd distance.
TEST(VeinAlternateColorPattern, HalfWidths) {
    struct Case {
        float width, x;
        bool vein;
    };
    const Case cases[] = {
        {0.5f, 0.6f, true},  {0.5f, 0.4f, false},  {0.5f, 1.4f, true},   {0.5f, 1.6f, false},
        {0.25f, 0.8f, true}, {0.25f, 0.7f, false}, {0.25f, 1.2f, true},  {0.25f, 1.3f, false},
        {1.0f, 0.01f, true}, {1.0f, 1.99f, true},  {1.5f, 0.01f, true},  {1.5f, 1.99f, true},
        {0.0f, 1.0f, false}, {0.0f, 0.9f, false},  {-0.5f, 1.0f, false}, {-2.0f, 0.3f, false},
    };
    for (const Case& c : cases) {
        Veins v = Veins::alternate(c.width);
        v.featureSize = 0.0f;
        EXPECT_EQ(v.alternating(c.x), c.vein ? kRed : kGrey)
            << "half-width " << c.width << " x " << c.x;
    }
    // Above 1 the weight does not fall to 0 at the period ends: (w - 1) / w.
    Veins wide = Veins::alternate(1.5f);
    wide.pairs[0].color = kBlack;
    wide.pairs[1].color = kWhite;
    for (const float x : {0.0005f, 1.9995f}) EXPECT_NEAR(wide.alternating(x).r, 1.0 / 3.0, 1e-3);
}

TEST(VeinAlternateColorPattern, BackgroundPositionIsNotUsed) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coord(-6.0f, 6.0f);
    for (int i = 0; i < 300; ++i) {
        Veins v = Veins::alternate(0.6f);
        v.warp = 0.8f;
        const float x = coord(rng), y = coord(rng), z = coord(rng);
        const Text3DRGB ref = v.alternating(x, y, z);
        for (const float p : {kOff, 0.7f, kNaN, 1e30f}) {
            v.pairs[0].position = p;
            EXPECT_TRUE(kt::same_bits(v.alternating(x, y, z), ref)) << "position " << p;
        }
    }
}

// Our decision: no vein colour means background everywhere, even where the
// phase is not a number.
TEST(VeinAlternateColorPattern, NoVeinColoursGiveTheBackground) {
    Veins v = Veins::alternate(kOff);
    for (const float fs : {0.0f, 5.0f, 2.0f})
        for (const float warp : {0.0f, 1.0f, -3.0f})
            for (const float x : {0.0f, 1.0f, 3.0f, 4.5f, -7.0f, kNaN, kInf, 1e30f}) {
                v.featureSize = fs;
                v.warp = warp;
                EXPECT_EQ(v.alternating(x, 0.3f, 0.7f), kGrey)
                    << "x " << x << " warp " << warp << " feature size " << fs;
            }
}

// A phase that is not a number: black from the alternate pattern, V = 0 in
// VeinPattern (red at feature size 5; the ramp at 1, blue, at feature size
// 0). +infinity has no remainder and counts as not a number; -infinity
// (reached only with a negative warp) lies below every vein and below the
// ramp.
TEST(VeinTextures, PhasesThatAreNotANumber) {
    Veins v;
    Veins a = Veins::alternate(0.5f);
    for (const float x : {kNaN, kInf, -kInf}) {
        EXPECT_EQ(v.pattern(x), kRed) << "x " << x;
        EXPECT_EQ(a.alternating(x), kBlack) << "x " << x;
    }
    v.featureSize = 0.0f;
    EXPECT_EQ(v.pattern(kNaN), kBlue);
    // Warp -infinity with a positive noise value: the phase is -infinity.
    v.featureSize = 5.0f;
    v.warp = a.warp = -kInf;
    v.octaves = a.octaves = 1.0f;
    v.dimension = a.dimension = 0;  // every octave 0: Fbm gives 0.5
    EXPECT_EQ(v.pattern(0.3f), kRed);
    EXPECT_EQ(a.alternating(0.3f), kGrey);
    // A not-a-number half-width leaves black only in the periods it paints.
    Veins b = Veins::alternate(0.5f);
    b.pairs[2].position = kNaN;
    b.featureSize = 0.0f;
    EXPECT_EQ(b.alternating(1.0f), kRed);
    EXPECT_EQ(b.alternating(3.0f), kBlack);
    EXPECT_EQ(b.alternating(3.9f), kBlack);
    EXPECT_EQ(b.alternating(5.0f), kBlue);
}

// Phases far beyond 2^31 periods, and huge negative ones: no undefined
// conversion (the sanitizer build checks), and the colour is still one of
// the colours given.
TEST(VeinTextures, HugePhasesStayWithinTheColours) {
    const Text3DRGB allowed[] = {kGrey, kRed, kGreen, kBlue, kYellow};
    for (const float x : {4.0e9f, 1.3e10f, 1e20f, 1e30f, 3.4e38f, -2.2e9f, -1e37f})
        for (const float warp : {0.0f, 1.0f, -1e30f}) {
            Veins a = Veins::alternate(0.7f);
            a.featureSize = 0.0f;
            a.warp = warp;
            a.turbulence = 1;
            const Text3DRGB got = a.alternating(x, 0.25f, 0.5f);
            bool ok = false;
            for (const Text3DRGB& c : allowed) ok = ok || got == c;
            EXPECT_TRUE(ok || got == kBlack) << "x " << x << " warp " << warp << ": " << got;
            Veins v;
            v.warp = warp;
            v.turbulence = 1;
            const Text3DRGB p = v.pattern(x, 0.25f, 0.5f);
            EXPECT_TRUE(p.g == 0.0f && p.r >= 0.0f && p.r <= 1.0f && p.b >= 0.0f && p.b <= 1.0f &&
                        std::fabs(p.r + p.b - 1.0f) < 1e-6f)
                << "x " << x << " warp " << warp << ": " << p;
        }
}

// Turbulence where the low eight bits of the switch are 1, Fbm otherwise.
// Points are kept where the two sums give different colours.
TEST(VeinTextures, SwitchLowEightBits) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(-5.0f, 5.0f);
    int distinguishing = 0;
    for (int i = 0; i < 100; ++i) {
        const float x = coord(rng), y = coord(rng), z = coord(rng);
        Veins fbm, turb;
        fbm.warp = turb.warp = 0.7f;
        turb.turbulence = 1;
        const Text3DRGB cf = fbm.pattern(x, y, z), ct = turb.pattern(x, y, z);
        if (cf == ct) continue;
        ++distinguishing;
        for (const int sw : {0, 1, 2, 3, 256, 257, 513, -255, -1, 0x7FFFFF01}) {
            Veins v = fbm;
            v.turbulence = sw;
            const bool turbulent = (static_cast<unsigned>(sw) & 0xFFu) == 1u;
            EXPECT_EQ(v.pattern(x, y, z), turbulent ? ct : cf) << "switch " << sw;
        }
    }
    EXPECT_GT(distinguishing, 50);
}

// Literal transcriptions of the steps, composed from the oracle's fractal
// sums and the exported functions they name, with an integer period index (the random phases are
// well inside its range).
namespace {

struct Phase {
    float A;
    long long k;
};

Phase oracle_phase(const Veins& v, float x, float y, float z) {
    const float d = v.direction == 0   ? std::fabs(x)
                    : v.direction == 1 ? std::fabs(y)
                                       : std::fabs(z);
    const float n = v.literal_noise(x, y, z);
    const float s = static_cast<float>(static_cast<double>(n) * v.warp + d);
    float A = static_cast<float>(s * kPi);
    const long long k = static_cast<long long>(A / k2Pi);
    if (k > 0) A = static_cast<float>(A - k * k2Pi);
    return {A, k};
}

Text3DRGB oracle_pattern(const Veins& v, float x, float y, float z) {
    const float A = oracle_phase(v, x, y, z).A;
    float V = 0.0f;
    if (A <= kPi) {
        V = static_cast<float>(A / kPi);
    } else if (A <= k2Pi) {
        V = static_cast<float>(1.0 - static_cast<float>((A - kPi) / kPi));
    }
    return ComputeRampColor(Fadeout(V, 0.0f, 1.0f, v.featureSize), v.pairs);
}

Text3DRGB oracle_alternating(const Veins& v, float x, float y, float z) {
    const Phase ph = oracle_phase(v, x, y, z);
    ColorCursor rec[5] = {v.pairs[0]};
    int c = 0;
    for (int i = 1; i <= 4; ++i)
        if (v.pairs[i].position != -1.0f) rec[1 + c++] = v.pairs[i];
    if (c == 0) return v.pairs[0].color;
    const int j = 1 + static_cast<int>(Mod(static_cast<float>(ph.k), static_cast<float>(c)));
    const float B = static_cast<float>((1.0 - rec[j].position) * kPi);
    const float A = ph.A;
    const Text3DRGB bg = rec[0].color, vein = rec[j].color;
    Text3DRGB colour{0.0f, 0.0f, 0.0f};
    if (A <= B) colour = MixRGB(bg, vein, 0.0f);
    if (B < A && A <= kPi) {
        const float u = static_cast<float>((static_cast<double>(A) - B) / (kPi - B));
        colour = MixRGB(bg, vein, Fadeout(u, 0.0f, 1.0f, v.featureSize));
    }
    if (kPi < A && A <= k2Pi - B) {
        const float u = static_cast<float>(1.0 - static_cast<float>((A - kPi) / (kPi - B)));
        colour = MixRGB(bg, vein, Fadeout(u, 0.0f, 1.0f, v.featureSize));
    }
    if (A > k2Pi - B) colour = MixRGB(bg, vein, 0.0f);
    return colour;
}

}  // namespace

class VeinTexturesInCopy : public ::testing::TestWithParam<std::string> {};

TEST_P(VeinTexturesInCopy, MatchLiteralStepsOnRandomInputs) {
    FORCE_NOISE_COPY_OR_SKIP(GetParam());
    std::mt19937 rng(777);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const int switches[] = {0, 1, 2, 257, -255, 3};
    int mismatches = 0, veins = 0;
    for (int i = 0; i < 20000; ++i) {
        Veins v;
        v.dimension = 1 + static_cast<int>(rng() % 3);
        v.direction = static_cast<int>(rng() % 5) - 1;
        v.turbulence = switches[rng() % 6];
        v.warp = unit(rng) < 0.1f ? 0.0f : 8.0f * unit(rng) - 3.0f;
        v.octaves = unit(rng) < 0.05f ? 0.0f : 9.0f * unit(rng);
        v.lacunarity = 1.5f + 1.5f * unit(rng);
        v.gain = 0.2f + 0.6f * unit(rng);
        v.featureSize = unit(rng) < 0.2f ? 0.0f : 10.0f * unit(rng) - 2.0f;
        for (auto& p : v.pairs)
            p = {{unit(rng), unit(rng), unit(rng)},
                 unit(rng) < 0.25f ? kOff : 1.7f * unit(rng) - 0.2f};
        const float x = 40.0f * unit(rng) - 20.0f, y = 40.0f * unit(rng) - 20.0f,
                    z = 40.0f * unit(rng) - 20.0f;
        const Text3DRGB want_p = oracle_pattern(v, x, y, z);
        const Text3DRGB want_a = oracle_alternating(v, x, y, z);
        veins += !(want_a == v.pairs[0].color);
        const Text3DRGB got_p = v.pattern(x, y, z), got_a = v.alternating(x, y, z);
        if (!kt::same_bits(got_p, want_p) && ++mismatches <= 10)
            ADD_FAILURE() << "VeinPattern case " << i << ": got " << got_p << " want "
                          << want_p;
        if (!kt::same_bits(got_a, want_a) && ++mismatches <= 10)
            ADD_FAILURE() << "VeinAlternateColorPattern case " << i << ": got " << got_a
                          << " want " << want_a;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(veins, 5000);  // the random cases do reach the veins
}

INSTANTIATE_TEST_SUITE_P(, VeinTexturesInCopy, ::testing::ValuesIn(noise_copies::names()),
                         noise_copies::param_name);
