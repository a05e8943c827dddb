#include "textures/veins.h"

#include <cmath>

#include "kit/constants.h"
#include "kit/shaping.h"

namespace kel {

namespace {

struct VeinPhase {
    float A;   // phase, reduced to [0, 2pi) when it was positive
    double k;  // index of the period, a whole number (or not a number)
};

VeinPhase vein_phase(VeinParams const& veins, float x, float y, float z) {
    float d;
    switch (veins.direction) {
        case KELDirectionX: d = std::fabs(x); break;
        case KELDirectionY: d = std::fabs(y); break;
        default: d = std::fabs(z); break;
    }
    const float n = fractal_sum(veins.noise, x, y, z);
    const float s = static_cast<float>(static_cast<double>(n) * veins.warp + d);
    float A = static_cast<float>(s * kPi);
    // The period index stays a double: an int would overflow (undefined)
    // for phases beyond 2^31 periods and for NaN. Truncated, it is the same
    // whole number an int would hold wherever one can.
    const double k = std::trunc(A / kTwoPi);
    if (k > 0) A = static_cast<float>(A - k * kTwoPi);
    return VeinPhase{A, k};
}

}  // namespace

Text3DRGB vein_pattern(VeinParams const& veins, RampKeys const& keys, float x, float y, float z) {
    const float A = vein_phase(veins, x, y, z).A;
    float V = 0.0f;  // stays 0 for a phase that is not a number
    if (A <= kPi) {
        V = static_cast<float>(A / kPi);
    } else if (A <= kTwoPi) {
        const float q = static_cast<float>((A - kPi) / kPi);
        V = static_cast<float>(1.0 - q);
    }
    return ramp_colour(fadeout(V, 0.0f, 1.0f, veins.feature_size), keys);
}

Text3DRGB vein_alternate(VeinParams const& veins, Text3DRGB background,
                         VeinStripe const (&stripes)[4], float x, float y, float z) {
    // The stripes in use, in order.
    VeinStripe shown[4];
    int c = 0;
    for (const VeinStripe& s : stripes)
        if (s.half_width != -1.0f) shown[c++] = s;

    // The noise is evaluated even when no vein is shown: its first call
    // fills the noise tables, and when that happens must not depend on the
    // colours a caller passed.
    const VeinPhase ph = vein_phase(veins, x, y, z);
    if (c == 0) return background;  // no vein colour: background everywhere

    // Mod of a whole number k by c is a whole number in [0, c); a NaN or
    // infinite k gives 0.
    int m = static_cast<int>(mod(static_cast<float>(ph.k), static_cast<float>(c)));
    if (m < 0 || m >= c) m = 0;  // keeps the read inside the stripes in use
    const Text3DRGB vein = shown[m].colour;
    const float p = shown[m].half_width;

    const float A = ph.A;
    const float B = static_cast<float>((1.0 - p) * kPi);
    Text3DRGB colour{0.0f, 0.0f, 0.0f};  // what a NaN phase or width leaves
    // Four tests, each on its own and in this order, as a phase may pass
    // the first and the last when the half-width is negative (both give the
    // background). B is a float and pi is not, so pi - B is never 0.
    if (A <= B) colour = background;
    if (B < A && A <= kPi) {
        const float u = static_cast<float>((static_cast<double>(A) - B) / (kPi - B));
        colour = mix_rgb(background, vein, fadeout(u, 0.0f, 1.0f, veins.feature_size));
    }
    if (kPi < A && A <= kTwoPi - B) {
        const float q = static_cast<float>((A - kPi) / (kPi - B));
        const float u = static_cast<float>(1.0 - q);
        colour = mix_rgb(background, vein, fadeout(u, 0.0f, 1.0f, veins.feature_size));
    }
    if (A > kTwoPi - B) colour = background;
    return colour;
}

}  // namespace kel
