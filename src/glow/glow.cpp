#include "glow/glow.h"

#include "glow/buffer.h"
#include "glow/filter.h"
#include "glow/kernel.h"

namespace kel {

int glow_kernel_side(int width, int height, float size) {
    if (width < 0 || height < 0) return 0;
    const int m = width < height ? width : height;
    const float s = static_cast<float>(static_cast<double>(m) * static_cast<double>(size));
    // k = trunc(s) limited to m; n = 2 (k / 2) + 1 is below 1 exactly when
    // s <= -2. Comparing before converting keeps huge s out of the int.
    if (!(s > -2.0f)) return 0;
    const int k = static_cast<double>(s) >= m ? m : static_cast<int>(s);
    return 2 * (k / 2) + 1;
}

int glow_kernel_size(int width, int height, float size) {
    const int n = glow_kernel_side(width, height, size);
    return n != 0 && glow_sizes_fit(width, height, n) ? n : 0;
}

void glow(void* source, void* destination, int width, int height, float threshold, float size,
          float intensity, float hue, float saturation, int useHLS, float ringIntensity,
          float ringWidth, float rayLength, float rayRegularity, GlowProgressCallback progress,
          GlowInterruptCallback interrupt, GlowPixelCallback readPixel,
          GlowPixelCallback writePixel) {
    const int n = glow_kernel_size(width, height, size);
    if (n == 0) return;
    const std::size_t floats = 3 * static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    Block<float> glowKernel = obtain<float>(floats);
    Block<float> ringKernel = obtain<float>(floats);
    // The filter runs only on kernels that were built: a missing kernel or
    // missing scratch leaves the destination as it was.
    if (compute_glow_kernels(glowKernel.get(), ringKernel.get(), n, hue, saturation, useHLS,
                             ringWidth, rayLength, rayRegularity)) {
        filter_glow_image(source, destination, width, height, glowKernel.get(), ringKernel.get(), n,
                          threshold, intensity, useHLS, ringIntensity, progress, interrupt,
                          readPixel, writePixel);
    }
}

}  // namespace kel
