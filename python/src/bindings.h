// The registration functions of the module's areas, and the helpers they
// share for functions whose arguments are all scalars.
#ifndef KELRMA_PY_BINDINGS_H
#define KELRMA_PY_BINDINGS_H

#include <utility>

#include "broadcast.h"

namespace kelrma_py {

void add_kit(py::module_& m);
void add_noise(py::module_& m);
void add_textures(py::module_& m);
void add_glow(py::module_& m);

template <std::size_t, class T>
using Always = T;

// f over broadcast float arguments; the result has f's type.
template <class F, std::size_t N, std::size_t... I>
py::object floats_impl(F f, std::array<py::handle, N> const& args,
                       std::array<char const*, N> const& names, py::handle threads,
                       std::index_sequence<I...>) {
    std::array<float, N> plain;
    if ((plain_float(args[I], plain[I]) && ...)) {
        (void)thread_count(threads);  // still checked
        return numpy_scalar(f(plain[I]...));
    }
    std::array<Operand, N> ops{make_operand(args[I], names[I], Kind::Float)...};
    std::array<Operand*, N> ptrs{&ops[I]...};
    using R = decltype(f(Always<I, float>{}...));
    return map<R>(ptrs, 1, thread_count(threads),
                  [f](std::array<char const*, N> const& p, R* o) { *o = f(read_float(p[I])...); });
}

template <std::size_t N, class F>
py::object floats(F f, std::array<py::handle, N> const& args,
                  std::array<char const*, N> const& names, py::handle threads) {
    return floats_impl(f, args, names, threads, std::make_index_sequence<N>());
}

}  // namespace kelrma_py

#endif
