// Internal: the glow's composition pass. The accumulated glow is brought
// into range and composited over each source pixel into the destination.
#pragma once

#include <KELRmaShaders.h>

#include "glow/watch.h"

namespace kel {

// Where the composition reads its source pixels and writes its destination
// pixels: the arrays, or the pixel callbacks when both are given.
struct PixelAccess {
    void* source;
    void* destination;
    GlowPixelCallback readPixel;   // null: the arrays
    GlowPixelCallback writePixel;  // null: the arrays
    bool callbacks() const { return readPixel != nullptr && writePixel != nullptr; }
};

// The composition pass over the whole-image accumulation buffer (3 floats a
// pixel), column by column, with a poll before every column and a report
// after it; a poll that asks to stop leaves the remaining columns as they
// were.
void compose_columns(float const* acc, int width, int height, PixelAccess const& pixels, int useHLS,
                     Watch& watch);

}  // namespace kel
