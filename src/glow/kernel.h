// Internal: the glow kernel builder (glare glow stretched along rays, and the
// spectral halo ring streaked by fine lines).
#pragma once

#include <cstddef>

#include "glow/buffer.h"

namespace kel {

// Integral of the glare point-spread function over [x0, x1] x [y0, y1]
// (pixels around the glow centre) on nx x ny sub-cells, each the mean of its
// four corners times its area; `scale` converts pixels to profile units.
// nx <= 0 or ny <= 0 gives 0.
float glare_integral(float x0, float x1, float y0, float y1, int nx, int ny, float scale);

// Fills `count` RGB entries of the glow profile: entry k is the glare of the
// pixel at distance k, tone-mapped and coloured by HLS (lightness) or HSV
// (value; hue wrapped into [0, 360)).
void compute_glow_profile(float* table, std::size_t count, float step, float hue, float saturation,
                          int useHLS);

// The glow profile of `count` entries read at distance / (1 + stretch *
// rayValue^1.2), linearly between entries. The read position is limited to
// the table (a position that is not a number reads the last entry), so no
// input reads past it.
void sample_glow_profile(float distance, float const* table, std::size_t count, float rayValue,
                         float stretch, float* out);

// Fills both n x n RGB kernels (3 n^2 floats each) and normalises every
// channel to sum 1; a channel whose sum is 0 is left all zero. False, with
// the kernels not built, when a kernel is null, n < 1 or scratch memory
// could not be obtained. A negative rayLength, or one that is not a number,
// acts as 0.
bool compute_glow_kernels(float* glowKernel, float* ringKernel, int n, float hue, float saturation,
                          int useHLS, float ringWidth, float rayLength, float rayRegularity);

// The glow weight G = pow(float(intensity * 10), 1.2f), in single precision.
float glow_weight(float intensity);

// The kernel every scatter adds: G * glow + T * ring (T = ringIntensity * G)
// for each of the 3 n^2 cells and channels, in double, where both products
// of floats are exact. Null when its memory could not be obtained.
Block<double> combined_glow_kernel(float const* glowKernel, float const* ringKernel, int n,
                                   float intensity, float ringIntensity);

}  // namespace kel
