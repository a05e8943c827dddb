// The solid textures' exports: thin wrappers over the internal textures. A
// not-a-number leaves as the canonical quiet NaN (base/canonical_nan.h).
#include <KELRmaShaders.h>

#include "base/canonical_nan.h"
#include "textures/chessboard.h"
#include "textures/marble.h"
#include "textures/rock.h"
#include "textures/veins.h"

Text3DRGB Chessboard(float const& u, float const& v, float const& tileWidth,
                     float const& tileHeight, float const& jointWidth, float const& jointHeight,
                     float const& rowOffset, float const& filterWidth, Text3DRGB jointColor,
                     Text3DRGB tile1, float /*ignored*/, Text3DRGB tile2, float tile2Flag,
                     Text3DRGB tile3, float tile3Flag, Text3DRGB tile4, float tile4Flag) {
    return kel::canonical(kel::chessboard(u, v, tileWidth, tileHeight, jointWidth, jointHeight,
                                          rowOffset, filterWidth, jointColor, tile1, tile2,
                                          tile2Flag, tile3, tile3Flag, tile4, tile4Flag));
}

Text3DRGB MarbleShader(int dimension, float x, float y, float z, unsigned char const& turbulence,
                       float octaves, float lacunarity, float gain, float featureSize, Text3DRGB c0,
                       float p0, Text3DRGB c1, float p1, Text3DRGB c2, float p2, Text3DRGB c3,
                       float p3, Text3DRGB c4, float p4) {
    return kel::canonical(kel::marble(dimension, x, y, z, turbulence, octaves, lacunarity, gain,
                                      featureSize, c0, p0, c1, p1, c2, p2, c3, p3, c4, p4));
}

Text3DRGB Rock(int dimension, float x, float y, float z, unsigned char turbulence, float octaves,
               float lacunarity, float gain, float featureSize, Text3DRGB first, Text3DRGB second) {
    return kel::canonical(kel::rock(dimension, x, y, z, turbulence, octaves, lacunarity, gain,
                                    featureSize, first, second));
}

Text3DRGB VeinPattern(int dimension, KELDirectionText3D direction, float x, float y, float z,
                      int turbulence, float warp, float octaves, float lacunarity, float gain,
                      float featureSize, Text3DRGB c0, float p0, Text3DRGB c1, float p1,
                      Text3DRGB c2, float p2, Text3DRGB c3, float p3, Text3DRGB c4, float p4) {
    return kel::canonical(kel::vein_pattern(dimension, direction, x, y, z, turbulence, warp,
                                            octaves, lacunarity, gain, featureSize, c0, p0, c1, p1,
                                            c2, p2, c3, p3, c4, p4));
}

Text3DRGB VeinAlternateColorPattern(int dimension, KELDirectionText3D direction, float x, float y,
                                    float z, int turbulence, float warp, float octaves,
                                    float lacunarity, float gain, float featureSize,
                                    Text3DRGB background, float unused, Text3DRGB vein1,
                                    float halfWidth1, Text3DRGB vein2, float halfWidth2,
                                    Text3DRGB vein3, float halfWidth3, Text3DRGB vein4,
                                    float halfWidth4) {
    return kel::canonical(kel::vein_alternate(dimension, direction, x, y, z, turbulence, warp,
                                              octaves, lacunarity, gain, featureSize, background,
                                              unused, vein1, halfWidth1, vein2, halfWidth2, vein3,
                                              halfWidth3, vein4, halfWidth4));
}
