// Rendering a texture into an image, flat or on a lit sphere, with the rows
// shared out among threads.
#ifndef KELRMA_TOOL_RENDER_H
#define KELRMA_TOOL_RENDER_H

#include "image.h"
#include "options.h"
#include "progress.h"
#include "texture.h"

namespace kelrma_tool {

struct RenderSettings {
    int width = 512;
    int height = 512;
    Region region;
    float z = 0.0f;
    bool sphere = false;
    int threads = 0;  // 0: one per core
    ProgressStyle progress = ProgressStyle::Off;
};

// Flat: pixel centres map linearly onto the region, x to the right, y up
// (the top row is at region.y1), at depth z.
// Sphere: a sphere filling the image, lit from the upper left, with the solid
// texture evaluated at its surface: the region's centre is the sphere's
// centre and half the region's width its radius in texture space (a (u, v)
// texture is wrapped by longitude and latitude instead).
// The result does not depend on the number of threads. Throws a ToolError
// with status 130 when SIGINT arrives.
Image render(Texture const& texture, RenderSettings const& settings);

}  // namespace kelrma_tool

#endif
