// Internal: the two vein textures, the distance from a coordinate plane
// warped by fractal noise, read as a phase that repeats every 2 units.
#pragma once

#include <KELRmaShaders.h>

#include "kit/ramp.h"
#include "noise/noise.h"

namespace kel {

// How the phase is formed: the distance along `direction`, plus `warp`
// times the fractal sum.
struct VeinParams {
    FractalParams noise;
    KELDirectionText3D direction;
    float warp;
    float feature_size;
};

// The veins' switch: the low eight bits 1 pick turbulence, anything else fBm.
inline bool vein_turbulence(int turbulence) {
    return (static_cast<unsigned>(turbulence) & 0xFFu) == 1u;
}

// One colour of the alternating veins; a half-width of -1 leaves it out.
struct VeinStripe {
    Text3DRGB colour;
    float half_width;
};

Text3DRGB vein_pattern(VeinParams const& veins, RampKeys const& keys, float x, float y, float z);

Text3DRGB vein_alternate(VeinParams const& veins, Text3DRGB background,
                         VeinStripe const (&stripes)[4], float x, float y, float z);

}  // namespace kel
