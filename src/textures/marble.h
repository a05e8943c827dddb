// Internal: marble, a fractal noise value, faded by the feature size, looked
// up in a five-key colour ramp.
#pragma once

#include <KELRmaShaders.h>

#include "kit/ramp.h"
#include "kit/shaping.h"
#include "noise/noise.h"

namespace kel {

inline Text3DRGB marble(FractalParams const& noise, float feature_size, RampKeys const& keys,
                        float x, float y, float z) {
    const float t = fadeout(fractal_sum(noise, x, y, z), 0.0f, 1.0f, feature_size);
    return ramp_colour(t, keys);
}

}  // namespace kel
