// Every solid texture with arbitrary arguments. Properties for every input:
// the same bits twice; the chessboard's result is its joint colour, one of
// its enabled tile colours or a blend of the two (never a disabled colour);
// marble with five keys of one colour, and rock with two equal colours, give
// that colour; the alternate veins without any vein colour give the
// background.
#include <KELRmaShaders.h>

#include <algorithm>

#include "fuzz_input.h"

using kelfuzz::same_bits;

namespace {

bool same_rgb(Text3DRGB a, Text3DRGB b) {
    return same_bits(a.r, b.r) && same_bits(a.g, b.g) && same_bits(a.b, b.b);
}

// Equal values: the same bits, or equal numbers (a blend with weight 0 may
// turn -0 into +0).
bool equal_rgb(Text3DRGB a, Text3DRGB b) {
    return (same_bits(a.r, b.r) || a.r == b.r) && (same_bits(a.g, b.g) || a.g == b.g) &&
           (same_bits(a.b, b.b) || a.b == b.b);
}

bool finite_rgb(Text3DRGB c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b);
}

bool between(float v, float a, float b) { return v >= std::min(a, b) && v <= std::max(a, b); }

// The result lies channel by channel between the joint colour and one tile
// colour: the joint, that tile, or a blend of the two.
bool blend_of(Text3DRGB c, Text3DRGB joint, Text3DRGB tile) {
    return between(c.r, joint.r, tile.r) && between(c.g, joint.g, tile.g) &&
           between(c.b, joint.b, tile.b);
}

Text3DRGB colour(kelfuzz::Input& in) {
    return Text3DRGB{in.any_float(), in.any_float(), in.any_float()};
}

// A key position or a vein half-width: often the disabling -1.0.
float position(kelfuzz::Input& in) { return (in.byte() & 3) == 0 ? -1.0f : in.any_float(); }

struct Noise {
    int dimension;
    float x, y, z, octaves, lacunarity, gain, featureSize;
};

Noise noise_args(kelfuzz::Input& in) {
    Noise n;
    n.dimension = in.any_int(-1, 4);
    n.x = in.any_float();
    n.y = in.any_float();
    n.z = in.any_float();
    const std::uint8_t how = in.byte();
    n.octaves = how < 200 ? static_cast<float>(how % 40) / 4.0f : in.any_float();
    n.lacunarity = in.any_float();
    n.gain = in.any_float();
    n.featureSize = in.any_float();
    return n;
}

void chessboard(kelfuzz::Input& in) {
    const float u = in.any_float(), v = in.any_float();
    const float tw = in.any_float(), th = in.any_float(), jw = in.any_float(),
                jh = in.any_float(), offset = in.any_float(), filter = in.any_float();
    const Text3DRGB joint = colour(in);
    Text3DRGB tiles[4];
    float flags[4];
    for (int i = 0; i < 4; ++i) {
        tiles[i] = colour(in);
        flags[i] = position(in);
    }
    auto call = [&] {
        return Chessboard(u, v, tw, th, jw, jh, offset, filter, joint, tiles[0], flags[0],
                          tiles[1], flags[1], tiles[2], flags[2], tiles[3], flags[3]);
    };
    const Text3DRGB c = call();
    KEL_FUZZ_CHECK(same_rgb(c, call()));
    bool all_finite = finite_rgb(joint);
    for (const Text3DRGB& t : tiles) all_finite = all_finite && finite_rgb(t);
    if (all_finite) {
        // Tile 1 is always in the list (its flag is ignored); the others
        // only when their flag is not exactly -1.0.
        bool ok = blend_of(c, joint, tiles[0]);
        for (int i = 1; i < 4; ++i) ok = ok || (flags[i] != -1.0f && blend_of(c, joint, tiles[i]));
        KEL_FUZZ_CHECK(ok);
    }
}

void marble(kelfuzz::Input& in) {
    const Noise n = noise_args(in);
    const unsigned char turbulence = in.byte();
    const bool one_colour = in.flag();
    Text3DRGB keys[5];
    float pos[5];
    for (int i = 0; i < 5; ++i) {
        keys[i] = colour(in);
        pos[i] = position(in);
    }
    if (one_colour) {
        for (int i = 0; i < 5; ++i) {
            keys[i] = keys[0];
            pos[i] = 0.25f * i;
        }
    }
    auto call = [&] {
        return MarbleShader(n.dimension, n.x, n.y, n.z, turbulence, n.octaves, n.lacunarity,
                            n.gain, n.featureSize, keys[0], pos[0], keys[1], pos[1], keys[2],
                            pos[2], keys[3], pos[3], keys[4], pos[4]);
    };
    const Text3DRGB c = call();
    KEL_FUZZ_CHECK(same_rgb(c, call()));
    if (one_colour && finite_rgb(keys[0])) KEL_FUZZ_CHECK(equal_rgb(c, keys[0]));
}

void rock(kelfuzz::Input& in) {
    const Noise n = noise_args(in);
    const unsigned char turbulence = in.byte();
    const Text3DRGB first = colour(in);
    const Text3DRGB second = in.flag() ? first : colour(in);
    auto call = [&] {
        return Rock(n.dimension, n.x, n.y, n.z, turbulence, n.octaves, n.lacunarity, n.gain,
                    n.featureSize, first, second);
    };
    const Text3DRGB c = call();
    KEL_FUZZ_CHECK(same_rgb(c, call()));
    // first + (second - first) * t with t = Fadeout(...): a finite t (any
    // feature size but not-a-number) leaves equal colours as they are.
    if (same_rgb(first, second) && finite_rgb(first) && !std::isnan(n.featureSize))
        KEL_FUZZ_CHECK(equal_rgb(c, first));
}

void veins(kelfuzz::Input& in, bool alternate) {
    const Noise n = noise_args(in);
    const int direction = in.any_int(-1, 3);
    const int turbulence = in.any_int(0, 3);
    const float warp = in.any_float();
    const bool no_veins = in.flag();
    Text3DRGB keys[5];
    float pos[5];
    for (int i = 0; i < 5; ++i) {
        keys[i] = colour(in);
        pos[i] = position(in);
    }
    if (no_veins)
        for (int i = 1; i < 5; ++i) pos[i] = -1.0f;
    auto call = [&] {
        const auto dir = static_cast<KELDirectionText3D>(direction);
        return alternate
                   ? VeinAlternateColorPattern(n.dimension, dir, n.x, n.y, n.z, turbulence, warp,
                                               n.octaves, n.lacunarity, n.gain, n.featureSize,
                                               keys[0], pos[0], keys[1], pos[1], keys[2], pos[2],
                                               keys[3], pos[3], keys[4], pos[4])
                   : VeinPattern(n.dimension, dir, n.x, n.y, n.z, turbulence, warp, n.octaves,
                                 n.lacunarity, n.gain, n.featureSize, keys[0], pos[0], keys[1],
                                 pos[1], keys[2], pos[2], keys[3], pos[3], keys[4], pos[4]);
    };
    const Text3DRGB c = call();
    KEL_FUZZ_CHECK(same_rgb(c, call()));
    if (alternate && no_veins) KEL_FUZZ_CHECK(equal_rgb(c, keys[0]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelfuzz::Input in(data, size);
    switch (in.byte() % 5) {
    case 0: chessboard(in); break;
    case 1: marble(in); break;
    case 2: rock(in); break;
    case 3: veins(in, false); break;
    default: veins(in, true); break;
    }
    return 0;
}
