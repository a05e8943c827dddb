/*
 * Turns the glow settings into the kernels that spread light around a bright pixel.
 * compute_glow_kernels first tabulates two colour profiles by distance in pixels from the centre
 * and draws two masks of radial lines. It then fills each cell from the profile entries at its
 * distance: the ray mask stretches the glow outwards, the streak mask dims the ring. Normalising
 * comes last, because both steps change the channel sums. combined_glow_kernel expects those
 * finished kernels and merges them into one weighted kernel.
 */
#include "glow/kernel.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <new>

#include "base/maths.h"
#include "glow/buffer.h"
#include "glow/ray_pattern.h"
#include "glow/ring_colour.h"
#include "kit/color.h"

namespace kel {
namespace {

// Glare point-spread function at (px, py) pixels.
inline float glare(float px, float py, float scale) {
    const float d =
        std::sqrt(static_cast<float>(static_cast<double>(px) * px + static_cast<double>(py) * py));
    // The 0.02 keeps rho above zero, so the centre stays finite: at d = 0 the two terms are about
    // 9.03 and 0.37.
    const double rho =
        static_cast<double>(static_cast<float>(static_cast<double>(d) * scale)) + 0.02;
    return static_cast<float>(0.698 / (9662.35 * (rho * rho * rho)) +
                              0.302 / (2025.11 * (rho * rho)));
}

}  // namespace

float glare_integral(float x0, float x1, float y0, float y1, int nx, int ny, float scale) {
    if (nx <= 0 || ny <= 0) return 0.0f;
    const float dx = static_cast<float>((static_cast<double>(x1) - x0) / nx);
    const float dy = static_cast<float>((static_cast<double>(y1) - y0) / ny);
    // The 0.25 takes the mean of the four corners; a unit pixel on 10 x 10 sub-cells has dx = dy =
    // 0.1 and area = 0.0025.
    const double area = 0.25 * dx * dy;
    float total = 0.0f;
    float x = x0;
    for (int i = 0; i < nx; ++i) {
        const float xn = x + dx;
        float y = y0;
        for (int j = 0; j < ny; ++j) {
            const float yn = y + dy;
            const double corners = static_cast<double>(glare(xn, y, scale)) + glare(x, y, scale) +
                                   glare(x, yn, scale) + glare(xn, yn, scale);
            // The total is rounded to float after each sub-cell, so changing the loop order can
            // change the last bits of the result.
            total = static_cast<float>(total + area * corners);
            y = yn;
        }
        x = x + dx;
    }
    return total;
}

void compute_glow_profile(float* table, std::size_t count, float step, float hue, float saturation,
                          int useHLS) {
    // Only the HSV branch uses the wrapped hue; hls_to_rgb is given the hue as it came.
    const float hsvHue = wrap_hue(hue);
    for (std::size_t k = 0; k < count; ++k) {
        float L;
        if (k == 0) {
            // The glare is steepest at the centre, so this pixel gets the finest grid, and the 0.8
            // added below lifts it well above its neighbours.
            const float F = glare_integral(-0.5f, 0.5f, -0.5f, 0.5f, 10, 10, step);
            L = static_cast<float>(0.2 * F + 0.8);
        } else {
            const double kd = static_cast<double>(k);
            // Pixels nearer than 2 profile units get 4 x 4 sub-cells, the flatter rest 2 x 2. With
            // step = 1, entry 1 uses 4 and entry 2 already uses 2.
            const int s = kd * step < 2.0 ? 4 : 2;
            const float F = glare_integral(static_cast<float>(kd - 0.5),
                                           static_cast<float>(kd + 0.5), -0.5f, 0.5f, s, s, step);
            L = static_cast<float>(0.2 * F);
        }
        // A square-root tone curve scaled to run from about 0 at L = 0 to about 1 at L = 1; L =
        // 0.25 gives about 0.48.
        float v = static_cast<float>((std::sqrt(0.999 * L + 0.001) - 0.031622) / 0.968377);
        // Written as a negated test so that a value that is not a number becomes 1 as well.
        if (!(v < 1.0f)) v = 1.0f;
        float* e = table + 3 * k;
        e[0] = e[1] = e[2] = 0.0f;
        if (useHLS != 0) hls_to_rgb(hue, v, saturation, e[0], e[1], e[2]);
        else hsv_to_rgb(hsvHue, saturation, v, e[0], e[1], e[2]);
    }
}

void sample_glow_profile(float distance, float const* table, std::size_t count, float rayValue,
                         float stretch, float* out) {
    const float p =
        static_cast<float>(kel::pow(static_cast<double>(rayValue), static_cast<double>(1.2f)));
    // Dividing the distance makes a cell on a ray read a brighter entry nearer the centre, which
    // draws the glow out along it. With stretch 5 and distance 12, a ray value of 1 reads entry 2
    // and a ray value of 0 reads entry 12.
    float t = static_cast<float>(distance / (1.0 + static_cast<double>(stretch) * p));
    // count must be at least 1, since count - 1 would wrap around for 0.
    const float last = static_cast<float>(count - 1);
    if (!(t <= last)) t = last;  // also a t that is not a number
    if (t < 0.0f) t = 0.0f;
    std::size_t k = static_cast<std::size_t>(t);
    float f = t - static_cast<float>(k);
    // With 4 entries, t = 3 becomes k = 2 and f = 1, so the pair a, b stays inside the table.
    if (k + 1 >= count) {
        // Only at the limit itself: read the last entry whole.
        k = count >= 2 ? count - 2 : 0;
        f = count >= 2 ? 1.0f : 0.0f;
    }
    const float* a = table + 3 * k;
    const float* b = count >= 2 ? a + 3 : a;
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<float>(static_cast<double>(a[c]) * (1.0 - f) +
                                    static_cast<double>(b[c]) * f);
}

bool compute_glow_kernels(float* glowKernel, float* ringKernel, int n, float hue, float saturation,
                          int useHLS, float ringWidth, float rayLength, float rayRegularity) {
    if (glowKernel == nullptr || ringKernel == nullptr || n < 1) return false;
    const int h = n / 2;
    const float spread = static_cast<float>(0.7 * ringWidth + 0.3);
    // A distance of h + 1 pixels, just past the kernel's edge, maps to 6 profile units whatever
    // the kernel size.
    const float step = static_cast<float>(6.0 / (h + 1.0));
    // The profiles must reach the corners, at sqrt(2) h. For n = 11, h = 5 and M = 9, while a
    // corner at 7.07 reads entries 7 and 8.
    const std::size_t M = 1 + static_cast<std::size_t>((static_cast<double>(h) + 1.0) * 1.41421356);
    const std::size_t un = static_cast<std::size_t>(n);
    const std::size_t cells = un * un;

    Block<float> glowProfile = obtain<float>(3 * M);
    Block<float> ringProfile = obtain<float>(3 * M);
    Block<float> rayMask = obtain<float>(cells);
    Block<float> streakMask = obtain<float>(cells);
    // Nothing has been written to either kernel yet, so a failure here leaves both as they were.
    if (!glowProfile || !ringProfile || !rayMask || !streakMask) return false;
    for (std::size_t e = 0; e < 3 * M; ++e) glowProfile[e] = ringProfile[e] = 0.0f;

    RayTables const& tables = ray_tables();
    draw_ray_pattern(rayMask.get(), streakMask.get(), n, tables.ray, tables.streak, rayRegularity);
    // Cells without a streak keep 0.3 of the ring's light, so the halo stays continuous between
    // streaks.
    for (std::size_t c = 0; c < cells; ++c)
        streakMask[c] = static_cast<float>(0.7 * streakMask[c] + 0.3);

    compute_glow_profile(glowProfile.get(), M, step, hue, saturation, useHLS);
    compute_ring_profile(ringProfile.get(), M, step, hue, saturation, spread);

    // Stretching against the rays (a negative length) has no sensible
    // reading and could index past the profile: it acts as no stretch.
    const float length = rayLength > 0.0f ? rayLength : 0.0f;
    // The stretch grows with the kernel side: n = 11 and length 1 give 5.5, so a cell 5 pixels out
    // on a full ray reads at 5 / 6.5, about 0.77.
    const float stretch = static_cast<float>(static_cast<double>(n) * length * 0.5);

    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const std::size_t c = static_cast<std::size_t>(j) * un + static_cast<std::size_t>(i);
            // n is odd, so cell (h, h) is the exact centre and the offsets run from -h to h.
            const double x = i - h;
            const double y = j - h;
            const float r = std::sqrt(static_cast<float>(x * x + y * y));
            sample_glow_profile(r, glowProfile.get(), M, rayMask[c], stretch, glowKernel + 3 * c);
            // r <= sqrt(2) h, so k + 1 stays below M.
            const std::size_t k = static_cast<std::size_t>(r);
            // The ring is read at the true distance, without the ray stretch, which keeps it
            // round.
            const float f = r - static_cast<float>(k);
            const float* a = ringProfile.get() + 3 * k;
            for (std::size_t ch = 0; ch < 3; ++ch) {
                ringKernel[3 * c + ch] = static_cast<float>(
                    (static_cast<double>(a[ch]) * (1.0 - f) + static_cast<double>(a[3 + ch]) * f) *
                    streakMask[c]);
            }
        }
    }

    // Each channel is divided by its own sum, gathered in double, so strength comes only from the
    // weights applied in combined_glow_kernel.
    for (float* kernel : {glowKernel, ringKernel}) {
        for (std::size_t ch = 0; ch < 3; ++ch) {
            double sum = 0.0;
            for (std::size_t c = 0; c < cells; ++c) sum += kernel[3 * c + ch];
            // Dividing by a zero sum would fill the channel with infinities or values that are not
            // numbers.
            if (sum == 0.0) {
                for (std::size_t c = 0; c < cells; ++c) kernel[3 * c + ch] = 0.0f;
                continue;
            }
            for (std::size_t c = 0; c < cells; ++c)
                kernel[3 * c + ch] = static_cast<float>(kernel[3 * c + ch] / sum);
        }
    }
    return true;
}

float glow_weight(float intensity) {
    // An intensity of 0.1 gives weight 1 and 0.2 gives about 2.3. The exponent is the exact double
    // value of 1.2f.
    return static_cast<float>(
        kel::pow(static_cast<double>(static_cast<float>(intensity * 10.0)), 1.2000000476837158));
}

Block<double> combined_glow_kernel(float const* glowKernel, float const* ringKernel, int n,
                                   float intensity, float ringIntensity) {
    const float G = glow_weight(intensity);
    // The ring's weight is relative to the glow's, so raising the intensity strengthens both.
    const float T = ringIntensity * G;
    const std::size_t count = 3 * static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    Block<double> kernel = obtain<double>(count);
    // The empty block is the only sign of failure, so callers must test it before use.
    if (!kernel) return kernel;
    // The very double the literal scatter forms for every cell of every source.
    for (std::size_t t = 0; t < count; ++t)
        kernel[t] = static_cast<double>(G) * static_cast<double>(glowKernel[t]) +
                    static_cast<double>(T) * static_cast<double>(ringKernel[t]);
    return kernel;
}

}  // namespace kel
