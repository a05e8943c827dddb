// Images and whole-image references for the region glow's tests: a random
// image, the classic Glow of all of it, and a tiling of it glowed region by
// region.
#pragma once

#include <KELRmaShaders.h>
#include <kelrma/glow.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

namespace region_test {

// Dim pixels and, at `density`, glow sources (one channel at 1.2); every
// pixel on the image's edges and on the lines x = k * edgeEvery, y = k *
// edgeEvery (the tile edges of a tiling by that side) is a source too, with
// its neighbours on either side.
inline std::vector<float> image(std::mt19937& g, int w, int h, float density, int edgeEvery) {
    std::uniform_real_distribution<float> dim(0.0f, 0.6f), unit(0.0f, 1.0f);
    std::vector<float> im(4 * static_cast<std::size_t>(w) * h);
    auto on_edge = [&](int v, int side) {
        if (v == 0 || v == side - 1) return true;
        if (edgeEvery <= 0) return false;
        const int m = v % edgeEvery;
        return m == 0 || m == 1 || m == edgeEvery - 1;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* p = &im[4 * (static_cast<std::size_t>(y) * w + x)];
            for (int c = 0; c < 4; ++c) p[c] = dim(g);
            const bool edge = (on_edge(x, w) || on_edge(y, h)) && unit(g) < 0.5f;
            if (edge || unit(g) < density) p[std::uniform_int_distribution<int>(0, 2)(g)] = 1.2f;
        }
    return im;
}

inline std::vector<float> whole_glow(std::vector<float> const& src, int w, int h,
                                     kelrma::GlowParams const& p) {
    std::vector<float> copy = src, dst(src.size(), -7.0f);
    Glow(copy.data(), dst.data(), w, h, p.threshold, p.size, p.intensity, p.hue, p.saturation,
         p.use_hls, p.ring_intensity, p.ring_width, p.ray_length, p.ray_regularity);
    return dst;
}

inline bool same_bits(float const* a, float const* b, std::size_t floats) {
    return std::memcmp(a, b, floats * sizeof(float)) == 0;
}

// Whether rows [y0, y1) of the region's pixels in `dst` (row length
// dstRow) equal that rectangle of the whole-image result.
inline bool region_matches(std::vector<float> const& whole, int w, kelrma::Rect r,
                           float const* dst, std::size_t dstRow, int y0, int y1) {
    const std::size_t cols = static_cast<std::size_t>(r.x1 - r.x0);
    for (int y = y0; y < y1; ++y) {
        float const* want = &whole[4 * (static_cast<std::size_t>(y) * w + r.x0)];
        float const* got = dst + 4 * static_cast<std::size_t>(y - r.y0) * dstRow;
        if (!same_bits(want, got, 4 * cols)) return false;
    }
    return true;
}

}  // namespace region_test
