/*
 * Turns the Python arguments of the module's functions into Operand records, each a converted
 * NumPy array with its shape and byte strides, which loops can walk without calling Python, and
 * spreads such loops over threads. make_operand checks and converts one argument, and
 * split_points, points, colour_value and colour_keys build on it. broadcast then has to see a
 * call's operands together, because it rewrites their shapes and strides in place to one common
 * shape. plain_float, plain_int and numpy_scalar let calls on plain Python numbers skip arrays
 * altogether.
 */
#include "broadcast.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <thread>

namespace kelrma_py {

namespace {

// Writes a shape the way Python prints a tuple, for error messages: one axis keeps its trailing
// comma, as in (3,), and a scalar's empty shape gives ().
std::string shape_text(std::vector<ssize> const& shape) {
    std::ostringstream s;
    s << '(';
    for (std::size_t i = 0; i < shape.size(); ++i) s << (i ? ", " : "") << shape[i];
    if (shape.size() == 1) s << ',';
    s << ')';
    return s.str();
}

std::string shape_text(py::array const& a) {
    return shape_text(std::vector<ssize>(a.shape(), a.shape() + a.ndim()));
}

// NumPy's dtype kinds: b bool, i signed, u unsigned, f float.
bool kind_allowed(char k, Kind kind) {
    // Booleans and integers pass for real numbers too; complex, string and object arrays are
    // refused for each kind.
    if (kind == Kind::Float || kind == Kind::Colour)
        return k == 'b' || k == 'i' || k == 'u' || k == 'f';
    return k == 'b' || k == 'i' || k == 'u';
}

// Unsafe casting is asked for because narrowing is intended here: a 64-bit integer array has to
// become int, and a byte operand holding 256 becomes 0.
py::array convert(py::array a, Kind kind) {
    // astype converts as NumPy does (floats rounded to nearest, integers
    // wrapped), without a copy when the dtype already matches; strides are
    // kept, so non-contiguous inputs are read where they are.
    py::dtype const target = kind == Kind::Int    ? py::dtype::of<int>()
                             : kind == Kind::Byte ? py::dtype::of<unsigned char>()
                                                  : py::dtype::of<float>();
    if (a.dtype().equal(target)) return a;
    return a.attr("astype")(target, py::arg("casting") = "unsafe", py::arg("copy") = false)
        .cast<py::array>();
}

// Work below this many elements stays on the calling thread: starting
// threads would cost more than it saves.
constexpr ssize kParallelMinimum = 1 << 14;
// Half of kParallelMinimum, so work that reaches the threshold has at least two chunks to share
// out.
constexpr ssize kChunk = 1 << 13;
constexpr long long kMaxThreads = 1024;

}  // namespace

namespace {

// The tool's reading of "#rrggbb": 8-bit sRGB codes decoded to linear light
// in double, then rounded to float once.
double srgb_decode(double e) {
    // The negated test sends not-a-number to 0 along with zero and negative values.
    if (!(e > 0.0)) return 0.0;
    if (e >= 1.0) return 1.0;
    return e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Returns a float array of shape (3,), so a colour given as text can go through the same checks as
// one given as numbers. In "#808080" each pair is 16 * 8 + 0 = 128, and 128 / 255 = 0.502 decodes
// to about 0.216.
py::array hex_colour(std::string const& text, char const* name) {
    bool ok = text.size() == 7 && text[0] == '#';
    std::array<float, 3> rgb{};
    // The length test has to come first: the last round reads text[5] and text[6]. A bad digit
    // clears ok, which ends the loop before its value is used.
    for (std::size_t i = 0; ok && i < 3; ++i) {
        int const hi = hex_digit(text[1 + 2 * i]), lo = hex_digit(text[2 + 2 * i]);
        ok = hi >= 0 && lo >= 0;
        if (ok) rgb[i] = static_cast<float>(srgb_decode((16 * hi + lo) / 255.0));
    }
    if (!ok)
        throw py::value_error(std::string(name) + ": colour '" + text +
                              "' is not #rrggbb or a 3-sequence");
    py::array_t<float> a(3);
    std::memcpy(a.mutable_data(), rgb.data(), sizeof rgb);
    return std::move(a);
}

// Integer parameters also take floats that are whole numbers (1.0 for a
// flag, 3.0 for a dimension), as the tool's options do; anything else a
// float holds is refused.
py::array whole_floats(py::array a, char const* name) {
    py::module_ np = py::module_::import("numpy");
    // The bound lies just under 2^63 (about 9.223e18), so the int64 conversion at the end stays in
    // range; infinities fail it as well. 3.0 passes both tests, while 2.5 fails the second because
    // it truncates to 2. An empty array passes.
    py::object const magnitude = np.attr("abs")(a);
    bool const whole =
        py::bool_(np.attr("all")(np.attr("less")(magnitude, 9.2e18))) &&  // NaN fails too
        py::bool_(np.attr("all")(np.attr("equal")(np.attr("trunc")(a), a)));
    if (!whole)
        throw py::type_error(std::string(name) + ": expected integers, got an array of dtype " +
                             std::string(py::str(a.dtype())) +
                             " holding values that are not whole numbers (round them first, "
                             "e.g. with numpy.rint)");
    // Through int64, so that values beyond 32 bits wrap as integers do.
    return a.attr("astype")(py::dtype::of<std::int64_t>()).cast<py::array>();
}

}  // namespace

Operand make_operand(py::handle obj, char const* name, Kind kind) {
    // A string counts as a colour only for this kind; the array made from it comes back through
    // this function and takes the path of any (3,) array.
    if (kind == Kind::Colour && py::isinstance<py::str>(obj))
        return make_operand(hex_colour(obj.cast<std::string>(), name), name, kind);
    py::array a = py::array::ensure(obj);
    if (!a) {
        PyErr_Clear();
        throw py::type_error(std::string(name) +
                             ": expected a number or an array of numbers, got " +
                             std::string(py::str(py::type::of(obj).attr("__name__"))));
    }
    char k = a.dtype().kind();
    if (k == 'f' && (kind == Kind::Int || kind == Kind::Byte)) {
        // The result is an int64 array, so the kind is read again before the check below;
        // otherwise whole floats would still be refused.
        a = whole_floats(a, name);
        k = a.dtype().kind();
    }
    if (!kind_allowed(k, kind)) {
        bool const is_float = k == 'f';
        throw py::type_error(
            std::string(name) + ": expected " +
            (kind == Kind::Float || kind == Kind::Colour ? "real numbers" : "integers") +
            ", got an array of dtype " + std::string(py::str(a.dtype())) +
            (is_float ? " (round it first, e.g. with numpy.rint and astype)" : ""));
    }
    Operand op;
    op.name = name;
    op.kind = kind;
    op.array = convert(a, kind);
    // Shape and strides come from the converted array, not from a, since a conversion can lay the
    // data out anew: packed doubles step 8 bytes, the floats made from them 4.
    std::vector<ssize> shape(op.array.shape(), op.array.shape() + op.array.ndim());
    std::vector<ssize> strides(op.array.strides(), op.array.strides() + op.array.ndim());
    // The colour axis is taken out of the shape so that it plays no part in broadcasting, and its
    // step is kept apart for read_rgb. A packed float image of shape (480, 640, 3) leaves shape
    // (480, 640) and a channel stride of 4.
    if (kind == Kind::Colour) {
        if (shape.empty() || shape.back() != 3)
            throw py::value_error(std::string(name) +
                                  ": expected a colour of shape (3,) or (..., 3), got shape " +
                                  shape_text(op.array));
        op.channel_stride = strides.back();
        shape.pop_back();
        strides.pop_back();
    }
    op.shape = shape;
    op.strides = strides;
    return op;
}

// Makes one operand per coordinate without copying. A packed float array of shape (100, 3) has
// strides (12, 4); each of its three operands keeps shape (100,) and stride 12, and their data
// start 0, 4 and 8 bytes in.
std::vector<Operand> split_points(py::handle points, char const* name, int n) {
    Operand all = make_operand(points, name, Kind::Float);
    if (all.shape.empty() || all.shape.back() != n)
        throw py::value_error(std::string(name) + ": expected points of shape (..., " +
                              std::to_string(n) + "), got shape " + shape_text(all.array) +
                              " (or pass the coordinates separately)");
    std::vector<Operand> axes;
    for (int i = 0; i < n; ++i) {
        Operand op = all;
        // A view of one coordinate: the same buffer, offset, last axis gone.
        op.array = all.array[py::make_tuple(py::ellipsis(), i)].cast<py::array>();
        op.shape.pop_back();
        op.strides.pop_back();
        axes.push_back(op);
    }
    return axes;
}

// Returns false for whatever is not a Python float or integer, and the caller then takes the array
// road. Subclasses pass, so bool and NumPy's float64 are read here too.
bool plain_float(py::handle h, float& out) {
    PyObject* o = h.ptr();
    if (PyFloat_Check(o)) {
        out = static_cast<float>(PyFloat_AS_DOUBLE(o));
        return true;
    }
    if (PyLong_Check(o)) {
        int overflow = 0;
        long long const v = PyLong_AsLongLongAndOverflow(o, &overflow);
        // -1 is also a legitimate value, so it counts as a failure only with an error set. The
        // error is cleared because false here means "not handled", and a pending exception would
        // surface in a later Python call.
        if (overflow || (v == -1 && PyErr_Occurred())) {
            PyErr_Clear();
            return false;
        }
        out = static_cast<float>(v);
        return true;
    }
    return false;
}

bool plain_int(py::handle h, int& out) {
    PyObject* o = h.ptr();
    if (!PyLong_Check(o)) return false;
    int overflow = 0;
    long long const v = PyLong_AsLongLongAndOverflow(o, &overflow);
    if (overflow || (v == -1 && PyErr_Occurred())) {
        PyErr_Clear();
        return false;
    }
    // Keeps the low 32 bits, so a large integer wraps as it does in an integer array: 4294967297
    // gives 1.
    out = static_cast<int>(static_cast<std::uint32_t>(v));
    return true;
}

namespace {
// NumPy's scalar types, looked up once and kept for the process's life.
py::handle numpy_type(char const* name) {
    // release gives up ownership without dropping the reference, so the static handles below run
    // no destructor after the interpreter has shut down.
    return py::object(py::module_::import("numpy").attr(name)).release();
}
}  // namespace

py::object numpy_scalar(float v) {
    static py::handle const type = numpy_type("float32");
    return type(static_cast<double>(v));
}

py::object numpy_scalar(int v) {
    static py::handle const type = numpy_type("int32");
    return type(v);
}

int thread_count(py::handle threads) {
    // 0 stands for one thread per core and is resolved later, in threads_for.
    if (threads.is_none()) return 0;
    // An integer scalar of any kind (Python int, NumPy integer, 0-d integer
    // array) through __index__; arrays of one or more elements are not one.
    bool const array = py::isinstance<py::array>(threads) &&
                       py::reinterpret_borrow<py::array>(threads).ndim() != 0;
    PyObject* const index = array ? nullptr : PyNumber_Index(threads.ptr());
    if (!index) {
        PyErr_Clear();
        throw py::type_error("threads: expected an integer or None");
    }
    int overflow = 0;
    long long const n = PyLong_AsLongLongAndOverflow(index, &overflow);
    // PyNumber_Index returned a new reference; it is dropped before the range checks, which may
    // throw.
    Py_DECREF(index);
    if (n < 0 || overflow < 0)
        throw py::value_error("threads: expected 0 or more (0 or None: one per core)");
    if (overflow > 0 || n > kMaxThreads)
        throw py::value_error("threads: expected at most " + std::to_string(kMaxThreads));
    return static_cast<int>(n);
}

// Aligns shapes at their last axis, as NumPy does. Shapes (4, 1) and (3,) give (4, 3): the first
// operand gets stride 0 on the second axis, the second on the first. An axis of length 0 goes with
// 1 or 0 but not with 3. Repeating the call on the same operands changes nothing.
std::vector<ssize> broadcast(std::vector<Operand*> const& ops) {
    std::size_t dims = 0;
    for (Operand const* op : ops) dims = std::max(dims, op->shape.size());
    std::vector<ssize> shape(dims, 1);
    for (Operand const* op : ops) {
        std::size_t const off = dims - op->shape.size();
        for (std::size_t d = 0; d < op->shape.size(); ++d) {
            ssize const s = op->shape[d];
            ssize& b = shape[off + d];
            if (s == b || s == 1) continue;
            if (b == 1) {
                b = s;
                continue;
            }
            std::ostringstream m;
            m << "operands could not be broadcast together:";
            for (Operand const* o : ops) m << ' ' << o->name << ' ' << shape_text(o->shape);
            throw py::value_error(m.str());
        }
    }
    // Operands are rewritten only once all shapes agree, so the error above still reports the
    // shapes as given. Stride 0 makes a loop read the same element again along a stretched or
    // added axis.
    for (Operand* op : ops) {
        std::size_t const off = dims - op->shape.size();
        std::vector<ssize> strides(dims, 0);
        for (std::size_t d = 0; d < op->shape.size(); ++d)
            strides[off + d] = op->shape[d] == 1 ? 0 : op->strides[d];
        op->strides = strides;
        op->shape = shape;
    }
    return shape;
}

int threads_for(ssize total, int threads) {
    // hardware_concurrency reads a file each time: ask once.
    static int const cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    // Small work stays on one thread even when the caller asked for more.
    if (threads == 1 || total < kParallelMinimum) return 1;
    return threads > 0 ? threads : cores;
}

// Calls body on disjoint ranges that together cover [0, total), in no fixed order when threaded.
// Nothing here takes the interpreter lock for the new threads, so body must not touch Python
// objects, and an exception leaving body on one of them would end the process.
void parallel_for(ssize total, int threads, std::function<void(ssize, ssize)> const& body) {
    if (total <= 0) return;
    int n = threads_for(total, threads);
    if (n == 1) {
        body(0, total);
        return;
    }
    // Rounds up so that the remainder gets a chunk: 20000 elements make 3, the last running from
    // 16384 to 20000. More threads than chunks would find nothing to do, so n is cut to that
    // count.
    ssize const chunks = (total + kChunk - 1) / kChunk;
    n = static_cast<int>(std::min<ssize>(n, chunks));
    std::atomic<ssize> next{0};
    auto work = [&] {
        for (;;) {
            // Each thread claims the next unclaimed chunk, so a slow range does not hold up the
            // others.
            ssize const c = next.fetch_add(1);
            if (c >= chunks) return;
            body(c * kChunk, std::min(total, (c + 1) * kChunk));
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(std::size_t(n - 1));
    for (int i = 1; i < n; ++i) pool.emplace_back(work);
    // The calling thread works as well, which is why the pool has n - 1 threads. The joins must
    // come before returning, since the threads use this function's locals by reference.
    work();
    for (auto& t : pool) t.join();
}

}  // namespace kelrma_py

namespace kelrma_py {

std::array<Operand, 3> points(py::handle x, py::handle y, py::handle z) {
    if (y.is_none() && z.is_none()) {
        std::vector<Operand> axes = split_points(x, "x", 3);
        // split_points named all three operands "x"; the new names keep a broadcast error
        // readable.
        axes[1].name = "y";
        axes[2].name = "z";
        return {axes[0], axes[1], axes[2]};
    }
    if (y.is_none() || z.is_none())
        throw py::value_error(
            "give y and z, or the points as x of shape (..., 3) with y and z left out");
    return {make_operand(x, "x", Kind::Float), make_operand(y, "y", Kind::Float),
            make_operand(z, "z", Kind::Float)};
}

Text3DRGB colour_value(py::handle obj, char const* name) {
    Operand op = make_operand(obj, name, Kind::Colour);
    // With the colour axis removed, a single colour has no axes left, so even shape (1, 3) is
    // refused.
    if (!op.shape.empty())
        throw py::value_error(std::string(name) +
                              ": expected one colour of shape (3,), got shape " +
                              shape_text(op.array));
    return read_rgb(static_cast<char const*>(op.array.data()), op.channel_stride);
}

std::vector<ColorCursor> colour_keys(py::handle keys, char const* name, std::size_t most) {
    // The result has exactly `most` entries; those the caller leaves out stay at position -1, the
    // value that disables a ramp key.
    std::vector<ColorCursor> out(most, ColorCursor{{0.0f, 0.0f, 0.0f}, -1.0f});
    if (keys.is_none()) return out;
    // A string is a sequence in Python too, so it is refused by name before its characters can be
    // taken for pairs.
    if (!py::isinstance<py::sequence>(keys) || py::isinstance<py::str>(keys))
        throw py::type_error(std::string(name) + ": expected a list of (colour, value) pairs");
    py::sequence seq = py::reinterpret_borrow<py::sequence>(keys);
    if (seq.size() > most)
        throw py::value_error(std::string(name) + ": at most " + std::to_string(most) +
                              " (colour, value) pairs, got " + std::to_string(seq.size()));
    for (std::size_t i = 0; i < seq.size(); ++i) {
        py::object item = seq[i];
        if (!py::isinstance<py::sequence>(item) || py::len(item) != 2)
            throw py::value_error(std::string(name) + "[" + std::to_string(i) +
                                  "]: expected a (colour, value) pair");
        py::sequence pair = py::reinterpret_borrow<py::sequence>(item);
        out[i].color = colour_value(pair[0], name);
        Operand v = make_operand(pair[1], name, Kind::Float);
        if (!v.shape.empty())
            throw py::value_error(std::string(name) + "[" + std::to_string(i) +
                                  "]: the value must be one number");
        out[i].position = read_float(static_cast<char const*>(v.array.data()));
    }
    return out;
}

}  // namespace kelrma_py
