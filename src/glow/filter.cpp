#include "glow/filter.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

#include "glow/buffer.h"
#include "glow/scatter.h"
#include "kit/maths.h"

namespace kel {
namespace {

bool mul_fits(std::size_t a, std::size_t b, std::size_t& out) {
    if (__builtin_mul_overflow(a, b, &out)) return false;
    return out <= static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());
}

// Columns collected before their sources are scattered (see scatter.h).
constexpr int kRunColumns = 32;
static_assert(kRunColumns <= kScatterRunColumns && 64 % kRunColumns == 0,
              "a run the scatter can take, inside one word of source bits");

// One destination pixel from its accumulated glow and its source pixel. Each
// channel of the source is read before the same channel of the destination is
// written, so the destination may be the source.
__attribute__((always_inline)) inline void compose_pixel(float const* glow, float const* s, float* d,
                                                         int useHLS) {
    float cr = glow[0];
    float cg = glow[1];
    float cb = glow[2];
    if (useHLS == 0) {
        float m = cr;
        if (cg > m) m = cg;
        if (cb > m) m = cb;
        if (m > 1.0f) {
            cr = cr / m;
            cg = cg / m;
            cb = cb / m;
        }
    } else {
        if (cr > 1.0f) cr = 1.0f;
        if (cg > 1.0f) cg = 1.0f;
        if (cb > 1.0f) cb = 1.0f;
    }
    float a = cr;
    if (cg > a) a = cg;
    if (cb > a) a = cb;
    const double keep = 1.0 - a;
    d[0] = static_cast<float>(s[0] * keep + cr);
    d[1] = static_cast<float>(s[1] * keep + cg);
    d[2] = static_cast<float>(s[2] * keep + cb);
    d[3] = static_cast<float>(s[3] * keep + 1.0);
}

// One bit per pixel, row by row: set when red, green or blue reaches the
// threshold.
void mark_sources(float const* src, std::size_t w, std::size_t h, float threshold,
                  std::uint64_t* bits, std::size_t wordsPerRow) {
    for (std::size_t y = 0; y < h; ++y) {
        float const* p = src + 4 * y * w;
        for (std::size_t word = 0; word < wordsPerRow; ++word) {
            const std::size_t end = w - 64 * word < 64 ? w - 64 * word : 64;
            std::uint64_t b = 0;
            for (std::size_t i = 0; i < end; ++i, p += 4) {
                const bool on = p[0] >= threshold || p[1] >= threshold || p[2] >= threshold;
                b |= static_cast<std::uint64_t>(on) << i;
            }
            bits[y * wordsPerRow + word] = b;
        }
    }
}

constexpr char kProgressFormat[] = "  %5.1f%%    filtering glow image";

}  // namespace

