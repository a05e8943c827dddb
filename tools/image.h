// The preview tool's image: RGBA floats, rows top to bottom, the layout the
// glow filter's array form expects, so an Image can be handed to the library
// as it is.
#ifndef KELRMA_TOOL_IMAGE_H
#define KELRMA_TOOL_IMAGE_H

#include <cstddef>
#include <vector>

namespace kelrma_tool {

// How the values of an image are meant. Colours the library computes are
// linear light and get the sRGB curve when written to an 8-bit PNG. Noise
// values are not light: a PNG shows them as grey levels directly (0.5 is
// grey 128), so a picture of the noise reads as the noise value.
enum class Transfer {
    Linear,
    Display
};

struct Image {
    int width = 0;
    int height = 0;
    Transfer transfer = Transfer::Linear;
    std::vector<float> rgba;  // 4 floats per pixel, pixel (x, y) at 4 * (y * width + x)

    Image() = default;
    Image(int w, int h) : width(w), height(h), rgba(std::size_t(w) * std::size_t(h) * 4, 0.0f) {}

    float* pixel(int x, int y) {
        return &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
    }
    float const* pixel(int x, int y) const {
        return &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
    }
};

}  // namespace kelrma_tool

#endif
