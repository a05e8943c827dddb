#include "textures/veins.h"

#include <cmath>

#include "kit/constants.h"
#include "kit/ramp.h"
#include "kit/shaping.h"
#include "noise/noise.h"

namespace {

using kel::KEL2PI;
using kel::KELPI;

struct VeinPhase {
    float A;   // phase, reduced to [0, 2pi) when it was positive
    double k;  // index of the period, a whole number (or not a number)
};

VeinPhase vein_phase(int dimension, KELDirectionText3D direction, float x, float y, float z,
                     int turbulence, float warp, float octaves, float lacunarity, float gain) {
    float d;
    switch (direction) {
        case KELDirectionX: d = std::fabs(x); break;
        case KELDirectionY: d = std::fabs(y); break;
        default: d = std::fabs(z); break;
    }
    const bool turb = (static_cast<unsigned>(turbulence) & 0xFFu) == 1u;
    const float n = turb ? kel::turbulence(dimension, x, y, z, octaves, lacunarity, gain)
                         : kel::fbm(dimension, x, y, z, octaves, lacunarity, gain);
    const float s = static_cast<float>(static_cast<double>(n) * warp + d);
    float A = static_cast<float>(s * KELPI);
    // The period index stays a double: an int would overflow (undefined)
    // for phases beyond 2^31 periods and for NaN. Truncated, it is the same
    // whole number an int would hold wherever one can.
    const double k = std::trunc(A / KEL2PI);
    if (k > 0) A = static_cast<float>(A - k * KEL2PI);
    return VeinPhase{A, k};
}

}  // namespace

namespace kel {

Text3DRGB vein_pattern(int dimension, KELDirectionText3D direction, float x, float y, float z,
                       int turbulence, float warp, float octaves, float lacunarity, float gain,
                       float featureSize, Text3DRGB c0, float p0, Text3DRGB c1, float p1,
                       Text3DRGB c2, float p2, Text3DRGB c3, float p3, Text3DRGB c4, float p4) {
    // Each call has its own ramp: nothing is shared between threads.
    const ColorCursor ramp[kel::kRampKeys] = {{c0, p0}, {c1, p1}, {c2, p2}, {c3, p3}, {c4, p4}};
    const float A =
        vein_phase(dimension, direction, x, y, z, turbulence, warp, octaves, lacunarity, gain).A;
    float V = 0.0f;  // stays 0 for a phase that is not a number
    if (A <= KELPI) {
        V = static_cast<float>(A / KELPI);
    } else if (A <= KEL2PI) {
        const float q = static_cast<float>((A - KELPI) / KELPI);
        V = static_cast<float>(1.0 - q);
    }
    const float t = kel::fadeout(V, 0.0f, 1.0f, featureSize);
    return kel::ramp_color(t, ramp);
}

Text3DRGB vein_alternate(int dimension, KELDirectionText3D direction, float x, float y, float z,
                         int turbulence, float warp, float octaves, float lacunarity, float gain,
                         float featureSize, Text3DRGB background, float unused, Text3DRGB vein1,
                         float halfWidth1, Text3DRGB vein2, float halfWidth2, Text3DRGB vein3,
                         float halfWidth3, Text3DRGB vein4, float halfWidth4) {
    // Record 0 is the background, records 1..c the vein colours in use.
    ColorCursor ramp[kel::kRampKeys] = {{background, unused}, {}, {}, {}, {}};
    int c = 0;
    const ColorCursor veins[4] = {
        {vein1, halfWidth1}, {vein2, halfWidth2}, {vein3, halfWidth3}, {vein4, halfWidth4}};
    for (const ColorCursor& v : veins)
        if (v.position != -1.0f) ramp[1 + c++] = v;

    // The noise is evaluated even when no vein is shown: its first call
    // fills the noise tables, and when that happens must not depend on the
    // colours a caller passed.
    const VeinPhase ph =
        vein_phase(dimension, direction, x, y, z, turbulence, warp, octaves, lacunarity, gain);
    if (c == 0) return background;  // no vein colour: background everywhere

    // Mod of a whole number k by c is a whole number in [0, c); a NaN or
    // infinite k gives 0.
    int m = static_cast<int>(kel::mod(static_cast<float>(ph.k), static_cast<float>(c)));
    if (m < 0 || m >= c) m = 0;  // keeps the read inside the records in use
    const Text3DRGB vein = ramp[1 + m].color;
    const float p = ramp[1 + m].position;

    const float A = ph.A;
    const float B = static_cast<float>((1.0 - p) * KELPI);
    Text3DRGB colour{0.0f, 0.0f, 0.0f};  // what a NaN phase or width leaves
    // Four tests, each on its own and in this order, as a phase may pass
    // the first and the last when the half-width is negative (both give the
    // background). B is a float and pi is not, so pi - B is never 0.
    if (A <= B) colour = kel::mix_rgb(background, vein, 0.0f);
    if (B < A && A <= KELPI) {
        const float u = static_cast<float>((static_cast<double>(A) - B) / (KELPI - B));
        colour = kel::mix_rgb(background, vein, kel::fadeout(u, 0.0f, 1.0f, featureSize));
    }
    if (KELPI < A && A <= KEL2PI - B) {
        const float q = static_cast<float>((A - KELPI) / (KELPI - B));
        const float u = static_cast<float>(1.0 - q);
        colour = kel::mix_rgb(background, vein, kel::fadeout(u, 0.0f, 1.0f, featureSize));
    }
    if (A > KEL2PI - B) colour = kel::mix_rgb(background, vein, 0.0f);
    return colour;
}

}  // namespace kel
