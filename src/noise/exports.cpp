// The exported noise functions: thin shells over the inline internals.
// None of them can return a NaN (a non-finite coordinate gives 0, the tables
// and weights are finite, and the fractal sums map a NaN sum to 0), so none
// needs the canonical-NaN step of the other exports.
#include <KELRmaShaders.h>

#include "noise/noise.h"

float VNoise(int dimension, float x, float y, float z) { return kel::vnoise(dimension, x, y, z); }

float NormalizeVNoise(int dimension, float x, float y, float z) {
    const float n = kel::vnoise(dimension, x, y, z);
    return static_cast<float>((n + 1.0) * 0.5);
}

float GNoise(int dimension, float x, float y, float z) { return kel::gnoise(dimension, x, y, z); }

float NormalizeGNoise(int dimension, float x, float y, float z) {
    const float n = kel::gnoise(dimension, x, y, z);
    return static_cast<float>((n + 1.0) * 0.5);
}

float Fbm(int dimension, float x, float y, float z, float octaves, float lacunarity, float gain) {
    return kel::fbm(dimension, x, y, z, octaves, lacunarity, gain);
}

float Turbulence(int dimension, float x, float y, float z, float octaves, float lacunarity,
                 float gain) {
    return kel::turbulence(dimension, x, y, z, octaves, lacunarity, gain);
}
