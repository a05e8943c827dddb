// Internal: the noise entry points the textures build on, inline, so the
// textures never call through the exported symbols. Each fills the gradient
// table on its first use, as the exports do.
#pragma once

#include "noise/fractal.h"
#include "noise/gradient.h"

namespace kel {

inline float gnoise(int dimension, float x, float y, float z) {
    noise::ensure_gradient_table();
    return noise::gnoise_filled(dimension, x, y, z);
}

inline float fbm(int dimension, float x, float y, float z, float octaves, float lacunarity,
                 float gain) {
    return noise::fbm(dimension, x, y, z, octaves, lacunarity, gain);
}

inline float turbulence(int dimension, float x, float y, float z, float octaves, float lacunarity,
                        float gain) {
    return noise::turbulence(dimension, x, y, z, octaves, lacunarity, gain);
}

}  // namespace kel
