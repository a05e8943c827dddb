#include "glow/region.h"

#include <cstdint>

#include "base/portable.h"
#include "glow/accumulate.h"
#include "glow/copies.h"
#include "glow/filter.h"
#include "glow/glow.h"
#include "glow/kernel.h"

namespace kel {
namespace {

bool inside(PixelRect const& inner, PixelRect const& outer) {
    return outer.x0 <= inner.x0 && inner.x1 <= outer.x1 && outer.y0 <= inner.y0 &&
           inner.y1 <= outer.y1;
}

bool well_formed(PixelRect const& r) { return r.x0 <= r.x1 && r.y0 <= r.y1; }

std::size_t cols(PixelRect const& r) { return static_cast<std::size_t>(r.x1 - r.x0); }
std::size_t rows(PixelRect const& r) { return static_cast<std::size_t>(r.y1 - r.y0); }

// The region grown by the reach on each side, clipped to the image; in 64
// bits, since the reach can be as large as half the smaller side.
PixelRect grown(PixelRect const& region, int reach, int width, int height) {
    auto clip = [](long long v, int hi) { return static_cast<int>(v < 0 ? 0 : v > hi ? hi : v); };
    const long long r = reach;
    return {clip(region.x0 - r, width), clip(region.y0 - r, height), clip(region.x1 + r, width),
            clip(region.y1 + r, height)};
}

// The bytes a rectangle of `cols` x `rows` pixels with rows `row` pixels
// apart spans, or false when that does not fit the address space.
bool span_bytes(std::size_t cols, std::size_t rows, std::size_t row, std::size_t& bytes) {
    if (rows == 0 || cols == 0) {
        bytes = 0;
        return true;
    }
    std::size_t pixels;
    if (mul_overflows(rows - 1, row, pixels) || pixels + cols < pixels) return false;
    return !mul_overflows(pixels + cols, 4 * sizeof(float), bytes);
}

bool overlaps(void const* a, std::size_t aBytes, void const* b, std::size_t bBytes) {
    const std::uintptr_t pa = reinterpret_cast<std::uintptr_t>(a);
    const std::uintptr_t pb = reinterpret_cast<std::uintptr_t>(b);
    return aBytes != 0 && bBytes != 0 && pa < pb + bBytes && pb < pa + aBytes;
}

}  // namespace

int prepared_kernel_side(int width, int height, float size) {
    // A region needs memory for itself only: the whole image may be larger
    // than one Glow call can take, as long as the kernel fits.
    const int n = glow_kernel_side(width, height, size);
    std::size_t cells, bytes;
    if (n == 0 || mul_overflows(static_cast<std::size_t>(n), static_cast<std::size_t>(n), cells) ||
        mul_overflows(cells, 3 * sizeof(double), bytes))
        return 0;
    return n;
}

RegionResult prepare_glow(int width, int height, GlowSettings const& s, PreparedGlow& prepared) {
    const int n = prepared_kernel_side(width, height, s.size);
    if (n == 0) return RegionResult::refused;
    const std::size_t floats = 3 * static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    Block<float> glowKernel = obtain<float>(floats);
    Block<float> ringKernel = obtain<float>(floats);
    if (!glowKernel || !ringKernel) return RegionResult::out_of_memory;
    if (!compute_glow_kernels(glowKernel.get(), ringKernel.get(), n, s.hue, s.saturation, s.useHLS,
                              s.ringWidth, s.rayLength, s.rayRegularity))
        return RegionResult::out_of_memory;
    Block<double> kernel =
        combined_glow_kernel(glowKernel.get(), ringKernel.get(), n, s.intensity, s.ringIntensity);
    if (!kernel) return RegionResult::out_of_memory;
    prepared.width = width;
    prepared.height = height;
    prepared.n = n;
    prepared.threshold = s.threshold;
    prepared.useHLS = s.useHLS;
    prepared.kernel = std::move(kernel);
    return RegionResult::done;
}

RegionResult glow_region(PreparedGlow const& prepared, float const* source, PixelRect available,
                         std::size_t sourceRow, PixelRect region, float* destination,
                         std::size_t destinationRow, RegionWatch const* watch) {
    if (!prepared.kernel) return RegionResult::refused;
    const PixelRect image{0, 0, prepared.width, prepared.height};
    if (!well_formed(region) || !inside(region, image)) return RegionResult::refused;
    if (cols(region) == 0 || rows(region) == 0) return RegionResult::done;
    const int r = prepared.n / 2;
    const PixelRect reach = grown(region, r, prepared.width, prepared.height);
    if (source == nullptr || destination == nullptr || !well_formed(available) ||
        !inside(available, image) || !inside(reach, available) || sourceRow < cols(available) ||
        destinationRow < cols(region))
        return RegionResult::refused;
    std::size_t sourceBytes, destinationBytes;
    if (!span_bytes(cols(available), rows(available), sourceRow, sourceBytes) ||
        !span_bytes(cols(region), rows(region), destinationRow, destinationBytes))
        return RegionResult::refused;
    // In place, each pixel is read before it is written and every source is
    // found before the first write; any other overlap would let a write
    // reach a pixel still to be read.
    float const* regionSource =
        source + 4 * (static_cast<std::size_t>(region.y0 - available.y0) * sourceRow +
                      static_cast<std::size_t>(region.x0 - available.x0));
    const bool inPlace = destination == regionSource && destinationRow == sourceRow;
    if (!inPlace && overlaps(source, sourceBytes, destination, destinationBytes))
        return RegionResult::refused;

    // The sources of the grown rectangle, column by column in its own frame.
    float const* reachSource =
        source + 4 * (static_cast<std::size_t>(reach.y0 - available.y0) * sourceRow +
                      static_cast<std::size_t>(reach.x0 - available.x0));
    SourceTable table;
    const std::size_t w = cols(region);
    Block<float> row = obtain<float>(3 * w);
    if (!row || !table.build(reachSource, sourceRow, cols(reach), rows(reach), prepared.threshold))
        return RegionResult::out_of_memory;

    const int sourceCols = static_cast<int>(cols(reach));
    const DestColumns dest{region.x0 - reach.x0, region.x1 - reach.x0};
    open_windows(table.columns(), 0, sourceCols, table.windows());
    const std::size_t height = rows(region);
    for (std::size_t i = 0; i < height; ++i) {
        if (watch != nullptr && watch->interrupt != nullptr && watch->interrupt(watch->user) != 0)
            return RegionResult::interrupted;
        const int Y = region.y0 + static_cast<int>(i) - reach.y0;
        for (std::size_t t = 0; t < 3 * w; ++t) row[t] = 0.0f;
        scatter_row(row.get(), Y, 0, sourceCols, dest, prepared.kernel.get(), prepared.n,
                    table.columns().rows, table.windows());
        compose_pixels(row.get(), 3, regionSource + 4 * i * sourceRow,
                       destination + 4 * i * destinationRow, 4, w, prepared.useHLS);
        if (watch != nullptr && watch->progress != nullptr)
            watch->progress(watch->user,
                            static_cast<double>(i + 1) * 100.0 / static_cast<double>(height));
    }
    return RegionResult::done;
}

}  // namespace kel
