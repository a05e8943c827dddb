// Element-wise calls over NumPy arrays: operands are converted as NumPy would,
// broadcast as ufuncs do, and the loop runs in C++ without the GIL, over
// several threads when the array is large. Each element is one call of the
// scalar export, so the result does not depend on the thread count.
#ifndef KELRMA_PY_BROADCAST_H
#define KELRMA_PY_BROADCAST_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "KELRmaShaders.h"

namespace kelrma_py {

namespace py = pybind11;
using ssize = py::ssize_t;

// What an operand's elements are converted to.
enum class Kind {
    Float,   // float32; bool, integer and float inputs
    Int,     // int32; bool and integer inputs
    Byte,    // uint8; bool and integer inputs, wrapped as a C cast would
    Colour,  // float32 with a trailing axis of 3
};

// One converted input: the array (kept alive), its element pointer, and its
// byte strides over the broadcast shape (0 along broadcast axes).
struct Operand {
    char const* name;
    Kind kind;
    py::array array;
    std::vector<ssize> shape;  // without the colour axis
    std::vector<ssize> strides;
    ssize channel_stride = 0;  // colours only
};

// Converts obj for the named parameter, raising TypeError for inputs whose
// dtype has no meaningful conversion and ValueError for a colour without a
// trailing axis of 3.
Operand make_operand(py::handle obj, char const* name, Kind kind);

// The threads= argument: None or 0 means one per core; negative is refused.
int thread_count(py::handle threads);

// The threads a call over `total` elements runs on, for a threads= value
// from thread_count: one for small work, every core for 0.
int threads_for(ssize total, int threads);

// Splits one (..., n) points array into n operands viewing its last axis.
// Raises ValueError naming the expected shape.
std::vector<Operand> split_points(py::handle points, char const* name, int n);

// Runs body(first, last) over [0, total), on one thread when the work is small
// or threads is 1, otherwise on up to `threads` threads taking chunks in turn.
// The GIL must already be released.
void parallel_for(ssize total, int threads, std::function<void(ssize, ssize)> const& body);

// The broadcast shape of the operands (NumPy's rules), with each operand's
// strides laid out over it. Raises ValueError naming the operands' shapes.
std::vector<ssize> broadcast(std::vector<Operand*> const& ops);

// The point of a noise or texture call: x, y and z separately, or all three
// as x of shape (..., 3) with y and z left as None.
std::array<Operand, 3> points(py::handle x, py::handle y, py::handle z);

// A colour given as a 3-sequence, for the records a call holds fixed.
Text3DRGB colour_value(py::handle obj, char const* name);

// Up to `most` (colour, value) pairs; the missing ones get -1 (off).
// Raises ValueError for more pairs or a malformed one.
std::vector<ColorCursor> colour_keys(py::handle keys, char const* name, std::size_t most);

// a as a C-contiguous array of T: a itself when it is one (read-only arrays
// included: callers only read it), else NumPy's converted copy, so that a
// copy too large to make raises NumPy's MemoryError. Conversions are
// NumPy's unsafe casts; the caller checks the dtype's kind first.
template <class T>
py::array_t<T, py::array::c_style> contiguous(py::array a) {
    py::object const converted = a.attr("astype")(py::dtype::of<T>(), py::arg("casting") = "unsafe",
                                                  py::arg("copy") = false);
    py::object c = py::module_::import("numpy").attr("ascontiguousarray")(converted);
    return py::reinterpret_steal<py::array_t<T, py::array::c_style>>(c.release());
}

// Plain Python numbers (float, int, bool) take a short road past the arrays,
// with the conversions NumPy would make: a float rounded to float32, an int
// converted once, an integer parameter wrapped to 32 bits. False when the
// object is anything else (the array road then takes it).
bool plain_float(py::handle h, float& out);
bool plain_int(py::handle h, int& out);
// A NumPy scalar of the result's type, as a 0-d call returns.
py::object numpy_scalar(float v);
py::object numpy_scalar(int v);

inline float read_float(char const* p) {
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline int read_int(char const* p) {
    int v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline Text3DRGB read_rgb(char const* p, ssize cs) {
    return {read_float(p), read_float(p + cs), read_float(p + 2 * cs)};
}

// The element pointers k steps along the innermost axis, formed as values
// so that they stay in registers.
template <std::size_t N, std::size_t... I>
inline std::array<char const*, N> offsets(std::array<char const*, N> const& base,
                                          std::array<ssize, N> const& step, ssize k,
                                          std::index_sequence<I...>) {
    return {base[I] + k * step[I]...};
}

// Calls run(pointers, steps, count, out) for every run of elements along the
// innermost axis of the broadcast shape: pointers[i] addresses operand i's
// first element of the run and steps[i] its byte step along the run; out
// holds the run's count * channels Out values, contiguous. Returns a
// C-contiguous array of the broadcast shape, with a trailing axis when
// channels > 1; a 0-d result comes back as a NumPy scalar.
template <class Out, std::size_t N, class Run>
py::object map_runs(std::array<Operand*, N> ops, int channels, int threads, Run run) {
    std::vector<Operand*> list(ops.begin(), ops.end());
    std::vector<ssize> const shape = broadcast(list);
    std::vector<ssize> out_shape = shape;
    if (channels > 1) out_shape.push_back(channels);
    py::array_t<Out> result(out_shape);
    Out* out = result.mutable_data();
    ssize total = 1;
    for (ssize s : shape) total *= s;
    int const dims = static_cast<int>(shape.size());

    {
        py::gil_scoped_release unlocked;
        parallel_for(total, threads, [&](ssize first, ssize last) {
            // Multi-index of `first`, then walk the innermost axis in runs.
            std::vector<ssize> index(static_cast<std::size_t>(dims), 0);
            ssize rest = first;
            for (int d = dims - 1; d >= 0; --d) {
                index[std::size_t(d)] = rest % shape[std::size_t(d)];
                rest /= shape[std::size_t(d)];
            }
            std::array<char const*, N> base;
            for (std::size_t i = 0; i < N; ++i) {
                char const* p = static_cast<char const*>(ops[i]->array.data());
                for (int d = 0; d < dims; ++d)
                    p += index[std::size_t(d)] * ops[i]->strides[std::size_t(d)];
                base[i] = p;
            }
            ssize const ch = channels;
            Out* o = out + first * ch;
            ssize at = first;
            ssize const inner = dims > 0 ? shape[std::size_t(dims - 1)] : 1;
            std::array<ssize, N> step;
            for (std::size_t i = 0; i < N; ++i)
                step[i] = dims > 0 ? ops[i]->strides[std::size_t(dims - 1)] : 0;
            while (at < last) {
                ssize const start = dims > 0 ? index[std::size_t(dims - 1)] : 0;
                ssize const count = std::min(inner - start, last - at);
                run(base, step, count, o);
                o += count * ch;
                at += count;
                if (at >= last) break;
                // Carry into the outer axes and recompute the row's start.
                index[std::size_t(dims - 1)] = 0;
                for (int d = dims - 2; d >= 0; --d) {
                    if (++index[std::size_t(d)] < shape[std::size_t(d)]) break;
                    index[std::size_t(d)] = 0;
                }
                for (std::size_t i = 0; i < N; ++i) {
                    char const* q = static_cast<char const*>(ops[i]->array.data());
                    for (int d = 0; d < dims - 1; ++d)
                        q += index[std::size_t(d)] * ops[i]->strides[std::size_t(d)];
                    base[i] = q;
                }
            }
        });
    }
    if (dims == 0 && channels == 1) return py::object(result[py::tuple()]);
    return std::move(result);
}

// Calls kernel(pointers, out) for every element of the broadcast shape, where
// pointers[i] addresses operand i's element and out the element's Out values
// (channels of them, contiguous); the result as map_runs gives it.
template <class Out, std::size_t N, class Kernel>
py::object map(std::array<Operand*, N> ops, int channels, int threads, Kernel kernel) {
    ssize const ch = channels;
    return map_runs<Out>(ops, channels, threads,
                         [&kernel, ch](std::array<char const*, N> const& base,
                                       std::array<ssize, N> const& step, ssize count, Out* o) {
                             // Locals, so that the stores into the result cannot
                             // alias them and the loop keeps no state in memory
                             // across the calls it makes.
                             std::array<char const*, N> const b = base;
                             std::array<ssize, N> const s = step;
                             for (ssize k = 0; k < count; ++k)
                                 kernel(offsets(b, s, k, std::make_index_sequence<N>()),
                                        o + k * ch);
                         });
}

}  // namespace kelrma_py

#endif
