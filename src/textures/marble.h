// Internal: marble, a fractal noise value, faded by the feature size, looked
// up in a five-key colour ramp.
#pragma once

#include <KELRmaShaders.h>

#include "kit/ramp.h"
#include "kit/shaping.h"
#include "noise/noise.h"

namespace kel {

inline Text3DRGB marble(int dimension, float x, float y, float z, unsigned char turbulence,
                        float octaves, float lacunarity, float gain, float featureSize,
                        Text3DRGB c0, float p0, Text3DRGB c1, float p1, Text3DRGB c2, float p2,
                        Text3DRGB c3, float p3, Text3DRGB c4, float p4) {
    const float n = turbulence != 0 ? kel::turbulence(dimension, x, y, z, octaves, lacunarity, gain)
                                    : kel::fbm(dimension, x, y, z, octaves, lacunarity, gain);
    const float t = fadeout(n, 0.0f, 1.0f, featureSize);
    // The ramp belongs to this call, so concurrent calls share nothing.
    const ColorCursor ramp[kRampKeys] = {{c0, p0}, {c1, p1}, {c2, p2}, {c3, p3}, {c4, p4}};
    return ramp_color(t, ramp);
}

}  // namespace kel
