// The solid textures' exports: thin wrappers over the internal textures. A
// not-a-number leaves as the canonical quiet NaN (base/canonical_nan.h).
#include <KELRmaShaders.h>

#include "base/canonical_nan.h"
#include "textures/chessboard.h"
#include "textures/marble.h"
#include "textures/rock.h"
#include "textures/veins.h"

// Packs each export's flat argument list into the parameter structs of one internal texture, calls
// it, and passes the colour through kel::canonical as the last step. The four fractal textures
// share FractalParams, while the chessboard takes no noise. No state is kept here, but the first
// noise evaluation fills the shared noise tables. The structs are filled by position, so swapping
// two neighbouring floats still compiles and silently changes the picture.
Text3DRGB Chessboard(float const& u, float const& v, float const& tileWidth,
                     float const& tileHeight, float const& jointWidth, float const& jointHeight,
                     float const& rowOffset, float const& filterWidth, Text3DRGB jointColor,
                     Text3DRGB tile1, float /*ignored*/, Text3DRGB tile2, float tile2Flag,
                     Text3DRGB tile3, float tile3Flag, Text3DRGB tile4, float tile4Flag) {
    const kel::ChessboardLayout board{tileWidth,   tileHeight, jointWidth,
                                      jointHeight, rowOffset,  filterWidth};
    // The first tile is always in the cycle, so its flag slot holds a filler 0 that is never read.
    const kel::ChessboardColours colours{
        jointColor, {tile1, tile2, tile3, tile4}, {0.0f, tile2Flag, tile3Flag, tile4Flag}};
    return kel::canonical(kel::chessboard(board, colours, u, v));
}

Text3DRGB MarbleShader(int dimension, float x, float y, float z, unsigned char const& turbulence,
                       float octaves, float lacunarity, float gain, float featureSize, Text3DRGB c0,
                       float p0, Text3DRGB c1, float p1, Text3DRGB c2, float p2, Text3DRGB c3,
                       float p3, Text3DRGB c4, float p4) {
    // Any nonzero byte picks turbulence here, unlike the vein exports, where 2 picks fBm.
    const kel::FractalParams noise{dimension, octaves, lacunarity, gain, turbulence != 0};
    const kel::RampKeys keys{{{c0, p0}, {c1, p1}, {c2, p2}, {c3, p3}, {c4, p4}}};
    return kel::canonical(kel::marble(noise, featureSize, keys, x, y, z));
}

Text3DRGB Rock(int dimension, float x, float y, float z, unsigned char turbulence, float octaves,
               float lacunarity, float gain, float featureSize, Text3DRGB first, Text3DRGB second) {
    const kel::FractalParams noise{dimension, octaves, lacunarity, gain, turbulence != 0};
    return kel::canonical(kel::rock(noise, featureSize, first, second, x, y, z));
}

Text3DRGB VeinPattern(int dimension, KELDirectionText3D direction, float x, float y, float z,
                      int turbulence, float warp, float octaves, float lacunarity, float gain,
                      float featureSize, Text3DRGB c0, float p0, Text3DRGB c1, float p1,
                      Text3DRGB c2, float p2, Text3DRGB c3, float p3, Text3DRGB c4, float p4) {
    // Only the low eight bits of the switch count, so 257 selects turbulence and 256 does not.
    const kel::VeinParams veins{
        {dimension, octaves, lacunarity, gain, kel::vein_turbulence(turbulence)},
        direction,
        warp,
        featureSize};
    const kel::RampKeys keys{{{c0, p0}, {c1, p1}, {c2, p2}, {c3, p3}, {c4, p4}}};
    return kel::canonical(kel::vein_pattern(veins, keys, x, y, z));
}

Text3DRGB VeinAlternateColorPattern(int dimension, KELDirectionText3D direction, float x, float y,
                                    float z, int turbulence, float warp, float octaves,
                                    float lacunarity, float gain, float featureSize,
                                    Text3DRGB background, float /*unused*/, Text3DRGB vein1,
                                    float halfWidth1, Text3DRGB vein2, float halfWidth2,
                                    Text3DRGB vein3, float halfWidth3, Text3DRGB vein4,
                                    float halfWidth4) {
    const kel::VeinParams veins{
        {dimension, octaves, lacunarity, gain, kel::vein_turbulence(turbulence)},
        direction,
        warp,
        featureSize};
    // Stripes with half-width -1 drop out before the cycle is counted: with the second and fourth
    // off, period 3 takes index 3 mod 2 = 1, which is vein3. A half-width of 0.25 at warp 0 covers
    // distances 0.75 to 1.25 of its period.
    const kel::VeinStripe stripes[4] = {
        {vein1, halfWidth1}, {vein2, halfWidth2}, {vein3, halfWidth3}, {vein4, halfWidth4}};
    return kel::canonical(kel::vein_alternate(veins, background, stripes, x, y, z));
}
