#include "glow/filter.h"

#include <cstdint>
#include <limits>

#include "base/portable.h"
#include "glow/accumulate.h"
#include "glow/buffer.h"
#include "glow/compose.h"
#include "glow/copies.h"
#include "glow/kernel.h"
#include "glow/watch.h"

namespace kel {
namespace {

bool mul_fits(std::size_t a, std::size_t b, std::size_t& out) {
    if (mul_overflows(a, b, out)) return false;
    return out <= static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());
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

// The fast path for unwatched arrays: as nothing sees the order of the work, each row is
// finished (its cells' contributions in order) and composed while its sources are in cache.
void filter_rows(float const* src, float* dst, ScatterShape const& shape, float threshold,
                 int useHLS) {
    const std::size_t w = static_cast<std::size_t>(shape.width);
    const std::size_t rowFloats = 4 * w;
    RowSources sources;
    Block<float> row = obtain<float>(3 * w);
    if (!row || !sources.obtain_memory(w, static_cast<std::size_t>(shape.height), shape.n)) return;
    const int r = shape.n / 2;
    int found = 0;  // rows whose sources are in their rings
    for (int y = 0; y < shape.height; ++y) {
        if (y - r - 1 >= 0) sources.leave(y - r - 1);
        for (; found < shape.height && found <= y + r; ++found) {
            float const* p = src + static_cast<std::size_t>(found) * rowFloats;
            mark_sources(p, w, threshold, sources.bits(found));
            sources.enter(found);
        }
        const int top = y - r < 0 ? 0 : y - r;
        const int bottom = found - 1;
        for (std::size_t t = 0; t < 3 * w; ++t) row[t] = 0.0f;
        scatter_row_from_rings(row.get(), y, shape.width, shape.kernel, shape.n, sources.rings(),
                               sources.active(top, bottom));
        const std::size_t offset = static_cast<std::size_t>(y) * rowFloats;
        compose_pixels(row.get(), 3, src + offset, dst + offset, 4, w, useHLS);
    }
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

void filter_glow_image(void* source, void* destination, int width, int height,
                       float const* glowKernel, float const* ringKernel, int kernelSize,
                       float threshold, float intensity, int useHLS, float ringIntensity,
                       GlowProgressCallback progress, GlowInterruptCallback interrupt,
                       GlowPixelCallback readPixel, GlowPixelCallback writePixel) {
    if (source == nullptr || destination == nullptr || glowKernel == nullptr ||
        ringKernel == nullptr)
        return;
    if (kernelSize % 2 == 0 || !glow_sizes_fit(width, height, kernelSize)) return;

    Watch watch(progress, interrupt, width, height);
    if (width == 0 || height == 0) {
        visit_empty_image(width, watch);
        return;
    }
    Block<double> kernel =
        combined_glow_kernel(glowKernel, ringKernel, kernelSize, intensity, ringIntensity);
    if (!kernel) return;
    const ScatterShape shape{kernel.get(), kernelSize, width, height};
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    float* src = static_cast<float*>(source);

    // Every block is obtained before the first callback: a failed request
    // leaves the destination untouched and the host uncalled.
    if (readPixel == nullptr && !watch.watched()) {
        filter_rows(src, static_cast<float*>(destination), shape, threshold, useHLS);
        return;
    }
    SourceTable table;
    CallbackSources read(source, readPixel, threshold);
    SourceReader* reader = &table;
    if (readPixel != nullptr) {
        if (!read.obtain_memory(width, height)) return;
        reader = &read;
    } else if (!table.build(src, static_cast<std::size_t>(width), static_cast<std::size_t>(width),
                            static_cast<std::size_t>(height), threshold)) {
        return;
    }
    Block<float> acc = obtain<float>(3 * pixels, true);
    if (!acc) return;

    accumulate_columns(acc.get(), shape, *reader, watch);
    compose_columns(acc.get(), width, height, {source, destination, readPixel, writePixel}, useHLS,
                    watch);
    watch.close();
}

}  // namespace kel
