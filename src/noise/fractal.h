// Internal: the fractal sums of gradient noise, inline for the textures.
#pragma once

#include <cmath>

#include "kit/shaping.h"
#include "noise/gradient.h"

namespace kel {
namespace noise {

// Octaves run at most, whatever the count: an infinite count would never end
// the loop and one beyond the int range could not be reached by the counter.
// Well before this many octaves a lacunarity above 1 has carried the point to
// infinity (where gradient noise is 0) and a gain below 1 has let the
// amplitude underflow to 0, so no realistic setting is affected.
constexpr int kMaxOctaves = 1024;

struct OctaveSums {
    float noise;   // S: the amplitude-weighted noise
    float weight;  // W: the amplitudes after each octave's update
};

template <int Dimension, bool Absolute>
inline OctaveSums octave_sums(float x, float y, float z, float octaves, float lacunarity,
                              float gain) {
    float a = 1.0f, s = 0.0f, w = 0.0f;
    int i = 0;
    do {
        float n = 0.0f;
        if (Dimension == 1) n = gnoise1(x);
        if (Dimension == 2) n = gnoise2(x, y);
        if (Dimension == 3) n = gnoise3(x, y, z);
        if (Absolute && n < 0.0f) n = -n;
        s = static_cast<float>(static_cast<double>(s) + static_cast<double>(n) * a);
        a = a * gain;
        w = w + a;
        x = x * lacunarity;
        y = y * lacunarity;
        z = z * lacunarity;
        ++i;
    } while (i < kMaxOctaves && static_cast<float>(i) < octaves);
    return OctaveSums{s, w};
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

inline float turbulence(int dimension, float x, float y, float z, float octaves,
                        float lacunarity, float gain) {
    if (!(octaves > 0.0f)) return 0.0f;
    ensure_gradient_table();
    const OctaveSums sums = octave_sums<true>(dimension, x, y, z, octaves, lacunarity, gain);
    if (!(sums.weight > 0.0f)) return 0.0f;
    const float root = std::sqrt(sums.weight);
    // The scale falls as more octaves add to the sum; count is the argument
    // itself, not the octaves actually run. 4.1 and 1/6 are float constants.
    const float k = static_cast<float>(static_cast<double>(4.1f) -
                                       (static_cast<double>(octaves) - 2.0) *
                                           static_cast<double>(1.0f / 6.0f));
    const float c = static_cast<float>(-0.2 - 0.2 * static_cast<double>(gain));
    const float r = static_cast<float>(static_cast<double>(k) * sums.noise / root + c);
    if (r != r) return 0.0f;
    return clamp(r, 0.0f, 1.0f);
}

}  // namespace noise
}  // namespace kel
