// Internal: the spectral colour of the glow's halo ring.
#pragma once

#include <cstddef>

namespace kel {

// Colour-matching curves over 400..700 nm, piecewise linear between 14 knots,
// 0 below 400, at 700 and above, and for a wavelength that is not a number.
float red_match(float wavelength);
float green_match(float wavelength);
float blue_match(float wavelength);

// Trapezoid integral over [lambdaLow, lambdaHigh] in `steps` intervals of the
// ring colour at `radius` profile units, for the base colour (red, green,
// blue) and ring spread `spread`; writes R, G, B to out. steps <= 0 or
// spread == 0 gives black.
void halo_color(float radius, float lambdaLow, float lambdaHigh, int steps, float* out, float red,
                float green, float blue, float spread);

// Fills the ring band (radii about 1.5 to 4.4 units) of a zeroed profile of
// `count` RGB triples, entry k at k * step units. Channels below 0 become 0.
// The base colour is HSV(hue, saturation, 1) with the hue wrapped into
// [0, 360). Entries at or beyond `count` are never written.
void compute_ring_profile(float* table, std::size_t count, float step, float hue, float saturation,
                          float spread);

// Hue in [0, 360) for the HSV model: hues in [0, 360] pass unchanged, others
// wrap; an infinite hue or one that is not a number becomes 0.
float wrap_hue(float hue);

}  // namespace kel
