// The chessboard: colour cycling, joint blends (smooth and box-filtered), the
// row offset, degenerate boards, and a literal transcription of the steps
// compared bit for bit on random boards.
#include <KELRmaShaders.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "texture_support.h"
#include "textures/chessboard.h"

using kt::kBlack;
using kt::kBlue;
using kt::kGreen;
using kt::kRed;
using kt::kWhite;
using kt::kYellow;

namespace {

constexpr float kOff = -1.0f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

struct Board {
    float tileW = 0.8f, tileH = 0.8f, jointW = 0.2f, jointH = 0.2f;
    float offset = 0.0f, filter = 0.0f;
    Text3DRGB joint = kBlack;
    Text3DRGB tiles[4] = {kRed, kGreen, kBlue, kYellow};
    float flags[4] = {0.0f, 0.0f, kOff, kOff};  // flag 11 (ignored), 13, 15, 17

    Text3DRGB at(float u, float v) const {
        return Chessboard(u, v, tileW, tileH, jointW, jointH, offset, filter, joint, tiles[0],
                          flags[0], tiles[1], flags[1], tiles[2], flags[2], tiles[3], flags[3]);
    }
};

// W = H = 10: U = u and V = v exactly, EX = EY = 0.125, so every step of the
// blend is exact in binary.
Board dyadic_board() {
    Board b;
    b.tileW = b.tileH = 7.5f;
    b.jointW = b.jointH = 2.5f;
    return b;
}

}  // namespace

