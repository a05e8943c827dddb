// Noise and textures through the array library (libkelrma): a call whose
// per-call parameters are one value each hands whole runs of points to one
// array call; a call that broadcasts parameters varying from point to point
// takes the per-point road, one array call of one point each, so that
// every result comes from the same library and the same noise tables.
#ifndef KELRMA_PY_BATCH_H
#define KELRMA_PY_BATCH_H

#include <kelrma/kelrma.h>

#include <cstdint>

#include "broadcast.h"

namespace kelrma_py {

static_assert(sizeof(kelrma::Rgb) == 3 * sizeof(float), "kelrma::Rgb layout");

// Whether the operand has elements and every one is the same: its array
// has one element, or it is broadcast along every axis it has. (An empty
// one has no first element to read; the per-point road does nothing.)
inline bool uniform(Operand const& op) {
    if (op.array.size() == 0) return false;
    for (std::size_t d = 0; d < op.shape.size(); ++d)
        if (op.shape[d] != 1 && op.strides[d] != 0) return false;
    return true;
}

// The first (for a uniform operand, the only) element.
inline char const* first(Operand const& op) { return static_cast<char const*>(op.array.data()); }

inline kelrma::Rgb rgb_of(Text3DRGB c) { return {c.r, c.g, c.b}; }
inline kelrma::Rgb first_rgb(Operand const& op) {
    return rgb_of(read_rgb(first(op), op.channel_stride));
}

// One point for the per-point road.
inline kelrma::Points one_point(float const& x, float const& y, float const& z) {
    return kelrma::Points{&x, &y, &z, 1, 1};
}

// call(points, out) over `count` points whose coordinates start at x, y, z
// and step sx, sy, sz bytes. Points whose three coordinates step alike (an
// (N, 3) array, three arrays of one layout, a strided view of either) go to
// the array library where they are; any other layout (a broadcast
// coordinate, unaligned data) is gathered into blocks first.
template <class Call>
void points_run(std::array<char const*, 3> const& at, std::array<ssize, 3> const& step, ssize count,
                float* out, int channels, Call const& call) {
    auto aligned = [](char const* p) {
        return reinterpret_cast<std::uintptr_t>(p) % alignof(float) == 0;
    };
    ssize const s = step[0];
    if (s > 0 && s % ssize(sizeof(float)) == 0 && step[1] == s && step[2] == s && aligned(at[0]) &&
        aligned(at[1]) && aligned(at[2])) {
        call(kelrma::Points{reinterpret_cast<float const*>(at[0]),
                            reinterpret_cast<float const*>(at[1]),
                            reinterpret_cast<float const*>(at[2]), std::size_t(count),
                            std::size_t(s) / sizeof(float)},
             out);
        return;
    }
    constexpr ssize kBlock = 512;
    float x[kBlock], y[kBlock], z[kBlock];
    for (ssize i = 0; i < count; i += kBlock) {
        ssize const n = std::min(kBlock, count - i);
        for (ssize j = 0; j < n; ++j) {
            x[j] = read_float(at[0] + (i + j) * step[0]);
            y[j] = read_float(at[1] + (i + j) * step[1]);
            z[j] = read_float(at[2] + (i + j) * step[2]);
        }
        call(kelrma::separate(x, y, z, std::size_t(n)), out + i * channels);
    }
}

// The result over the broadcast shape of the points and the (uniform)
// parameters, each run of points through call(points, out).
template <class Call>
py::object map_points(std::array<Operand, 3>& xyz, std::vector<Operand*> const& params,
                      int channels, int threads, Call call) {
    std::vector<Operand*> all{&xyz[0], &xyz[1], &xyz[2]};
    all.insert(all.end(), params.begin(), params.end());
    broadcast(all);  // the points take the whole call's shape
    return map_runs<float>(
        std::array<Operand*, 3>{&xyz[0], &xyz[1], &xyz[2]}, channels, threads,
        [&call, channels](std::array<char const*, 3> const& at, std::array<ssize, 3> const& step,
                          ssize count,
                          float* out) { points_run(at, step, count, out, channels, call); });
}

}  // namespace kelrma_py

#endif
