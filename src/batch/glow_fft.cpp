// The fast glow: the accumulation as a circular convolution of the source
// mask with each channel's combined kernel, by 2-D real transforms done as
// 1-D transforms along the rows, then along the columns; then the classic
// composition.
#include <kelrma/glow_fft.h>

#include <kissfft.hh>

#include <atomic>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#include "base/portable.h"
#include "glow/buffer.h"
#include "glow/copies.h"
#include "glow/glow.h"
#include "glow/region.h"

namespace kelrma {
namespace {

// Double precision: in float the transforms' rounding would stand at about
// 2^-24 of the whole image's glow at every pixel, as large as the glow itself
// where it is faint.
using real = double;
using cpx = std::complex<real>;
using Plan = kissfft<real>;
using kel::Block;

// A task's scratch. Out of line: inlined into the tasks, the compiler takes
// the sides' range for allocation sizes beyond any object.
template <typename T>
[[gnu::noinline]] Block<T> obtain(std::size_t count, bool zeroed = false) {
    return kel::obtain<T>(count, zeroed);
}

// Rows a task transforms together, so that the transposed spectrum is
// written and read in runs rather than one value at a time.
constexpr int kBand = 16;
// Spectrum columns per task.
constexpr int kColumnsPerTask = 8;

// The smallest n >= atLeast whose only prime factors are 2, 3 and 5 (and 2
// among them when even): the transforms stay on their fast radices, and
// kissfft's generic radix, whose scratch is shared, is never used.
std::size_t smooth_size(std::size_t atLeast, bool even) {
    for (std::size_t n = atLeast < 2 ? 2 : atLeast;; ++n) {
        if (even && n % 2 != 0) continue;
        std::size_t m = n;
        for (std::size_t p : {2u, 3u, 5u})
            while (m % p == 0) m /= p;
        if (m == 1) return n;
    }
}

class Tasks {
public:
    explicit Tasks(Executor const* executor) : executor_(executor) {}

