// kelrma: noise over arrays of points.
//
// Each call evaluates one noise function at `points.count` points and writes
// one float per point to out[0 .. count). Every result is, bit for bit, what
// the classic export of the same name (VNoise, NormalizeVNoise, GNoise,
// NormalizeGNoise, Fbm, Turbulence) returns for that point with the same
// parameters, given the same noise tables: not-a-number as the one canonical
// quiet NaN, every degenerate case and octave count alike. out must not
// overlap the coordinates. A count of 0 writes nothing.
//
// Tables: this library keeps its own noise tables and generator, apart from
// libKELRmaShaders' (a process may load both). They are filled at this
// library's own first noise call, from its own generator: a glow of this
// library built before that call seeds the generator and so changes them, as
// a glow does in the classic library. A process that calls noise before any
// glow gets the same tables from both libraries.
//
// Threads: calls may run on many threads at once (the first call's table
// fill is done once, whichever thread gets there); the library creates none.
// Split a large array across your own threads for more speed.
#pragma once

#include <kelrma/points.h>

namespace kelrma {

// The parameters of a fractal sum, with the kelrma tool's defaults.
struct Fractal {
    int dimension = 3;
    float octaves = 6.0f;
    float lacunarity = 2.0f;
    float gain = 0.5f;
};

KELRMA_BATCH_API void vnoise(int dimension, Points const& points, float* out);
KELRMA_BATCH_API void normalize_vnoise(int dimension, Points const& points, float* out);
KELRMA_BATCH_API void gnoise(int dimension, Points const& points, float* out);
KELRMA_BATCH_API void normalize_gnoise(int dimension, Points const& points, float* out);
KELRMA_BATCH_API void fbm(Fractal const& fractal, Points const& points, float* out);
KELRMA_BATCH_API void turbulence(Fractal const& fractal, Points const& points, float* out);

// The instruction set of the copy that runs here: "avx512vbmi" (AVX-512 with
// VBMI), "avx512", "avx2", "sse2", "simd128" or "scalar".
KELRMA_BATCH_API char const* instruction_set();

}  // namespace kelrma
