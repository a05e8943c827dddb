/*
 * Blends the accumulated glow over the source one column at a time, so a stop request takes effect
 * between columns, never inside one. Each column goes either pixel by pixel through the callbacks
 * or straight through the arrays.
 */
#include "glow/compose.h"

#include <cstddef>

#include "glow/compose_pixel.h"
#include "glow/copies.h"

namespace kel {
namespace {

// The record the read callback filled, updated as four floats and handed
// to the write callback.
void compose_through_callbacks(float const* acc, int x, int height, std::size_t accRowFloats,
                               PixelAccess const& pixels, bool hls) {
    for (int y = 0; y < height; ++y) {
        // Zeroed first, so a channel the read callback leaves unset composes as 0 rather than as
        // an indeterminate value.
        KELRgdGlowColor px{0.0f, 0.0f, 0.0f, 0.0f};
        pixels.readPixel(pixels.source, x, y, px);
        float f[4] = {px.r, px.g, px.b, px.a};
        compose_pixel(acc + static_cast<std::size_t>(y) * accRowFloats, f, f, hls);
        px = KELRgdGlowColor{f[0], f[1], f[2], f[3]};
        pixels.writePixel(pixels.destination, x, y, px);
    }
}

}  // namespace

void compose_columns(float const* acc, int width, int height, PixelAccess const& pixels, int useHLS,
                     Watch& watch) {
    const std::size_t w = static_cast<std::size_t>(width);
    float const* src = static_cast<float const*>(pixels.source);
    float* dst = static_cast<float*>(pixels.destination);
    for (int x = 0; x < width; ++x) {
        if (watch.stop_requested()) return;
        const std::size_t c = static_cast<std::size_t>(x);
        // Both layouts are row-major, so stepping down a column strides a whole row: at width 100,
        // column 2 starts at acc + 6 and src + 8, with steps of 300 and 400 floats.
        if (pixels.callbacks())
            compose_through_callbacks(acc + 3 * c, x, height, 3 * w, pixels, useHLS != 0);
        else
            compose_pixels(acc + 3 * c, 3 * w, src + 4 * c, dst + 4 * c, 4 * w,
                           static_cast<std::size_t>(height), useHLS);
        watch.column_done();
    }
}

}  // namespace kel