TEST(PulseTrainIntegral, IntegratesThePulse) {
    struct Case {
        float x, e, expected;
    };
    const Case cases[] = {
        {0.0f, 0.1f, 0.0f},
        {0.25f, 0.25f, 0.0f},
        {0.5f, 0.25f, 0.25f},
        {0.75f, 0.25f, 0.5f},
        {0.9f, 0.25f, 0.5f},
        {1.0f, 0.25f, 0.5f},
        {2.75f, 0.25f, 1.5f},
        {-0.5f, 0.25f, -0.25f},
        {-1.0f, 0.25f, -0.5f},
        {3.5f, 0.0f, 3.5f},
        {-2.25f, 0.0f, -2.25f},
        // Edge fraction above 0.5: the pulse is empty and 1 - 2e < 0 is used
        // as it is, so the integral falls by 0.5 per period.
        {0.5f, 0.75f, -0.5f},
        {1.5f, 0.75f, -1.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kel::pulse_train_integral(c.x, c.e), c.expected) << "x " << c.x << " e " << c.e;
}

TEST(Chessboard, ReferenceBoardTileColours) {
    struct Case {
        float flags[4];
        float u, v;
        Text3DRGB expected;
    };
    const Case cases[] = {
        {{0, 0, kOff, kOff}, 0.05f, 0.05f, kRed},      {{0, 0, kOff, kOff}, 0.15f, 0.05f, kGreen},
        {{0, 0, kOff, kOff}, -0.05f, 0.05f, kGreen},   {{0, 0, 0, kOff}, 0.05f, 0.05f, kBlue},
        {{0, 0, 0, kOff}, 0.15f, 0.05f, kRed},         {{0, 0, 0, kOff}, -0.05f, 0.05f, kGreen},
        {{0, 0, 0, 0}, 0.05f, 0.05f, kBlue},           {{0, 0, 0, 0}, 0.15f, 0.05f, kYellow},
        {{0, kOff, kOff, kOff}, 0.15f, 0.05f, kRed},   {{0, kOff, kOff, kOff}, -0.35f, 0.25f, kRed},
        {{kOff, 0, kOff, kOff}, 0.15f, 0.05f, kGreen},  // flag 11 is not examined
        {{0, 0, kOff, 0}, 0.05f, 0.05f, kYellow},       // list red, green, yellow
    };
    for (const Case& c : cases) {
        Board b;
        for (int i = 0; i < 4; ++i) b.flags[i] = c.flags[i];
        EXPECT_EQ(b.at(c.u, c.v), c.expected)
            << "u " << c.u << " v " << c.v << " flags " << c.flags[0] << ' ' << c.flags[1] << ' '
            << c.flags[2] << ' ' << c.flags[3];
    }
}

// Every tile centre of a 13 x 13 patch around the origin, for lists with
// gaps and with each flag value that enables a colour: tile (iu, iv) takes
// entry (iu + iv + 2) mod n, the non-negative remainder.
TEST(Chessboard, ColoursCycleAlongDiagonals) {
    struct Case {
        const char* name;
        float flags[4];
        std::vector<Text3DRGB> list;
    };
    const Case cases[] = {
        {"one", {0, kOff, kOff, kOff}, {kRed}},
        {"two", {0, 0, kOff, kOff}, {kRed, kGreen}},
        {"three", {0, 0, 0, kOff}, {kRed, kGreen, kBlue}},
        {"four", {0, 0, 0, 0}, {kRed, kGreen, kBlue, kYellow}},
        {"gap at 15", {0, 0, kOff, 0}, {kRed, kGreen, kYellow}},
        {"gaps at 13 and 17", {0, kOff, 0, kOff}, {kRed, kBlue}},
        {"only 17", {0, kOff, kOff, 0}, {kRed, kYellow}},
        {"flag 11 off", {kOff, 0, 0, kOff}, {kRed, kGreen, kBlue}},
        {"other flag values", {kOff, kNaN, -0.5f, 1.0f}, {kRed, kGreen, kBlue, kYellow}},
    };
    for (const Case& c : cases) {
        Board b = dyadic_board();
        for (int i = 0; i < 4; ++i) b.flags[i] = c.flags[i];
        const int n = static_cast<int>(c.list.size());
        for (int iu = -6; iu <= 6; ++iu)
            for (int iv = -6; iv <= 6; ++iv) {
                const int index = ((iu + iv + 2) % n + n) % n;
                EXPECT_EQ(b.at(iu + 0.5f, iv + 0.5f), c.list[index])
                    << c.name << ": tile " << iu << ", " << iv;
            }
    }
}

// With black joints and a single white tile colour the red channel is the
// tile weight w itself.
TEST(Chessboard, JointBlendsSmoothAndFiltered) {
    struct Case {
        float u, v, filter, w;
    };
    const Case cases[] = {
        // Unfiltered: Smoothstep1 over the first and last eighth of a period.
        {1.0f, 0.5f, 0.0f, 0.0f},
        {0.0f, 0.5f, 0.0f, 0.0f},
        {0.5f, 0.5f, 0.0f, 1.0f},
        {0.125f, 0.5f, 0.0f, 1.0f},
        {1.0625f, 0.5f, 0.0f, 0.5f},
        {0.9375f, 0.5f, 0.0f, 0.5f},
        {1.03125f, 0.5f, 0.0f, 0.15625f},
        {0.96875f, 0.5f, 0.0f, 0.15625f},
        {-1e-9f, 0.5f, 0.0f, 0.0f},
        {-0.0625f, 0.5f, 0.0f, 0.5f},
        {1.0625f, 1.0625f, 0.0f, 0.25f},
        {0.5f, -2.9375f, 0.0f, 0.5f},
        // Filtered: the tile share of [U, U + S] times that of [V, V + S].
        {0.5f, 0.5f, 0.125f, 1.0f},
        {0.8125f, 0.5f, 0.125f, 0.5f},
        {0.875f, 0.5f, 0.125f, 0.0f},
        {1.0f, 0.5f, 0.125f, 0.0f},
        {1.0625f, 0.5f, 0.125f, 0.5f},
        {-0.1875f, 0.5f, 0.125f, 0.5f},
        {0.8125f, 0.8125f, 0.125f, 0.25f},
        {0.5f, 0.25f, 0.5f, 0.75f},
        // The filter width is limited to [0, 0.5]; not a number acts as 0.
        {1.0625f, 0.5f, -0.25f, 0.5f},
        {1.0625f, 0.5f, kNaN, 0.5f},
        {0.5f, 0.25f, 0.9f, 0.75f},
        {0.5f, 0.25f, kInf, 0.75f},
    };
    for (const Case& c : cases) {
        Board b = dyadic_board();
        b.tiles[0] = kWhite;
        b.flags[1] = kOff;
        b.filter = c.filter;
        const Text3DRGB got = b.at(c.u, c.v);
        EXPECT_EQ(got, (Text3DRGB{c.w, c.w, c.w}))
            << "u " << c.u << " v " << c.v << " filter " << c.filter;
    }
}

// The documented blend examples on the 0.8 / 0.2 board, where U = 10u is
// rounded: the halfway blends hold to within a few float steps, the joints
// exactly.
TEST(Chessboard, ReferenceBoardBlends) {
    struct Case {
        float u, filter;
        Text3DRGB expected;
    };
    const Case cases[] = {
        {0.1f, 0.0f, kBlack},
        {0.105f, 0.0f, {0.0f, 0.5f, 0.0f}},
        {0.095f, 0.0f, {0.5f, 0.0f, 0.0f}},
        {0.05f, 0.1f, kRed},
        {0.085f, 0.1f, {0.5f, 0.0f, 0.0f}},
        {0.095f, 0.1f, kBlack},
        {0.1f, 0.1f, kBlack},
        {0.105f, 0.1f, {0.0f, 0.5f, 0.0f}},
    };
    for (const Case& c : cases) {
        Board b;
        b.filter = c.filter;
        const Text3DRGB got = b.at(c.u, 0.05f);
        if (c.expected == kBlack) {
            EXPECT_EQ(got, kBlack) << "u " << c.u << " filter " << c.filter;
        } else {
            EXPECT_NEAR(got.r, c.expected.r, 1e-5) << "u " << c.u << " filter " << c.filter;
            EXPECT_NEAR(got.g, c.expected.g, 1e-5) << "u " << c.u << " filter " << c.filter;
            EXPECT_EQ(got.b, 0.0f);
        }
    }
}

TEST(Chessboard, NoJointsShowsOnlyTiles) {
    Board b = dyadic_board();
    b.tileW = b.tileH = 10.0f;
    b.jointW = b.jointH = 0.0f;
    b.flags[2] = 0.0f;  // three colours
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-20.0f, 20.0f);
    for (int i = 0; i < 2000; ++i) {
        const float u = coord(rng), v = coord(rng);
        const Text3DRGB got = b.at(u, v);
        EXPECT_TRUE(got == kRed || got == kGreen || got == kBlue) << u << ", " << v << " " << got;
    }
    // A hair below a period boundary U - Floor(U) rounds to 1; the point is
    // still in the period below, with no joint.
    for (const float tiny : {-1e-9f, -1e-20f, -1e-45f}) {
        EXPECT_EQ(b.at(tiny, 0.5f), kGreen) << tiny;  // k = -1 + 0 + 2
        EXPECT_EQ(b.at(0.5f, tiny), kGreen) << tiny;
        EXPECT_EQ(b.at(tiny, tiny), kRed) << tiny;  // k = 0
    }
    // Filtered, at points and widths where the box integral is exact.
    for (const float s : {0.125f, 0.25f, 0.5f}) {
        b.filter = s;
        for (int i = -40; i <= 40; ++i) {
            const float u = i / 16.0f;
            const Text3DRGB got = b.at(u, 0.3125f);
            EXPECT_TRUE(got == kRed || got == kGreen || got == kBlue)
                << "u " << u << " filter " << s << " " << got;
        }
    }
}

