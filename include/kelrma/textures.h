// kelrma: solid textures over arrays of points.
//
// Each call evaluates one texture at `points.count` points and writes one
// colour per point to out[0 .. count). Every colour is, bit for bit, what the
// classic export (Chessboard, MarbleShader, Rock, VeinPattern,
// VeinAlternateColorPattern) returns for that point with the same parameters
// and the same noise tables (see kelrma/noise.h for the tables rule). out
// must not overlap the coordinates.
#pragma once

#include <kelrma/noise.h>
#include <kelrma/points.h>

namespace kelrma {

// A ramp key: a colour and its position; a position of exactly -1 disables
// the key.
struct RampKey {
    Rgb colour;
    float position;
};

// A vein of the alternating pattern: its colour and half-width; a half-width
// of exactly -1 disables it.
struct VeinStripe {
    Rgb colour;
    float half_width;
};

// Chessboard at (u, v) = (points.x, points.y); points.z is not read.
// tiles[0] is always on; tiles[i] for i = 1..3 is off when enabled[i] is
// exactly -1 (enabled[0] is ignored), as the classic flags are.
struct Chessboard {
    float tile_width, tile_height, joint_width, joint_height, row_offset, filter_width;
    Rgb joint;
    Rgb tiles[4];
    float enabled[4];
};

struct Marble {
    Fractal fractal;
    unsigned char turbulence = 0;  // non-zero: Turbulence, else Fbm
    float feature_size = 0.0f;
    RampKey keys[5];
};

struct Rock {
    Fractal fractal;
    unsigned char turbulence = 0;  // non-zero: Turbulence, else Fbm
    float feature_size = 0.0f;
    Rgb first, second;
};

struct Veins {
    Fractal fractal;
    int direction = 0;   // 0: x, 1: y, any other value: z
    int turbulence = 0;  // low eight bits 1: Turbulence, else Fbm
    float warp = 1.0f;
    float feature_size = 0.0f;
    RampKey keys[5];
};

struct AlternateVeins {
    Fractal fractal;
    int direction = 0;
    int turbulence = 0;
    float warp = 1.0f;
    float feature_size = 0.0f;
    Rgb background;
    VeinStripe stripes[4];
};

KELRMA_BATCH_API void chessboard(Chessboard const& board, Points const& points, Rgb* out);
KELRMA_BATCH_API void marble(Marble const& marble, Points const& points, Rgb* out);
KELRMA_BATCH_API void rock(Rock const& rock, Points const& points, Rgb* out);
KELRMA_BATCH_API void veins(Veins const& veins, Points const& points, Rgb* out);
KELRMA_BATCH_API void alternate_veins(AlternateVeins const& veins, Points const& points, Rgb* out);

}  // namespace kelrma
