// Marble: a fractal noise value, faded by the feature size, looked up in a
// five-key colour ramp.
#include <KELRmaShaders.h>

#include "kit/boundary.h"
#include "kit/ramp.h"
#include "kit/shaping.h"
#include "noise/noise.h"

Text3DRGB MarbleShader(int dimension, float x, float y, float z, unsigned char const& turbulence,
                       float octaves, float lacunarity, float gain, float featureSize, Text3DRGB c0,
                       float p0, Text3DRGB c1, float p1, Text3DRGB c2, float p2, Text3DRGB c3,
                       float p3, Text3DRGB c4, float p4) {
    const float n = turbulence != 0 ? kel::turbulence(dimension, x, y, z, octaves, lacunarity, gain)
                                    : kel::fbm(dimension, x, y, z, octaves, lacunarity, gain);
    const float t = kel::fadeout(n, 0.0f, 1.0f, featureSize);
    // The ramp belongs to this call, so concurrent calls share nothing.
    const ColorCursor ramp[kel::kRampKeys] = {{c0, p0}, {c1, p1}, {c2, p2}, {c3, p3}, {c4, p4}};
    return kel::canonical(kel::ramp_color(t, ramp));
}
