// The five-key colour ramp.
#include <KELRmaShaders.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "test_util.h"

namespace {

using kel_test::bits;
using kel_test::oracle_bits;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::nanf("");
constexpr float kOff = -1.0f;

const Text3DRGB kBlack{0, 0, 0};
const Text3DRGB kRed{1, 0, 0};
const Text3DRGB kGreen{0, 1, 0};
const Text3DRGB kBlue{0, 0, 1};
const Text3DRGB kYellow{1, 1, 0};
const Text3DRGB kGrey{0.5f, 0.5f, 0.5f};

// The documented steps, written out independently of src/, with our choices
// for the cases left open: below the first enabled key its colour, above the
// last its colour, no enabled key black, a NaN key position skipped.
Text3DRGB oracle_ramp(float pos, const ColorCursor* keys) {
    ColorCursor K[5];
    int u = 0;
    for (int i = 0; i < 5; ++i)
        if (keys[i].position != -1.0f && !std::isnan(keys[i].position)) K[u++] = keys[i];
    if (pos < 0.0f || pos > 1.0f || std::isnan(pos)) return u > 0 ? K[0].color : kBlack;
    if (u == 0) return kBlack;
    int j = 0;
    while (j < u && !(K[j].position >= pos)) ++j;
    if (j == u) return K[u - 1].color;
    if (j == 0) return K[0].color;
    const float d = static_cast<float>(static_cast<double>(K[j].position) -
                                       static_cast<double>(K[j - 1].position));
    const float v =
        static_cast<float>(static_cast<double>(pos) - static_cast<double>(K[j - 1].position));
    auto channel = [&](float a, float b) {
        return static_cast<float>(static_cast<double>(a) +
                                  ((static_cast<double>(b) - static_cast<double>(a)) * v) / d);
    };
    return {channel(K[j - 1].color.r, K[j].color.r), channel(K[j - 1].color.g, K[j].color.g),
            channel(K[j - 1].color.b, K[j].color.b)};
}

struct Ramp {
    ColorCursor keys[5];
};

struct Case {
    const char* what;
    Ramp ramp;
    float pos;
    Text3DRGB want;
};

constexpr ColorCursor off{{0.3f, 0.3f, 0.3f}, kOff};

const Ramp kRgb{{{kRed, 0.0f}, {kGreen, 0.5f}, {kBlue, 1.0f}, off, off}};
const Ramp kRgbGaps{{{kRed, 0.0f}, off, {kGreen, 0.5f}, off, {kBlue, 1.0f}}};
const Ramp kUnsorted{{{kRed, 0.0f}, {kBlue, 1.0f}, {kGreen, 0.5f}, off, off}};
const Ramp kTwinKeys{{{kRed, 0.0f}, {kGreen, 0.5f}, {kYellow, 0.5f}, {kBlue, 1.0f}, off}};
const Ramp kInner{{off, {kGreen, 0.25f}, {kBlue, 0.75f}, off, off}};
const Ramp kNone{{off, off, off, off, off}};
const Ramp kNaNKey{{{kRed, kNaN}, {kGreen, 0.5f}, {kBlue, 1.0f}, off, off}};
const Ramp kInnerUnsorted{{{kGreen, 0.6f}, {kGrey, 0.2f}, {kBlue, 0.4f}, off, off}};

TEST(Ramp, EdgeCases) {
    const Case cases[] = {
        {"rgb at 0", kRgb, 0.0f, kRed},
        {"rgb at 0.25", kRgb, 0.25f, {0.5f, 0.5f, 0}},
        {"rgb at 0.5", kRgb, 0.5f, kGreen},
        {"rgb at 0.75", kRgb, 0.75f, {0, 0.5f, 0.5f}},
        {"rgb at 1", kRgb, 1.0f, kBlue},
        {"rgb at 1.5", kRgb, 1.5f, kRed},
        {"rgb at -0.1", kRgb, -0.1f, kRed},
        {"gaps at 0", kRgbGaps, 0.0f, kRed},
        {"gaps at 0.25", kRgbGaps, 0.25f, {0.5f, 0.5f, 0}},
        {"gaps at 0.5", kRgbGaps, 0.5f, kGreen},
        {"gaps at 0.75", kRgbGaps, 0.75f, {0, 0.5f, 0.5f}},
        {"gaps at 1", kRgbGaps, 1.0f, kBlue},
        {"gaps at 1.5", kRgbGaps, 1.5f, kRed},
        // Blue is the first key at or above any pos in (0, 1]: green is never reached.
        {"unsorted at 0.25", kUnsorted, 0.25f, {0.75f, 0, 0.25f}},
        {"unsorted at 0.5", kUnsorted, 0.5f, {0.5f, 0, 0.5f}},
        {"twin keys at 0.5", kTwinKeys, 0.5f, kGreen},
        {"twin keys at 0.75", kTwinKeys, 0.75f, {0.5f, 0.5f, 0.5f}},
        {"no key, pos 2", kNone, 2.0f, kBlack},
        {"no key, pos -1", kNone, -1.0f, kBlack},
        // Our choices for the cases left open.
        {"no key, pos 0.5", kNone, 0.5f, kBlack},
        {"below the first key", kInner, 0.1f, kGreen},
        {"at 0, below the first key", kInner, 0.0f, kGreen},
        {"above the last key", kInner, 0.9f, kBlue},
        {"at 1, above the last key", kInner, 1.0f, kBlue},
        {"below every key, unsorted", kInnerUnsorted, 0.1f, kGreen},
        // Above every key: the last enabled key in array order, not the highest.
        {"above every key, unsorted", kInnerUnsorted, 0.8f, kBlue},
        {"outside, unsorted", kInnerUnsorted, 1.1f, kGreen},
        {"NaN pos", kRgb, kNaN, kRed},
        {"NaN pos, inner keys", kInner, kNaN, kGreen},
        {"NaN pos, no key", kNone, kNaN, kBlack},
        {"inf pos", kRgb, kInf, kRed},
        {"-inf pos", kRgb, -kInf, kRed},
        {"NaN key skipped, at 0.25", kNaNKey, 0.25f, kGreen},
        {"NaN key skipped, at 0.75", kNaNKey, 0.75f, {0, 0.5f, 0.5f}},
        {"NaN key skipped, outside", kNaNKey, 2.0f, kGreen},
    };
    for (const Case& c : cases) {
        const Text3DRGB got = ComputeRampColor(c.pos, c.ramp.keys);
        EXPECT_EQ(got.r, c.want.r) << c.what;
        EXPECT_EQ(got.g, c.want.g) << c.what;
        EXPECT_EQ(got.b, c.want.b) << c.what;
    }
}

TEST(Ramp, BlendAfterTwinKeysAndNullRamp) {
    // 0.6 lies between yellow and blue: (0.8, 0.8, 0.2) up to the rounding of
    // v = 0.6 - 0.5.
    const Text3DRGB c = ComputeRampColor(0.6f, kTwinKeys.keys);
    EXPECT_FLOAT_EQ(c.r, 0.8f);
    EXPECT_FLOAT_EQ(c.g, 0.8f);
    EXPECT_FLOAT_EQ(c.b, 0.2f);

    const Text3DRGB n = ComputeRampColor(0.5f, nullptr);
    EXPECT_EQ(n.r, 0.0f);
    EXPECT_EQ(n.g, 0.0f);
    EXPECT_EQ(n.b, 0.0f);
}

// The ramp keeps nothing between calls: an out-of-range position gives the
// first enabled key of this ramp, whatever ramp came before.
TEST(Ramp, NothingSurvivesACall) {
    ComputeRampColor(0.3f, kUnsorted.keys);
    ComputeRampColor(0.3f, kInner.keys);
    const Text3DRGB c = ComputeRampColor(1.5f, kRgbGaps.keys);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.b, 0.0f);
}

