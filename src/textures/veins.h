// Internal: the two vein textures, the distance from a coordinate plane
// warped by fractal noise, read as a phase that repeats every 2 units.
#pragma once

#include <KELRmaShaders.h>

namespace kel {

Text3DRGB vein_pattern(int dimension, KELDirectionText3D direction, float x, float y, float z,
                       int turbulence, float warp, float octaves, float lacunarity, float gain,
                       float featureSize, Text3DRGB c0, float p0, Text3DRGB c1, float p1,
                       Text3DRGB c2, float p2, Text3DRGB c3, float p3, Text3DRGB c4, float p4);

Text3DRGB vein_alternate(int dimension, KELDirectionText3D direction, float x, float y, float z,
                         int turbulence, float warp, float octaves, float lacunarity, float gain,
                         float featureSize, Text3DRGB background, float unused, Text3DRGB vein1,
                         float halfWidth1, Text3DRGB vein2, float halfWidth2, Text3DRGB vein3,
                         float halfWidth3, Text3DRGB vein4, float halfWidth4);

}  // namespace kel
