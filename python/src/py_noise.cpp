// Lattice noise and its fractal sums over arrays of points, through the array
// library.
#include "batch.h"
#include "bindings.h"

namespace kelrma_py {

namespace {

using namespace pybind11::literals;

using NoiseCall = void (*)(int, kelrma::Points const&, float*);
using FractalCall = void (*)(kelrma::Fractal const&, kelrma::Points const&, float*);

// Shared body of the four noise functions, with three roads: plain Python scalars go directly to
// F, one dimension for the whole call lets F work on batches of points, and a varying dimension
// forces one F call per element. F is a template argument, so it adds no capture to the lambdas.
template <NoiseCall F>
py::object noise(py::handle dimension, py::handle x, py::handle y, py::handle z,
                 py::handle threads) {
    int d0;
    float x0, y0, z0;
    // The plain_ helpers fill their variable and return true for a scalar they can take; the &&
    // chain stops at the first refusal, after which d0 to z0 must not be used. thread_count is
    // called here as well, so the threads argument is examined even though a single point needs no
    // threads.
    if (plain_int(dimension, d0) && plain_float(x, x0) && plain_float(y, y0) &&
        plain_float(z, z0) && thread_count(threads) >= 0) {
        float r;
        F(d0, one_point(x0, y0, z0), &r);
        return numpy_scalar(r);
    }
    std::array<Operand, 3> xyz = points(x, y, z);
    Operand d = make_operand(dimension, "dimension", Kind::Int);
    int const t = thread_count(threads);
    // The batch functions take a single dimension for all their points, so this road is open only
    // when d does not vary. Its value is captured in dim, and &d is still handed to map_points
    // with the other parameters.
    if (uniform(d)) {
        int const dim = read_int(first(d));
        return map_points(xyz, {&d}, 1, t,
                          [dim](kelrma::Points const& p, float* o) { F(dim, p, o); });
    }
    // The order of this pointer list fixes the indices used in the lambda: 0 is the dimension, 1
    // to 3 are the coordinates. A change in one place needs the same change in the other.
    return map<float>(std::array<Operand*, 4>{&d, &xyz[0], &xyz[1], &xyz[2]}, 1, t,
                      [](std::array<char const*, 4> const& p, float* o) {
                          // The coordinates are kept in locals that live through the call to F, so
                          // the Points built from them stays valid even if it refers to its
                          // arguments instead of copying them.
                          float const px = read_float(p[1]), py = read_float(p[2]),
                                      pz = read_float(p[3]);
                          F(read_int(p[0]), one_point(px, py, pz), o);
                      });
}

// Follows the same three roads as noise, with octaves, lacunarity and gain joining the dimension
// as values that must all be constant before points can be batched.
template <FractalCall F>
py::object fractal(py::handle dimension, py::handle x, py::handle y, py::handle z,
                   py::handle octaves, py::handle lacunarity, py::handle gain, py::handle threads) {
    int d0;
    float x0, y0, z0, o0, l0, g0;
    if (plain_int(dimension, d0) && plain_float(x, x0) && plain_float(y, y0) &&
        plain_float(z, z0) && plain_float(octaves, o0) && plain_float(lacunarity, l0) &&
        plain_float(gain, g0) && thread_count(threads) >= 0) {
        float r;
        F(kelrma::Fractal{d0, o0, l0, g0}, one_point(x0, y0, z0), &r);
        return numpy_scalar(r);
    }
    std::array<Operand, 3> xyz = points(x, y, z);
    Operand d = make_operand(dimension, "dimension", Kind::Int);
    Operand oc = make_operand(octaves, "octaves", Kind::Float);
    Operand la = make_operand(lacunarity, "lacunarity", Kind::Float);
    Operand ga = make_operand(gain, "gain", Kind::Float);
    int const t = thread_count(threads);
    if (uniform(d) && uniform(oc) && uniform(la) && uniform(ga)) {
        // Fractal is filled by position: dimension, octaves, lacunarity, gain. The last three are
        // all floats, so exchanging two of them would compile and silently change the noise.
        kelrma::Fractal const f{read_int(first(d)), read_float(first(oc)), read_float(first(la)),
                                read_float(first(ga))};
        return map_points(xyz, {&d, &oc, &la, &ga}, 1, t,
                          [f](kelrma::Points const& p, float* o) { F(f, p, o); });
    }
    return map<float>(
        std::array<Operand*, 7>{&d, &xyz[0], &xyz[1], &xyz[2], &oc, &la, &ga}, 1, t,
        [](std::array<char const*, 7> const& p, float* o) {
            float const px = read_float(p[1]), py = read_float(p[2]), pz = read_float(p[3]);
            // The indices follow the pointer list above: 0 is the dimension, 1 to 3 the point, 4
            // to 6 octaves, lacunarity and gain. A Fractal is built for each element because any
            // of the four may differ from one to the next.
            F(kelrma::Fractal{read_int(p[0]), read_float(p[4]), read_float(p[5]), read_float(p[6])},
              one_point(px, py, pz), o);
        });
}

constexpr char const* kArrays =
    "\n\nThe point comes as x, y, z, or as x of shape (..., 3) with y and z left out. "
    "Arguments broadcast like NumPy ufuncs; the result is a float32 array of the broadcast "
    "shape (a NumPy scalar for scalar arguments). threads: None or 0 uses every core for "
    "large arrays, 1 runs on the calling thread; every element is the same bits either way.";

constexpr char const* kNoiseCommon =
    " Dimension 1, 2 or 3 reads x, x and y, or all three; any other dimension gives 0 (0.5 in "
    "the normalised forms). Every axis repeats with period 256. A coordinate of magnitude 2^31 "
    "or more is reduced exactly modulo 256; an infinite or not-a-number coordinate that is "
    "used gives 0 (0.5 normalised).";

std::string noise_doc(char const* first) { return std::string(first) + kNoiseCommon + kArrays; }

}  // namespace

void add_noise(py::module_& m) {
    auto const kw = py::kw_only();
    auto const th = "threads"_a = py::none();
    auto const y = "y"_a = py::none();
    auto const z = "z"_a = py::none();

    m.def("vnoise", &noise<kelrma::vnoise>, "dimension"_a, "x"_a, y, z, kw, th,
          noise_doc("Value noise: a cubic cardinal spline through the four nearest lattice "
                    "values along each axis. Equals the lattice value at lattice points; roughly "
                    "in [-1, 1] but not clamped (the spline overshoots).")
              .c_str());
    m.def("normalize_vnoise", &noise<kelrma::normalize_vnoise>, "dimension"_a, "x"_a, y, z, kw, th,
          noise_doc("(vnoise + 1) * 0.5 in double, rounded; not clamped.").c_str());
    m.def("gnoise", &noise<kelrma::gnoise>, "dimension"_a, "x"_a, y, z, kw, th,
          noise_doc("Gradient noise: unit gradients at the lattice points dotted with the offset "
                    "to the point, blended with t*t*(3 - 2t). Exactly 0 at every lattice point; "
                    "roughly in [-1, 1].")
              .c_str());
    m.def("normalize_gnoise", &noise<kelrma::normalize_gnoise>, "dimension"_a, "x"_a, y, z, kw, th,
          noise_doc("(gnoise + 1) * 0.5 in double, rounded; not clamped.").c_str());

    // Appended to both fractal docstrings. For example, octaves = 2.5 with gain 0.5 runs three
    // octaves with amplitudes 1, 0.5 and 0.25, while W is 0.5 + 0.25 + 0.125 = 0.875.
    constexpr char const* kFractal =
        " Octave n (from 0) samples the point times lacunarity^n with amplitude gain^n; the "
        "octave count is rounded up (2.5 runs three), at most 1024 run. With W = gain + gain^2 "
        "+ ... + gain^N, the result is clamped to [0, 1]. A count not above 0 (or not a "
        "number), gain 0, or any W not above 0 gives 0; the result is never not-a-number.";
    // The kelrma tool's defaults.
    auto const octaves = "octaves"_a = 6.0f;
    auto const lacunarity = "lacunarity"_a = 2.0f;
    auto const gain = "gain"_a = 0.5f;
    // An octave sum S of 0 lands on 0.5, the middle of the clamped range. y and z come before
    // octaves in the argument order, so a packed x is best followed by keywords.
    m.def("fbm", &fractal<kelrma::fbm>, "dimension"_a, "x"_a, y, z, octaves, lacunarity, gain, kw,
          th,
          (std::string("Fractional Brownian motion of gnoise: 2 * S / sqrt(W) + 0.5 for the sum "
                       "S of the weighted octaves.") +
           kFractal + kArrays)
              .c_str());
    // k uses the octave count before it is rounded up, so 2.5 and 3 octaves run the same samples
    // but are scaled differently. With octaves = 5 and gain = 0.5, k is 4.1 - 0.5 = 3.6 and c is
    // -0.2 - 0.1 = -0.3.
    m.def("turbulence", &fractal<kelrma::turbulence>, "dimension"_a, "x"_a, y, z, octaves,
          lacunarity, gain, kw, th,
          (std::string("Turbulence: k * S / sqrt(W) + c for the sum S of the octaves' absolute "
                       "values, k = 4.1 - (octaves - 2) / 6 (the count as given), c = -0.2 - "
                       "0.2 * gain.") +
           kFractal + kArrays)
              .c_str());
}

}  // namespace kelrma_py
