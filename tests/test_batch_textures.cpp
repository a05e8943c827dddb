// The array textures against the classic exports, bit for bit, under every
// copy of their per-point work: a table of parameter sets per texture, each
// over one array of points that mixes random points with the edges of the
// phase and the ramp (whole numbers, halves, zero, not-a-number, infinities,
// magnitudes beyond the lanes' exact range), longer than one block and not a
// whole number of lanes, passed interleaved as an (N, 3) array.
#include <KELRmaShaders.h>
#include <kelrma/textures.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/portable.h"
#include "batch/texture_copies.h"
#include "test_util.h"

namespace {

using kel_test::bits;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Gives 1074 points: 72 that carry the 24 edge values, 1000 random ones and two from the closing
// floats. 1074 leaves 2 over when divided by 4, 8 or 16, so a loop over groups of those sizes ends
// on a partly filled one.
std::vector<float> point_array() {
    std::vector<float> xyz;
    const float edges[] = {0.0f, -0.0f, 0.5f,   -0.5f,  1.0f,  1.5f,  2.0f,  3.0f,
                           7.0f, 9.0f,  -1e-9f, 1e-40f, 1e7f,  -3e9f, 1e20f, 3e38f,
                           kNaN, kInf,  -kInf,  0.25f,  0.75f, 1.25f, -2.5f, 16777217.0f};
    // The edge value goes into all three coordinates at once, negated in z, so 0.0 also gives a
    // -0.0 there. The next two loops put it in y alone and in z alone, beside ordinary numbers, so
    // trouble on one axis is not masked by the others.
    for (float e : edges) xyz.insert(xyz.end(), {e, 0.37f * e, -e});
    for (float e : edges) xyz.insert(xyz.end(), {0.3f, e, 0.8f});
    for (float e : edges) xyz.insert(xyz.end(), {-0.6f, 0.2f, e});
    // The fixed seed repeats the points from run to run. The braces below evaluate their draws
    // from left to right, which keeps x, y and z in order; plain function arguments would leave
    // that order open.
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> wide(-100.0f, 100.0f), near(-3.0f, 3.0f);
    for (int i = 0; i < 700; ++i) xyz.insert(xyz.end(), {wide(rng), wide(rng), wide(rng)});
    for (int i = 0; i < 300; ++i) xyz.insert(xyz.end(), {near(rng), near(rng), near(rng)});
    xyz.insert(xyz.end(), {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f});  // a tail of 3 (and 1 float)
    // Integer division drops the odd float: 3223 / 3 gives 1074, and 1074 * 3 = 3222. SetUp relies
    // on a length that is a multiple of 3.
    xyz.resize(xyz.size() / 3 * 3);
    return xyz;
}

Text3DRGB classic(kelrma::Rgb c) { return Text3DRGB{c.r, c.g, c.b}; }

// The copy under test, forced for the test's lifetime.
class BatchTextures : public ::testing::TestWithParam<char const*> {
protected:
    // A copy that cannot be selected ends in a skip or a failure. Either one returns from here,
    // and GoogleTest then leaves out the test body, so no test runs on another copy under this
    // one's name.
    void SetUp() override {
        auto& copies = kel::batch::texture_copies();
        if (!copies.select(GetParam())) {
            // has() separates the two reasons: a copy that is built but cannot run here is
            // skipped, while an absent one goes on to the checks for the build target.
            if (copies.has(GetParam()))
                GTEST_SKIP() << "the " << GetParam() << " copy: this processor lacks it";
#if defined(KEL_X86_64) && (defined(__GNUC__) || defined(__clang__))
            // The other four names are expected in this build, so a missing one fails and does not
            // pass as a quiet skip.
            if (std::string(GetParam()) != "simd128")
                FAIL() << "no " << GetParam() << " copy in an x86-64 build";
            GTEST_SKIP() << "the " << GetParam() << " copy: not built for this target";
#elif defined(__wasm_simd128__)
            if (std::string(GetParam()) == "simd128")
                FAIL() << "no simd128 copy in a SIMD128 build";
            GTEST_SKIP() << "the " << GetParam() << " copy: not built for this target";
#else
            GTEST_SKIP() << "the " << GetParam() << " copy: not built for this target";
#endif
        }
        xyz_ = point_array();
        // The points are given by a pointer into xyz_, so xyz_ is filled first and left unchanged
        // while the test runs.
        points_ = kelrma::interleaved(xyz_.data(), xyz_.size() / 3);
        // -7 marks slots that the first call of a test leaves unwritten. The fill is not repeated
        // between parameter sets; later calls start with the colours of the set before.
        out_.assign(points_.count, kelrma::Rgb{-7.0f, -7.0f, -7.0f});
    }
    // GoogleTest calls this after a skip or a fatal failure in SetUp too, so a forced copy does
    // not outlast its test.
    void TearDown() override { kel::batch::texture_copies().select(nullptr); }

