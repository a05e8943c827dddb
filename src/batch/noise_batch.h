// Internal: the array noise's block functions, one set per instruction set,
// and the choice of the set that runs (base/dispatch.h). The public array
// calls (noise.cpp) and the array textures both run on these: a caller looks
// the copy up once per call and hands it its points block by block.
//
// Every function computes, for count points with contiguous coordinates x[i],
// y[i], z[i], exactly what the public array call of the same name writes:
// the classic export's bits for each point, with the table fill of a first
// call and every degenerate case. Coordinates the dimension does not use are
// never read and may be null (all three for an unsupported dimension). out
// must not overlap the coordinates.
#pragma once

#include <cstddef>

#include <kelrma/noise.h>

#include "base/dispatch.h"

namespace kel {
namespace batch {

using NoiseBlockFn = void (*)(int dimension, float const* x, float const* y, float const* z,
                              std::size_t count, float* out);
using FractalBlockFn = void (*)(kelrma::Fractal const& fractal, float const* x, float const* y,
                                float const* z, std::size_t count, float* out);

struct BatchNoiseCopy {
    char const* name;  // "avx512vbmi", "avx512", "avx2", "sse2", "simd128" or "scalar"
    bool (*usable)();
    NoiseBlockFn vnoise;
    NoiseBlockFn normalize_vnoise;
    NoiseBlockFn gnoise;
    NoiseBlockFn normalize_gnoise;
    FractalBlockFn fbm;
    FractalBlockFn turbulence;
};

extern CopyChoice<BatchNoiseCopy> noise_copies;

// The copy that runs here.
inline BatchNoiseCopy const& noise_copy() { return noise_copies.get(); }

}  // namespace batch
}  // namespace kel
