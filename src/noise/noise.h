// Internal: the noise entry points the textures build on, inline, so the
// textures never call through the exported symbols. Each fills its table on
// its first use, as the exports do, and runs the instruction-set copy picked
// for this processor (noise/copies.h).
#pragma once

#include "base/portable.h"
#include "noise/copies.h"
#include "noise/fractal.h"
#include "noise/lattice.h"

namespace kel {
namespace noise {

// The first call's path: fill the table, then compute. Out of line, so that
// the hot path below is a flag test and a call into the copy.
KEL_COLD float gnoise_first(int dimension, float x, float y, float z);

}  // namespace noise

inline float gnoise(int dimension, float x, float y, float z) {
    if (!noise::gradient_table_ready.load(std::memory_order_acquire))
        return noise::gnoise_first(dimension, x, y, z);
    return noise::copies.get().gnoise(dimension, x, y, z);
}

inline float vnoise(int dimension, float x, float y, float z) {
    noise::ensure_value_table();
    return noise::copies.get().vnoise(dimension, x, y, z);
}

inline float fbm(int dimension, float x, float y, float z, float octaves, float lacunarity,
                 float gain) {
    return noise::fbm(dimension, x, y, z, octaves, lacunarity, gain);
}

inline float turbulence(int dimension, float x, float y, float z, float octaves, float lacunarity,
                        float gain) {
    return noise::turbulence(dimension, x, y, z, octaves, lacunarity, gain);
}

// The fractal sum a texture reads: how it samples the octaves, and which sum.
struct FractalParams {
    int dimension;
    float octaves;
    float lacunarity;
    float gain;
    bool turbulence;  // the sum of absolute values, else the signed sum
};

inline float fractal_sum(FractalParams const& f, float x, float y, float z) {
    return f.turbulence ? turbulence(f.dimension, x, y, z, f.octaves, f.lacunarity, f.gain)
                        : fbm(f.dimension, x, y, z, f.octaves, f.lacunarity, f.gain);
}

}  // namespace kel