    // Every point's colour against the classic one; stops at the first few.
    template <class Classic>
    void expect_classic(std::string const& what, Classic shade) {
        int faults = 0;
        for (std::size_t i = 0; i < points_.count && faults < 5; ++i) {
            // Point i starts at float 3 * i, so point 2 is read from floats 6, 7 and 8. The
            // coordinates come from xyz_ and not by way of points_, so a wrong stride in the array
            // call shows as a mismatch.
            const float x = xyz_[3 * i], y = xyz_[3 * i + 1], z = xyz_[3 * i + 2];
            const Text3DRGB want = shade(x, y, z);
            const kelrma::Rgb got = out_[i];
            // Compared as bits because == takes -0 for 0, which would hide a wrong sign, and finds
            // a not-a-number different from itself, which would report colours that agree.
            if (bits(got.r) == bits(want.r) && bits(got.g) == bits(want.g) &&
                bits(got.b) == bits(want.b))
                continue;
            ++faults;
            ADD_FAILURE() << what << " at point " << i << " (" << x << ", " << y << ", " << z
                          << "): got (" << got.r << ", " << got.g << ", " << got.b << "), classic ("
                          << want.r << ", " << want.g << ", " << want.b << ")";
        }
    }

    std::vector<float> xyz_;
    kelrma::Points points_;
    // Reused for a test's whole table, so each call has to be compared before the next one is
    // made.
    std::vector<kelrma::Rgb> out_;
};

// Labels a failure with the settings that tell the kFractals entries apart; the lacunarity is left
// out. std::to_string prints six decimals, so 1e-30 would read 0.000000.
std::string name(kelrma::Fractal const& f, float feature) {
    return "dimension " + std::to_string(f.dimension) + ", octaves " + std::to_string(f.octaves) +
           ", gain " + std::to_string(f.gain) + ", feature size " + std::to_string(feature);
}

// Sums of one to eight octaves, dimensions 1 to 3 and one the noise does not
// have, gains that keep or change the float sum.
const kelrma::Fractal kFractals[] = {
    {3, 3.0f, 2.0f, 0.5f}, {2, 2.5f, 1.9f, 0.7f},  {1, 1.0f, 2.0f, 0.5f},  {4, 3.0f, 2.0f, 0.5f},
    {3, 0.0f, 2.0f, 0.5f}, {3, 8.0f, 2.0f, -1.5f}, {3, 2.0f, -0.0f, -0.0f}};

// Every form of the fade: 0 (constant 1), passed through (5, -1), zero
// (1), blends (2, 2.2), not-a-number or infinite sizes, and -0.
const float kFeatures[] = {5.0f, 0.0f, -1.0f, 1.0f, 2.0f, 2.2f, kNaN, kInf, -0.0f};

// Ramps: ordered, out of order, keys off, one key, none, equal positions,
// a not-a-number position and colour, positions outside [0, 1], and -0 in
// colours and positions (the sign of a zero channel is part of the colour).
struct RampCase {
    kelrma::RampKey keys[5];
};
// Order matters: the marble test prints the index of the ramp that failed, and the vein test picks
// ramps 0, 1, 5 and 7 by number. A ramp added at the end leaves those numbers valid.
const RampCase kRamps[] = {
    {{{{0.9f, 0.9f, 0.85f}, 0.0f},
      {{0.6f, 0.55f, 0.5f}, 0.3f},
      {{0.3f, 0.3f, 0.35f}, 0.6f},
      {{0.1f, 0.1f, 0.12f}, 0.8f},
      {{0.8f, 0.2f, 0.1f}, 1.0f}}},
    {{{{1, 0, 0}, 0.7f},
      {{0, 1, 0}, 0.2f},
      {{0, 0, 1}, -1.0f},
      {{1, 1, 0}, 0.9f},
      {{0, 1, 1}, 0.4f}}},
    {{{{1, 0, 0}, -1.0f},
      {{0, 1, 0}, -1.0f},
      {{0.2f, 0.4f, 0.6f}, 0.5f},
      {{0, 0, 1}, -1.0f},
      {{1, 1, 0}, -1.0f}}},
    {{{{1, 0, 0}, -1.0f},
      {{0, 1, 0}, -1.0f},
      {{0, 0, 1}, -1.0f},
      {{1, 1, 0}, -1.0f},
      {{0, 1, 1}, -1.0f}}},
    {{{{1, 0, 0}, 0.2f},
      {{0, 1, 0}, 0.2f},
      {{0, 0, 1}, 0.5f},
      {{1, 1, 0}, 0.5f},
      {{0, 1, 1}, 0.5f}}},
    {{{{1, 0, 0}, 0.1f},
      {{0, 1, 0}, kNaN},
      {{kNaN, 0, 1}, 0.6f},
      {{1, 1, 0}, 2.0f},
      {{0, 1, 1}, -0.5f}}},
    {{{{1e30f, -1e30f, 0}, -0.2f},
      {{3e38f, 0, 1}, 0.5f},
      {{-3e38f, 1, 0}, 1.3f},
      {{0, 0, 0}, -1.0f},
      {{1, 1, 1}, -1.0f}}},
    {{{{-0.0f, 0.5f, -0.0f}, -0.0f},
      {{0.0f, -0.0f, 1}, 0.5f},
      {{1, -0.0f, -0.0f}, 1.0f},
      {{-0.0f, -0.0f, -0.0f}, -1.0f},
      {{-0.0f, 1, -0.0f}, 0.8f}}},
};

// 7 fractals, 9 feature sizes, 8 ramps and 2 switch values make 1008 array calls per copy, with
// 1074 points in each.
TEST_P(BatchTextures, MarbleIsTheClassicMarble) {
    for (kelrma::Fractal const& f : kFractals)
        for (float feature : kFeatures)
            for (RampCase const& r : kRamps)
                for (unsigned char turbulence : {0, 2}) {
                    kelrma::Marble m;
                    m.fractal = f;
                    // The value 2 is nonzero but not 1, so both sides must also agree on how they
                    // read such a switch.
                    m.turbulence = turbulence;
                    m.feature_size = feature;
                    for (int k = 0; k < 5; ++k) m.keys[k] = r.keys[k];
                    kelrma::marble(m, points_, out_.data());
                    auto const& k = m.keys;
                    // r is a reference into kRamps, so the pointer difference is its index. A loop
                    // variable held by value would break that.
                    expect_classic(
                        "marble, " + name(f, feature) + ", ramp " + std::to_string(&r - kRamps),
                        [&](float x, float y, float z) {
                            return MarbleShader(f.dimension, x, y, z, turbulence, f.octaves,
                                                f.lacunarity, f.gain, feature, classic(k[0].colour),
                                                k[0].position, classic(k[1].colour), k[1].position,
                                                classic(k[2].colour), k[2].position,
                                                classic(k[3].colour), k[3].position,
                                                classic(k[4].colour), k[4].position);
                        });
                    // expect_classic reports without ending the test, so the test stops here after
                    // the first set that fails, with at most five messages.
                    if (HasFailure()) return;
                }
}

TEST_P(BatchTextures, RockIsTheClassicRock) {
    // The second pair has equal colours, so the blend has no distance to cover. In the third, the
    // step from -3e38 to 3e38 is 6e38, more than a float can hold, and the array call has to match
    // the classic result there too.
    const kelrma::Rgb pairs[][2] = {{{0.6f, 0.55f, 0.5f}, {0.1f, 0.1f, 0.12f}},
                                    {{0.3f, 0.3f, 0.3f}, {0.3f, 0.3f, 0.3f}},
                                    {{kNaN, 1e38f, -3e38f}, {0.0f, -1e38f, 3e38f}},
                                    // A -0 channel that the blend keeps at t = 0 (its rise
                                    // is negative or -0), others it does not.
                                    {{-0.0f, -0.0f, 0.5f}, {-0.45f, -0.0f, -0.0f}},
                                    {{-0.0f, 0.0f, -0.0f}, {0.3f, -0.0f, -0.0f}}};
    for (kelrma::Fractal const& f : kFractals)
        for (float feature : kFeatures)
            for (auto const& pair : pairs)
                for (unsigned char turbulence : {0, 1}) {
                    kelrma::Rock r;
                    r.fractal = f;
                    r.turbulence = turbulence;
                    r.feature_size = feature;
                    r.first = pair[0];
                    r.second = pair[1];
                    kelrma::rock(r, points_, out_.data());
                    expect_classic("rock, " + name(f, feature), [&](float x, float y, float z) {
                        return Rock(f.dimension, x, y, z, turbulence, f.octaves, f.lacunarity,
                                    f.gain, feature, classic(pair[0]), classic(pair[1]));
                    });
                    if (HasFailure()) return;
                }
}

// Vein calls: warps that leave the phase alone, shift it, turn it negative,
// push it beyond 2^30 periods or make it not a number, -0; every direction and
// the switch values that select each sum.
struct VeinCase {
    int direction, turbulence;
    float warp;
};
// 257 has 1 in its low byte, so code that narrowed the switch to 8 bits would see 1 in its place.
// The direction -1 lies outside the 0 to 3 of the other rows. A warp of 1e-30 vanishes when added
// to an ordinary number: 1 + 1e-30 is 1 in float.
const VeinCase kVeins[] = {{0, 1, 0.0f},  {1, 2, 1.0f},   {2, 257, 0.8f},
                           {3, 1, -3.0f}, {-1, 0, 5e9f},  {0, 1, 3e38f},
                           {1, 1, kNaN},  {2, 1, 1e-30f}, {1, 1, -0.0f}};

TEST_P(BatchTextures, VeinsAreTheClassicVeins) {
    // An ordinary sum, the dimension 4 that the noise does not have, and a sum of zero octaves.
    // With 9 vein cases, 9 feature sizes and 4 ramps that makes 972 calls.
    const kelrma::Fractal fractals[] = {kFractals[0], kFractals[3], kFractals[4]};
    for (kelrma::Fractal const& f : fractals)
        for (VeinCase const& c : kVeins)
            for (float feature : kFeatures)
                for (RampCase const* r : {&kRamps[0], &kRamps[1], &kRamps[5], &kRamps[7]}) {
                    kelrma::Veins v;
                    v.fractal = f;
                    v.direction = c.direction;
                    v.turbulence = c.turbulence;
                    v.warp = c.warp;
                    v.feature_size = feature;
                    for (int k = 0; k < 5; ++k) v.keys[k] = r->keys[k];
                    kelrma::veins(v, points_, out_.data());
                    auto const& k = v.keys;
                    expect_classic(
                        "veins, " + name(f, feature) + ", direction " +
                            std::to_string(c.direction) + ", warp " + std::to_string(c.warp),
                        [&](float x, float y, float z) {
                            return VeinPattern(
                                f.dimension, static_cast<KELDirectionText3D>(c.direction), x, y, z,
                                c.turbulence, c.warp, f.octaves, f.lacunarity, f.gain, feature,
                                classic(k[0].colour), k[0].position, classic(k[1].colour),
                                k[1].position, classic(k[2].colour), k[2].position,
                                classic(k[3].colour), k[3].position, classic(k[4].colour),
                                k[4].position);
                        });
                    if (HasFailure()) return;
                }
}

// 2 fractals, 9 vein cases, 9 feature sizes, 7 width sets and 2 backgrounds make 2268 calls. The
// stripe colours are tied to the background and not crossed with it, which would double that
// number.
TEST_P(BatchTextures, AlternateVeinsAreTheClassicAlternateVeins) {
    // Half-widths: four equal, some off, all off (the background only),
    // negative, above 1, zero, not a number, -0.
    const float widths[][4] = {{0.5f, 0.5f, 0.5f, 0.5f},     {0.3f, -1.0f, -1.0f, 0.9f},
                               {-1.0f, -1.0f, -1.0f, -1.0f}, {-0.4f, 1.5f, 0.0f, 1.0f},
                               {kNaN, 0.5f, -1.0f, 0.2f},    {0.7f, -1.0f, 0.1f, -1.0f},
                               {-0.0f, 0.5f, -0.0f, 1.0f}};
    // Multiplying the not-a-number channel by a weight of zero still gives not-a-number, while
    // skipping the stripe leaves the colour alone. The two sides therefore have to agree on which
    // stripes take part at a point.
    const kelrma::Rgb colours[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {kNaN, 0.5f, 1e38f}};
    // The second background and vein colours have -0 channels.
    const kelrma::Rgb backgrounds[] = {{0.9f, 0.85f, 0.8f}, {-0.0f, 0.85f, -0.0f}};
    const kelrma::Rgb signed_colours[4] = {
        {-0.0f, 0, 1}, {-0.0f, -0.0f, -0.0f}, {1, -0.0f, 0.5f}, {0, 1, -0.0f}};
    const kelrma::Fractal fractals[] = {kFractals[0], kFractals[4]};
    for (kelrma::Fractal const& f : fractals)
        for (VeinCase const& c : kVeins)
            for (float feature : kFeatures)
                for (auto const& w : widths)
                    for (kelrma::Rgb const& background : backgrounds) {
                        // The address tells which background this is: the first goes with the
                        // plain colours, the second with the set that has -0 channels. The loop
                        // variable has to stay a reference, since a copy has another address and
                        // would select signed_colours both times.
                        kelrma::Rgb const* stripe =
                            &background == backgrounds ? colours : signed_colours;
                        kelrma::AlternateVeins v;
                        v.fractal = f;
                        v.direction = c.direction;
                        v.turbulence = c.turbulence;
                        v.warp = c.warp;
                        v.feature_size = feature;
                        v.background = background;
                        for (int s = 0; s < 4; ++s) v.stripes[s] = {stripe[s], w[s]};
                        kelrma::alternate_veins(v, points_, out_.data());
                        expect_classic(
                            "alternate veins, " + name(f, feature) + ", direction " +
                                std::to_string(c.direction) + ", warp " + std::to_string(c.warp) +
                                ", widths " + std::to_string(&w - widths) + ", background " +
                                std::to_string(&background - backgrounds),
                            [&](float x, float y, float z) {
                                // In this call a number follows each colour. For a stripe it is
                                // the half-width; for the background it is a constant 0.0f, with
                                // nothing set on v to match.
                                return VeinAlternateColorPattern(
                                    f.dimension, static_cast<KELDirectionText3D>(c.direction), x, y,
                                    z, c.turbulence, c.warp, f.octaves, f.lacunarity, f.gain,
                                    feature, classic(v.background), 0.0f, classic(stripe[0]), w[0],
                                    classic(stripe[1]), w[1], classic(stripe[2]), w[2],
                                    classic(stripe[3]), w[3]);
                            });
                        if (HasFailure()) return;
                    }
}

TEST_P(BatchTextures, ChessboardIsTheClassicChessboard) {
    // Tile and joint sizes (a zero period, a joint-only board, not-a-number
    // and tiny sizes), row offsets, and filters unfiltered, box-filtered,
    // beyond the 0.5 clamp, negative and not a number.
    struct Sizes {
        float tw, th, jw, jh, offset;
    };
    // A period is a tile plus its joint. The third set has a zero period across, as 0.5 + -0.5 =
    // 0, and the fourth has tiles of size 0, so its period of 1 is all joint.
    const Sizes sizes[] = {{0.8f, 0.8f, 0.2f, 0.2f, 0.5f},  {1.3f, 0.4f, 0.05f, 0.6f, -0.25f},
                           {0.5f, 0.5f, -0.5f, 0.2f, 0.0f}, {0.0f, 0.0f, 1.0f, 1.0f, 3e38f},
                           {kNaN, 0.8f, 0.2f, 0.2f, 0.5f},  {1e-6f, 2e-6f, 1e-7f, 0.0f, kNaN},
                           {0.9f, 0.9f, 0.1f, 0.1f, 1e7f},  {0.8f, -0.0f, -0.0f, 0.2f, -0.0f}};
    const float filters[] = {0.0f, 0.1f, 0.5f, 0.7f, -1.0f, kNaN, 1e-30f, -0.0f};
    // -1 takes a tile out of the colour cycle, so the rows leave four colours, then the first and
    // third, then the first alone.
    const float enabled[][4] = {
        {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f, -1.0f}, {0.0f, -1.0f, -1.0f, -1.0f}};
    // Joint and tile colours, the second set with -0 channels.
    struct Colours {
        kelrma::Rgb joint, tiles[4];
    };
    const Colours sets[] = {
        {{0.1f, 0.1f, 0.12f},
         {{0.9f, 0.9f, 0.85f}, {0.6f, 0.55f, 0.5f}, {kNaN, 0.3f, 0.35f}, {0.8f, 0.2f, 0.1f}}},
        {{-0.0f, 0.1f, -0.0f},
         {{0.9f, -0.0f, 0.85f}, {-0.0f, -0.0f, -0.0f}, {-0.0f, 0.3f, 0}, {0.8f, 0.2f, -0.0f}}}};
    for (Sizes const& z : sizes)
        for (float filter : filters)
            for (auto const& on : enabled)
                for (Colours const& set : sets) {
                    kelrma::Rgb const& joint = set.joint;
                    kelrma::Rgb const* tiles = set.tiles;
                    // Filled by position, so the values have to follow the member order; two
                    // floats exchanged would still compile.
                    kelrma::Chessboard b{z.tw,
                                         z.th,
                                         z.jw,
                                         z.jh,
                                         z.offset,
                                         filter,
                                         joint,
                                         {tiles[0], tiles[1], tiles[2], tiles[3]},
                                         {on[0], on[1], on[2], on[3]}};
                    kelrma::chessboard(b, points_, out_.data());
                    expect_classic(
                        "chessboard, sizes " + std::to_string(&z - sizes) + ", filter " +
                            std::to_string(filter) + ", tiles " + std::to_string(&on - enabled) +
                            ", colours " + std::to_string(&set - sets),
                        [&](float x, float y, float) {
                            // The classic board takes two coordinates, so array points that differ
                            // in z alone must get the same colour. The 0.0f after the first tile
                            // equals on[0], which is 0.0f in all three rows of enabled.
                            return Chessboard(x, y, z.tw, z.th, z.jw, z.jh, z.offset, filter,
                                              classic(joint), classic(tiles[0]), 0.0f,
                                              classic(tiles[1]), on[1], classic(tiles[2]), on[2],
                                              classic(tiles[3]), on[3]);
                        });
                    if (HasFailure()) return;
                }
}

// A call writes exactly `count` colours and nothing past them.
TEST_P(BatchTextures, WritesOnlyItsCount) {
    // 17 and 257 are one past a multiple of 16, so a call that rounded its last group up to whole
    // lanes would write past the end. A count of 0 must leave the buffer untouched.
    for (std::size_t count : {0u, 1u, 17u, 257u}) {
        std::vector<kelrma::Rgb> out(count + 4, kelrma::Rgb{-7.0f, -7.0f, -7.0f});
        const kelrma::Points p = kelrma::interleaved(xyz_.data(), count);
        kelrma::Marble m;
        // Two keys are on, red at 0 and blue at 1; the loop below switches off the three between
        // them.
        m.keys[0] = {{1, 0, 0}, 0.0f};
        m.keys[4] = {{0, 0, 1}, 1.0f};
        for (int k = 1; k < 4; ++k) m.keys[k] = {{0, 0, 0}, -1.0f};
        kelrma::marble(m, p, out.data());
        kelrma::AlternateVeins v;
        for (auto& s : v.stripes) s = {{0, 1, 0}, 0.5f};
        kelrma::alternate_veins(v, p, out.data());
        kelrma::Chessboard b{0.8f, 0.8f, 0.2f, 0.2f, 0.5f, 0.1f, {0, 0, 0}, {}, {}};
        kelrma::chessboard(b, p, out.data());
        // The three textures share one buffer and are checked together: a stray write by an
        // earlier call stays visible, as the later ones do not put -7 back.
        for (std::size_t i = count; i < out.size(); ++i)
            EXPECT_EQ(out[i].r, -7.0f) << "colour " << i << " written by a call of " << count;
        // With a count of 0 there is no last colour, and count - 1 would wrap to the largest
        // size_t.
        if (count > 0) {
            EXPECT_NE(out[count - 1].r, -7.0f) << "last colour of " << count;
        }
    }
}

// Runs the tests above once per copy name. The same string goes to select() and ends the test's
// name, where GoogleTest accepts letters, digits and underscores, so a name with a dash or a dot
// would be refused.
INSTANTIATE_TEST_SUITE_P(Copies, BatchTextures,
                         ::testing::Values("scalar", "sse2", "avx2", "avx512", "simd128"),
                         [](::testing::TestParamInfo<char const*> const& info) {
                             return std::string(info.param);
                         });

}  // namespace
