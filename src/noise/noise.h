// Internal: the noise entry points the textures build on. The textures call
// these directly, never the exported symbols.
#pragma once

namespace kel {

float gnoise(int dimension, float x, float y, float z);
float fbm(int dimension, float x, float y, float z, float octaves, float lacunarity, float gain);
float turbulence(int dimension, float x, float y, float z, float octaves, float lacunarity,
                 float gain);

}  // namespace kel
