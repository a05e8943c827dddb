#include "render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "interrupt.h"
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

class Renderer {
public:
    Renderer(Texture const& texture, RenderSettings const& s, Image& image)
        : texture_(texture),
          s_(s),
          image_(image),
          light_(normalised({-0.5, 0.6, 0.75})),
          half_(normalised({light_.x, light_.y, light_.z + 1.0})) {}

    void row(int py) {
        for (int px = 0; px < s_.width; ++px) {
            float* out = image_.pixel(px, py);
            Text3DRGB c = s_.sphere ? sphere_pixel(px, py) : flat_pixel(px, py);
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            out[3] = 1.0f;
        }
    }

private:
    Text3DRGB flat_pixel(int px, int py) const {
        Region const& r = s_.region;
        double x = r.x0 + (px + 0.5) * (r.x1 - r.x0) / s_.width;
        double y = r.y1 - (py + 0.5) * (r.y1 - r.y0) / s_.height;
        return texture_.eval(float(x), float(y), s_.z);
    }

    Text3DRGB sphere_pixel(int px, int py) const {
        double const radius = 0.47 * std::min(s_.width, s_.height);
        double const sx = (px + 0.5 - 0.5 * s_.width) / radius;
        double const sy = (0.5 * s_.height - (py + 0.5)) / radius;
        double const d = std::sqrt(sx * sx + sy * sy);
        // Coverage of the pixel by the disc, for a smooth silhouette.
        double const cover = std::clamp((1.0 - d) * radius + 0.5, 0.0, 1.0);
        if (cover <= 0.0) return {kBackdrop, kBackdrop, kBackdrop};
        Vec n{sx, sy, 0.0};
        if (d >= 1.0) n = {sx / d, sy / d, 0.0};
        else n.z = std::sqrt(1.0 - d * d);

        Region const& r = s_.region;
        double const cx = 0.5 * (r.x0 + r.x1), cy = 0.5 * (r.y0 + r.y1);
        double const hx = 0.5 * (r.x1 - r.x0), hy = 0.5 * (r.y1 - r.y0);
        Text3DRGB albedo;
        if (texture_.planar()) {
            double u = std::atan2(n.x, n.z) / kPi;  // -0.5 .. 0.5 on the visible half
            double v = std::asin(std::clamp(n.y, -1.0, 1.0)) / kPi * 2.0;
            albedo = texture_.eval(float(cx + u * 2.0 * hx), float(cy + v * hy), s_.z);
        } else {
            albedo =
                texture_.eval(float(cx + n.x * hx), float(cy + n.y * hy), float(s_.z + n.z * hx));
        }
        if (texture_.transfer() == Transfer::Display) {
            albedo = {float(srgb_decode(albedo.r)), float(srgb_decode(albedo.g)),
                      float(srgb_decode(albedo.b))};
        }
        double const diffuse = 0.1 + 0.9 * std::max(0.0, dot(n, light_));
        double const specular = 0.2 * std::pow(std::max(0.0, dot(n, half_)), 60.0);
        auto shade = [&](float a) {
            return float((a * diffuse + specular) * cover + kBackdrop * (1.0 - cover));
        };
        return {shade(albedo.r), shade(albedo.g), shade(albedo.b)};
    }

    Texture const& texture_;
    RenderSettings const& s_;
    Image& image_;
    Vec light_, half_;
};

}  // namespace

Image render(Texture const& texture, RenderSettings const& settings) {
    Image image(settings.width, settings.height);
    image.transfer = settings.sphere ? Transfer::Linear : texture.transfer();
    Renderer renderer(texture, settings, image);

    // The library fills its tables at the first call; make that call here,
    // on one thread, before the workers start.
    (void)texture.eval(float(settings.region.x0), float(settings.region.y0), settings.z);

    int threads =
        settings.threads > 0 ? settings.threads : int(std::thread::hardware_concurrency());
    threads = std::clamp(threads, 1, std::max(1, settings.height));

    std::atomic<int> next_row{0};
    std::atomic<int> rows_done{0};
    auto work = [&] {
        for (;;) {
            if (interrupted()) return;
            int y = next_row.fetch_add(1);
            if (y >= settings.height) return;
            renderer.row(y);
            rows_done.fetch_add(1);
        }
    };

    Progress progress("render", settings.progress, std::chrono::milliseconds(300));
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) workers.emplace_back(work);
    while (rows_done.load() < settings.height && !interrupted()) {
        progress.update(100.0 * rows_done.load() / settings.height);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (auto& t : workers) t.join();
    throw_if_interrupted();
    progress.finish();
    return image;
}

}  // namespace kelrma_tool
