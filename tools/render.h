// Rendering a texture into an image, flat or on a lit sphere, with the rows
// shared out among threads.
#ifndef KELRMA_TOOL_RENDER_H
#define KELRMA_TOOL_RENDER_H

#include "image.h"
#include "options.h"
#include "progress.h"
#include "texture.h"
#include "view.h"

namespace kelrma_tool {

// The view (see view.h) and how to render it.
struct RenderSettings : View {
    int threads = 0;  // 0: one per core
    ProgressStyle progress = ProgressStyle::Off;
};

// The result does not depend on the number of threads. Throws a ToolError
// with status 130 when SIGINT arrives.
Image render(Texture const& texture, RenderSettings const& settings);

}  // namespace kelrma_tool

#endif