bool glow_sizes_fit(int width, int height, int kernelSize) {
    if (width < 0 || height < 0 || kernelSize < 1) return false;
    std::size_t pixels, bytes, kernelCells;
    // The images in array form are the largest per-pixel blocks (the
    // accumulation buffer and the source bits are smaller).
    return mul_fits(static_cast<std::size_t>(width), static_cast<std::size_t>(height), pixels) &&
           // The accumulation buffer keeps a 32-bit size: larger images are refused.
           pixels <= 0xFFFFFFFFu / (3 * sizeof(float)) &&
           mul_fits(pixels, 4 * sizeof(float), bytes) &&
           mul_fits(static_cast<std::size_t>(height), kRunColumns * sizeof(int), bytes) &&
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

    const int n = kernelSize;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    const std::size_t kernelFloats = 3 * static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    const std::size_t runRows = h;

    // A call without callbacks on arrays can be watched by nothing until it
    // returns, so it may take its work in any order that keeps every
    // cell's order of contributions: it completes the accumulation one row at
    // a time and composes that row at once, with a single row of buffer.
    const bool unwatched = readPixel == nullptr && progress == nullptr && interrupt == nullptr;
    Block<float> acc = obtain<float>(unwatched ? 3 * w : 3 * w * h, true);
    Block<double> kernel = obtain<double>(kernelFloats, false);
    Block<int> rows = obtain<int>(unwatched ? 0 : kRunColumns * runRows, false);
    const std::size_t wordsPerRow = (w + 63) / 64;
    Block<std::uint64_t> sources = obtain<std::uint64_t>(readPixel == nullptr ? wordsPerRow * h : 0, false);
    if (!acc || !kernel || !rows || !sources) return -2;

    const float G = static_cast<float>(kel::pow(
        static_cast<double>(static_cast<float>(intensity * 10.0)), 1.2000000476837158));
    const float T = ringIntensity * G;
    // Both products are of floats and so exact in double: this is the very
    // double the literal scatter forms for every cell of every source.
    for (std::size_t t = 0; t < kernelFloats; ++t)
        kernel[t] = static_cast<double>(G) * glowKernel[t] + static_cast<double>(T) * ringKernel[t];

    float const* src = static_cast<float const*>(source);
    float* dst = static_cast<float*>(destination);

    if (unwatched) {
        mark_sources(src, w, h, threshold, sources.get(), wordsPerRow);
        // Each column's sources, top to bottom, from the bits.
        Block<std::size_t> start = obtain<std::size_t>(w + 1, true);
        Block<std::size_t> lo = obtain<std::size_t>(w, false);
        Block<std::size_t> hi = obtain<std::size_t>(w, false);
        if (!start || !lo || !hi) return -2;
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t word = 0; word < wordsPerRow; ++word)
                for (std::uint64_t b = sources[y * wordsPerRow + word]; b != 0; b &= b - 1)
                    ++start[64 * word + static_cast<std::size_t>(__builtin_ctzll(b)) + 1];
        for (std::size_t x = 0; x < w; ++x) start[x + 1] += start[x];
        Block<int> all = obtain<int>(start[w], false);
        if (!all) return -2;
        for (std::size_t x = 0; x < w; ++x) lo[x] = start[x];
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t word = 0; word < wordsPerRow; ++word)
                for (std::uint64_t b = sources[y * wordsPerRow + word]; b != 0; b &= b - 1)
                    all[lo[64 * word + static_cast<std::size_t>(__builtin_ctzll(b))]++] =
                        static_cast<int>(y);
        for (std::size_t x = 0; x < w; ++x) lo[x] = hi[x] = start[x];
        float* row = acc.get();
        for (int y = 0; y < height; ++y) {
            for (std::size_t t = 0; t < 3 * w; ++t) row[t] = 0.0f;
            scatter_row(row, y, width, kernel.get(), n, start.get(), all.get(), lo.get(), hi.get());
            const std::size_t first = static_cast<std::size_t>(y) * w;
            for (std::size_t x = 0; x < w; ++x)
                compose_pixel(row + 3 * x, src + 4 * (first + x), dst + 4 * (first + x), useHLS);
        }
        return 0;
    }

    const std::int64_t total = 2 * static_cast<std::int64_t>(width) * height;
    std::int64_t done = 0;
    float reported = 0.0f;
    auto column_done = [&] {
        if (progress == nullptr) return;
        done += height;
        // 0 / 0 for an image without rows: no comparison holds, no report.
        const float p = total == 0 ? std::numeric_limits<float>::quiet_NaN()
                                   : static_cast<float>(done * 100.0 / total);
        if (static_cast<double>(p) - reported > 1.5) {
            progress(kProgressFormat, static_cast<double>(p));
            reported = p;
        }
    };

    // Accumulation. Sources are collected column by column, with every
    // callback in its place, and scattered a run of columns at a time.
    int counts[kRunColumns];
    int runStart = 0;
    int runColumns = 0;
    auto flush = [&] {
        if (runColumns == 0) return;
        const SourceRun run{runStart, runColumns, rows.get(), runRows, counts};
        scatter_sources(acc.get(), width, height, kernel.get(), n, run);
        runStart += runColumns;
        runColumns = 0;
    };
    if (readPixel == nullptr) {
        // Array form: which pixels are glow sources is taken in one pass
        // along the rows (after the first poll, so an immediate stop reads
        // nothing), kept as one bit per pixel, and handed to the scatter a
        // run of columns at a time. The polls and reports still come column
        // by column, and the columns after a non-zero poll are dropped.
        bool stopped = width > 0 && interrupt != nullptr && interrupt() != 0;
        if (!stopped) mark_sources(src, w, h, threshold, sources.get(), wordsPerRow);
        for (int x0 = 0; x0 < width && !stopped; x0 += kRunColumns) {
            const int columns = width - x0 < kRunColumns ? width - x0 : kRunColumns;
            const std::size_t word = static_cast<std::size_t>(x0) / 64;
            const int shift = x0 % 64;  // runs never straddle a word
            const std::uint64_t keep = columns == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << columns) - 1;
            for (int c = 0; c < columns; ++c) counts[c] = 0;
            int* column = rows.get();
            for (int y = 0; y < height; ++y) {
                std::uint64_t b = (sources[static_cast<std::size_t>(y) * wordsPerRow + word] >> shift) & keep;
                while (b != 0) {
                    const int c = __builtin_ctzll(b);
                    column[static_cast<std::size_t>(c) * runRows + counts[c]++] = y;
                    b &= b - 1;
                }
            }
            for (int c = 0; c < columns; ++c) {
                // The first column's poll came before the pass along the rows.
                if (x0 + c > 0 && interrupt != nullptr && interrupt() != 0) {
                    stopped = true;
                    break;
                }
                ++runColumns;
                column_done();
            }
            flush();
        }
    } else {
        for (int x = 0; x < width; ++x) {
            if (interrupt != nullptr && interrupt() != 0) break;
            int* column = rows.get() + static_cast<std::size_t>(runColumns) * runRows;
            int count = 0;
            for (int y = 0; y < height; ++y) {
                KELRgdGlowColor px{0.0f, 0.0f, 0.0f, 0.0f};
                readPixel(source, x, y, px);
                if (px.r >= threshold || px.g >= threshold || px.b >= threshold) column[count++] = y;
            }
            counts[runColumns++] = count;
            column_done();
            if (runColumns == kRunColumns) flush();
        }
    }
    flush();

    // Composition.
    const bool callbacks = readPixel != nullptr && writePixel != nullptr;
    auto compose = [&](int x, int y) {
        const std::size_t i = static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x);
        if (callbacks) {
            KELRgdGlowColor px{0.0f, 0.0f, 0.0f, 0.0f};
            readPixel(source, x, y, px);
            float* f = &px.r;
            compose_pixel(acc.get() + 3 * i, f, f, useHLS);
            writePixel(destination, x, y, px);
        } else {
            compose_pixel(acc.get() + 3 * i, src + 4 * i, dst + 4 * i, useHLS);
        }
    };
    if (!callbacks && progress == nullptr && interrupt == nullptr) {
        // Nothing can watch the destination fill, so go along the rows:
        // every pixel depends on itself alone.
        float const* a = acc.get();
        for (std::size_t i = 0; i < w * h; ++i) compose_pixel(a + 3 * i, src + 4 * i, dst + 4 * i, useHLS);
    } else {
        for (int x = 0; x < width; ++x) {
            if (interrupt != nullptr && interrupt() != 0) break;
            for (int y = 0; y < height; ++y) compose(x, y);
            column_done();
        }
    }

    if (progress != nullptr && reported < 100.0f && interrupt != nullptr && interrupt() == 0)
        progress(kProgressFormat, 100.0);
    return 0;
}

}  // namespace kel