TEST(Chessboard, RowOffsetShiftsOddRows) {
    struct Case {
        float tileH, jointH, offset, u, v;
        Text3DRGB expected;
    };
    const Case cases[] = {
        // The reference board: V = 1.5 is an odd row, U = 0.5 moves onto the
        // boundary at 1.0; V = 2.5 is an even row and stays red.
        {0.8f, 0.2f, 0.5f, 0.05f, 0.15f, kBlack},
        {0.8f, 0.2f, 0.5f, 0.05f, 0.25f, kRed},
        // A whole period moves the odd row's colours by one tile.
        {7.5f, 2.5f, 1.0f, 0.5f, 1.5f, kRed},
        {7.5f, 2.5f, 0.0f, 0.5f, 1.5f, kGreen},
        {7.5f, 2.5f, 1.0f, 0.5f, 2.5f, kRed},
        {7.5f, 2.5f, 1.0f, 0.5f, -0.5f, kRed},
        {7.5f, 2.5f, 1.0f, 0.5f, -1.5f, kRed},
        // Rows are offset where V mod 2 lies strictly between 1 and 2: with
        // no horizontal joints V = 1.0 itself is shown, unshifted.
        {10.0f, 0.0f, 1.0f, 0.5f, 1.0f, kGreen},
        {10.0f, 0.0f, 1.0f, 0.5f, 1.25f, kRed},
        {10.0f, 0.0f, 1.0f, 0.5f, 2.0f, kRed},
    };
    for (const Case& c : cases) {
        Board b;
        if (c.tileH != 0.8f) b = dyadic_board();
        b.tileH = c.tileH;
        b.jointH = c.jointH;
        b.offset = c.offset;
        EXPECT_EQ(b.at(c.u, c.v), c.expected)
            << "offset " << c.offset << " u " << c.u << " v " << c.v;
    }
}