// Random ramps with disabled, unsorted and out-of-range keys.
TEST(RampOracle, RandomRamps) {
    kel_test::Floats rnd(5);
    int failures = 0;
    for (int i = 0; i < kel_test::kOracleSamples && failures < 6; ++i) {
        ColorCursor keys[5];
        for (ColorCursor& k : keys) {
            k.color = Text3DRGB{rnd(0, 1), rnd(0, 1), rnd(-0.5f, 1.5f)};
            const int kind = rnd.integer(0, 9);
            k.position = kind < 3 ? kOff : rnd(-0.2f, 1.2f);
            if (kind == 9) k.position = static_cast<float>(rnd.integer(0, 4)) * 0.25f;
        }
        // Sorted in half the ramps, the way textures build them.
        if (i % 2 == 0)
            std::sort(
                std::begin(keys), std::end(keys),
                [](const ColorCursor& a, const ColorCursor& b) { return a.position < b.position; });
        float pos = rnd(-0.1f, 1.1f);
        if (i % 7 == 0) pos = keys[rnd.integer(0, 4)].position;  // exactly on a key
        const Text3DRGB got = ComputeRampColor(pos, keys);
        const Text3DRGB want = oracle_ramp(pos, keys);
        if (bits(got.r) != oracle_bits(want.r) || bits(got.g) != oracle_bits(want.g) ||
            bits(got.b) != oracle_bits(want.b)) {
            ++failures;
            ADD_FAILURE() << "pos " << pos << ": (" << got.r << ", " << got.g << ", " << got.b
                          << ") vs (" << want.r << ", " << want.g << ", " << want.b << ")";
        }
    }
}

}  // namespace
