/*
 * Draws 128 rays from the centre of a square mask, once for the glow's rays and once for the
 * ring's streaks. Brightness comes from two pseudo-random tables that are filled on first use and
 * then shared read-only. draw_ray_pattern finds each ray's end point, draw_ray_line picks the axis
 * to step along, and draw_ray_line_stepped walks the cells, passing each one's distance from the
 * ideal line to plot_ray_sample. That last step does the clipping and blends into what is already
 * there, so the masks must be cleared first.
 */
#include "glow/ray_pattern.h"

#include <cmath>
#include <cstdlib>

#include "base/maths.h"
#include "base/random.h"
#include "kit/constants.h"

namespace kel {
namespace {

// Line weight at 0, 0.1, ..., 1.5 pixels from the ideal line.
constexpr float kFalloff[16] = {1.0f,   0.93f,  0.856f, 0.779f, 0.701f, 0.622f, 0.542f, 0.465f,
                                0.388f, 0.313f, 0.244f, 0.177f, 0.117f, 0.065f, 0.024f, 0.0f};

// Row-major index. Callers check the range first, since a negative coordinate would wrap to a huge
// index.
inline std::size_t cell(int x, int y, int n) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(n) + static_cast<std::size_t>(x);
}

}  // namespace

void fill_ray_tables(RayTables& tables) {
    // One session for the seed and all its draws, so a concurrent noise fill
    // cannot slip its draws in between.
    RandomSession rng;
    // The fixed seed makes the pattern repeatable. Each ray draws its ray value first and its
    // streak value second; swapping them would change both tables.
    rng.seed(5);
    const double streakExponent = 0.06f;
    for (int i = 0; i < kRayCount; ++i) {
        const float u = static_cast<float>(rng.draw() / 32767.0);
        // The sixth power keeps few rays bright: u = 0.1 gives about 0.53, u = 0.5 only about
        // 0.016.
        tables.ray[i] = static_cast<float>(kel::pow(1.0 - u, 6.0));
        const float v = static_cast<float>(rng.draw() / 32767.0);
        const float w = static_cast<float>(kel::pow(static_cast<double>(v), streakExponent));
        tables.streak[i] = 1.0f - w;
    }
}

RayTables const& ray_tables() {
    // The language runs this initialiser once and makes competing first callers wait; the lambda
    // lets the finished tables be const.
    static const RayTables tables = [] {
        RayTables t;
        fill_ray_tables(t);
        return t;
    }();
    return tables;
}

float ray_level(int i, float regularity) {
    const double keep = 1.0 - regularity;
    // The largest divisor must be tested first, because a multiple of 32 also passes every later
    // test. With regularity 0.5, ray 32 gets 1, ray 16 gets 0.7, ray 8 gets 0.6 and ray 1 gets
    // 0.5.
    if (i % 32 == 0) return 1.0f;
    if (i % 16 == 0) return static_cast<float>(keep * 0.6 + 0.4);
    if (i % 8 == 0) return static_cast<float>(keep * 0.8 + 0.2);
    if (i % 4 == 0) return static_cast<float>(keep * 0.9 + 0.1);
    if (i % 2 == 0) return static_cast<float>(keep * 0.95 + 0.05);
    return static_cast<float>(keep);
}

void plot_ray_sample(int x, int y, float distance, float amplitude, float* mask, int n) {
    if (x < 0 || x >= n || y < 0 || y >= n) return;
    const float q = std::fabs(static_cast<float>(static_cast<double>(distance) * 10.0));
    // Keeps k at 14 or less, so kFalloff[k + 1] exists, and also drops a distance that is not a
    // number.
    if (!(q < 15.0f)) return;
    const int k = static_cast<int>(q);
    const float f = q - static_cast<float>(k);
    // A distance of 0.25 gives q = 2.5, halfway between 0.856 and 0.779, so the weight is 0.8175.
    const float weight =
        static_cast<float>((1.0 - f) * kFalloff[k] + static_cast<double>(f) * kFalloff[k + 1]);
    float& g = mask[cell(x, y, n)];
    const double cover = static_cast<double>(weight) * amplitude;
    // A sample fainter than the cell changes nothing; otherwise the cell becomes a weighted mean
    // of amplitude and old value. Weight 0.5, amplitude 1 and an old value of 0.4 give 0.7.
    if (g <= cover) g = static_cast<float>(cover + (1.0 - weight) * g);
}

