// The array interface's noise: each point as the classic export computes it.
#include <kelrma/noise.h>

#include "noise/noise.h"

namespace kelrma {

namespace {

template <class F>
void each_point(int dimension, Points const& p, float* out, F f) {
    for (std::size_t i = 0; i < p.count; ++i) {
        const std::size_t k = i * p.stride;
        const float x = dimension >= 1 && dimension <= 3 ? p.x[k] : 0.0f;
        const float y = dimension == 2 || dimension == 3 ? p.y[k] : 0.0f;
        const float z = dimension == 3 ? p.z[k] : 0.0f;
        out[i] = f(x, y, z);
    }
}

}  // namespace

void vnoise(int dimension, Points const& points, float* out) {
    each_point(dimension, points, out,
               [&](float x, float y, float z) { return kel::vnoise(dimension, x, y, z); });
}

void normalize_vnoise(int dimension, Points const& points, float* out) {
    each_point(dimension, points, out, [&](float x, float y, float z) {
        return static_cast<float>((kel::vnoise(dimension, x, y, z) + 1.0) * 0.5);
    });
}

void gnoise(int dimension, Points const& points, float* out) {
    each_point(dimension, points, out,
               [&](float x, float y, float z) { return kel::gnoise(dimension, x, y, z); });
}

void normalize_gnoise(int dimension, Points const& points, float* out) {
    each_point(dimension, points, out, [&](float x, float y, float z) {
        return static_cast<float>((kel::gnoise(dimension, x, y, z) + 1.0) * 0.5);
    });
}

void fbm(Fractal const& f, Points const& points, float* out) {
    each_point(f.dimension, points, out, [&](float x, float y, float z) {
        return kel::fbm(f.dimension, x, y, z, f.octaves, f.lacunarity, f.gain);
    });
}

void turbulence(Fractal const& f, Points const& points, float* out) {
    each_point(f.dimension, points, out, [&](float x, float y, float z) {
        return kel::turbulence(f.dimension, x, y, z, f.octaves, f.lacunarity, f.gain);
    });
}

char const* instruction_set() { return "scalar"; }

}  // namespace kelrma
