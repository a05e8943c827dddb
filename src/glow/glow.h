// Internal: the glow's entry point behind both exported overloads, and its
// size rule (shared with the tests).
#pragma once

#include <KELRmaShaders.h>

namespace kel {

// The odd kernel side for a width x height image and a `size` fraction of its
// smaller side, or 0 for a negative image side or a size that is not a
// number or gives a side below 1.
int glow_kernel_side(int width, int height, float size);

// glow_kernel_side, or 0 also when the whole-image filter's buffers would lie
// beyond the address space: the side a Glow call uses, 0 when it is refused.
int glow_kernel_size(int width, int height, float size);

// Derives the kernel side, builds both kernels and filters the image with
// them. A refused size builds nothing; a kernel or buffer that cannot be
// obtained leaves the destination as it was.
void glow(void* source, void* destination, int width, int height, float threshold, float size,
          float intensity, float hue, float saturation, int useHLS, float ringIntensity,
          float ringWidth, float rayLength, float rayRegularity, GlowProgressCallback progress,
          GlowInterruptCallback interrupt, GlowPixelCallback readPixel,
          GlowPixelCallback writePixel);

}  // namespace kel
