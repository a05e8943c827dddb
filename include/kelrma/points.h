// kelrma: the array interface of KELRmaShaders. Shared records.
#pragma once

#include <cstddef>

#include <kelrma/api.h>

namespace kelrma {

// An RGB colour of three floats, laid out as the classic interface's
// Text3DRGB, so arrays of either may be passed for the other.
struct Rgb {
    float r, g, b;
};

// `count` points; point i has its coordinates at x[i * stride],
// y[i * stride] and z[i * stride]. The coordinates a call does not use (y in
// one dimension, z in one and two) are never read and may be null.
struct Points {
    float const* x = nullptr;
    float const* y = nullptr;
    float const* z = nullptr;
    std::size_t count = 0;
    std::size_t stride = 1;
};

// Three arrays of `count` coordinates each (y and z may be null where unused).
inline Points separate(float const* x, float const* y, float const* z, std::size_t count) {
    return Points{x, y, z, count, 1};
}

// One array of `count` points of `components` floats each (x, y, z in order),
// as an (N, 3) or (N, 2) array holds them.
inline Points interleaved(float const* xyz, std::size_t count, std::size_t components = 3) {
    return Points{xyz, components > 1 ? xyz + 1 : nullptr, components > 2 ? xyz + 2 : nullptr,
                  count, components};
}

}  // namespace kelrma