void draw_ray_line_stepped(int a0, int b0, int a1, int b1, bool steep, float amplitude, float* mask,
                           int n) {
    // Steps along a (x for a shallow line, y for a steep one); b is the
    // other axis. Cell (a, b) is (x, y) or, steep, (y, x).
    auto plot = [&](int a, int b, float distance) {
        if (steep) plot_ray_sample(b, a, distance, amplitude, mask, n);
        else plot_ray_sample(a, b, distance, amplitude, mask, n);
    };
    const int da = a1 - a0;
    const int bstep = b1 >= b0 ? 1 : -1;
    const int adb = std::abs(b1 - b0);
    // Midpoint decision value, kept in integers: negative keeps b, otherwise b moves one cell. For
    // (0, 0) to (4, 2) it starts at 0, with increments 4 and -4.
    int d = 2 * adb - da;
    const int incrE = 2 * adb;
    const int incrNE = 2 * (adb - da);
    const float len = static_cast<float>(
        std::sqrt(static_cast<double>(da) * da + static_cast<double>(adb) * adb));
    // The length must not be zero; draw_ray_line handles single points itself.
    const float invDenom = static_cast<float>(1.0 / (2.0 * len));
    // Distance from the line to a cell one step away along b, the cosine of the line's angle to
    // axis a: about 0.894 for (4, 2).
    const float edge = static_cast<float>(2.0 * da * invDenom);

    plot(a0, b0, 0.0f);
    plot(a0, b0 + 1, edge);
    plot(a0, b0 - 1, edge);
    int a = a0;
    int b = b0;
    while (a < a1) {
        int num;
        // num must be taken from d before d is advanced. It becomes the signed distance of the
        // chosen cell, negative when b lies beyond the line in the direction of bstep. In the (4,
        // 2) example the first step gives -4 and D = -0.447, as cell (1, 1) lies half a cell past
        // the line.
        if (d < 0) {
            num = d + da;
            d += incrE;
        } else {
            num = d - da;
            d += incrNE;
            b += bstep;
        }
        ++a;
        const double D = num * static_cast<double>(invDenom);
        plot(a, b, static_cast<float>(D));
        plot(a, b + bstep, static_cast<float>(edge - D));
        plot(a, b - bstep, static_cast<float>(edge + D));
    }
}

void draw_ray_line(int x0, int y0, int x1, int y1, float amplitude, float* mask, int n) {
    const int dx = x1 - x0;
    const int dy = y1 - y0;
    // For n = 1 every ray's end truncates to the centre cell, so this branch sets the whole mask.
    if (dx == 0 && dy == 0) {
        if (x0 >= 0 && x0 < n && y0 >= 0 && y0 < n) mask[cell(x0, y0, n)] = 1.0f;
        return;
    }
    bool shallow;
    if (dy == 0) {
        shallow = true;
    } else if (dx == 0) {
        shallow = false;
    } else {
        const float s = static_cast<float>(std::fabs(static_cast<double>(dy) / dx));
        shallow = s <= 1.0f;  // a slope of exactly 1 is drawn as shallow
    }
    // Drawn from the end with the smaller coordinate along the stepped axis.
    if (shallow) {
        // The stepped drawer only counts upwards, so the ends are swapped as whole points when
        // needed.
        if (x0 <= x1) draw_ray_line_stepped(x0, y0, x1, y1, false, amplitude, mask, n);
        else draw_ray_line_stepped(x1, y1, x0, y0, false, amplitude, mask, n);
    } else {
        // Coordinates go in as (y, x), and the steep flag makes the drawer swap them back when
        // plotting.
        if (y0 <= y1) draw_ray_line_stepped(y0, x0, y1, x1, true, amplitude, mask, n);
        else draw_ray_line_stepped(y1, x1, y0, x0, true, amplitude, mask, n);
    }
}

void draw_ray_pattern(float* rayMask, float* streakMask, int n, float const* rayWeights,
                      float const* streakWeights, float regularity) {
    const std::size_t cells = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    for (std::size_t c = 0; c < cells; ++c) {
        rayMask[c] = 0.0f;
        streakMask[c] = 0.0f;
    }
    // 0.75 n reaches past the half-diagonal, so every ray meets the border.
    const float R = static_cast<float>(static_cast<double>(n) * 1.5 * 0.5);
    const int h = n / 2;
    const float hf = static_cast<float>(h);
    // 0.0078125 is 1 / 128, so the angle step must change together with kRayCount.
    const float dTheta = static_cast<float>(KEL2PI * 0.0078125);
    const double keep = 1.0 - regularity;
    for (int i = 0; i < kRayCount; ++i) {
        const float theta = static_cast<float>(i * static_cast<double>(dTheta));
        const float c = static_cast<float>(kel::cos(static_cast<double>(theta)));
        const float s = static_cast<float>(kel::sin(static_cast<double>(theta)));
        // End points may lie outside the mask: for n = 11, R = 8.25 and ray 0 ends at x = 13.
        // plot_ray_sample drops the cells beyond the border.
        const float X = static_cast<float>(static_cast<double>(c) * R + hf);
        const float Y = static_cast<float>(static_cast<double>(s) * R + hf);
        // |X - hf| <= R = 0.75 n, so both fit an int for every kernel we build.
        const int Xi = static_cast<int>(X);
        const int Yi = static_cast<int>(Y);
        // Regularity 0 leaves the table weight alone. Regularity 1 ignores the table and leaves
        // only the hierarchy, where odd rays vanish.
        const float a = static_cast<float>(
            ray_level(i, regularity) * (static_cast<double>(rayWeights[i]) * keep + regularity));
        draw_ray_line(h, h, Xi, Yi, a, rayMask, n);
        // Streaks follow the same lines but use their table weight directly, untouched by
        // regularity.
        draw_ray_line(h, h, Xi, Yi, streakWeights[i], streakMask, n);
    }
}

}  // namespace kel
