// The kelrmashaders extension module: every export of the library, over
// NumPy arrays, through the public header only.
#include "bindings.h"

PYBIND11_MODULE(_kelrmashaders, m) {
    m.doc() = "Procedural shading functions over NumPy arrays (the KELRmaShaders library).";
    kelrma_py::add_kit(m);
    kelrma_py::add_noise(m);
    kelrma_py::add_textures(m);
    kelrma_py::add_glow(m);
    m.attr("__version__") = KELRMASHADERS_VERSION_STRING;
}
