// The two exported Glow entry points.
#include <KELRmaShaders.h>

#include <cstdlib>
#include <memory>

#include "glow/filter.h"
#include "glow/glow.h"
#include "glow/kernel.h"

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

}  // namespace

int kel::glow_kernel_size(int width, int height, float size) {
    if (width < 0 || height < 0) return 0;
    const int m = width < height ? width : height;
    const float s = static_cast<float>(static_cast<double>(m) * size);
    // k = trunc(s) limited to m; n = 2 (k / 2) + 1 is below 1 exactly when
    // s <= -2. Comparing before converting keeps huge s out of the int.
    if (!(s > -2.0f)) return 0;
    const int k = static_cast<double>(s) >= m ? m : static_cast<int>(s);
    const int n = 2 * (k / 2) + 1;
    return kel::glow_sizes_fit(width, height, n) ? n : 0;
}

int Glow(void* source, void* destination, int width, int height, float threshold, float size,
         float intensity, float hue, float saturation, int useHLS, float ringIntensity,
         float ringWidth, float rayLength, float rayRegularity, GlowProgressCallback progress,
         GlowInterruptCallback interrupt, GlowPixelCallback readPixel,
         GlowPixelCallback writePixel) {
    const int n = kel::glow_kernel_size(width, height, size);
    if (n == 0) return 0;
    const std::size_t floats = 3 * static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    std::unique_ptr<float[], FreeDeleter> glowKernel(
        static_cast<float*>(std::malloc(floats * sizeof(float))));
    std::unique_ptr<float[], FreeDeleter> ringKernel(
        static_cast<float*>(std::malloc(floats * sizeof(float))));
    // The filter runs only on kernels that were built: a missing kernel or
    // missing scratch leaves the destination as it was.
    if (kel::compute_glow_kernels(glowKernel.get(), ringKernel.get(), n, hue, saturation, useHLS,
                                  ringWidth, rayLength, rayRegularity) == 0) {
        kel::filter_glow_image(source, destination, width, height, glowKernel.get(),
                               ringKernel.get(), n, threshold, intensity, useHLS, ringIntensity,
                               progress, interrupt, readPixel, writePixel);
    }
    return 0;
}

int Glow(float* source, float* destination, int width, int height, float threshold, float size,
         float intensity, float hue, float saturation, int useHLS, float ringIntensity,
         float ringWidth, float rayLength, float rayRegularity) {
    return Glow(static_cast<void*>(source), static_cast<void*>(destination), width, height,
                threshold, size, intensity, hue, saturation, useHLS, ringIntensity, ringWidth,
                rayLength, rayRegularity, nullptr, nullptr, nullptr, nullptr);
}
