// A literal, unoptimised transcription of the glow image filter: one source
// at a time, the kernel clipped per source, every cell's weighted value
// G * glow + T * ring formed in double on the spot. The tests hold the
// library's filter to it bit for bit, and the bench times it beside Glow.
#pragma once

#include <KELRmaShaders.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace glow_reference {

// Every not-a-number the library writes is the canonical quiet one.
inline float canonical(float f) {
    // The comparison fails for a not-a-number alone, so infinities and zeros of both signs come
    // back with their bits unchanged.
    if (f == f) return f;
    const std::uint32_t bits = 0x7FC00000u;
    float q;
    std::memcpy(&q, &bits, sizeof q);
    return q;
}

// Two passes over the image, both column by column. The first adds the kernels of every source
// into acc, and the second limits that sum and lays it over the source pixel. Each kernel holds
// kernelSize * kernelSize cells of three floats, row by row.
inline void filter(void* source, void* destination, int width, int height,
                   float const* glowKernel, float const* ringKernel, int kernelSize,
                   float threshold, float intensity, int useHLS, float ringIntensity,
                   GlowProgressCallback progress, GlowInterruptCallback interrupt,
                   GlowPixelCallback readPixel, GlowPixelCallback writePixel) {
    const int n = kernelSize;
    const int r = (n - 1) / 2;
    std::vector<float> acc(3 * static_cast<size_t>(width) * static_cast<size_t>(height), 0.0f);
    // The roundings are part of the result: the product becomes float before pow, and pow's double
    // becomes float after it. Dropping either cast could change the last bits of G, and of T with
    // it.
    const float G = static_cast<float>(std::pow(static_cast<double>(static_cast<float>(intensity * 10.0)),
                                                1.2000000476837158));
    const float T = ringIntensity * G;
    long long done = 0;
    const long long total = 2LL * width * height;
    float last = 0.0f;
    const char* format = "  %5.1f%%    filtering glow image";
    auto update = [&] {
        if (progress == nullptr) return;
        done += height;
        const float p = static_cast<float>(static_cast<double>(done) * 100.0 / static_cast<double>(total));
        // Reports are thinned to steps of more than 1.5 points. In an image 100 wide each column
        // of a pass is worth 0.5, so the first report comes after the fourth column, at 2.0.
        if (p - static_cast<double>(last) > 1.5) {
            progress(format, static_cast<double>(p));
            last = p;
        }
    };
    float* src = static_cast<float*>(source);
    float* dst = static_cast<float*>(destination);

    for (int x = 0; x < width; ++x) {
        // The break leaves this pass only. The composition below still starts and polls for
        // itself, so a single non-zero answer here composes whatever has been accumulated so far.
        if (interrupt != nullptr && interrupt() != 0) break;
        for (int y = 0; y < height; ++y) {
            float cr, cg, cb;
            if (readPixel != nullptr) {
                KELRgdGlowColor c{};
                readPixel(source, x, y, c);
                cr = c.r;
                cg = c.g;
                cb = c.b;
            } else {
                const size_t i = 4 * (static_cast<size_t>(y) * width + x);
                cr = src[i];
                cg = src[i + 1];
                cb = src[i + 2];
            }
            // Put as a negation so that a not-a-number channel, which compares false, cannot make
            // a pixel a source. One channel at the threshold is enough.
            if (!(cr >= threshold || cg >= threshold || cb >= threshold)) continue;
            // Kernel cells that would land outside the image are cut off here. With r = 2, n = 5,
            // width = 4 and x = 0, kx runs from 2 to 4 and lands on columns 0 to 2.
            const int kx0 = std::max(0, r - x), kx1 = std::min(n, width + r - x);
            const int ky0 = std::max(0, r - y), ky1 = std::min(n, height + r - y);
            for (int ky = ky0; ky < ky1; ++ky) {
                for (int kx = kx0; kx < kx1; ++kx) {
                    const size_t k = 3 * (static_cast<size_t>(ky) * n + kx);
                    const size_t a = 3 * (static_cast<size_t>(y + ky - r) * width + (x + kx - r));
                    for (int c = 0; c < 3; ++c) {
                        // Each addition is made in double and rounded back to float at once, so
                        // the order in which sources reach a cell affects the bits.
                        acc[a + c] = static_cast<float>(
                            static_cast<double>(acc[a + c]) +
                            (static_cast<double>(G) * glowKernel[k + c] +
                             static_cast<double>(T) * ringKernel[k + c]));
                    }
                }
            }
        }
        update();
    }

    const bool callbacks = readPixel != nullptr && writePixel != nullptr;
    for (int x = 0; x < width; ++x) {
        if (interrupt != nullptr && interrupt() != 0) break;
        for (int y = 0; y < height; ++y) {
            const size_t ai = 3 * (static_cast<size_t>(y) * width + x);
            float cr = acc[ai], cg = acc[ai + 1], cb = acc[ai + 2];
            // Without HLS an overbright colour is scaled by its largest channel, which keeps its
            // hue: (2, 1, 0.5) becomes (1, 0.5, 0.25). Otherwise each channel is cut by itself,
            // giving (1, 1, 0.5).
            if (useHLS == 0) {
                float m = cr;
                if (cg > m) m = cg;
                if (cb > m) m = cb;
                if (m > 1.0f) {
                    cr /= m;
                    cg /= m;
                    cb /= m;
                }
            } else {
                if (cr > 1.0f) cr = 1.0f;
                if (cg > 1.0f) cg = 1.0f;
                if (cb > 1.0f) cb = 1.0f;
            }
            float a = cr;
            if (cg > a) a = cg;
            if (cb > a) a = cb;
            KELRgdGlowColor s{};
            if (callbacks) {
                readPixel(source, x, y, s);
            } else {
                const size_t i = 4 * (static_cast<size_t>(y) * width + x);
                s = {src[i], src[i + 1], src[i + 2], src[i + 3]};
            }
            // The source pixel is already in s before the destination is written, and the first
            // pass is over, so both may be the same image.
            KELRgdGlowColor d;
            d.r = canonical(static_cast<float>(s.r * (1.0 - a) + cr));
            d.g = canonical(static_cast<float>(s.g * (1.0 - a) + cg));
            d.b = canonical(static_cast<float>(s.b * (1.0 - a) + cb));
            d.a = canonical(static_cast<float>(s.a * (1.0 - a) + 1.0));
            if (callbacks) {
                writePixel(destination, x, y, d);
            } else {
                const size_t i = 4 * (static_cast<size_t>(y) * width + x);
                dst[i] = d.r;
                dst[i + 1] = d.g;
                dst[i + 2] = d.b;
                dst[i + 3] = d.a;
            }
        }
        update();
    }

    // The closing report needs an interrupt callback that answers zero. That costs one more poll,
    // made only if the last report was below 100.
    if (progress != nullptr && last < 100.0f && interrupt != nullptr && interrupt() == 0)
        progress(format, 100.0);
}

}  // namespace glow_reference