// Boards the sizes do not define. The result must always be the joint
// colour, a tile colour, or a blend of the joint and one tile colour; where
// the header promises the joint colour, exactly that.
namespace {

bool joint_or_tile_blend(Text3DRGB c) {
    auto unit = [](float x) { return x >= 0.0f && x <= 1.0f; };  // false for NaN
    if (!unit(c.r) || !unit(c.g) || !unit(c.b)) return false;
    const int lit = (c.r > 0) + (c.g > 0) + (c.b > 0);
    if (lit <= 1) return true;         // black, red, green or blue scaled
    return c.b == 0.0f && c.r == c.g;  // yellow scaled
}

}  // namespace

TEST(Chessboard, DegenerateBoardsStayInsideTheColours) {
    struct Case {
        const char* name;
        float tileW, tileH, jointW, jointH, offset, u, v;
        bool joint;  // the joint colour exactly
    };
    const float big = 3.0e9f, huge = 1.0e30f;
    const Case cases[] = {
        {"zero period u", 0, 0.8f, 0, 0.2f, 0, 0.3f, 0.05f, true},
        {"zero period u at 0", 0, 0.8f, 0, 0.2f, 0, 0.0f, 0.05f, true},
        {"zero period v", 0.8f, 0, 0.2f, 0, 0, 0.05f, -0.3f, true},
        {"cancelling sizes", 1.0f, 0.8f, -1.0f, 0.2f, 0, 0.05f, 0.05f, true},
        {"cancelling sizes 2", -1.0f, 0.8f, 1.0f, 0.2f, 0, -0.05f, 0.05f, true},
        {"nan u", 0.8f, 0.8f, 0.2f, 0.2f, 0, kNaN, 0.05f, true},
        {"nan v", 0.8f, 0.8f, 0.2f, 0.2f, 0, 0.05f, kNaN, true},
        {"nan tile width", kNaN, 0.8f, 0.2f, 0.2f, 0, 0.05f, 0.05f, true},
        {"nan joint height", 0.8f, 0.8f, 0.2f, kNaN, 0, 0.05f, 0.05f, true},
        {"nan offset, odd row", 0.8f, 0.8f, 0.2f, 0.2f, kNaN, 0.05f, 0.15f, true},
        {"nan offset, even row", 0.8f, 0.8f, 0.2f, 0.2f, kNaN, 0.05f, 0.05f, false},
        {"infinite u", 0.8f, 0.8f, 0.2f, 0.2f, 0, kInf, 0.05f, true},
        {"infinite v", 0.8f, 0.8f, 0.2f, 0.2f, 0, 0.05f, -kInf, true},
        {"infinite offset", 0.8f, 0.8f, 0.2f, 0.2f, kInf, 0.05f, 0.15f, true},
        {"period count 2^24", 0.8f, 0.8f, 0.2f, 0.2f, 0, 1677721.6f, 0.05f, true},
        {"beyond int", 0.8f, 0.8f, 0.2f, 0.2f, 0, big, 0.05f, true},
        {"beyond int, negative", 0.8f, 0.8f, 0.2f, 0.2f, 0, -big, -big, true},
        {"far beyond int", 0.8f, 0.8f, 0.2f, 0.2f, 0, huge, huge, true},
        {"near float max", 0.8f, 0.8f, 0.2f, 0.2f, 0, 3.0e37f, 3.0e37f, true},
        {"negative tile", -0.8f, 0.8f, 0.2f, 0.2f, 0, 0.05f, 0.05f, false},
        {"negative joint", 0.8f, 0.8f, -0.2f, -0.2f, 0, 0.07f, 0.03f, false},
        {"all negative", -0.8f, -0.8f, -0.2f, -0.2f, 0.3f, 0.17f, -0.4f, false},
        {"tiny period", 1e-38f, 1e-38f, 1e-39f, 0.2f, 0, 0.3f, 0.2f, false},
        {"infinite tile", kInf, 0.8f, 0.2f, 0.2f, 0, 0.3f, 0.05f, false},
        {"infinite joint", 0.8f, 0.8f, kInf, 0.2f, 0, 0.3f, 0.05f, false},
    };
    for (const Case& c : cases)
        for (const float filter : {0.0f, 0.1f, 0.5f, 1e-30f})
            for (const float flag : {kOff, 0.0f}) {
                Board b;
                b.tileW = c.tileW;
                b.tileH = c.tileH;
                b.jointW = c.jointW;
                b.jointH = c.jointH;
                b.offset = c.offset;
                b.filter = filter;
                b.flags[2] = b.flags[3] = flag;
                const Text3DRGB got = b.at(c.u, c.v);
                if (c.joint)
                    EXPECT_EQ(got, kBlack) << c.name << ", filter " << filter << ": " << got;
                else
                    EXPECT_TRUE(joint_or_tile_blend(got))
                        << c.name << ", filter " << filter << ": " << got;
            }
}

