// Internal: the copies of the noise hot paths, one per instruction set, and
// the choice of the one that runs (base/dispatch.h). Every copy computes the
// same bits; they differ only in how many lanes a register holds: the scalar
// form (any target), SSE2 (every x86-64) and AVX2 (where the processor has
// it). The tables the copies read must be filled before a copy's function is
// called (ensure_*_table).
#pragma once

#include "base/dispatch.h"

namespace kel {
namespace noise {

struct OctaveSums {
    float noise;   // S: the amplitude-weighted noise
    float weight;  // W: the amplitudes after each octave's update
};

using NoiseFn = float (*)(int dimension, float x, float y, float z);
using FractalFn = float (*)(int dimension, float x, float y, float z, float octaves,
                            float lacunarity, float gain);

// One copy: gradient and value noise with their tables filled, and the
// fractal sums for an octave count above 0 with the gradient table filled.
struct NoiseCopy {
    char const* name;
    bool (*usable)();
    NoiseFn gnoise;
    NoiseFn vnoise;
    FractalFn fbm;
    FractalFn turbulence;
};

extern CopyChoice<NoiseCopy> copies;

}  // namespace noise
}  // namespace kel
