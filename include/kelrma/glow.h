// kelrma: the glow filter by regions, for callers that split an image across
// their own threads, processes or machines.
//
// The glow of a region is, bit for bit, that rectangle of the classic Glow of
// the whole image with the same parameters: the sum at a pixel depends only
// on the sources within the kernel's reach r = (n - 1) / 2 and on their
// column-major order, which a rectangle keeps. Regions that tile an image do
// one whole-image glow's work between them, and may run at the same time on
// one shared kernel.
#pragma once

#include <cstddef>

#include <kelrma/api.h>

namespace kelrma {

// The classic Glow's parameters, with the kelrma tool's defaults.
struct GlowParams {
    float threshold = 1.0f;
    float size = 0.2f;
    float intensity = 0.2f;
    float hue = 30.0f;
    float saturation = 0.4f;
    int use_hls = 0;
    float ring_intensity = 0.25f;
    float ring_width = 0.5f;
    float ray_length = 0.8f;
    float ray_regularity = 0.5f;
};

enum class GlowStatus : int {
    done = 0,
    interrupted = 1,    // the interrupt poll answered non-zero
    refused = 2,        // arguments the classic Glow refuses, or rectangles that do not fit
    out_of_memory = 3,  // working memory could not be obtained; nothing was written
};

// A rectangle of image pixels: columns [x0, x1), rows [y0, y1).
struct Rect {
    int x0, y0, x1, y1;
};

// Progress and interruption of one call, on the calling thread. The region
// is done row by row, top to bottom: interrupt is polled before each row,
// and non-zero stops the call there (the rows done are written, the others
// keep their contents; the result is interrupted); progress gets the share
// of this call's rows done, 0 to 100, after each row. Either may be null.
struct GlowWatch {
    void (*progress)(void* user, double percent) = nullptr;
    int (*interrupt)(void* user) = nullptr;
    void* user = nullptr;
};

// The kernel of the whole image's glow: built once, then only read, so
// any number of regions may share it at once.
struct GlowKernel;

// Builds the kernel for an image of width x height pixels; null with *status
// set (when status is not null) to refused (a negative side, a size whose
// kernel side would be below 1 or that is not a number, a kernel beyond the
// address space) or out_of_memory. The image may be larger than one classic
// Glow call takes: a region needs memory for itself only. The first kernel
// built by this library seeds its generator (see kelrma/noise.h).
KELRMA_BATCH_API GlowKernel* glow_kernel_build(int width, int height, GlowParams const& params,
                                               GlowStatus* status);
KELRMA_BATCH_API void glow_kernel_free(GlowKernel* kernel);

// The side n of the kernel glow_kernel_build would build for these sides
// and `size`, without building it (0 when it would refuse them): for
// planning halos and memory before the kernel exists.
KELRMA_BATCH_API int glow_kernel_side_for(int width, int height, float size);

// The kernel's side n, and its reach r = (n - 1) / 2: a region needs the
// source pixels within r of it (the halo; the depth of a dask overlap).
KELRMA_BATCH_API int glow_kernel_side(GlowKernel const* kernel);
KELRMA_BATCH_API int glow_kernel_reach(GlowKernel const* kernel);

// The glow of `region` of the image the kernel was built for.
// source: the pixels of image rectangle `available` (RGBA floats, pixel
// (x, y) of the image at source[4 * ((y - available.y0) * sourceRowPixels +
// x - available.x0)]), which must lie in the image and hold the region grown
// by the reach on each side, clipped to the image. destination: the region's
// pixels, pixel (x, y) at destination[4 * ((y - region.y0) *
// destinationRowPixels + x - region.x0)]; nothing outside the region is
// written. The destination must not overlap the source, except in place:
// destination at the region's own pixels of the source, with the same row
// length (then no other call may read those pixels while this one runs).
// Refused and out_of_memory write nothing and call no callback. A region of
// no pixels is done at once.
KELRMA_BATCH_API GlowStatus glow_region(GlowKernel const* kernel, float const* source,
                                        Rect available, std::size_t sourceRowPixels, Rect region,
                                        float* destination, std::size_t destinationRowPixels,
                                        GlowWatch const* watch);

}  // namespace kelrma
