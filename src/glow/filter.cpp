#include "glow/filter.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "glow/accumulate.h"
#include "glow/buffer.h"
#include "glow/compose.h"
#include "glow/simd.h"
#include "glow/watch.h"
#include "kit/portable.h"

namespace kel {
namespace {

bool mul_fits(std::size_t a, std::size_t b, std::size_t& out) {
    if (mul_overflows(a, b, out)) return false;
    return out <= static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());
}

// G * glow + T * ring for every cell and channel. Both products are of
// floats and so exact in double: this is the very double the literal
// scatter forms for every cell of every source.
Block<double> combined_kernel(float const* glowKernel, float const* ringKernel, int n,
                              float intensity, float ringIntensity) {
    const float G = static_cast<float>(
        std::pow(static_cast<double>(static_cast<float>(intensity * 10.0)), 1.2000000476837158));
    const float T = ringIntensity * G;
    const std::size_t count = 3 * static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    Block<double> kernel = obtain<double>(count);
    if (!kernel) return kernel;
    for (std::size_t t = 0; t < count; ++t)
        kernel[t] = static_cast<double>(G) * static_cast<double>(glowKernel[t]) +
                    static_cast<double>(T) * static_cast<double>(ringKernel[t]);
    return kernel;
}

// An image without pixels: nothing to read, scatter or write, so nothing
// is obtained; the columns are still polled and the closing rule applies.
void visit_empty_image(int width, Watch& watch) {
    for (int pass = 0; pass < 2; ++pass) {
        for (int x = 0; x < width; ++x) {
            if (watch.stop_requested()) break;
            watch.column_done();
        }
    }
    watch.close();
}

// A call on arrays without callbacks can be watched by nothing until it
// returns, so it may take its work in any order that keeps every cell's
// order of contributions: it completes the accumulation one row at a time
// and composes that row at once, with a single row of buffer.
int filter_rows(float const* src, float* dst, ScatterShape const& shape, SourceTable& table,
                int useHLS) {
    const std::size_t w = static_cast<std::size_t>(shape.width);
    const std::size_t words = (w + 63) / 64;
    Block<float> row = obtain<float>(3 * w);
    Block<std::uint64_t> active = obtain<std::uint64_t>(words);
    if (!row || !active) return -2;
    const ColumnSources sources = table.columns();
    open_windows(sources, 0, shape.width, table.windows());
    const int r = shape.n / 2;
    for (int y = 0; y < shape.height; ++y) {
        // The columns with a source in rows y - r to y + r.
        const int top = y - r < 0 ? 0 : y - r;
        const int bottom = y > shape.height - 1 - r ? shape.height - 1 : y + r;
        for (std::size_t k = 0; k < words; ++k) active[k] = 0;
        for (int s = top; s <= bottom; ++s) {
            std::uint64_t const* b = table.bits() + static_cast<std::size_t>(s) * words;
            for (std::size_t k = 0; k < words; ++k) active[k] |= b[k];
        }
        for (std::size_t t = 0; t < 3 * w; ++t) row[t] = 0.0f;
        scatter_row(row.get(), y, 0, shape.width, shape.width, shape.kernel, shape.n, sources.rows,
                    table.windows(), active.get());
        const std::size_t offset = 4 * static_cast<std::size_t>(y) * w;
        compose_pixels(row.get(), 3, src + offset, dst + offset, 4, w, useHLS);
    }
    return 0;
}

}  // namespace

bool glow_sizes_fit(int width, int height, int kernelSize) {
    if (width < 0 || height < 0 || kernelSize < 1) return false;
    std::size_t pixels, bytes, kernelCells;
    // The images in array form are the largest per-pixel blocks (the
    // accumulation buffer, the source table and bits are smaller).
    return mul_fits(static_cast<std::size_t>(width), static_cast<std::size_t>(height), pixels) &&
           // The accumulation buffer keeps a 32-bit size: larger images are refused.
           pixels <= 0xFFFFFFFFu / (3 * sizeof(float)) &&
           mul_fits(pixels, 4 * sizeof(float), bytes) &&
           mul_fits(static_cast<std::size_t>(kernelSize), static_cast<std::size_t>(kernelSize),
                    kernelCells) &&
           mul_fits(kernelCells, 3 * sizeof(double), bytes);
}

int filter_glow_image(void* source, void* destination, int width, int height,
                      float const* glowKernel, float const* ringKernel, int kernelSize,
                      float threshold, float intensity, int useHLS, float ringIntensity,
                      GlowProgressCallback progress, GlowInterruptCallback interrupt,
                      GlowPixelCallback readPixel, GlowPixelCallback writePixel) {
    if (source == nullptr || destination == nullptr || glowKernel == nullptr ||
        ringKernel == nullptr)
        return -1;
    if (kernelSize % 2 == 0 || !glow_sizes_fit(width, height, kernelSize)) return -1;

    Watch watch(progress, interrupt, width, height);
    if (width == 0 || height == 0) {
        visit_empty_image(width, watch);
        return 0;
    }
    Block<double> kernel =
        combined_kernel(glowKernel, ringKernel, kernelSize, intensity, ringIntensity);
    if (!kernel) return -2;
    const ScatterShape shape{kernel.get(), kernelSize, width, height};
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    float* src = static_cast<float*>(source);

    // Every block is obtained before the first callback: a failed request
    // leaves the destination untouched and the host uncalled.
    SourceTable table;
    CallbackAccumulation reader;
    if (readPixel == nullptr) {
        if (!table.build(src, static_cast<std::size_t>(width), static_cast<std::size_t>(height),
                         threshold))
            return -2;
        if (!watch.watched())
            return filter_rows(src, static_cast<float*>(destination), shape, table, useHLS);
    } else if (!reader.obtain_memory(width, height)) {
        return -2;
    }
    Block<float> acc = obtain<float>(3 * pixels, true);
    if (!acc) return -2;

    if (readPixel == nullptr) accumulate_columns(acc.get(), shape, table, watch);
    else reader.run(acc.get(), shape, source, readPixel, threshold, watch);
    compose_columns(acc.get(), width, height, {source, destination, readPixel, writePixel}, useHLS,
                    watch);
    watch.close();
    return 0;
}

}  // namespace kel
