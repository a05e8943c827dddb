/*
 * Turns pixels of a flat or sphere view into points in texture space, asks a Sampler for the
 * colours there, and writes them as RGBA floats. view_pixel handles one pixel and view_rows whole
 * rows; both use the same position and shading helpers, so they agree as long as the sampler's
 * eval and eval_points do. On the sphere the position step also gives a normal and a coverage,
 * which the shading step needs, and pixels outside the disc never reach the sampler. Nothing is
 * kept between calls apart from two constant light vectors.
 */
#include "view.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

// Where a pixel samples texture space.
struct Sample {
    float x, y, z;
};

Sample flat_sample(View const& s, int px, int py) {
    Region const& r = s.region;
    double x = r.x0 + (px + 0.5) * (r.x1 - r.x0) / s.width;
    // Rows count downwards while y points up, so y runs down from y1. For 512 rows over 0..1, row
    // 0 gives 1 - 0.5 / 512, about 0.999.
    double y = r.y1 - (py + 0.5) * (r.y1 - r.y0) / s.height;
    return {float(x), float(y), s.z};
}

// A pixel of the sphere view: how much of it the disc covers, the surface
// normal there, and where that point samples the texture.
struct SpherePoint {
    double cover = 0.0;
    Vec n{0.0, 0.0, 0.0};
    Sample at{0.0f, 0.0f, 0.0f};
};

SpherePoint sphere_point(Sampler const& sampler, View const& s, int px, int py) {
    SpherePoint p;
    double const radius = 0.47 * std::min(s.width, s.height);
    double const sx = (px + 0.5 - 0.5 * s.width) / radius;
    double const sy = (0.5 * s.height - (py + 0.5)) / radius;
    double const d = std::sqrt(sx * sx + sy * sy);
    // Coverage of the pixel by the disc, for a smooth silhouette.
    p.cover = std::clamp((1.0 - d) * radius + 0.5, 0.0, 1.0);
    // Callers must test cover first: here n and at still hold zeros.
    if (p.cover <= 0.0) return p;
    Vec n{sx, sy, 0.0};
    // Rim pixels can be partly covered though their centre lies outside the disc; pulling the
    // normal back to the rim avoids the root of a negative number.
    if (d >= 1.0) n = {sx / d, sy / d, 0.0};
    else n.z = std::sqrt(1.0 - d * d);
    p.n = n;

    Region const& r = s.region;
    double const cx = 0.5 * (r.x0 + r.x1), cy = 0.5 * (r.y0 + r.y1);
    double const hx = 0.5 * (r.x1 - r.x0), hy = 0.5 * (r.y1 - r.y0);
    if (sampler.planar()) {
        // At the right edge u is 0.5, so x is cx + hx: the visible half shows the region's full
        // width.
        double u = std::atan2(n.x, n.z) / kPi;  // -0.5 .. 0.5 on the visible half
        double v = std::asin(std::clamp(n.y, -1.0, 1.0)) / kPi * 2.0;
        p.at = {float(cx + u * 2.0 * hx), float(cy + v * hy), s.z};
    } else {
        p.at = {float(cx + n.x * hx), float(cy + n.y * hy), float(s.z + n.z * hx)};
    }
    return p;
}

Text3DRGB backdrop() { return {kBackdrop, kBackdrop, kBackdrop}; }

Text3DRGB sphere_shade(Sampler const& sampler, SpherePoint const& p, Text3DRGB albedo) {
    static Vec const light = normalised({-0.5, 0.6, 0.75});
    static Vec const half = normalised({light.x, light.y, light.z + 1.0});
    if (sampler.transfer() == Transfer::Display) {
        albedo = {float(srgb_decode(albedo.r)), float(srgb_decode(albedo.g)),
                  float(srgb_decode(albedo.b))};
    }
    // The two weights sum to 1, so a surface facing the light keeps its full albedo before the
    // highlight.
    double const diffuse = 0.1 + 0.9 * std::max(0.0, dot(p.n, light));
    double const specular = 0.2 * std::pow(std::max(0.0, dot(p.n, half)), 60.0);
    auto shade = [&](float a) {
        return float((a * diffuse + specular) * p.cover + kBackdrop * (1.0 - p.cover));
    };
    return {shade(albedo.r), shade(albedo.g), shade(albedo.b)};
}

void store(Text3DRGB c, float* out) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = 1.0f;
}

}  // namespace

void Sampler::eval_points(float const* x, float const* y, float const* z, std::size_t count,
                          Text3DRGB* out) const {
    for (std::size_t i = 0; i < count; ++i) out[i] = eval(x[i], y[i], z[i]);
}

Text3DRGB view_pixel(Sampler const& sampler, View const& view, int px, int py) {
    if (!view.sphere) {
        Sample const at = flat_sample(view, px, py);
        return sampler.eval(at.x, at.y, at.z);
    }
    SpherePoint const p = sphere_point(sampler, view, px, py);
    if (p.cover <= 0.0) return backdrop();
    return sphere_shade(sampler, p, sampler.eval(p.at.x, p.at.y, p.at.z));
}

void view_rows(Sampler const& sampler, View const& view, int first, int count, float* out) {
    // One texture call per row, over the points of the row the texture shows
    // (on the sphere: the pixels the disc covers).
    std::size_t const w = std::size_t(view.width);
    std::vector<float> xs(w), ys(w), zs(w);
    std::vector<Text3DRGB> colours(w);
    std::vector<SpherePoint> points(view.sphere ? w : 0);
    for (int py = first; py < first + count; ++py, out += 4 * w) {
        std::size_t n = 0;
        for (int px = 0; px < view.width; ++px) {
            Sample at;
            if (view.sphere) {
                points[std::size_t(px)] = sphere_point(sampler, view, px, py);
                if (points[std::size_t(px)].cover <= 0.0) continue;
                at = points[std::size_t(px)].at;
            } else {
                at = flat_sample(view, px, py);
            }
            xs[n] = at.x;
            ys[n] = at.y;
            zs[n] = at.z;
            ++n;
        }
        // n can be 0 for a row above or below the sphere, so samplers must accept an empty call.
        sampler.eval_points(xs.data(), ys.data(), zs.data(), n, colours.data());
        if (!view.sphere) {
            for (std::size_t i = 0; i < w; ++i) store(colours[i], out + 4 * i);
            continue;
        }
        // The colours are packed without the skipped pixels, so this pass must apply the same
        // cover test to stay in step with them.
        std::size_t next = 0;
        for (std::size_t i = 0; i < w; ++i) {
            SpherePoint const& p = points[i];
            store(p.cover <= 0.0 ? backdrop() : sphere_shade(sampler, p, colours[next++]),
                  out + 4 * i);
        }
    }
}

}  // namespace kelrma_tool
