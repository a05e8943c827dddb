// Internal: the glow of a rectangle of an image with the whole image's
// kernel, equal bit for bit to that rectangle of the whole-image filter. The
// sum at a pixel depends only on the sources within the kernel's reach and
// on their column-major order, which a rectangle keeps; each source scatters
// only its cells inside the rectangle, so rectangles that tile an image do
// one whole-image glow's work between them.
#pragma once

#include <cstddef>

#include "glow/buffer.h"

namespace kel {

// The settings of one glow, as the classic entry points take them.
struct GlowSettings {
    float threshold;
    float size;
    float intensity;
    float hue;
    float saturation;
    int useHLS;
    float ringIntensity;
    float ringWidth;
    float rayLength;
    float rayRegularity;
};

// What every rectangle of one image's glow reads and nothing writes: the
// image's sides, the kernel side n, and the combined kernel (3 n^2 doubles,
// see combined_glow_kernel) with the two settings the filter still needs.
struct PreparedGlow {
    int width = 0, height = 0;
    int n = 0;
    float threshold = 0.0f;
    int useHLS = 0;
    Block<double> kernel;
};

enum class RegionResult {
    done,
    interrupted,
    refused,
    out_of_memory
};

// The kernel side prepare_glow uses for these sides and size, 0 when it
// refuses them.
int prepared_kernel_side(int width, int height, float size);

// Builds the kernels of a whole-image Glow of width x height with these
// settings: done, refused (a negative side, a size the side rule refuses, a
// kernel beyond the address space), or out_of_memory. The image itself may
// be larger than a classic Glow call takes.
RegionResult prepare_glow(int width, int height, GlowSettings const& settings,
                          PreparedGlow& prepared);

// Columns [x0, x1) and rows [y0, y1) of the image.
struct PixelRect {
    int x0, y0, x1, y1;
};

// Called on the caller's thread: progress with the share of this call's
// rows done (0 to 100) after each row, interrupt before each row (non-zero
// stops the call there). Either may be null.
struct RegionWatch {
    void (*progress)(void* user, double percent);
    int (*interrupt)(void* user);
    void* user;
};

// The glow of `region`, from source pixels of the rectangle `available`
// (pixel (x, y) at source[4 * ((y - available.y0) * sourceRow + x -
// available.x0)]), which must hold the region grown by the reach n / 2 and
// clipped to the image, into destination (pixel (x, y) at destination[4 *
// ((y - region.y0) * destinationRow + x - region.x0)]). Rows are done top
// to bottom; an interruption leaves the rows not yet done as they were.
// Every block is obtained before the first callback: refused and
// out_of_memory write nothing and call nothing. The destination must not
// overlap the source unless the region is the whole image and the call is
// in place (same pointer, same row length).
RegionResult glow_region(PreparedGlow const& prepared, float const* source, PixelRect available,
                         std::size_t sourceRow, PixelRect region, float* destination,
                         std::size_t destinationRow, RegionWatch const* watch);

}  // namespace kel
