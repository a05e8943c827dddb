// The shading math kit: shaping functions, vectors, splines, colour models
// and the colour ramp.
#include <limits>

#include "bindings.h"

namespace kelrma_py {

namespace {

using namespace pybind11::literals;

// The colour conversions fill their output with this before calling the library, so a colour the
// model does not define shows as nan instead of as leftover memory.
constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();

constexpr char const* kThreadsDoc =
    "\n\nArguments broadcast like NumPy ufuncs; the result is a float32 array of the "
    "broadcast shape (a NumPy scalar for scalar arguments). threads: None or 0 uses every "
    "core for large arrays, 1 runs on the calling thread; every element is the same bits "
    "either way.";

std::string doc(char const* text) { return std::string(text) + kThreadsDoc; }
std::string doc_rgb(char const* text) {
    return std::string(text) +
           "\n\nArguments broadcast like NumPy ufuncs; the result has a trailing axis of 3. "
           "threads: as for the other array functions.";
}

// A colour model conversion: three channels in, three out, through the
// export's references. The arguments may also come as one (..., 3) array.
template <void (*F)(float, float, float, float&, float&, float&)>
py::object convert3(py::handle a, py::handle b, py::handle c, std::array<char const*, 3> names,
                    py::handle threads) {
    // Filled by one of two roads, the packed array or three separate arguments. Both leave the
    // channels in the order F takes them, so the map call below need not know which form was used.
    std::array<Operand, 3> ops;
    // The packed form is recognised by b and c both being None, so hls_to_rgb(a) reads the three
    // channels from the last axis of a. With just one of them missing it would be unclear what a
    // holds, and the next branch raises instead of guessing.
    if (b.is_none() && c.is_none()) {
        // The three elements are read without a size check, which relies on split_points returning
        // at least as many operands as the 3 asked for.
        std::vector<Operand> split = split_points(a, names[0], 3);
        ops = {split[0], split[1], split[2]};
    } else if (b.is_none() || c.is_none()) {
        throw py::value_error(std::string("give ") + names[1] + " and " + names[2] +
                              ", or all three as one array of shape (..., 3)");
    } else {
        ops = {make_operand(a, names[0], Kind::Float), make_operand(b, names[1], Kind::Float),
               make_operand(c, names[2], Kind::Float)};
    }
    // map gets pointers into the local ops array, which stays alive until this return expression
    // has been evaluated. The 3 is the number of floats written per element, and it has to match
    // what the lambda stores in o.
    return map<float>(std::array<Operand*, 3>{&ops[0], &ops[1], &ops[2]}, 3, thread_count(threads),
                      [](std::array<char const*, 3> const& p, float* o) {
                          // A value the model leaves unwritten stays not-a-number.
                          o[0] = o[1] = o[2] = kNoValue;
                          // F takes its outputs by reference and may return without touching them,
                          // which is why the fill has to come first. By the hsv_to_rgb docstring,
                          // hue 400 with s = 1 has h / 60 = 6.67, outside [0, 6), so the three nan
                          // values remain. F is a template argument, so the lambda captures
                          // nothing.
                          F(read_float(p[0]), read_float(p[1]), read_float(p[2]), o[0], o[1], o[2]);
                      });
}

// Shared body of normalize2 and normalize3. N sets how many components are read, how wide the
// result is and which library function runs. For N == 2 the z argument is never looked at, and
// normalize2 passes None for it.
template <int N>
py::object normalize(py::handle x, py::handle y, py::handle z, py::handle threads) {
    std::vector<Operand> ops;
    // For N == 3 both y and z must be None to mean packed vectors. If just one is None, split is
    // false and the check in the else branch raises, so a half-given vector never reaches
    // make_operand.
    bool const split = N == 2 ? y.is_none() : (y.is_none() && z.is_none());
    if (split) {
        ops = split_points(x, "x", N);
        // split_points was given the single name "x", so the later components get the names they
        // would carry if they had been passed separately.
        ops[1].name = "y";
        if (N == 3) ops[2].name = "z";
    } else {
        if (N == 3 && (y.is_none() || z.is_none()))
            throw py::value_error("give y and z, or the vectors as x of shape (..., 3)");
        ops.push_back(make_operand(x, "x", Kind::Float));
        ops.push_back(make_operand(y, "y", Kind::Float));
        if (N == 3) ops.push_back(make_operand(z, "z", Kind::Float));
    }
    // The addresses are taken only now that ops has its final size. A push_back after this point
    // could reallocate the vector and leave the pointers dangling.
    std::array<Operand*, N> ptrs;
    for (int i = 0; i < N; ++i) ptrs[std::size_t(i)] = &ops[std::size_t(i)];
    return map<float>(ptrs, N, thread_count(threads),
                      [](std::array<char const*, N> const& p, float* o) {
                          // Normalize2 and Normalize3 work in place through pointers, so the
                          // vector is copied into the output first and scaled there. This is also
                          // how a zero vector comes back unchanged: the copy is already the result
                          // when the library leaves it alone.
                          for (int i = 0; i < N; ++i) o[i] = read_float(p[std::size_t(i)]);
                          if constexpr (N == 2) Normalize2(&o[0], &o[1]);
                          else Normalize3(&o[0], &o[1], &o[2]);
                      });
}

// Knots as a contiguous 1-D array (n, 3 for colours) of the element type.
template <class T>
py::array_t<T, py::array::c_style> knot_array(py::handle knots, bool colours) {
    // ensure reports a failed conversion as an empty handle and not as an exception, so the result
    // has to be tested before use. The Python error is cleared so that the type_error below is the
    // one the caller sees.
    py::array a = py::array::ensure(knots);
    if (!a) {
        PyErr_Clear();
        throw py::type_error("knots: expected an array of numbers");
    }
    // NumPy kind codes: b is bool, i signed, u unsigned and f floating point. Float knots take all
    // four, byte knots refuse f, so [0.5, 1.5] raises for spline_uint instead of being truncated.
    // An empty Python list becomes a float64 array and is therefore refused for byte knots too,
    // while spline_float accepts it as zero knots.
    char const k = a.dtype().kind();
    bool const ok = std::is_same_v<T, float> ? (k == 'b' || k == 'i' || k == 'u' || k == 'f')
                                             : (k == 'b' || k == 'i' || k == 'u');
    if (!ok)
        throw py::type_error("knots: cannot convert an array of dtype " +
                             std::string(py::str(a.dtype())));
    // ndim is tested before shape(1), because asking a 1-D array for its second axis would raise
    // an index error in place of this message. An empty set of colour knots still needs the shape
    // (0, 3); a plain empty list is 1-D and is refused.
    if (colours ? (a.ndim() != 2 || a.shape(1) != 3) : a.ndim() != 1) {
        std::string got = py::str(py::tuple(a.attr("shape")));
        throw py::value_error(colours ? "knots: expected shape (n, 3), got " + got
                                      : "knots: expected a 1-D array of shape (n,), got " + got);
    }
    // The spline functions take the knot count as an int. This limit is what makes the
    // static_cast<int> in the three spline bindings lossless, so it must stay ahead of them.
    if (a.shape(0) > std::numeric_limits<int>::max())
        throw py::value_error("knots: too many knots");
    // The knots are only read: a read-only array is taken as it is, and a
    // copy is made (NumPy raising MemoryError if it cannot) only when the
    // dtype or layout needs one.
    return contiguous<T>(a);
}

}  // namespace

void add_kit(py::module_& m) {
    // kw stands before th in the registrations, which makes threads keyword-only. In the lambdas
    // the last parameter t is that threads value; where Python has an interpolation argument
    // called t, the C++ parameter is tt. Swapping the two would still compile, as both are
    // py::object.
    auto const kw = py::kw_only();
    auto const th = "threads"_a = py::none();

    m.def(
        "norvane_zorb_internal_kelrma_shaders",
        [] { return NORVANE_ZORB_INTERNAL_KELRmaShaders(); }, "Marker export: returns 1, always.");
    // The lambda takes any positional and keyword arguments and ignores them, so no call fails on
    // its argument list. Wood itself gets zeros, and one scratch array serves for all three
    // pointer parameters, so anything stored through them would land in a local.
    m.def(
        "wood",
        [](py::args, py::kwargs) {
            float const zero = 0.0f;
            int const none = 0;
            float unused[3] = {0.0f, 0.0f, 0.0f};
            return Wood(zero, zero, zero, none, zero, zero, unused, unused, unused);
        },
        "There is no wood texture: returns 0 at once and reads none of its arguments.");

    // The template count, the operand list and the name list passed to floats have to agree in
    // number and order. Worked through the documented steps, mod(-7, 3) has q = -2.33, n = -2 and
    // r = -7 + 6 = -1, and adding b gives 2.
    m.def(
        "mod",
        [](py::object a, py::object b, py::object t) {
            return floats<2>(Mod, {a, b}, {"a", "b"}, t);
        },
        "a"_a, "b"_a, kw, th,
        doc("Remainder of a by b: q = a / b in double, n = q truncated, r = a - n*b; a negative "
            "r gets b added, so for b > 0 the result is in [0, b] (a tiny negative r rounds up to "
            "b itself). mod(a, 0) == 0; an infinite or not-a-number a or b gives 0.")
            .c_str());
    m.def(
        "floor", [](py::object x, py::object t) { return floats<1>(Floor, {x}, {"x"}, t); }, "x"_a,
        kw, th,
        doc("Greatest integer not above x, as int32: saturates to the int range; not-a-number "
            "gives 0.")
            .c_str());
    // Equality counts as reached: step(0.5, 0.5) is 1. The operands are passed in the same order
    // as the Python arguments, threshold first, and swapping them would invert the result
    // everywhere except where the two are equal.
    m.def(
        "step",
        [](py::object threshold, py::object x, py::object t) {
            return floats<2>(Step, {threshold, x}, {"threshold", "x"}, t);
        },
        "threshold"_a, "x"_a, kw, th,
        doc("1 if threshold <= x, otherwise 0. Note the order: threshold first.").c_str());
    // The order of the tests matters when the bounds are crossed. With lo = 2 and hi = 1, x = 0
    // gives 2 because x < lo is met first, while x = 3 passes that test and then gives 1.
    m.def(
        "clamp",
        [](py::object x, py::object lo, py::object hi, py::object t) {
            return floats<3>(Clamp, {x, lo, hi}, {"x", "lo", "hi"}, t);
        },
        "x"_a, "lo"_a, "hi"_a, kw, th,
        doc("lo if x < lo; otherwise hi if x > hi; otherwise x (lo is tested first).").c_str());
    // tt is the blend position and t the threads setting. For example lerp(0.25, 10, 20) is 10 +
    // 10 * 0.25 = 12.5, and a position of 2 extrapolates to 30.
    m.def(
        "lerp",
        [](py::object tt, py::object x0, py::object x1, py::object t) {
            return floats<3>(Lerp, {tt, x0, x1}, {"t", "x0", "x1"}, t);
        },
        "t"_a, "x0"_a, "x1"_a, kw, th,
        doc("x0 + (x1 - x0) * t, in double, no clamping of t. Note: t comes first.").c_str());
    // Here the blend position comes last, whereas lerp takes it first. mix_float(10, 20, 0.25) is
    // 10 * 0.75 + 20 * 0.25 = 12.5; unlike lerp, a position of 2 returns y, which is 20.
    m.def(
        "mix_float",
        [](py::object x, py::object y, py::object tt, py::object t) {
            return floats<3>(MixFloat, {x, y, tt}, {"x", "y", "t"}, t);
        },
        "x"_a, "y"_a, "t"_a, kw, th,
        doc("x if t <= 0, y if t >= 1 (exactly), otherwise x*(1 - t) + y*t in double.").c_str());
    m.def(
        "mix_rgb",
        [](py::object c0, py::object c1, py::object tt, py::object t) {
            std::array<Operand, 3> ops{make_operand(c0, "c0", Kind::Colour),
                                       make_operand(c1, "c1", Kind::Colour),
                                       make_operand(tt, "t", Kind::Float)};
            // The lambda receives just the address of an element, so the distance between a
            // colour's channels has to travel with it. The strides are copied into the capture,
            // which keeps the lambda independent of the ops array.
            ssize const s0 = ops[0].channel_stride, s1 = ops[1].channel_stride;
            return map<float>(
                std::array<Operand*, 3>{&ops[0], &ops[1], &ops[2]}, 3, thread_count(t),
                [s0, s1](std::array<char const*, 3> const& p, float* o) {
                    Text3DRGB const c =
                        MixRGB(read_rgb(p[0], s0), read_rgb(p[1], s1), read_float(p[2]));
                    o[0] = c.r;
                    o[1] = c.g;
                    o[2] = c.b;
                });
        },
        "c0"_a, "c1"_a, "t"_a, kw, th,
        doc_rgb("mix_float channel by channel: c0 if t <= 0, c1 if t >= 1. Colours are "
                "3-sequences or arrays of shape (..., 3).")
            .c_str());
    // The order of the tests keeps the division away from b - a = 0. When a >= b, an x below a
    // returns 0 and any other number is already >= b and returns 1, so the cubic is not reached.
    // With a = 0, b = 2 and x = 1, t is 0.5 and the result 0.25 * 2 = 0.5.
    m.def(
        "smoothstep1",
        [](py::object a, py::object b, py::object x, py::object t) {
            return floats<3>(Smoothstep1, {a, b, x}, {"a", "b", "x"}, t);
        },
        "a"_a, "b"_a, "x"_a, kw, th,
        doc("0 if x < a; else 1 if x >= b; else t*t*(3 - 2t) with t = (x - a)/(b - a) rounded "
            "to float and the cubic in double. a >= b gives a hard step at a.")
            .c_str());
    m.def(
        "smoothstep2",
        [](py::object tt, py::object t) { return floats<1>(Smoothstep2, {tt}, {"t"}, t); }, "t"_a,
        kw, th,
        doc("t*t*(3 - 2t) in double, for any t (no clamping): smoothstep2(2) == -4.").c_str());
    // The first step raises the pulse between e0 and e1 and the second lowers it between e2 and
    // e3. With edges 0, 1, 2, 3, x = 1.5 gives 1 - 0 = 1, x = 2.5 gives 1 - 0.5 = 0.5 and x = 3
    // gives 1 - 1 = 0. Edges out of order can make the difference negative.
    m.def(
        "smoothpulse",
        [](py::object e0, py::object e1, py::object e2, py::object e3, py::object x, py::object t) {
            return floats<5>(Smoothpulse, {e0, e1, e2, e3, x}, {"e0", "e1", "e2", "e3", "x"}, t);
        },
        "e0"_a, "e1"_a, "e2"_a, "e3"_a, "x"_a, kw, th,
        doc("smoothstep1(e0, e1, x) - smoothstep1(e2, e3, x).").c_str());
    // x is folded into the period before the edges are applied, so the edges are positions within
    // one period. With period 4 and edges 0, 1, 2, 3, x = 9.5 folds to 1.5 and gives 1. A period
    // of 0 folds every x to 0, because mod by 0 is 0, and the result is then constant.
    m.def(
        "smoothpulse_train",
        [](py::object e0, py::object e1, py::object e2, py::object e3, py::object period,
           py::object x, py::object t) {
            return floats<6>(SmoothpulseTrain, {e0, e1, e2, e3, period, x},
                             {"e0", "e1", "e2", "e3", "period", "x"}, t);
        },
        "e0"_a, "e1"_a, "e2"_a, "e3"_a, "period"_a, "x"_a, kw, th,
        doc("smoothpulse of mod(x, period): a repeating pulse.").c_str());
    // The d == 0 case is decided before c / d is formed. With a = 0.8, b = 0, c = 1 and d = 2.5
    // the ratio is 0.4, halfway between 0.2 and 0.6, so the smooth step is 0.5 and the result 0.4.
    m.def(
        "fadeout",
        [](py::object a, py::object b, py::object c, py::object d, py::object t) {
            return floats<4>(Fadeout, {a, b, c, d}, {"a", "b", "c", "d"}, t);
        },
        "a"_a, "b"_a, "c"_a, "d"_a, kw, th,
        doc("1 if d == 0; otherwise mix_float(a, b, smoothstep1(0.2, 0.6, c / d)). The textures "
            "call fadeout(value, 0, 1, feature_size).")
            .c_str());
    m.def(
        "length",
        [](py::object x, py::object y, py::object z, py::object t) {
            // points takes both forms of the vector, so this binding needs no branch of its own.
            // The output width passed to map is 1, and the lambda accordingly stores a single
            // float per element.
            std::array<Operand, 3> ops = points(x, y, z);
            return map<float>(std::array<Operand*, 3>{&ops[0], &ops[1], &ops[2]}, 1,
                              thread_count(t), [](std::array<char const*, 3> const& p, float* o) {
                                  *o = Length(read_float(p[0]), read_float(p[1]), read_float(p[2]));
                              });
        },
        "x"_a, "y"_a = py::none(), "z"_a = py::none(), kw, th,
        doc("sqrt(x*x + y*y + z*z): the sum in double rounded to float, then the root. The "
            "vectors may come as x of shape (..., 3).")
            .c_str());
    m.def(
        "normalize2",
        [](py::object x, py::object y, py::object t) { return normalize<2>(x, y, py::none(), t); },
        "x"_a, "y"_a = py::none(), kw, th,
        doc_rgb("(x, y) scaled to unit length, as an array of shape (..., 2). A vector whose "
                "squared length is 0 (or vanishes in float) comes back unchanged. The vectors "
                "may come as x of shape (..., 2).")
            .c_str());
    m.def(
        "normalize3",
        [](py::object x, py::object y, py::object z, py::object t) {
            return normalize<3>(x, y, z, t);
        },
        "x"_a, "y"_a = py::none(), "z"_a = py::none(), kw, th,
        doc_rgb("(x, y, z) scaled to unit length, as an array of shape (..., 3); as normalize2. "
                "The vectors may come as x of shape (..., 3).")
            .c_str());

    // Shared by the three spline docstrings. As an example, five knots make two spans, each
    // covering half of [0, 1]: the curve is at knots[1] for x = 0, at knots[2] for x = 0.5 and at
    // knots[3] for x = 1. The first and last knots shape the ends but are not passed through.
    constexpr char const* kSplineDoc =
        " Uniform cardinal spline of tension 0.5: the n knots make n - 3 spans over [0, 1]; the "
        "curve runs from knots[1] at x = 0 to knots[n - 2] at x = 1; |x| is clamped to 1. A "
        "negative x reads each span's window reversed. Fewer than four knots gives 0 (black). "
        "A not-a-number x is taken as 0. knots is one row for the whole call (not broadcast).";
    m.def(
        "spline_float",
        [](py::object x, py::object knots, py::object t) {
            // k owns, or holds a reference to, the memory behind the raw pointer captured below,
            // so it must remain in scope until map has returned. Capturing data and n by value
            // avoids touching the Python object for each element.
            auto k = knot_array<float>(knots, false);
            Operand op = make_operand(x, "x", Kind::Float);
            // SplineFloat takes a mutable pointer but only reads through it.
            float* data = const_cast<float*>(k.data());
            int const n = static_cast<int>(k.shape(0));
            return map<float>(std::array<Operand*, 1>{&op}, 1, thread_count(t),
                              [data, n](std::array<char const*, 1> const& p, float* o) {
                                  *o = SplineFloat(read_float(p[0]), n, data);
                              });
        },
        "x"_a, "knots"_a, kw, th,
        doc((std::string("Spline through a 1-D array of float knots.") + kSplineDoc).c_str())
            .c_str());
    m.def(
        "spline_uint",
        [](py::object x, py::object knots, py::object t) {
            // Asking for unsigned char selects the stricter dtype rule of knot_array: bool and
            // integer arrays pass, floating-point ones raise. As in spline_float, k has to outlive
            // the map call that reads through data.
            auto k = knot_array<unsigned char>(knots, false);
            Operand op = make_operand(x, "x", Kind::Float);
            unsigned char* data = const_cast<unsigned char*>(k.data());
            int const n = static_cast<int>(k.shape(0));
            return map<float>(std::array<Operand*, 1>{&op}, 1, thread_count(t),
                              [data, n](std::array<char const*, 1> const& p, float* o) {
                                  *o = SplineUInt(read_float(p[0]), n, data);
                              });
        },
        "x"_a, "knots"_a, kw, th,
        doc((std::string("Spline through a 1-D array of byte knots (converted to uint8), used at "
                         "face value: the result is on the 0..255 scale.") +
             kSplineDoc)
                .c_str())
            .c_str());
    m.def(
        "spline_rgb",
        [](py::object x, py::object knots, py::object t) {
            auto k = knot_array<float>(knots, true);
            Operand op = make_operand(x, "x", Kind::Float);
            // Text3DRGB is three floats with nothing else in it: an (n, 3)
            // C-contiguous float32 array is an array of them.
            static_assert(sizeof(Text3DRGB) == 3 * sizeof(float), "Text3DRGB layout");
            // The knots are copied into real Text3DRGB objects, so the library gets a properly
            // typed, mutable array without a const_cast and the caller's array is not exposed to
            // writes. rows must live until map returns, because the lambda holds just its data
            // pointer.
            std::vector<Text3DRGB> rows(static_cast<std::size_t>(k.shape(0)));
            // An empty vector may return a null data pointer, and memcpy does not allow null even
            // for zero bytes. With no rows the copy is skipped and n is 0, which falls under the
            // fewer-than-four-knots case and gives black.
            if (!rows.empty()) std::memcpy(rows.data(), k.data(), rows.size() * sizeof(Text3DRGB));
            int const n = static_cast<int>(rows.size());
            Text3DRGB* data = rows.data();
            return map<float>(std::array<Operand*, 1>{&op}, 3, thread_count(t),
                              [data, n](std::array<char const*, 1> const& p, float* o) {
                                  Text3DRGB const c = SplineRGB(read_float(p[0]), n, data);
                                  o[0] = c.r;
                                  o[1] = c.g;
                                  o[2] = c.b;
                              });
        },
        "x"_a, "knots"_a, kw, th,
        doc_rgb((std::string("Spline through colour knots of shape (n, 3): red, green and blue "
                             "as three independent rows.") +
                 kSplineDoc)
                    .c_str())
            .c_str());

    // The names array follows the parameter order of the library function given as template
    // argument. h alone carries the colours when l and s are left at None, so it is the one
    // argument of the three without a default.
    m.def(
        "hls_to_rgb",
        [](py::object h, py::object l, py::object s, py::object t) {
            return convert3<HLStoRGB>(h, l, s, {"h", "l", "s"}, t);
        },
        "h"_a, "l"_a = py::none(), "s"_a = py::none(), kw, th,
        doc_rgb("HLS (hue in degrees) to RGB. Hue wraps (any value); lightness is limited to "
                "[0, 1]; s == 0 gives grey l. An infinite or not-a-number hue gives m1 in all "
                "three channels. The arguments may come as h of shape (..., 3).")
            .c_str());
    // Output order is hue, lightness, saturation, matching the h, l, s input order of hls_to_rgb,
    // so a result array can be passed straight back as its single packed argument.
    m.def(
        "rgb_to_hls",
        [](py::object r, py::object g, py::object b, py::object t) {
            return convert3<RGBtoHLS>(r, g, b, {"r", "g", "b"}, t);
        },
        "r"_a, "g"_a = py::none(), "b"_a = py::none(), kw, th,
        doc_rgb("RGB to hue in [0, 360], lightness, saturation; a grey gives hue 0, saturation 0. "
                "When two channels share the maximum, red wins over green, green over blue. The "
                "colours may come as r of shape (..., 3).")
            .c_str());
    // The input order is h, s, v, not the h, l, s of the HLS pair. The nan result for an undefined
    // hue comes from the fill in convert3, so that fill is part of this function's documented
    // behaviour.
    m.def(
        "hsv_to_rgb",
        [](py::object h, py::object s, py::object v, py::object t) {
            return convert3<HSVtoRGB>(h, s, v, {"h", "s", "v"}, t);
        },
        "h"_a, "s"_a = py::none(), "v"_a = py::none(), kw, th,
        doc_rgb("HSV (hue in degrees) to RGB. s == 0 gives (v, v, v) for any hue; hue 360 is "
                "taken as 0. A hue whose h / 60 lies outside [0, 6) (below 0, above 360, or not "
                "a number) with s != 0 has no colour in this model: the library writes nothing, "
                "and the result is not-a-number in all three channels. The arguments may come "
                "as h of shape (..., 3).")
            .c_str());
    // Yields hue, saturation, value in the order hsv_to_rgb reads them. A hue of 360 in the result
    // is still accepted there, since that function takes 360 as 0.
    m.def(
        "rgb_to_hsv",
        [](py::object r, py::object g, py::object b, py::object t) {
            return convert3<RGBtoHSV>(r, g, b, {"r", "g", "b"}, t);
        },
        "r"_a, "g"_a = py::none(), "b"_a = py::none(), kw, th,
        doc_rgb("RGB to hue in [0, 360], saturation, value; black and greys give hue 0 and "
                "saturation 0. Ties of the maximum as in rgb_to_hls. The colours may come as r "
                "of shape (..., 3).")
            .c_str());

    m.def(
        "compute_ramp_color",
        [](py::object pos, py::object keys, py::object t) {
            // The keys are parsed once, before the position is looked at, so a bad key list raises
            // even when pos is an empty array.
            std::vector<ColorCursor> ramp = colour_keys(keys, "keys", 5);
            Operand op = make_operand(pos, "pos", Kind::Float);
            // All five entries are read regardless of how many pairs the caller gave, so
            // colour_keys has to pad the list with disabled keys. The fixed array is captured by
            // value, which gives the lambda its own copy and leaves it free of the vector's
            // lifetime.
            std::array<ColorCursor, 5> r{ramp[0], ramp[1], ramp[2], ramp[3], ramp[4]};
            return map<float>(std::array<Operand*, 1>{&op}, 3, thread_count(t),
                              [r](std::array<char const*, 1> const& p, float* o) {
                                  // With black at 0 and white at 1, pos = 0.25 lies a quarter of
                                  // the way between them and gives 0.25 in each channel. Keys are
                                  // searched in list order, so reordering them can change the
                                  // result even when the positions stay the same.
                                  Text3DRGB const c = ComputeRampColor(read_float(p[0]), r.data());
                                  o[0] = c.r;
                                  o[1] = c.g;
                                  o[2] = c.b;
                              });
        },
        "pos"_a, "keys"_a, kw, th,
        doc_rgb("Colour at pos of a five-key ramp. keys: up to five (colour, position) pairs, "
                "colours as 3-sequences of linear r, g, b or \"#rrggbb\" (8-bit sRGB, decoded "
                "as the kelrma tool does) (missing keys are off; a position of exactly -1.0 "
                "disables a key), read in "
                "list order, never sorted. pos is blended linearly between the enabled key "
                "before it and the first enabled key at or above it. Below every enabled key: "
                "the first enabled key's colour; above every enabled key: the last enabled "
                "key's (in list order); pos outside [0, 1] or not a number: the first enabled "
                "key's colour; no enabled key: black.")
            .c_str());
}

}  // namespace kelrma_py
