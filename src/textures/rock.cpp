// Rock: a fractal noise value, faded by the feature size, blends two colours.
#include <KELRmaShaders.h>

#include "kit/boundary.h"
#include "kit/shaping.h"
#include "noise/noise.h"

Text3DRGB Rock(int dimension, float x, float y, float z, unsigned char turbulence, float octaves,
               float lacunarity, float gain, float featureSize, Text3DRGB first, Text3DRGB second) {
    const float n = turbulence != 0 ? kel::turbulence(dimension, x, y, z, octaves, lacunarity, gain)
                                    : kel::fbm(dimension, x, y, z, octaves, lacunarity, gain);
    const float t = kel::fadeout(n, 0.0f, 1.0f, featureSize);
    // Plain float arithmetic, each operation rounded, unlike the double
    // blend of MixRGB: t is not clamped and t = 1 need not give exactly
    // `second`.
    return kel::canonical(Text3DRGB{first.r + (second.r - first.r) * t,
                                    first.g + (second.g - first.g) * t,
                                    first.b + (second.b - first.b) * t});
}
