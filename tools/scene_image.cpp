#include "scene_image.h"

#include <algorithm>
#include <cmath>

namespace kelrma_tool {

namespace {

struct Light {
    double x, y;    // centre, as fractions of width and height
    double radius;  // as a fraction of the smaller side
    float r, g, b;  // radiance
};

// Area of the pixel [px, px+1) x [py, py+1) covered by a disc, estimated on
// a 4 x 4 grid: enough for smooth small lights.
double disc_cover(double px, double py, double cx, double cy, double radius) {
    int inside = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            double dx = px + (i + 0.5) / 4.0 - cx, dy = py + (j + 0.5) / 4.0 - cy;
            inside += dx * dx + dy * dy <= radius * radius;
        }
    return inside / 16.0;
}

}  // namespace

Image make_scene(int width, int height) {
    Image image(width, height);
    image.transfer = Transfer::Linear;
    double const side = std::min(width, height);
    double const horizon = 0.62 * height;

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float* p = image.pixel(x, y);
            double t = (y + 0.5) / height;
            if (y + 0.5 < horizon) {  // sky: deep blue, lighter towards the horizon
                p[0] = float(0.004 + 0.012 * t);
                p[1] = float(0.006 + 0.014 * t);
                p[2] = float(0.018 + 0.03 * t);
            } else {  // ground, with a faint warm reflection band
                double band = std::exp(-std::pow((x + 0.5) / width - 0.5, 2) * 18.0);
                p[0] = float(0.006 + 0.02 * band);
                p[1] = float(0.005 + 0.012 * band);
                p[2] = float(0.006 + 0.006 * band);
            }
            p[3] = 1.0f;
        }
    }

    // A few dim windows (below any sensible threshold: they must not glow).
    for (int k = 0; k < 6; ++k) {
        int x0 = int((0.08 + 0.14 * k) * width), y0 = int(0.45 * height);
        int w = std::max(1, int(0.05 * width)), h = std::max(1, int(0.08 * height));
        for (int y = y0; y < std::min(height, y0 + h); ++y)
            for (int x = x0; x < std::min(width, x0 + w); ++x) {
                float* p = image.pixel(x, y);
                p[0] = 0.35f;
                p[1] = 0.25f;
                p[2] = 0.12f;
            }
    }

    Light const lights[] = {
        {0.12, 0.22, 0.010, 60.0f, 42.0f, 22.0f},  // warm white
        {0.30, 0.30, 0.007, 12.0f, 26.0f, 60.0f},  // blue
        {0.50, 0.18, 0.012, 50.0f, 50.0f, 50.0f},  // white
        {0.68, 0.28, 0.007, 60.0f, 10.0f, 6.0f},   // red
        {0.86, 0.20, 0.009, 14.0f, 55.0f, 20.0f},  // green
        {0.40, 0.80, 0.004, 20.0f, 16.0f, 10.0f},  // small, on the ground
        {0.75, 0.85, 0.004, 20.0f, 16.0f, 10.0f},
    };
    for (Light const& light : lights) {
        double cx = light.x * width, cy = light.y * height,
               radius = std::max(0.6, light.radius * side);
        int x0 = std::max(0, int(cx - radius - 1)), x1 = std::min(width - 1, int(cx + radius + 1));
        int y0 = std::max(0, int(cy - radius - 1)), y1 = std::min(height - 1, int(cy + radius + 1));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                double c = disc_cover(x, y, cx, cy, radius);
                if (c <= 0.0) continue;
                float* p = image.pixel(x, y);
                p[0] = float(p[0] * (1 - c) + light.r * c);
                p[1] = float(p[1] * (1 - c) + light.g * c);
                p[2] = float(p[2] * (1 - c) + light.b * c);
            }
    }

    // A neon tube: a slightly slanted line, magenta, about two pixels thick.
    double const ax = 0.15 * width, ay = 0.56 * height, bx = 0.85 * width, by = 0.52 * height;
    double const half_thick = std::max(0.7, 0.003 * side);
    double const len = std::hypot(bx - ax, by - ay);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double px = x + 0.5, py = y + 0.5;
            double t =
                std::clamp(((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / (len * len), 0.0, 1.0);
            double d = std::hypot(px - (ax + t * (bx - ax)), py - (ay + t * (by - ay)));
            double c = std::clamp(half_thick + 0.5 - d, 0.0, 1.0);
            if (c <= 0.0) continue;
            float* p = image.pixel(x, y);
            p[0] = float(p[0] * (1 - c) + 8.0 * c);
            p[1] = float(p[1] * (1 - c) + 1.5 * c);
            p[2] = float(p[2] * (1 - c) + 9.0 * c);
        }
    return image;
}

}  // namespace kelrma_tool
