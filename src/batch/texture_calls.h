// Internal: one array call of a texture, its parameters prepared once, and
// the texture's work after the noise for one point, as the classic textures
// do it. The lane copies (texture_lanes.inc) reproduce these forms; the plain
// copy runs them as they are, and the lane copies fall back to them for
// points whose phase is beyond what their lanes hold exactly.
#pragma once

#include <KELRmaShaders.h>

#include <cmath>
#include <cstddef>

#include <kelrma/textures.h>

#include "kit/constants.h"
#include "kit/ramp.h"
#include "kit/shaping.h"
#include "textures/chessboard.h"

namespace kel {
namespace batch {

// Fadeout(a, 0, 1, feature) for one feature size: the smooth step depends
// only on the feature size, so one call has one of four forms.
struct Fade {
    enum Kind {
        kOne,
        kPass,
        kZero,
        kBlend
    };
    Kind kind = kPass;
    double keep = 0.0;  // 1 - s, the weight of a
    double add = 0.0;   // 0 * s, the weight of the second value
};

inline Fade make_fade(float feature) {
    Fade f;
    if (feature == 0.0f) {
        f.kind = Fade::kOne;
        return f;
    }
    const float s = smoothstep1(0.2f, 0.6f, 1.0f / feature);
    if (s <= 0.0f) {
        f.kind = Fade::kPass;
    } else if (s >= 1.0f) {
        f.kind = Fade::kZero;
    } else {  // a not-a-number s blends too, to not-a-number
        f.kind = Fade::kBlend;
        f.keep = 1.0 - s;
        f.add = static_cast<double>(0.0f) * s;
    }
    return f;
}

// A five-key ramp with its disabled keys left out; segment i runs from key
// i - 1 to key i.
struct Ramp {
    RampKeys keys;  // as passed, for the plain form
    int count = 0;  // enabled keys
    float position[kRampKeys] = {};
    Text3DRGB colour[kRampKeys] = {};
    float width[kRampKeys] = {};  // position[i] - position[i - 1]
};

inline Ramp make_ramp(kelrma::RampKey const* keys) {
    Ramp r;
    for (ColorCursor& key : r.keys) {
        kelrma::RampKey const& k = *keys++;
        key = ColorCursor{Text3DRGB{k.colour.r, k.colour.g, k.colour.b}, k.position};
        if (!ramp_key_enabled(key)) continue;
        const int j = r.count++;
        r.position[j] = key.position;
        r.colour[j] = key.color;
        if (j == 0) continue;
        r.width[j] = r.position[j] - r.position[j - 1];
    }
    return r;
}

struct MarbleCall {
    float feature;
    Fade fade;
    Ramp ramp;
};

struct RockCall {
    float feature;
    Fade fade;
    Text3DRGB first, second;
    Text3DRGB rise;  // second - first, per channel in float
};

// The vein phase: the warped distance as an angle, reduced to [0, 2pi)
// when positive, and the index of its period.
struct VeinPhase {
    float A;
    double k;
};

inline VeinPhase vein_phase(float n, float distance, float warp) {
    const float s = static_cast<float>(static_cast<double>(n) * warp + distance);
    float A = static_cast<float>(s * kPi);
    const double k = std::trunc(A / kTwoPi);
    if (k > 0) A = static_cast<float>(A - k * kTwoPi);
    return VeinPhase{A, k};
}

struct VeinCall {
    float feature;
    float warp;
    Fade fade;
    Ramp ramp;
};

// The stripes in use (half-width not exactly -1), in order.
struct AlternateCall {
    float feature;
    float warp;
    Fade fade;
    Text3DRGB background;
    int count = 0;
    Text3DRGB colour[4] = {};
    float half_width[4] = {};
    float edge[4] = {};  // B = (1 - half-width) * pi, rounded
};

inline AlternateCall make_alternate(kelrma::AlternateVeins const& v) {
    AlternateCall a;
    a.feature = v.feature_size;
    a.warp = v.warp;
    a.fade = make_fade(v.feature_size);
    a.background = Text3DRGB{v.background.r, v.background.g, v.background.b};
    for (kelrma::VeinStripe const& s : v.stripes) {
        if (s.half_width == -1.0f) continue;
        a.colour[a.count] = Text3DRGB{s.colour.r, s.colour.g, s.colour.b};
        a.half_width[a.count] = s.half_width;
        a.edge[a.count] = static_cast<float>((1.0 - s.half_width) * kPi);
        ++a.count;
    }
    return a;
}

// The plain forms of one point, from its noise value n (and, for the veins,
// the absolute distance source: the coordinate along the vein axis).

inline Text3DRGB marble_point(MarbleCall const& c, float n) {
    return ramp_colour(fadeout(n, 0.0f, 1.0f, c.feature), c.ramp.keys);
}

inline Text3DRGB rock_point(RockCall const& c, float n) {
    const float t = fadeout(n, 0.0f, 1.0f, c.feature);
    return Text3DRGB{c.first.r + (c.second.r - c.first.r) * t,
                     c.first.g + (c.second.g - c.first.g) * t,
                     c.first.b + (c.second.b - c.first.b) * t};
}

inline Text3DRGB vein_point(VeinCall const& c, float n, float coordinate) {
    const float A = vein_phase(n, std::fabs(coordinate), c.warp).A;
    float V = 0.0f;
    if (A <= kPi) {
        V = static_cast<float>(A / kPi);
    } else if (A <= kTwoPi) {
        const float q = static_cast<float>((A - kPi) / kPi);
        V = static_cast<float>(1.0 - q);
    }
    return ramp_colour(fadeout(V, 0.0f, 1.0f, c.feature), c.ramp.keys);
}

inline Text3DRGB alternate_point(AlternateCall const& c, float n, float coordinate) {
    const VeinPhase ph = vein_phase(n, std::fabs(coordinate), c.warp);
    if (c.count == 0) return c.background;
    int m = static_cast<int>(mod(static_cast<float>(ph.k), static_cast<float>(c.count)));
    if (m < 0 || m >= c.count) m = 0;
    const Text3DRGB vein = c.colour[m];
    const float B = c.edge[m];
    const float A = ph.A;
    Text3DRGB colour{0.0f, 0.0f, 0.0f};
    if (A <= B) colour = c.background;
    if (B < A && A <= kPi) {
        const float u = static_cast<float>((static_cast<double>(A) - B) / (kPi - B));
        colour = mix_rgb(c.background, vein, fadeout(u, 0.0f, 1.0f, c.feature));
    }
    if (kPi < A && A <= kTwoPi - B) {
        const float q = static_cast<float>((A - kPi) / (kPi - B));
        const float u = static_cast<float>(1.0 - q);
        colour = mix_rgb(c.background, vein, fadeout(u, 0.0f, 1.0f, c.feature));
    }
    if (A > kTwoPi - B) colour = c.background;
    return colour;
}

// The chessboard's values that depend only on the call.
struct ChessCall {
    ChessboardLayout layout;  // as passed, for the plain form
    ChessboardColours colours;
    bool empty;    // a zero period: the joint everywhere
    double W, H;   // the periods, tile and joint
    float EX, EY;  // the joints' half-shares of a period
    float S;       // the filter width, 0 to 0.5
    int tiles;     // tile colours in use
    Text3DRGB joint, tile[4];
};

inline ChessCall make_chess(kelrma::Chessboard const& b) {
    ChessCall c{};
    auto classic = [](kelrma::Rgb k) { return Text3DRGB{k.r, k.g, k.b}; };
    c.layout = ChessboardLayout{b.tile_width,   b.tile_height, b.joint_width,
                                b.joint_height, b.row_offset,  b.filter_width};
    c.colours = ChessboardColours{
        classic(b.joint),
        {classic(b.tiles[0]), classic(b.tiles[1]), classic(b.tiles[2]), classic(b.tiles[3])},
        {b.enabled[0], b.enabled[1], b.enabled[2], b.enabled[3]}};
    const float W = b.tile_width + b.joint_width, H = b.tile_height + b.joint_height;
    c.empty = W == 0.0f || H == 0.0f;
    c.W = W;
    c.H = H;
    c.EX = static_cast<float>(0.5 * b.joint_width / W);
    c.EY = static_cast<float>(0.5 * b.joint_height / H);
    float S = b.filter_width;
    if (!(S > 0.0f)) S = 0.0f;
    if (S > 0.5f) S = 0.5f;
    c.S = S;
    c.joint = Text3DRGB{b.joint.r, b.joint.g, b.joint.b};
    c.tile[c.tiles++] = Text3DRGB{b.tiles[0].r, b.tiles[0].g, b.tiles[0].b};
    for (int i = 1; i < 4; ++i)
        if (b.enabled[i] != -1.0f)
            c.tile[c.tiles++] = Text3DRGB{b.tiles[i].r, b.tiles[i].g, b.tiles[i].b};
    return c;
}

inline Text3DRGB chess_point(ChessCall const& c, float u, float v) {
    return chessboard(c.layout, c.colours, u, v);
}

}  // namespace batch
}  // namespace kel
