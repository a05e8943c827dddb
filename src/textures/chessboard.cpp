#include "textures/chessboard.h"

#include <cfloat>
#include <cmath>

#include "kit/shaping.h"

namespace kel {

float pulse_train_integral(float x, float e) {
    // std::floor agrees with Floor wherever Floor is defined and, unlike an
    // int, also holds the period count of a huge or infinite x.
    const float m = std::floor(x);
    const float f = x - m;
    const double pulse = 1.0 - 2.0 * static_cast<double>(e);
    float d = f - e;
    if (d < 0.0f) d = 0.0f;
    if (d > pulse) d = static_cast<float>(pulse);
    return static_cast<float>(m * pulse + d);
}

}  // namespace kel

namespace {

// Share of one period's window that lies on tile rather than joint: the
// smooth pulse without a filter, the box-filtered coverage of [p, p + s]
// with one.
float tile_coverage(float p, float frac, float edge, float s) {
    if (s == 0.0f)
        return kel::smoothstep1(0.0f, edge, frac) - kel::smoothstep1(1.0f - edge, 1.0f, frac);
    const double covered = static_cast<double>(kel::pulse_train_integral(p + s, edge)) -
                           kel::pulse_train_integral(p, edge);
    return static_cast<float>(covered / s);
}

}  // namespace

namespace kel {

Text3DRGB chessboard(ChessboardLayout const& board, ChessboardColours const& colours, float u,
                     float v) {
    const Text3DRGB joint = colours.joint;
    const float W = board.tile_width + board.joint_width;
    const float H = board.tile_height + board.joint_height;
    // A zero period has no tiles to show; every way the division by it could
    // go (an infinite or undefined coverage) ends on the joint anyway.
    if (W == 0.0f || H == 0.0f) return joint;

    const float EX = static_cast<float>(0.5 * board.joint_width / W);
    const float EY = static_cast<float>(0.5 * board.joint_height / H);
    float U = static_cast<float>(10.0 * u / W);
    const float V = static_cast<float>(10.0 * v / H);

    Text3DRGB tiles[4];
    int n = 0;
    tiles[n++] = colours.tiles[0];
    for (int i = 1; i < 4; ++i)
        if (colours.flags[i] != -1.0f) tiles[n++] = colours.tiles[i];

    if (kel::mod(0.5f * V, 1.0f) > 0.5f) U = U + board.row_offset;

    // Period indices stay floats: they are whole numbers, exact as far as a
    // float can hold U and V, and never need an int that could overflow.
    const float iu = std::floor(U);
    const float iv = std::floor(V);
    // Just below a whole number (U = -1e-9, say) U - iu rounds up to 1, which
    // would put a joint on a board that has none. The point still lies in
    // period iu: keep its fraction the largest float below 1.
    constexpr float kBelowOne = 0x1.fffffep-1f;
    float fu = U - iu;
    float fv = V - iv;
    if (fu >= 1.0f) fu = kBelowOne;
    if (fv >= 1.0f) fv = kBelowOne;

    float S = board.filter_width;
    if (!(S > 0.0f)) S = 0.0f;  // negative, and not a number: unfiltered
    if (S > 0.5f) S = 0.5f;

    const float FX = tile_coverage(U, fu, EX, S);
    const float FY = tile_coverage(V, fv, EY, S);
    float w = FX * FY;
    // Not-a-number coordinates, sizes or offsets leave no coverage to blend
    // by: show the joint.
    if (w != w) w = 0.0f;

    // k = iu + iv + 2, exact in double, rounded once to float as an int k
    // would be. An infinite, undefined or beyond-float sum takes tile 0.
    const double k = static_cast<double>(iu) + iv + 2.0;
    const float kf = std::fabs(k) <= FLT_MAX ? static_cast<float>(k) : 0.0f;
    int index = static_cast<int>(kel::mod(kf, static_cast<float>(n)));
    // Mod of a whole number by 1..4 is a whole number in [0, n); the test
    // only keeps the read inside the list whatever Mod may become.
    if (index < 0 || index >= n) index = 0;
    return kel::mix_rgb(joint, tiles[index], w);
}

}  // namespace kel