// A literal transcription of the steps, built on the exported kit functions
// the steps name (Floor, Mod, Smoothstep1, MixRGB) and an int period index,
// against the texture on random boards within the int range.
namespace {

float oracle_pulse_integral(float x, float e) {
    const float m = static_cast<float>(Floor(x));
    const float f = x - m;
    float d = f - e;
    if (d < 0) d = 0;
    if (d > 1.0 - 2.0 * e) d = static_cast<float>(1.0 - 2.0 * e);
    return static_cast<float>(m * (1.0 - 2.0 * e) + d);
}

Text3DRGB oracle_chessboard(const Board& b, float u, float v) {
    const float W = b.tileW + b.jointW;
    const float H = b.tileH + b.jointH;
    const float EX = static_cast<float>(0.5 * b.jointW / W);
    const float EY = static_cast<float>(0.5 * b.jointH / H);
    float U = static_cast<float>(10.0 * u / W);
    const float V = static_cast<float>(10.0 * v / H);
    std::vector<Text3DRGB> list{b.tiles[0]};
    for (int i = 1; i < 4; ++i)
        if (b.flags[i] != -1.0f) list.push_back(b.tiles[i]);
    if (Mod(0.5f * V, 1.0f) > 0.5f) U = U + b.offset;
    const int iu = Floor(U), iv = Floor(V);
    const float fu = U - static_cast<float>(iu);
    const float fv = V - static_cast<float>(iv);
    float S = b.filter;
    if (S < 0) S = 0;
    if (S > 0.5f) S = 0.5f;
    float FX, FY;
    if (S == 0) {
        FX = Smoothstep1(0, EX, fu) - Smoothstep1(1 - EX, 1, fu);
        FY = Smoothstep1(0, EY, fv) - Smoothstep1(1 - EY, 1, fv);
    } else {
        FX = static_cast<float>(
            (static_cast<double>(oracle_pulse_integral(U + S, EX)) - oracle_pulse_integral(U, EX)) /
            S);
        FY = static_cast<float>(
            (static_cast<double>(oracle_pulse_integral(V + S, EY)) - oracle_pulse_integral(V, EY)) /
            S);
    }
    const float w = FX * FY;
    const int k = iu + iv + 2;
    const int index = static_cast<int>(Mod(static_cast<float>(k), static_cast<float>(list.size())));
    return MixRGB(b.joint, list.at(index), w);
}

}  // namespace

TEST(Chessboard, MatchesLiteralStepsOnRandomBoards) {
    std::mt19937 rng(20261222);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto colour = [&] { return Text3DRGB{unit(rng), unit(rng), unit(rng)}; };
    int filtered = 0, mismatches = 0;
    for (int i = 0; i < 50000; ++i) {
        Board b;
        b.tileW = 0.05f + 2.0f * unit(rng);
        b.tileH = 0.05f + 2.0f * unit(rng);
        b.jointW = unit(rng) < 0.1f ? 0.0f : 0.6f * unit(rng);
        b.jointH = unit(rng) < 0.1f ? 0.0f : 0.6f * unit(rng);
        b.offset = unit(rng) < 0.3f ? 0.0f : 2.0f * unit(rng) - 1.0f;
        b.filter = unit(rng) < 0.3f ? 0.0f : 0.7f * unit(rng) - 0.1f;
        b.joint = colour();
        for (auto& t : b.tiles) t = colour();
        for (int f = 0; f < 4; ++f) b.flags[f] = unit(rng) < 0.5f ? kOff : unit(rng);
        const float u = 60.0f * unit(rng) - 30.0f;
        const float v = 60.0f * unit(rng) - 30.0f;
        filtered += b.filter > 0;
        const Text3DRGB want = oracle_chessboard(b, u, v);
        const Text3DRGB got = b.at(u, v);
        if (!kt::same_bits(got, want) && ++mismatches <= 10)
            ADD_FAILURE() << "u " << u << " v " << v << " sizes " << b.tileW << ' ' << b.tileH
                          << ' ' << b.jointW << ' ' << b.jointH << " offset " << b.offset
                          << " filter " << b.filter << ": got " << got << " want " << want;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(filtered, 10000);
}
