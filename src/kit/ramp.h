// Internal: the five-key colour ramp, inline for the marble and vein textures.
#pragma once

#include <KELRmaShaders.h>

#include <array>

namespace kel {

constexpr int kRampKeys = 5;

// One call's keys: each call has its own, so concurrent calls share nothing.
using RampKeys = std::array<ColorCursor, kRampKeys>;

inline bool ramp_key_enabled(const ColorCursor& k) {
    // -1.0 is the ramp's off switch; a NaN position cannot be placed on the
    // ramp either, so it is skipped the same way.
    return k.position != -1.0f && k.position == k.position;
}

inline Text3DRGB ramp_colour(float pos, const RampKeys& keys) {
    const ColorCursor* K[kRampKeys];
    int u = 0;
    for (const ColorCursor& k : keys)
        if (ramp_key_enabled(k)) K[u++] = &k;
    if (u == 0) return Text3DRGB{0.0f, 0.0f, 0.0f};
    if (!(pos >= 0.0f && pos <= 1.0f)) return K[0]->color;
    int j = 0;
    while (j < u && !(K[j]->position >= pos)) ++j;
    if (j == u) return K[u - 1]->color;  // above every key
    if (j == 0) return K[0]->color;      // at or below the first key
    const ColorCursor& a = *K[j - 1];
    const ColorCursor& b = *K[j];
    const float d = b.position - a.position;
    const float v = pos - a.position;
    auto blend = [d, v](float ca, float cb) {
        return static_cast<float>(ca + ((static_cast<double>(cb) - ca) * v) / d);
    };
    return Text3DRGB{blend(a.color.r, b.color.r), blend(a.color.g, b.color.g),
                     blend(a.color.b, b.color.b)};
}

}  // namespace kel
