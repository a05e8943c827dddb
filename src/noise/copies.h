// Internal: the copies of the noise hot paths, one per instruction set, and
// the one table that says which copy runs. Every copy computes the same bits
// (each is tested against the literal oracles); they differ only in how many
// lanes a register holds: the scalar form (any target), SSE2 (every x86-64)
// and AVX2 (picked at run time where the processor has it).
//
// The copy is picked once, at the first noise call, from the processor's
// features; racing first calls pick the same copy. The tables the copies read
// must be filled before a copy's function is called (ensure_*_table).
#pragma once

#include <atomic>

#include "base/portable.h"

namespace kel {
namespace noise {

struct OctaveSums {
    float noise;   // S: the amplitude-weighted noise
    float weight;  // W: the amplitudes after each octave's update
};

using NoiseFn = float (*)(int dimension, float x, float y, float z);
using FractalFn = float (*)(int dimension, float x, float y, float z, float octaves,
                            float lacunarity, float gain);

// One copy: gradient and value noise with their tables filled, and Fbm and
// Turbulence for an octave count above 0 with the gradient table filled.
struct NoiseCopy {
    char const* name;  // "scalar", "sse2" or "avx2"
    NoiseFn gnoise;
    NoiseFn vnoise;
    FractalFn fbm;
    FractalFn turbulence;
};

extern std::atomic<NoiseCopy const*> active_copy;

// The first call's path: pick the copy for this processor.
KEL_COLD NoiseCopy const& choose_noise_copy();

KEL_ALWAYS_INLINE NoiseCopy const& noise_copy() {
    NoiseCopy const* c = active_copy.load(std::memory_order_acquire);
    if (c == nullptr) return choose_noise_copy();
    return *c;
}

// For tests that run every copy: makes the named copy run from now on, if
// this build has it and the processor can run it, and returns whether it did;
// a null name goes back to the processor's own pick. Not for use while other
// threads call the noise.
bool select_noise_copy(char const* name);

}  // namespace noise
}  // namespace kel
