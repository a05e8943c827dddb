// Internal: rock, a fractal noise value, faded by the feature size, blending
// two colours.
#pragma once

#include <KELRmaShaders.h>

#include "kit/shaping.h"
#include "noise/noise.h"

namespace kel {

inline Text3DRGB rock(int dimension, float x, float y, float z, unsigned char turbulence,
                      float octaves, float lacunarity, float gain, float featureSize,
                      Text3DRGB first, Text3DRGB second) {
    const float n = turbulence != 0 ? kel::turbulence(dimension, x, y, z, octaves, lacunarity, gain)
                                    : kel::fbm(dimension, x, y, z, octaves, lacunarity, gain);
    const float t = fadeout(n, 0.0f, 1.0f, featureSize);
    // Plain float arithmetic, each operation rounded, unlike the double
    // blend of MixRGB: t is not clamped and t = 1 need not give exactly
    // `second`.
    return Text3DRGB{first.r + (second.r - first.r) * t, first.g + (second.g - first.g) * t,
                     first.b + (second.b - first.b) * t};
}

}  // namespace kel
