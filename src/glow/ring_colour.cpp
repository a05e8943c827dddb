/*
 * Builds the radial colour table of a halo ring by integrating over wavelength.
 * compute_ring_profile finds the table entries inside the band, turns hue and saturation into one
 * base RGB colour and has halo_color fill each entry. That projects the base colour on the
 * matching curves, weights it with a Gaussian whose centre moves with wavelength, and maps it back
 * to RGB through the same curves. Nothing is kept between calls, and entries outside the band stay
 * as they were.
 */
#include "glow/ring_colour.h"

#include <cmath>

#include "base/maths.h"
#include "kit/color.h"

namespace kel {
namespace {

constexpr int kKnots = 14;
constexpr float kWavelength[kKnots] = {400, 430, 440, 461, 480, 500, 510,
                                       520, 540, 560, 580, 600, 638, 700};
constexpr float kCurve[3][kKnots] = {
    {0.0f, -0.00271f, -0.0287f, -0.083279f, -0.13266f, -0.36043f, -0.37144f, -0.294f, 0.02897f,
     0.33644f, 0.66824f, 0.91156f, 0.995616f, 0.0f},
    {0.0f, 0.0f, 0.00375f, 0.079597f, 0.14822f, 0.87359f, 1.24302f, 1.29955f, 1.06807f, 0.73958f,
     0.36968f, 0.09842f, 0.004712f, 0.0f},
    {0.0f, 0.491803f, 0.655738f, 1.00369f, 0.9845f, 0.48737f, 0.12916f, -0.0048f, -0.09651f,
     -0.07576f, -0.03796f, -0.01024f, -0.000664f, 0.0f}};

// Each segment includes its left knot only, so a knot belongs to one segment. Green at 450 lies in
// 440..461: 0.00375 + 10 * 0.075847 / 21, about 0.0399.
float match(int curve, float wavelength) {
    if (wavelength < 400.0f) return 0.0f;
    for (int s = 0; s + 1 < kKnots; ++s) {
        const float a = kWavelength[s];
        const float b = kWavelength[s + 1];
        if (a <= wavelength && wavelength < b) {
            const double va = kCurve[curve][s];
            const double vb = kCurve[curve][s + 1];
            return static_cast<float>(va + (static_cast<double>(wavelength) - a) * (vb - va) /
                                               (static_cast<double>(b) - a));
        }
    }
    return 0.0f;  // 700 nm and above, or not a number
}

}  // namespace

float red_match(float wavelength) { return match(0, wavelength); }
float green_match(float wavelength) { return match(1, wavelength); }
float blue_match(float wavelength) { return match(2, wavelength); }

void halo_color(float radius, float lambdaLow, float lambdaHigh, int steps, float* out, float red,
                float green, float blue, float spread) {
    out[0] = out[1] = out[2] = 0.0f;
    if (steps <= 0) return;
    const float delta = static_cast<float>((static_cast<double>(lambdaHigh) - lambdaLow) / steps);
    // Sample strength at one wavelength: the curves' projection of the base
    // colour times the Gaussian ring weight of that wavelength.
    auto sample = [&](float lambda, float m[3]) {
        m[0] = red_match(lambda);
        m[1] = green_match(lambda);
        m[2] = blue_match(lambda);
        const double p = static_cast<double>(m[0]) * red + static_cast<double>(m[1]) * green +
                         static_cast<double>(m[2]) * blue;
        double W = 0.0;
        if (spread != 0.0f) {
            // q is 0 where this wavelength's ring peaks. With spread 1 that is radius 3 * lambda /
            // 568: about 2.11 at 400, 3 at 568 and 3.70 at 700, so short wavelengths lie inside.
            const double q =
                (static_cast<double>(radius) - 3.0) / spread + 3.0 - 3.0 * lambda / 568.0;
            W = kel::exp(-19.75 * (q * q)) * (568.0 / lambda);
        }
        return static_cast<float>(p * W);
    };
    float lambda = lambdaLow;
    for (int i = 0; i < steps; ++i) {
        const float l1 = lambda;
        // The next interval starts from this same rounded value, so neighbours meet without gap or
        // overlap.
        const float l2 = l1 + delta;
        float m1[3];
        float m2[3];
        const float s1 = sample(l1, m1);
        const float s2 = sample(l2, m2);
        for (int c = 0; c < 3; ++c) {
            out[c] = static_cast<float>(
                out[c] + 0.005 * delta *
                             (static_cast<double>(m1[c]) * s1 + static_cast<double>(m2[c]) * s2));
        }
        lambda = l2;
    }
}

float wrap_hue(float hue) {
    if (hue >= 0.0f && hue <= 360.0f) return hue;
    if (!std::isfinite(hue)) return 0.0f;
    // fmod keeps the sign of the hue, hence the correction below: -30 stays -30 and becomes 330,
    // while 725 gives 5.
    double w = std::fmod(static_cast<double>(hue), 360.0);
    if (w < 0.0) w += 360.0;
    const float f = static_cast<float>(w);
    return f >= 360.0f ? 0.0f : f;  // a tiny negative hue can round up to 360
}

void compute_ring_profile(float* table, std::size_t count, float step, float hue, float saturation,
                          float spread) {
    // Band limits as table indices, truncated below. A step of 0.125 gives 12 and 35.2, so entries
    // 12 to 34 are filled, radii 1.5 to 4.25.
    const double lo = 1.5 / step;
    const double hi = 4.4 / step;
    // step is 6 / (h + 1) from the builder; the guards only keep a stray
    // step from converting out of range.
    if (!(lo >= 0.0 && hi >= 0.0 && hi < 2147483647.0)) return;
    const int k0 = static_cast<int>(lo);
    int k1 = static_cast<int>(hi);
    if (static_cast<std::size_t>(k1) > count) k1 = static_cast<int>(count);
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    // The wrapped hue is within the range hsv_to_rgb accepts, so its result needs no check.
    hsv_to_rgb(wrap_hue(hue), saturation, 1.0f, r, g, b);
    if (k0 >= k1) return;
    float radius = static_cast<float>(static_cast<double>(step) * k0);
    for (int k = k0; k < k1; ++k) {
        float* entry = table + 3 * static_cast<std::size_t>(k);
        halo_color(radius, 400.0f, 700.0f, 15, entry, r, g, b, spread);
        // Clamped only after the whole integral, because negative parts of the curves must first
        // offset positive ones.
        for (int c = 0; c < 3; ++c)
            if (entry[c] < 0.0f) entry[c] = 0.0f;
        // Repeated float addition can differ from k * step in the last bits, so switching between
        // them changes the table.
        radius = radius + step;
    }
}

}  // namespace kel
