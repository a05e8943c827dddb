// How a texture becomes pixels: the mapping from pixel to texture space, flat
// or on a lit sphere. Plain C++ over the public header, so every front end
// that shows the textures (the tool, the web playground) computes the same
// bits from the same code.
#ifndef KELRMA_TOOL_VIEW_H
#define KELRMA_TOOL_VIEW_H

#include <cstddef>

#include "KELRmaShaders.h"
#include "image.h"

namespace kelrma_tool {

struct Region {
    double x0 = 0.0, y0 = 0.0, x1 = 1.0, y1 = 1.0;
};

// What a view needs of a texture: its value at a point and how to show it.
class Sampler {
public:
    virtual ~Sampler() = default;
    // The colour (or the grey noise value in r, g and b) at a point.
    virtual Text3DRGB eval(float x, float y, float z) const = 0;
    // The same at count points (x[i], y[i], z[i]) into out[0 .. count):
    // views call this once per row. By default one eval per point; a sampler
    // over an array interface does the row in one call, with the same bits.
    virtual void eval_points(float const* x, float const* y, float const* z, std::size_t count,
                             Text3DRGB* out) const;
    // A (u, v) pattern: a sphere maps it by latitude and longitude rather
    // than cutting through it.
    virtual bool planar() const { return false; }
    // Noise values are shown as grey levels, not as light (see Transfer).
    virtual Transfer transfer() const { return Transfer::Linear; }
};

struct View {
    int width = 512;
    int height = 512;
    Region region;
    float z = 0.0f;
    bool sphere = false;
};

// Flat: pixel centres map linearly onto the region, x to the right, y up
// (the top row is at region.y1), at depth z.
// Sphere: a sphere filling the image, lit from the upper left, with the solid
// texture evaluated at its surface: the region's centre is the sphere's
// centre and half the region's width its radius in texture space (a planar
// texture is wrapped by longitude and latitude instead).
Text3DRGB view_pixel(Sampler const& sampler, View const& view, int px, int py);

// Pixels of rows [first, first + count) as RGBA floats (alpha 1), row after
// row, into out (count * view.width * 4 floats).
void view_rows(Sampler const& sampler, View const& view, int first, int count, float* out);

// The transfer of a rendered image: a sphere is always lit, hence linear.
inline Transfer view_transfer(Sampler const& sampler, View const& view) {
    return view.sphere ? Transfer::Linear : sampler.transfer();
}

}  // namespace kelrma_tool

#endif
