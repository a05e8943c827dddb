// A synthetic HDR night scene to try the glow on: a dark sky over a darker
// ground, a row of bright point lights of several colours and a bright neon
// line, all far above 1.0. Plain C++, shared by the tool and the web
// playground so both glow the same pixels.
#ifndef KELRMA_TOOL_SCENE_IMAGE_H
#define KELRMA_TOOL_SCENE_IMAGE_H

#include "image.h"

namespace kelrma_tool {

// Linear RGBA, alpha 1, any size from 1 x 1.
Image make_scene(int width, int height);

}  // namespace kelrma_tool

#endif
