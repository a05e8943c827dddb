// Internal: rock, a fractal noise value, faded by the feature size, blending
// two colours.
#pragma once

#include <KELRmaShaders.h>

#include "kit/shaping.h"
#include "noise/noise.h"

namespace kel {

inline Text3DRGB rock(FractalParams const& noise, float feature_size, Text3DRGB first,
                      Text3DRGB second, float x, float y, float z) {
    const float t = fadeout(fractal_sum(noise, x, y, z), 0.0f, 1.0f, feature_size);
    // Plain float arithmetic, each operation rounded, unlike the double
    // blend of MixRGB: t is not clamped and t = 1 need not give exactly
    // `second`.
    return Text3DRGB{first.r + (second.r - first.r) * t, first.g + (second.g - first.g) * t,
                     first.b + (second.b - first.b) * t};
}

}  // namespace kel
