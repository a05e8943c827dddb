// The glow on (height, width, 4) float32 images, through the array library's
// region glow: the image is cut into bands of rows, glowed on threads the
// module starts, all sharing one kernel; the bits are the one-thread Glow's
// whatever the count. The calling thread watches: it alone talks to Python
// (progress, Ctrl-C), and the bands stop at their next row when it says so.
#include <kelrma/glow.h>
#include <kelrma/glow_fft.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <pybind11/stl.h>

#include "bindings.h"

namespace kelrma_py {

namespace {

using namespace pybind11::literals;
using Clock = std::chrono::steady_clock;

// How often the watching thread checks for Ctrl-C and reports progress:
// often enough that an interrupt lands well within a second, rarely enough
// that the GIL round trip costs nothing measurable.
constexpr auto kPoll = std::chrono::milliseconds(20);

// Bands per thread: enough that a thread whose bands hold few sources takes
// more of them, few enough that each band's halo stays a small share.
constexpr int kBandsPerThread = 8;

// What one glow call tells Python, and the error it will raise. Every
// member function needs the GIL.
struct Reports {
    py::handle progress;  // a callable, or null
    // progress=True: a bar redrawn in place on a terminal, else the tool's
    // lines, one per tenth of the work.
    bool bar = false;
    bool lines = false;
    bool bar_drawn = false;
    int last_decile = -1;
    double last = -1.0;
    // The Python error to raise when the glow returns, owned.
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;

    bool any() const { return bar || lines || progress; }

    void keep_error() {
        if (!type) PyErr_Fetch(&type, &value, &traceback);
        else PyErr_Clear();
    }

    // False (the error kept) when the callable raised.
    bool report(double percent) {
        if (type || percent == last) return !type;
        last = percent;
        try {
            if (bar) draw_bar(percent);
            else if (lines) draw_line(percent);
            else if (progress) progress(percent);
        } catch (py::error_already_set& e) {
            e.restore();
            keep_error();
            return false;
        }
        return true;
    }

    void draw_line(double percent) {
        int const decile = percent >= 100.0 ? 10 : static_cast<int>(percent / 10.0);
        if (decile == last_decile) return;
        last_decile = decile;
        char line[32];
        std::snprintf(line, sizeof line, "glow: %5.1f%%\n", percent);
        py::module_::import("sys").attr("stderr").attr("write")(line);
    }

    void draw_bar(double percent) {
        int const width = 40;
        int const filled = static_cast<int>(percent / 100.0 * width + 0.5);
        std::string line = "\r[";
        for (int i = 0; i < width; ++i) line += i < filled ? '#' : ' ';
        char tail[32];
        std::snprintf(tail, sizeof tail, "] %5.1f%% glow", percent);
        line += tail;
        py::module_::import("sys").attr("stderr").attr("write")(line);
        bar_drawn = true;
    }

    // Ends the bar's line and raises the kept error, if any.
    void finish() {
        if (bar_drawn) py::module_::import("sys").attr("stderr").attr("write")("\n");
        if (type) {
            PyErr_Restore(type, value, traceback);
            type = value = traceback = nullptr;
            throw py::error_already_set();
        }
    }

    ~Reports() {
        Py_XDECREF(type);
        Py_XDECREF(value);
        Py_XDECREF(traceback);
    }
};

Reports reports_for(py::handle progress) {
    Reports r;
    if (py::isinstance<py::bool_>(progress)) {
        if (progress.cast<bool>()) {
            py::object const err = py::module_::import("sys").attr("stderr");
            bool const terminal = py::hasattr(err, "isatty") && py::bool_(err.attr("isatty")());
            (terminal ? r.bar : r.lines) = true;
        }
    } else if (!progress.is_none()) {
        if (!PyCallable_Check(progress.ptr()))
            throw py::type_error("progress: expected a callable, True, False or None");
        r.progress = progress;
    }
    return r;
}

bool on_main_thread() {
    py::module_ threading = py::module_::import("threading");
    return threading.attr("current_thread")().is(threading.attr("main_thread")());
}

// A call on the calling thread alone: the library's callbacks come here,
// and reach Python under the GIL.
struct Direct {
    Reports& reports;
    bool main_thread;
    bool stop = false;
    Clock::time_point last_poll = Clock::now();

