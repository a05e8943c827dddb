#include "view.h"

#include <algorithm>
#include <cmath>

#include "srgb.h"

namespace kelrma_tool {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Vec {
    double x, y, z;
};

Vec normalised(Vec v) {
    double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}

double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Linear grey of the sphere preview's backdrop.
constexpr float kBackdrop = 0.012f;

Text3DRGB flat_pixel(Sampler const& sampler, View const& s, int px, int py) {
    Region const& r = s.region;
    double x = r.x0 + (px + 0.5) * (r.x1 - r.x0) / s.width;
    double y = r.y1 - (py + 0.5) * (r.y1 - r.y0) / s.height;
    return sampler.eval(float(x), float(y), s.z);
}

Text3DRGB sphere_pixel(Sampler const& sampler, View const& s, int px, int py) {
    static Vec const light = normalised({-0.5, 0.6, 0.75});
    static Vec const half = normalised({light.x, light.y, light.z + 1.0});
    double const radius = 0.47 * std::min(s.width, s.height);
    double const sx = (px + 0.5 - 0.5 * s.width) / radius;
    double const sy = (0.5 * s.height - (py + 0.5)) / radius;
    double const d = std::sqrt(sx * sx + sy * sy);
    // Coverage of the pixel by the disc, for a smooth silhouette.
    double const cover = std::clamp((1.0 - d) * radius + 0.5, 0.0, 1.0);
    if (cover <= 0.0) return {kBackdrop, kBackdrop, kBackdrop};
    Vec n{sx, sy, 0.0};
    if (d >= 1.0) n = {sx / d, sy / d, 0.0};
    else n.z = std::sqrt(1.0 - d * d);

    Region const& r = s.region;
    double const cx = 0.5 * (r.x0 + r.x1), cy = 0.5 * (r.y0 + r.y1);
    double const hx = 0.5 * (r.x1 - r.x0), hy = 0.5 * (r.y1 - r.y0);
    Text3DRGB albedo;
    if (sampler.planar()) {
        double u = std::atan2(n.x, n.z) / kPi;  // -0.5 .. 0.5 on the visible half
        double v = std::asin(std::clamp(n.y, -1.0, 1.0)) / kPi * 2.0;
        albedo = sampler.eval(float(cx + u * 2.0 * hx), float(cy + v * hy), s.z);
    } else {
        albedo = sampler.eval(float(cx + n.x * hx), float(cy + n.y * hy), float(s.z + n.z * hx));
    }
    if (sampler.transfer() == Transfer::Display) {
        albedo = {float(srgb_decode(albedo.r)), float(srgb_decode(albedo.g)),
                  float(srgb_decode(albedo.b))};
    }
    double const diffuse = 0.1 + 0.9 * std::max(0.0, dot(n, light));
    double const specular = 0.2 * std::pow(std::max(0.0, dot(n, half)), 60.0);
    auto shade = [&](float a) {
        return float((a * diffuse + specular) * cover + kBackdrop * (1.0 - cover));
    };
    return {shade(albedo.r), shade(albedo.g), shade(albedo.b)};
}

}  // namespace

Text3DRGB view_pixel(Sampler const& sampler, View const& view, int px, int py) {
    return view.sphere ? sphere_pixel(sampler, view, px, py) : flat_pixel(sampler, view, px, py);
}

void view_rows(Sampler const& sampler, View const& view, int first, int count, float* out) {
    for (int py = first; py < first + count; ++py) {
        for (int px = 0; px < view.width; ++px) {
            Text3DRGB c = view_pixel(sampler, view, px, py);
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            out[3] = 1.0f;
            out += 4;
        }
    }
}

}  // namespace kelrma_tool