    template <class F>
    void run(int count, F& f) const {
        if (count <= 0) return;
        if (executor_ == nullptr || executor_->run == nullptr) {
            for (int i = 0; i < count; ++i) f(i);
            return;
        }
        executor_->run(executor_->context, count, &call<F>, &f);
    }

private:
    template <class F>
    static void call(void* f, int index) {
        (*static_cast<F*>(f))(index);
    }
    Executor const* executor_;
};

class Progress {
public:
    Progress(GlowWatch const* watch, int steps) : watch_(watch), steps_(steps) {}
    bool stop() const {
        return watch_ != nullptr && watch_->interrupt != nullptr &&
               watch_->interrupt(watch_->user) != 0;
    }
    void step_done() {
        ++done_;
        if (watch_ != nullptr && watch_->progress != nullptr)
            watch_->progress(watch_->user, 100.0 * done_ / steps_);
    }

private:
    GlowWatch const* watch_;
    int steps_;
    int done_ = 0;
};

// A padded real field of pw x ph and its half spectrum: column kx (0 to
// pw / 2) of ph values at spectrum[kx * ph].
struct Shape {
    std::size_t pw, ph, columns;
    std::size_t cells() const { return columns * ph; }
};

struct Plans {
    explicit Plans(Shape const& s)
        : rowHalf(s.pw / 2, false),
          rowInverse(s.pw, true),
          column(s.ph, false),
          columnInverse(s.ph, true) {}
    Plan rowHalf;        // real rows forward, as pw / 2 complex values
    Plan rowInverse;     // two rows back at once, as one complex row
    Plan column;         // columns forward
    Plan columnInverse;  // columns back
};

// The row pass of a forward transform: fill(y, row) writes row y (pw
// floats) and says whether it holds anything; the rows' spectra land
// transposed in the half spectrum.
template <class Fill>
void forward_rows(Shape const& s, Plans const& plans, Tasks const& tasks, cpx* spectrum,
                  Fill const& fill, std::atomic<bool>& failed) {
    const int bands = static_cast<int>((s.ph + kBand - 1) / kBand);
    auto band = [&](int b) {
        const std::size_t y0 = static_cast<std::size_t>(b) * kBand;
        const std::size_t rows = s.ph - y0 < kBand ? s.ph - y0 : kBand;
        Block<real> row = obtain<real>(s.pw);
        Block<cpx> half = obtain<cpx>(s.pw / 2);
        Block<cpx> block = obtain<cpx>(kBand * s.columns, true);
        if (!row || !half || !block) {
            failed = true;
            return;
        }
        for (std::size_t i = 0; i < rows; ++i) {
            if (!fill(y0 + i, row.get())) continue;  // the block is zeroed
            plans.rowHalf.transform_real(row.get(), half.get());
            cpx* out = block.get() + i * s.columns;
            out[0] = cpx(half[0].real(), 0.0);
            out[s.pw / 2] = cpx(half[0].imag(), 0.0);
            for (std::size_t k = 1; k < s.pw / 2; ++k) out[k] = half[k];
        }
        for (std::size_t k = 0; k < s.columns; ++k) {
            cpx* to = spectrum + k * s.ph + y0;
            for (std::size_t i = 0; i < rows; ++i) to[i] = block[i * s.columns + k];
        }
    };
    tasks.run(bands, band);
}

// f(column, scratch) for every spectrum column, scratch holding ph values.
template <class F>
void each_column(Shape const& s, Tasks const& tasks, F const& f, std::atomic<bool>& failed) {
    const int groups = static_cast<int>((s.columns + kColumnsPerTask - 1) / kColumnsPerTask);
    auto group = [&](int g) {
        Block<cpx> scratch = obtain<cpx>(s.ph);
        if (!scratch) {
            failed = true;
            return;
        }
        const std::size_t k0 = static_cast<std::size_t>(g) * kColumnsPerTask;
        for (std::size_t k = k0; k < k0 + kColumnsPerTask && k < s.columns; ++k)
            f(k, scratch.get());
    };
    tasks.run(groups, group);
}

// The row pass back to real rows 0 to height - 1, two rows a transform:
// row a + i row b has the spectrum A + i B, its upper half the conjugates'.
// store(y, row) takes the first pixels of row y (pw floats).
template <class Store>
void inverse_rows(Shape const& s, Plans const& plans, Tasks const& tasks, cpx const* spectrum,
                  std::size_t height, Store const& store, std::atomic<bool>& failed) {
    const int bands = static_cast<int>((height + kBand - 1) / kBand);
    auto band = [&](int b) {
        const std::size_t y0 = static_cast<std::size_t>(b) * kBand;
        const std::size_t rows = height - y0 < kBand ? height - y0 : kBand;
        Block<cpx> block = obtain<cpx>(kBand * s.columns);
        Block<cpx> full = obtain<cpx>(s.pw);
        Block<cpx> back = obtain<cpx>(s.pw);
        Block<real> row = obtain<real>(s.pw);
        if (!block || !full || !back || !row) {
            failed = true;
            return;
        }
        for (std::size_t k = 0; k < s.columns; ++k) {
            cpx const* from = spectrum + k * s.ph + y0;
            for (std::size_t i = 0; i < rows; ++i) block[i * s.columns + k] = from[i];
        }
        const std::size_t h = s.pw / 2;
        for (std::size_t i = 0; i < rows; i += 2) {
            cpx const* A = block.get() + i * s.columns;
            cpx const* B = i + 1 < rows ? A + s.columns : nullptr;
            // The first and middle values of a real row's spectrum are real.
            full[0] = cpx(A[0].real(), B ? B[0].real() : 0.0);
            full[h] = cpx(A[h].real(), B ? B[h].real() : 0.0);
            for (std::size_t k = 1; k < h; ++k) {
                const cpx a = A[k];
                const cpx bb = B ? B[k] : cpx(0.0, 0.0);
                full[k] = cpx(a.real() - bb.imag(), a.imag() + bb.real());
                full[s.pw - k] = cpx(a.real() + bb.imag(), bb.real() - a.imag());
            }
            plans.rowInverse.transform(full.get(), back.get());
            for (std::size_t x = 0; x < s.pw; ++x) row[x] = back[x].real();
            store(y0 + i, row.get());
            if (B) {
                for (std::size_t x = 0; x < s.pw; ++x) row[x] = back[x].imag();
                store(y0 + i + 1, row.get());
            }
        }
    };
    tasks.run(bands, band);
}

GlowStatus run_fft(float const* source, float* destination, std::size_t W, std::size_t H,
                   GlowParams const& params, Progress& progress, Tasks const& tasks) {
    // The kernel and its refusals are the exact glow's own.
    kel::PreparedGlow prepared;
    const kel::GlowSettings settings{
        params.threshold,  params.size,          params.intensity,      params.hue,
        params.saturation, params.use_hls,       params.ring_intensity, params.ring_width,
        params.ray_length, params.ray_regularity};
    switch (kel::prepare_glow(static_cast<int>(W), static_cast<int>(H), settings, prepared)) {
        case kel::RegionResult::done: break;
        case kel::RegionResult::out_of_memory: return GlowStatus::out_of_memory;
        default: return GlowStatus::refused;
    }
    const int n = prepared.n;
    double const* combined = prepared.kernel.get();
    const std::size_t r = static_cast<std::size_t>(n / 2);

    // Wide enough that no cell of a kernel laid around a pixel of the image
    // wraps onto another pixel of the image.
    const std::size_t limit = static_cast<std::size_t>(std::numeric_limits<int>::max());
    if (W + r > limit || H + r > limit) return GlowStatus::out_of_memory;
    Shape s{smooth_size(W + r, true), smooth_size(H + r, false), 0};
    s.columns = s.pw / 2 + 1;
    std::size_t cells, pixels;
    if (kel::mul_overflows(s.columns, s.ph, cells) || kel::mul_overflows(W, H, pixels))
        return GlowStatus::out_of_memory;

    Block<cpx> mask = obtain<cpx>(cells);
    Block<cpx> spectrum = obtain<cpx>(cells);
    Block<float> acc = obtain<float>(3 * pixels);
    if (!mask || !spectrum || !acc) return GlowStatus::out_of_memory;
    std::unique_ptr<Plans> plans;
    try {
        plans.reset(new Plans(s));
    } catch (std::bad_alloc const&) {
        return GlowStatus::out_of_memory;
    }
    std::atomic<bool> failed{false};
    auto step = [&]() {
        if (failed) return GlowStatus::out_of_memory;
        progress.step_done();
        return progress.stop() ? GlowStatus::interrupted : GlowStatus::done;
    };
    if (progress.stop()) return GlowStatus::interrupted;

    // The sources: 1 where red, green or blue reaches the threshold.
    const float threshold = params.threshold;
    auto maskRow = [&](std::size_t y, real* row) {
        for (std::size_t x = 0; x < s.pw; ++x) row[x] = 0.0;
        if (y >= H) return false;
        bool any = false;
        float const* p = source + 4 * y * W;
        for (std::size_t x = 0; x < W; ++x, p += 4) {
            if (p[0] >= threshold || p[1] >= threshold || p[2] >= threshold) {
                row[x] = 1.0;
                any = true;
            }
        }
        return any;
    };
    forward_rows(s, *plans, tasks, mask.get(), maskRow, failed);
    GlowStatus status = step();
    if (status != GlowStatus::done) return status;
    // The transforms leave every value scaled by pw ph: the mask's spectrum
    // takes the inverse once.
    const real scale = 1.0 / (static_cast<double>(s.pw) * static_cast<double>(s.ph));
    auto maskColumn = [&](std::size_t k, cpx* scratch) {
        cpx* col = mask.get() + k * s.ph;
        for (std::size_t i = 0; i < s.ph; ++i) scratch[i] = col[i];
        plans->column.transform(scratch, col);
        for (std::size_t i = 0; i < s.ph; ++i) col[i] *= scale;
    };
    each_column(s, tasks, maskColumn, failed);
    status = step();
    if (status != GlowStatus::done) return status;

    const std::size_t nn = static_cast<std::size_t>(n);
    for (int c = 0; c < 3; ++c) {
        // Kernel cell (ky, kx) sits at offset (kx - r, ky - r), wrapped.
        auto kernelRow = [&](std::size_t y, real* row) {
            for (std::size_t x = 0; x < s.pw; ++x) row[x] = 0.0;
            const std::size_t ky = (y + r) % s.ph;
            if (ky >= nn) return false;
            for (std::size_t kx = 0; kx < nn; ++kx) {
                row[(kx + s.pw - r) % s.pw] =
                    combined[3 * (ky * nn + kx) + static_cast<std::size_t>(c)];
            }
            return true;
        };
        forward_rows(s, *plans, tasks, spectrum.get(), kernelRow, failed);
        status = step();
        if (status != GlowStatus::done) return status;
        auto product = [&](std::size_t k, cpx* scratch) {
            cpx* col = spectrum.get() + k * s.ph;
            cpx const* m = mask.get() + k * s.ph;
            plans->column.transform(col, scratch);
            for (std::size_t i = 0; i < s.ph; ++i) scratch[i] *= m[i];
            plans->columnInverse.transform(scratch, col);
        };
        each_column(s, tasks, product, failed);
        status = step();
        if (status != GlowStatus::done) return status;
        // The exact sums are never negative; the transforms' rounding is.
        auto store = [&](std::size_t y, real const* row) {
            float* out = acc.get() + 3 * y * W + static_cast<std::size_t>(c);
            for (std::size_t x = 0; x < W; ++x)
                out[3 * x] = row[x] < 0.0 ? 0.0f : static_cast<float>(row[x]);
        };
        inverse_rows(s, *plans, tasks, spectrum.get(), H, store, failed);
        status = step();
        if (status != GlowStatus::done) return status;
    }

    // The composition, in bands of rows; source and destination may be one.
    const int bands = static_cast<int>((H + kBand - 1) / kBand);
    auto compose = [&](int b) {
        const std::size_t y0 = static_cast<std::size_t>(b) * kBand;
        const std::size_t rows = H - y0 < kBand ? H - y0 : kBand;
        kel::compose_pixels(acc.get() + 3 * y0 * W, 3, source + 4 * y0 * W,
                            destination + 4 * y0 * W, 4, rows * W, params.use_hls);
    };
    tasks.run(bands, compose);
    progress.step_done();
    return GlowStatus::done;
}

}  // namespace

GlowStatus glow_fft(float const* source, float* destination, int width, int height,
                    GlowParams const& params, GlowWatch const* watch, Executor const* executor) {
    if (source == nullptr || destination == nullptr) return GlowStatus::refused;
    if (kel::glow_kernel_size(width, height, params.size) == 0) return GlowStatus::refused;
    // 2 steps for the mask, 3 for each channel, 1 for the composition.
    Progress progress(watch, 12);
    if (width == 0 || height == 0) {
        if (progress.stop()) return GlowStatus::interrupted;
        for (int i = 0; i < 12; ++i) progress.step_done();
        return GlowStatus::done;
    }
    return run_fft(source, destination, static_cast<std::size_t>(width),
                   static_cast<std::size_t>(height), params, progress, Tasks(executor));
}

}  // namespace kelrma
