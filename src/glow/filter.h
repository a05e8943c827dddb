// Internal: the glow image filter (accumulation and composition passes).
#pragma once

#include <KELRmaShaders.h>

#include <cstddef>

namespace kel {

// Buffers a filter call over a width x height image with an n x n kernel
// needs must be addressable; false when a size would overflow.
bool glow_sizes_fit(int width, int height, int kernelSize);

// Scatters G * glowKernel + T * ringKernel around every pixel with a channel
// at or above `threshold` (column by column), brings the sum into range and
// composites it over the source into the destination. An image or kernel
// that is null, a size that is unusable (negative, an even or non-positive
// kernel side, overflowing buffers) or buffers that cannot be obtained: then
// nothing is written and no callback is called.
void filter_glow_image(void* source, void* destination, int width, int height,
                       float const* glowKernel, float const* ringKernel, int kernelSize,
                       float threshold, float intensity, int useHLS, float ringIntensity,
                       GlowProgressCallback progress, GlowInterruptCallback interrupt,
                       GlowPixelCallback readPixel, GlowPixelCallback writePixel);

}  // namespace kel