    static void on_progress(void* user, double percent) {
        auto& d = *static_cast<Direct*>(user);
        if (d.stop) return;
        py::gil_scoped_acquire locked;
        if (!d.reports.report(percent)) d.stop = true;
    }

    static int on_interrupt(void* user) {
        auto& d = *static_cast<Direct*>(user);
        if (d.stop) return 1;
        if (!d.main_thread) return 0;
        Clock::time_point const now = Clock::now();
        if (now - d.last_poll < kPoll) return 0;
        d.last_poll = now;
        py::gil_scoped_acquire locked;
        if (PyErr_CheckSignals() != 0) {
            d.reports.keep_error();
            d.stop = true;
        }
        return d.stop ? 1 : 0;
    }

    kelrma::GlowWatch watch() {
        kelrma::GlowWatch w;
        w.progress = reports.any() ? &on_progress : nullptr;
        w.interrupt = &on_interrupt;
        w.user = this;
        return w;
    }
};

// Bands on worker threads: each reports into its own slot; the watching
// thread sums them and says when to stop.
struct Bands {
    struct Band {
        kelrma::Rect region, available;
        std::atomic<double> percent{0.0};
    };
    std::vector<std::unique_ptr<Band>> bands;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::atomic<int> status{static_cast<int>(kelrma::GlowStatus::done)};
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;

    struct Slot {
        Bands* bands;
        Band* band;
    };

    static void on_progress(void* user, double percent) {
        static_cast<Slot*>(user)->band->percent.store(percent, std::memory_order_relaxed);
    }
    static int on_interrupt(void* user) {
        return static_cast<Slot*>(user)->bands->stop.load(std::memory_order_relaxed) ? 1 : 0;
    }

