// The array interface's noise: the points in blocks through the copy of the
// array noise picked for this processor (batch/noise_batch.h).
#include <kelrma/noise.h>

#include <algorithm>

#include "batch/noise_batch.h"

namespace kelrma {

namespace {

// Points with a stride other than 1 are copied, a chunk at a time, into
// contiguous arrays, which is what the blocks load from. block(x, y, z, n,
// out) with null for each coordinate not used.
constexpr std::size_t kChunk = 256;

template <class Block>
void over_points(Points const& p, int used, float* out, Block block) {
    if (p.count == 0) return;
    float const* x = used >= 1 ? p.x : nullptr;
    float const* y = used >= 2 ? p.y : nullptr;
    float const* z = used >= 3 ? p.z : nullptr;
    if (p.stride == 1 || x == nullptr) {
        block(x, y, z, p.count, out);
        return;
    }
    float bx[kChunk], by[kChunk], bz[kChunk];
    for (std::size_t i = 0; i < p.count; i += kChunk) {
        const std::size_t n = std::min(kChunk, p.count - i);
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t k = (i + j) * p.stride;
            bx[j] = x[k];
            if (y != nullptr) by[j] = y[k];
            if (z != nullptr) bz[j] = z[k];
        }
        block(bx, y != nullptr ? by : nullptr, z != nullptr ? bz : nullptr, n, out + i);
    }
}

// The coordinates a dimension uses: x, y and z for 3, none for an
// unsupported one.
int used_coordinates(int dimension) { return dimension >= 1 && dimension <= 3 ? dimension : 0; }

void run(kel::batch::NoiseBlockFn f, int dimension, Points const& points, float* out) {
    over_points(points, used_coordinates(dimension), out,
                [&](float const* x, float const* y, float const* z, std::size_t n, float* o) {
                    f(dimension, x, y, z, n, o);
                });
}

void run(kel::batch::FractalBlockFn f, Fractal const& fractal, Points const& points, float* out) {
    over_points(points, used_coordinates(fractal.dimension), out,
                [&](float const* x, float const* y, float const* z, std::size_t n, float* o) {
                    f(fractal, x, y, z, n, o);
                });
}

}  // namespace

void vnoise(int dimension, Points const& points, float* out) {
    run(kel::batch::noise_copy().vnoise, dimension, points, out);
}

void normalize_vnoise(int dimension, Points const& points, float* out) {
    run(kel::batch::noise_copy().normalize_vnoise, dimension, points, out);
}

void gnoise(int dimension, Points const& points, float* out) {
    run(kel::batch::noise_copy().gnoise, dimension, points, out);
}

void normalize_gnoise(int dimension, Points const& points, float* out) {
    run(kel::batch::noise_copy().normalize_gnoise, dimension, points, out);
}

void fbm(Fractal const& fractal, Points const& points, float* out) {
    run(kel::batch::noise_copy().fbm, fractal, points, out);
}

void turbulence(Fractal const& fractal, Points const& points, float* out) {
    run(kel::batch::noise_copy().turbulence, fractal, points, out);
}

char const* instruction_set() { return kel::batch::noise_copy().name; }

}  // namespace kelrma
