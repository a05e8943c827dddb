// The glow on (height, width, 4) float32 images. The library's callbacks carry
// no user data, so each call's Python state lives in a thread-local context:
// two glows on two threads each see only their own.
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <new>

#include "bindings.h"

namespace kelrma_py {

namespace {

using namespace pybind11::literals;
using Clock = std::chrono::steady_clock;

// Thrown through the library when a progress callable raised: the library
// releases what it holds and lets it through (the header promises both).
// It carries no Python object, so unwinding needs no GIL.
struct Stopped {};

struct GlowContext {
    py::handle progress;  // a callable, or null
    // progress=True: a bar redrawn in place on a terminal, else the tool's
    // lines, one per tenth of the work.
    bool bar = false;
    bool lines = false;
    bool bar_drawn = false;
    int last_decile = -1;
    // Only the main thread sees signals; elsewhere polling them would only
    // cost a GIL round trip.
    bool main_thread = false;
    bool stop = false;  // sticky: every later poll answers "stop" too
    // Any poll at all: a glow the library refuses polls never.
    bool polled = false;
    Clock::time_point last_poll;
    // The Python error to raise when the glow returns, owned.
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;

    void keep_error() {
        if (!type) PyErr_Fetch(&type, &value, &traceback);
        else PyErr_Clear();
        stop = true;
    }
};

thread_local GlowContext* current = nullptr;

// How often a running glow checks for Ctrl-C: often enough that an
// interrupt lands well within a second, rarely enough that the GIL
// round trip costs nothing measurable.
constexpr auto kSignalPoll = std::chrono::milliseconds(20);

void draw_line(GlowContext& c, double percent) {
    int const decile = percent >= 100.0 ? 10 : static_cast<int>(percent / 10.0);
    if (decile == c.last_decile) return;
    c.last_decile = decile;
    char line[32];
    std::snprintf(line, sizeof line, "glow: %5.1f%%\n", percent);
    py::module_::import("sys").attr("stderr").attr("write")(line);
}

void draw_bar(GlowContext& c, double percent) {
    int const width = 40;
    int const filled = static_cast<int>(percent / 100.0 * width + 0.5);
    std::string line = "\r[";
    for (int i = 0; i < width; ++i) line += i < filled ? '#' : ' ';
    char tail[32];
    std::snprintf(tail, sizeof tail, "] %5.1f%% glow", percent);
    line += tail;
    py::module_::import("sys").attr("stderr").attr("write")(line);
    c.bar_drawn = true;
}

void on_progress(char const* const format, ...) {
    GlowContext* c = current;
    if (!c || c->stop) return;
    va_list args;
    va_start(args, format);
    double const percent = va_arg(args, double);
    va_end(args);
    py::gil_scoped_acquire locked;
    try {
        if (c->bar) draw_bar(*c, percent);
        else if (c->lines) draw_line(*c, percent);
        else c->progress(percent);
    } catch (py::error_already_set& e) {
        e.restore();
        c->keep_error();
        throw Stopped{};
    }
}

int on_interrupt() {
    GlowContext* c = current;
    if (!c) return 0;
    c->polled = true;
    if (c->stop) return 1;
    if (!c->main_thread) return 0;
    Clock::time_point const now = Clock::now();
    if (now - c->last_poll < kSignalPoll) return 0;
    c->last_poll = now;
    py::gil_scoped_acquire locked;
    if (PyErr_CheckSignals() != 0) c->keep_error();
    return c->stop ? 1 : 0;
}

// Sets the thread's context for one glow and restores the one before (a
// progress callable may itself run a glow).
struct Scope {
    GlowContext* saved;
    explicit Scope(GlowContext* c) : saved(current) { current = c; }
    ~Scope() { current = saved; }
};

std::string shape_of(py::array const& a) { return py::str(py::tuple(a.attr("shape"))); }

py::array_t<float, py::array::c_style> image_array(py::handle image) {
    py::array a = py::array::ensure(image);
    if (!a) {
        PyErr_Clear();
        throw py::type_error("image: expected an array of shape (height, width, 4)");
    }
    char const k = a.dtype().kind();
    if (k != 'b' && k != 'i' && k != 'u' && k != 'f')
        throw py::type_error("image: expected real numbers, got an array of dtype " +
                             std::string(py::str(a.dtype())));
    if (a.ndim() != 3 || a.shape(2) != 4)
        throw py::value_error("image: expected shape (height, width, 4), got " + shape_of(a));
    return contiguous<float>(a);
}

// Whether two C-contiguous arrays share any byte.
bool overlap(py::array const& a, py::array const& b) {
    auto const* a0 = static_cast<char const*>(a.data());
    auto const* b0 = static_cast<char const*>(b.data());
    return a0 < b0 + b.nbytes() && b0 < a0 + a.nbytes() && a.nbytes() > 0 && b.nbytes() > 0;
}

py::object glow(py::object image, float threshold, float size, float intensity, float hue,
                float saturation, int use_hls, float ring_intensity, float ring_width,
                float ray_length, float ray_regularity, py::object out, py::object progress) {
    py::array_t<float, py::array::c_style> src = image_array(image);
    ssize const height = src.shape(0), width = src.shape(1);
    if (height > std::numeric_limits<int>::max() || width > std::numeric_limits<int>::max())
        throw py::value_error("image: larger than the glow takes");

    py::array_t<float, py::array::c_style> dst;
    if (out.is_none()) {
        dst = py::array_t<float, py::array::c_style>({height, width, ssize(4)});
    } else {
        if (!py::isinstance<py::array>(out))
            throw py::type_error("out: expected a float32 array of shape (height, width, 4)");
        py::array o = py::reinterpret_borrow<py::array>(out);
        if (!o.dtype().equal(py::dtype::of<float>()))
            throw py::type_error("out: expected dtype float32, got " +
                                 std::string(py::str(o.dtype())));
        if (o.ndim() != 3 || o.shape(0) != height || o.shape(1) != width || o.shape(2) != 4)
            throw py::value_error("out: expected shape (" + std::to_string(height) + ", " +
                                  std::to_string(width) + ", 4), got " + shape_of(o));
        if (!(o.flags() & py::array::c_style)) throw py::value_error("out: must be C-contiguous");
        if (!o.writeable()) throw py::value_error("out: is read-only");
        dst = py::reinterpret_borrow<py::array_t<float, py::array::c_style>>(out);
    }

    GlowContext context;
    if (py::isinstance<py::bool_>(progress)) {
        if (progress.cast<bool>()) {
            py::object const err = py::module_::import("sys").attr("stderr");
            bool const terminal = py::hasattr(err, "isatty") && py::bool_(err.attr("isatty")());
            (terminal ? context.bar : context.lines) = true;
        }
    } else if (!progress.is_none()) {
        if (!PyCallable_Check(progress.ptr()))
            throw py::type_error("progress: expected a callable, True, False or None");
        context.progress = progress;
    }
    bool const reports = context.bar || context.lines || context.progress;
    py::module_ threading = py::module_::import("threading");
    context.main_thread = threading.attr("current_thread")().is(threading.attr("main_thread")());
    context.last_poll = Clock::now();

    // The source pointer is the destination's when out is the image itself
    // (and needed no conversion): the library filters in place. An out= that
    // shares memory with the image any other way would overwrite pixels the
    // filter has yet to read: the image is copied first, as a ufunc does.
    if (overlap(src, dst) && src.data() != dst.data())
        src = py::reinterpret_steal<py::array_t<float, py::array::c_style>>(
            src.attr("copy")().release());
    // The library takes a mutable source but writes it only when it is the
    // destination (then it is out=, checked writeable).
    float* source = const_cast<float*>(src.data());
    float* destination = dst.mutable_data();
    {
        Scope scope(&context);
        py::gil_scoped_release unlocked;
        try {
            Glow(source, destination, static_cast<int>(width), static_cast<int>(height), threshold,
                 size, intensity, hue, saturation, use_hls, ring_intensity, ring_width, ray_length,
                 ray_regularity, reports ? &on_progress : nullptr, &on_interrupt, nullptr, nullptr);
        } catch (Stopped const&) {
            context.polled = true;
        }
    }
    if (context.bar_drawn) py::module_::import("sys").attr("stderr").attr("write")("\n");
    if (context.type) {
        PyErr_Restore(context.type, context.value, context.traceback);
        throw py::error_already_set();
    }
    // The library refuses some calls and writes nothing; returning the
    // untouched array would pass that off as a result.
    if (!context.polled && width > 0 && height > 0) {
        double const side = static_cast<double>(std::min(width, height));
        if (std::isnan(size) || side * static_cast<double>(size) <= -2.0)
            throw py::value_error(
                "size: the glow refuses a size that is not a number or makes "
                "the kernel side below 1");
        throw std::bad_alloc();  // the image or its buffers are beyond the library's limits
    }
    return std::move(dst);
}

}  // namespace

void add_glow(py::module_& m) {
    // The package's glow (kelrmashaders/_glow.py) takes the other shapes and
    // alpha modes and documents the call; this is its (height, width, 4) core.
    m.def("_glow_rgba", &glow, "image"_a, "threshold"_a, "size"_a, "intensity"_a, "hue"_a,
          "saturation"_a, "use_hls"_a, "ring_intensity"_a, "ring_width"_a, "ray_length"_a,
          "ray_regularity"_a, py::kw_only(), "out"_a = py::none(), "progress"_a = py::none(),
          "The glow of a (height, width, 4) image; see kelrmashaders.glow.");
}

}  // namespace kelrma_py