    double percent(int height) const {
        double done = 0.0;
        for (auto const& b : bands)
            done += b->percent.load(std::memory_order_relaxed) * (b->region.y1 - b->region.y0);
        return height > 0 ? done / height : 100.0;
    }
};

kelrma::GlowStatus glow_bands(kelrma::GlowKernel const* kernel, float const* source,
                              float* destination, int width, int height, int threads,
                              Reports& reports, bool main_thread) {
    int const reach = kelrma::glow_kernel_reach(kernel);
    Bands work;
    int const count = std::min(height, threads * kBandsPerThread);
    for (int i = 0; i < count; ++i) {
        auto band = std::make_unique<Bands::Band>();
        int const y0 = static_cast<int>(static_cast<long long>(height) * i / count);
        int const y1 = static_cast<int>(static_cast<long long>(height) * (i + 1) / count);
        band->region = {0, y0, width, y1};
        band->available = {0, std::max(0, y0 - reach), width,
                           static_cast<int>(std::min<long long>(height, 1LL * y1 + reach))};
        work.bands.push_back(std::move(band));
    }
    std::size_t const row = static_cast<std::size_t>(width);
    auto worker = [&] {
        for (;;) {
            std::size_t const i = work.next.fetch_add(1);
            if (i >= work.bands.size() || work.stop.load()) break;
            Bands::Band& b = *work.bands[i];
            Bands::Slot slot{&work, &b};
            kelrma::GlowWatch watch;
            watch.progress = &Bands::on_progress;
            watch.interrupt = &Bands::on_interrupt;
            watch.user = &slot;
            kelrma::GlowStatus const s = kelrma::glow_region(
                kernel, source + 4 * row * static_cast<std::size_t>(b.available.y0), b.available,
                row, b.region, destination + 4 * row * static_cast<std::size_t>(b.region.y0), row,
                &watch);
            if (s != kelrma::GlowStatus::done) {
                int expected = static_cast<int>(kelrma::GlowStatus::done);
                work.status.compare_exchange_strong(expected, static_cast<int>(s));
                work.stop = true;
            }
        }
        std::lock_guard<std::mutex> lock(work.mutex);
        --work.running;
        work.changed.notify_all();
    };

    std::vector<std::thread> pool;
    int const n = std::min<int>(threads, count);
    {
        std::lock_guard<std::mutex> lock(work.mutex);
        work.running = n;
    }
    try {
        for (int i = 0; i < n; ++i) pool.emplace_back(worker);
    } catch (...) {
        // Fewer threads than asked: the ones started do the work.
        std::lock_guard<std::mutex> lock(work.mutex);
        work.running -= n - static_cast<int>(pool.size());
        if (pool.empty()) throw;
    }

    // Watch until every band is done or stopped.
    for (;;) {
        bool done;
        {
            std::unique_lock<std::mutex> lock(work.mutex);
            done = work.changed.wait_for(lock, kPoll, [&] { return work.running == 0; });
        }
        if (done) break;
        if (work.stop) continue;
        if (reports.any() || main_thread) {
            py::gil_scoped_acquire locked;
            bool const ok = !reports.any() || reports.report(work.percent(height));
            if (!ok) work.stop = true;
            if (main_thread && PyErr_CheckSignals() != 0) {
                reports.keep_error();
                work.stop = true;
            }
        }
    }
    for (auto& t : pool) t.join();
    auto const status = static_cast<kelrma::GlowStatus>(work.status.load());
    if (status == kelrma::GlowStatus::done && work.stop) return kelrma::GlowStatus::interrupted;
    if (status == kelrma::GlowStatus::done && reports.any()) {
        py::gil_scoped_acquire locked;
        reports.report(100.0);
    }
    return status;
}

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

[[noreturn]] void refused(float size, ssize width, ssize height) {
    double const side = static_cast<double>(std::min(width, height));
    if (std::isnan(size) || side * static_cast<double>(size) <= -2.0)
        throw py::value_error(
            "size: the glow refuses a size that is not a number or makes the kernel side below 1");
    throw std::bad_alloc();  // the image or its buffers are beyond the library's limits
}

// The kernel, freed with its owner.
struct KernelDeleter {
    void operator()(kelrma::GlowKernel* k) const { kelrma::glow_kernel_free(k); }
};
using Kernel = std::unique_ptr<kelrma::GlowKernel, KernelDeleter>;

Kernel build_kernel(int width, int height, kelrma::GlowParams const& params) {
    kelrma::GlowStatus status = kelrma::GlowStatus::done;
    kelrma::GlowKernel* k;
    {
        py::gil_scoped_release unlocked;
        k = kelrma::glow_kernel_build(width, height, params, &status);
    }
    if (!k) {
        if (status == kelrma::GlowStatus::refused) refused(params.size, width, height);
        throw std::bad_alloc();
    }
    return Kernel(k);
}

void raise_for(kelrma::GlowStatus status, Reports& reports, float size, ssize width, ssize height) {
    reports.finish();  // a kept Python error first: Ctrl-C, a raising callable
    if (status == kelrma::GlowStatus::refused) refused(size, width, height);
    if (status == kelrma::GlowStatus::out_of_memory) throw std::bad_alloc();
    if (status == kelrma::GlowStatus::interrupted) {
        PyErr_SetNone(PyExc_KeyboardInterrupt);
        throw py::error_already_set();
    }
}

// The fast glow's tasks on threads this module starts, the caller's among them.
struct Pool {
    int threads;
    static void run(void* context, int tasks, void (*task)(void*, int), void* arg) {
        int const n = std::min(static_cast<Pool*>(context)->threads, tasks);
        std::atomic<int> next{0};
        auto work = [&] {
            for (int i; (i = next.fetch_add(1)) < tasks;) task(arg, i);
        };
        std::vector<std::thread> pool;
        for (int i = 1; i < n; ++i) {
            try {
                pool.emplace_back(work);
            } catch (...) {
                break;  // fewer threads: the ones started and the caller do the tasks
            }
        }
        work();
        for (auto& t : pool) t.join();
    }
};

py::object glow(py::object image, float threshold, float size, float intensity, float hue,
                float saturation, int use_hls, float ring_intensity, float ring_width,
                float ray_length, float ray_regularity, py::object out, py::object progress,
                py::object threads, std::string const& method) {
    bool const fft = method == "fft";
    if (!fft && method != "exact")
        throw py::value_error("method: expected 'exact' or 'fft', got '" + method + "'");
    py::array_t<float, py::array::c_style> src = image_array(image);
    ssize const height = src.shape(0), width = src.shape(1);
    if (height > std::numeric_limits<int>::max() || width > std::numeric_limits<int>::max())
        throw py::value_error("image: larger than the glow takes");
    int const asked = thread_count(threads);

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
    Reports reports = reports_for(progress);
    if (width == 0 || height == 0) return std::move(dst);

    // An explicit count is taken as given; None or 0 is every core for
    // images as large as the array calls split.
    int const n = asked > 0 ? asked : threads_for(width * height, 0);
    // In place (out is the image itself) works for the whole image on one
    // thread and for the fast glow; bands read their neighbours' rows, so
    // they read a copy. Any other sharing of memory would overwrite pixels
    // the filter has yet to read: the image is copied first, as a ufunc does.
    bool const in_place = src.data() == dst.data();
    if (overlap(src, dst) && !(in_place && (n == 1 || fft)))
        src = py::reinterpret_steal<py::array_t<float, py::array::c_style>>(
            src.attr("copy")().release());
    float const* source = src.data();
    float* destination = dst.mutable_data();
    bool const main_thread = on_main_thread();
    kelrma::GlowParams const params{threshold,  size,          intensity,      hue,
                                    saturation, use_hls,       ring_intensity, ring_width,
                                    ray_length, ray_regularity};
    int const w = static_cast<int>(width), h = static_cast<int>(height);
    kelrma::GlowStatus status;
    if (fft) {
        Direct direct{reports, main_thread};
        kelrma::GlowWatch const watch = direct.watch();
        Pool pool{n};
        kelrma::Executor const executor{&Pool::run, &pool};
        py::gil_scoped_release unlocked;
        status = kelrma::glow_fft(source, destination, w, h, params, &watch, &executor);
    } else {
        Kernel const kernel = build_kernel(w, h, params);
        kelrma::Rect const all{0, 0, w, h};
        std::size_t const row = static_cast<std::size_t>(width);
        if (n == 1) {
            Direct direct{reports, main_thread};
            kelrma::GlowWatch const watch = direct.watch();
            py::gil_scoped_release unlocked;
            status =
                kelrma::glow_region(kernel.get(), source, all, row, all, destination, row, &watch);
            if (status == kelrma::GlowStatus::done && reports.any() && !direct.stop) {
                py::gil_scoped_acquire locked;
                reports.report(100.0);
            }
        } else {
            py::gil_scoped_release unlocked;
            status = glow_bands(kernel.get(), source, destination, w, h, n, reports, main_thread);
        }
    }
    raise_for(status, reports, size, width, height);
    return std::move(dst);
}

// The glow of one rectangle of an image with the whole image's kernel, for
// callers that split an image themselves (kelrmashaders.dask).
class RegionGlow {
public:
    RegionGlow(int width, int height, kelrma::GlowParams const& params)
        : width_(width), height_(height), size_(params.size) {
        if (width < 0 || height < 0) throw py::value_error("width, height: expected 0 or more");
        if (width > 0 && height > 0) kernel_ = build_kernel(width, height, params);
    }

