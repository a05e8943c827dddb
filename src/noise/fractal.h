// Internal: the fractal sums of gradient noise, inline for the textures.
#pragma once

#include <cmath>

#include "kit/shaping.h"
#include "noise/gradient.h"

namespace kel {
namespace noise {

// Octaves run at most, whatever the count: an infinite count would never end
// the loop and one beyond the int range could not be reached by the counter.
// At lacunarity 2 a point reaches infinity (where gradient noise is 0) after
// about 130 octaves, so no realistic setting is affected.
constexpr int kMaxOctaves = 1024;

struct OctaveSums {
    float noise;   // S: the amplitude-weighted noise
    float weight;  // W: the amplitudes after each octave's update
};

// The number of octaves the loop "add an octave, then go on while the
// counter is below the count" runs for a count above 0: the count rounded up,
// at least 1, at most kMaxOctaves.
KEL_NOISE_INLINE int octave_count(float octaves) {
    if (!(octaves < static_cast<float>(kMaxOctaves))) return kMaxOctaves;
    int n = static_cast<int>(octaves);
    if (static_cast<float>(n) < octaves) ++n;
    return n < 1 ? 1 : n;
}

// The running sums of the octave loop. Amplitude, sums and point are floats
// rounded at each update; s + n * a is formed in double.
template <bool Absolute>
struct OctaveLoop {
    float a = 1.0f, s = 0.0f, w = 0.0f;
    // n: an octave's noise, a float value (held in double by the paired path).
    KEL_NOISE_INLINE void add(double n, float gain) {
        // |n| without a branch (noise signs are random). It differs from
        // "negate if negative" only for -0, which adds nothing either way: s
        // starts at +0 and a rounded sum is never -0 unless both terms are.
        if (Absolute) n = std::fabs(n);
        s = static_cast<float>(static_cast<double>(s) + n * a);
        a = a * gain;
        w = w + a;
    }
};

template <int Dimension, bool Absolute>
KEL_NOISE_INLINE OctaveSums octave_sums(float x, float y, float z, float octaves, float lacunarity,
                                        float gain) {
    OctaveLoop<Absolute> loop;
    const int count = octave_count(octaves);
    int i = 0;
    if (Dimension == 3) {
        // Two octaves at a time: their noise is independent, only the sums
        // are taken in octave order.
        for (; i + 2 <= count; i += 2) {
            const float x1 = x * lacunarity, y1 = y * lacunarity, z1 = z * lacunarity;
            double n0, n1;
            gnoise3_two(x, y, z, x1, y1, z1, n0, n1);
            loop.add(n0, gain);
            loop.add(n1, gain);
            x = x1 * lacunarity;
            y = y1 * lacunarity;
            z = z1 * lacunarity;
        }
    }
    for (; i < count; ++i) {
        float n = 0.0f;
        if (Dimension == 1) n = gnoise1(x);
        if (Dimension == 2) n = gnoise2(x, y);
        if (Dimension == 3) n = gnoise3(x, y, z);
        loop.add(n, gain);
        x = x * lacunarity;
        y = y * lacunarity;
        z = z * lacunarity;
    }
    return OctaveSums{loop.s, loop.w};
}

template <bool Absolute>
inline OctaveSums octave_sums(int dimension, float x, float y, float z, float octaves,
                              float lacunarity, float gain) {
    switch (dimension) {
        case 1: return octave_sums<1, Absolute>(x, y, z, octaves, lacunarity, gain);
        case 2: return octave_sums<2, Absolute>(x, y, z, octaves, lacunarity, gain);
        case 3: return octave_sums<3, Absolute>(x, y, z, octaves, lacunarity, gain);
        default: return octave_sums<0, Absolute>(x, y, z, octaves, lacunarity, gain);
    }
}

inline float fbm(int dimension, float x, float y, float z, float octaves, float lacunarity,
                 float gain) {
    if (!(octaves > 0.0f)) return 0.0f;
    ensure_gradient_table();
    const OctaveSums sums = octave_sums<false>(dimension, x, y, z, octaves, lacunarity, gain);
    if (!(sums.weight > 0.0f)) return 0.0f;
    const float root = std::sqrt(sums.weight);
    const float r = static_cast<float>(2.0 * sums.noise / root + 0.5);
    if (r != r) return 0.0f;
    return clamp(r, 0.0f, 1.0f);
}

inline float turbulence(int dimension, float x, float y, float z, float octaves, float lacunarity,
                        float gain) {
    if (!(octaves > 0.0f)) return 0.0f;
    ensure_gradient_table();
    const OctaveSums sums = octave_sums<true>(dimension, x, y, z, octaves, lacunarity, gain);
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
    return clamp(r, 0.0f, 1.0f);
}

}  // namespace noise
}  // namespace kel
