// Internal: the fractal sums of gradient noise, inline for the textures. The
// octave loops themselves run in the instruction-set copy (noise/copies.h);
// this is their common frame: the octave count, the running sums, and the
// normalisation.
#pragma once

#include <cmath>

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

#include "base/portable.h"
#include "kit/shaping.h"
#include "noise/copies.h"
#include "noise/lattice.h"

namespace kel {
namespace noise {

// Octaves run at most, whatever the count: an infinite count would never end
// the loop and one beyond the int range could not be reached by the counter.
// At lacunarity 2 a point reaches infinity (where gradient noise is 0) after
// about 130 octaves, so no realistic setting is affected.
constexpr int kMaxOctaves = 1024;

// The number of octaves the loop "add an octave, then go on while the
// counter is below the count" runs for a count above 0: the count rounded up,
// at least 1, at most kMaxOctaves.
KEL_ALWAYS_INLINE int octave_count(float octaves) {
    if (!(octaves < static_cast<float>(kMaxOctaves))) return kMaxOctaves;
    int n = static_cast<int>(octaves);
    if (static_cast<float>(n) < octaves) ++n;
    return n < 1 ? 1 : n;
}

// The running sums of the octave loop, taken in octave order whatever the
// order the noise was computed in. Amplitude, sums and point are floats
// rounded at each update; s + n * a is formed in double.
template <bool Absolute>
struct OctaveLoop {
    float a = 1.0f, s = 0.0f, w = 0.0f;
    // n: an octave's noise, a float value (held in double by the vector paths).
    KEL_ALWAYS_INLINE void add(double n, float gain) {
        // |n| without a branch (noise signs are random). It differs from
        // "negate if negative" only for -0, which adds nothing either way: s
        // starts at +0 and a rounded sum is never -0 unless both terms are.
        if (Absolute) n = std::fabs(n);
        s = static_cast<float>(static_cast<double>(s) + n * a);
        a = a * gain;
        w = w + a;
    }
    KEL_ALWAYS_INLINE OctaveSums sums() const { return OctaveSums{s, w}; }
};

// clamp(r, 0, 1) as two selects, not branches: which side of 0 a sum falls
// is as random as the noise, and a mispredicted branch at the end of a call
// also throws away the start of the next call, already under way. Compilers
// turn the plain form back into a branch (its 0 joins the other returns of
// 0), so on x86-64 it is spelt out: maxss(a, b) is a > b ? a : b and
// minss(a, b) is a < b ? a : b, which keep clamp's results for -0 and NaN.
KEL_ALWAYS_INLINE float clamp_unit(float r) {
#if defined(__SSE2__)
    const __m128 low = _mm_max_ss(_mm_setzero_ps(), _mm_set_ss(r));
    return _mm_cvtss_f32(_mm_min_ss(_mm_set_ss(1.0f), low));
#else
    const float low = 0.0f > r ? 0.0f : r;
    return 1.0f < low ? 1.0f : low;
#endif
}

// The normalisations of the two sums, after the octave loop.
KEL_ALWAYS_INLINE float fbm_result(OctaveSums sums) {
    if (!(sums.weight > 0.0f)) return 0.0f;
    const float root = std::sqrt(sums.weight);
    const float r = static_cast<float>(2.0 * sums.noise / root + 0.5);
    if (r != r) return 0.0f;
    return clamp_unit(r);
}

KEL_ALWAYS_INLINE float turbulence_result(OctaveSums sums, float octaves, float gain) {
    if (!(sums.weight > 0.0f)) return 0.0f;
    const float root = std::sqrt(sums.weight);
    // The scale falls as more octaves add to the sum; count is the argument
    // itself, not the octaves actually run. 4.1 and 1/6 are float constants.
    const float k =
        static_cast<float>(static_cast<double>(4.1f) -
                           (static_cast<double>(octaves) - 2.0) * static_cast<double>(1.0f / 6.0f));
    const float c = static_cast<float>(-0.2 - 0.2 * static_cast<double>(gain));
    const float r = static_cast<float>(static_cast<double>(k) * sums.noise / root + c);
    if (r != r) return 0.0f;
    return clamp_unit(r);
}

inline float fbm(int dimension, float x, float y, float z, float octaves, float lacunarity,
                 float gain) {
    if (!(octaves > 0.0f)) return 0.0f;
    ensure_gradient_table();
    return copies.get().fbm(dimension, x, y, z, octaves, lacunarity, gain);
}

inline float turbulence(int dimension, float x, float y, float z, float octaves, float lacunarity,
                        float gain) {
    if (!(octaves > 0.0f)) return 0.0f;
    ensure_gradient_table();
    return copies.get().turbulence(dimension, x, y, z, octaves, lacunarity, gain);
}

}  // namespace noise
}  // namespace kel