    int reach() const { return kernel_ ? kelrma::glow_kernel_reach(kernel_.get()) : 0; }
    int side() const { return kernel_ ? kelrma::glow_kernel_side(kernel_.get()) : 0; }

    // source: the (rows, columns, 4) pixels of image rectangle `available`;
    // returns the region's glowed pixels.
    py::object region(py::handle image, std::array<int, 4> available,
                      std::array<int, 4> region) const {
        py::array_t<float, py::array::c_style> src = image_array(image);
        kelrma::Rect const a{available[0], available[1], available[2], available[3]};
        kelrma::Rect const r{region[0], region[1], region[2], region[3]};
        if (src.shape(0) != ssize(a.y1) - a.y0 || src.shape(1) != ssize(a.x1) - a.x0)
            throw py::value_error("image: expected the shape of the available rectangle, got " +
                                  shape_of(src));
        if (r.x1 < r.x0 || r.y1 < r.y0)
            throw py::value_error("region: expected (x0, y0, x1, y1) with x0 <= x1, y0 <= y1");
        py::array_t<float, py::array::c_style> dst(
            {ssize(r.y1) - r.y0, ssize(r.x1) - r.x0, ssize(4)});
        if (dst.size() == 0) return std::move(dst);
        Reports reports;
        Direct direct{reports, false};
        kelrma::GlowWatch const watch = direct.watch();
        kelrma::GlowStatus status;
        {
            py::gil_scoped_release unlocked;
            status = kelrma::glow_region(
                kernel_.get(), src.data(), a, static_cast<std::size_t>(src.shape(1)), r,
                dst.mutable_data(), static_cast<std::size_t>(r.x1 - r.x0), &watch);
        }
        if (status == kelrma::GlowStatus::refused)
            throw py::value_error(
                "region: the rectangles do not fit the image (the available one must hold the "
                "region grown by the reach, clipped to the image)");
        raise_for(status, reports, size_, width_, height_);
        return std::move(dst);
    }

private:
    int width_, height_;
    float size_;
    Kernel kernel_;
};

}  // namespace

void add_glow(py::module_& m) {
    // The package's glow (kelrmashaders/_glow.py) takes the other shapes and
    // alpha modes and documents the call; this is its (height, width, 4) core.
    m.def("_glow_rgba", &glow, "image"_a, "threshold"_a, "size"_a, "intensity"_a, "hue"_a,
          "saturation"_a, "use_hls"_a, "ring_intensity"_a, "ring_width"_a, "ray_length"_a,
          "ray_regularity"_a, py::kw_only(), "out"_a = py::none(), "progress"_a = py::none(),
          "threads"_a = py::none(), "method"_a = "exact",
          "The glow of a (height, width, 4) image; see kelrmashaders.glow.");
    py::class_<RegionGlow>(m, "_RegionGlow",
                           "The whole image's glow kernel, for glowing rectangles of the image "
                           "one by one (kelrmashaders.dask).")
        .def(py::init([](int width, int height, float threshold, float size, float intensity,
                         float hue, float saturation, int use_hls, float ring_intensity,
                         float ring_width, float ray_length, float ray_regularity) {
                 return std::make_unique<RegionGlow>(
                     width, height,
                     kelrma::GlowParams{threshold, size, intensity, hue, saturation, use_hls,
                                        ring_intensity, ring_width, ray_length, ray_regularity});
             }),
             "width"_a, "height"_a, "threshold"_a, "size"_a, "intensity"_a, "hue"_a, "saturation"_a,
             "use_hls"_a, "ring_intensity"_a, "ring_width"_a, "ray_length"_a, "ray_regularity"_a)
        .def_property_readonly("reach", &RegionGlow::reach,
                               "(n - 1) / 2: the halo a rectangle needs on each side")
        .def_property_readonly("side", &RegionGlow::side, "the kernel's side n")
        .def("region", &RegionGlow::region, "image"_a, "available"_a, "region"_a,
             "The glowed pixels of `region` (x0, y0, x1, y1) from the pixels of `available`.");
}

}  // namespace kelrma_py
