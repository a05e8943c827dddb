// The playground's entry points, called by the page's workers. Like any host
// it reaches the library through its public headers only: the textures
// through the array interface (kelrma/), the glow through the classic one.
// The pixel mapping, the sRGB decoding and the synthetic scene are the
// preview tool's own code, so the page computes exactly what `kelrma` writes.
//
// A texture's parameters arrive as one float array; the layouts below are
// mirrored in js/textures.js. Integers (dimension, turbulence, direction) are
// passed as floats holding whole numbers.
//
// Nothing from JavaScript is trusted: every array comes with its length in
// floats, and a call whose sizes it cannot hold (counted in 64 bits: size_t
// is 32 bits here) is refused before anything is written.
#include <emscripten/emscripten.h>

#include <kelrma/glow_fft.h>
#include <kelrma/kelrma.h>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "KELRmaShaders.h"
#include "glow_report.h"
#include "scene_image.h"
#include "srgb.h"
#include "view.h"

namespace {

using kelrma_tool::Region;
using kelrma_tool::Sampler;
using kelrma_tool::Transfer;
using kelrma_tool::View;

// In the order of the tool's `kelrma texture --help`.
enum TextureId {
    kChessboard,
    kMarble,
    kRock,
    kVeins,
    kVeinsAlternate,
    kVNoise,
    kGNoise,
    kFbm,
    kTurbulence,
    kTextureCount
};

// How many floats each texture's layout reads.
constexpr int kParamCount[kTextureCount] = {25, 26, 12, 28, 27, 1, 1, 4, 4};

// Return codes of the entry points.
constexpr int kDone = 0;
constexpr int kInterrupted = 1;
constexpr int kBadArguments = -1;
constexpr int kTooSmall = -2;  // the buffer cannot hold what the sizes ask for
constexpr int kNoMemory = -3;  // the working memory could not be had

// Whether an array said to hold `length` floats holds `needed`.
bool holds(double length, std::uint64_t needed) {
    return std::isfinite(length) && length >= 0 && static_cast<double>(needed) <= length;
}

std::uint64_t rgba_floats(int width, int height) {
    return std::uint64_t(width) * std::uint64_t(height) * 4u;
}

int whole(float v) { return static_cast<int>(v); }

// Layouts (index: meaning):
//   fractal textures    0 dimension, 1 octaves, 2 lacunarity, 3 gain,
//                       4 turbulence, 5 feature size, then
//     marble            6.. five keys r, g, b, position
//     rock              6.. first r, g, b, 9.. second r, g, b
//     veins             6 direction, 7 warp, 8.. five keys r, g, b, position
//     veins-alternate   6 direction, 7 warp, 8.. background r, g, b,
//                       11.. four veins r, g, b, half-width
//   fbm, turbulence     0..3 as above
//   vnoise, gnoise      0 dimension
//   chessboard          0 tile width, 1 tile height, 2 joint width,
//                       3 joint height, 4 row offset, 5 filter width,
//                       6.. joint r, g, b, 9.. four tiles r, g, b,
//                       21.. the four tile flags
kelrma::Rgb colour(float const* p) { return {p[0], p[1], p[2]}; }

kelrma::Fractal fractal(float const* p) { return {whole(p[0]), p[1], p[2], p[3]}; }

template <class Keys>
void fill_keys(Keys* keys, int count, float const* p) {
    for (int i = 0; i < count; ++i) keys[i] = {colour(p + 4 * i), p[4 * i + 3]};
}

// The texture `id` at `points`, through the array library.
void evaluate(int id, float const* p, kelrma::Points const& points, kelrma::Rgb* out,
              float* values) {
    switch (id) {
        case kChessboard: {
            kelrma::Chessboard b{};
            b.tile_width = p[0];
            b.tile_height = p[1];
            b.joint_width = p[2];
            b.joint_height = p[3];
            b.row_offset = p[4];
            b.filter_width = p[5];
            b.joint = colour(p + 6);
            for (int i = 0; i < 4; ++i) {
                b.tiles[i] = colour(p + 9 + 3 * i);
                b.enabled[i] = p[21 + i];
            }
            kelrma::chessboard(b, points, out);
            return;
        }
        case kMarble: {
            kelrma::Marble m;
            m.fractal = fractal(p);
            m.turbulence = static_cast<unsigned char>(whole(p[4]));
            m.feature_size = p[5];
            fill_keys(m.keys, 5, p + 6);
            kelrma::marble(m, points, out);
            return;
        }
        case kRock: {
            kelrma::Rock r;
            r.fractal = fractal(p);
            r.turbulence = static_cast<unsigned char>(whole(p[4]));
            r.feature_size = p[5];
            r.first = colour(p + 6);
            r.second = colour(p + 9);
            kelrma::rock(r, points, out);
            return;
        }
        case kVeins: {
            kelrma::Veins v;
            v.fractal = fractal(p);
            v.turbulence = whole(p[4]);
            v.feature_size = p[5];
            v.direction = whole(p[6]);
            v.warp = p[7];
            fill_keys(v.keys, 5, p + 8);
            kelrma::veins(v, points, out);
            return;
        }
        case kVeinsAlternate: {
            kelrma::AlternateVeins v;
            v.fractal = fractal(p);
            v.turbulence = whole(p[4]);
            v.feature_size = p[5];
            v.direction = whole(p[6]);
            v.warp = p[7];
            v.background = colour(p + 8);
            for (int i = 0; i < 4; ++i) v.stripes[i] = {colour(p + 11 + 4 * i), p[14 + 4 * i]};
            kelrma::alternate_veins(v, points, out);
            return;
        }
        default: break;
    }
    // The noises: one value per point, shown as grey.
    int const dim = whole(p[0]);
    if (id == kVNoise) kelrma::normalize_vnoise(dim, points, values);
    else if (id == kGNoise) kelrma::normalize_gnoise(dim, points, values);
    else if (id == kFbm) kelrma::fbm(fractal(p), points, values);
    else kelrma::turbulence(fractal(p), points, values);
    for (std::size_t i = 0; i < points.count; ++i) out[i] = {values[i], values[i], values[i]};
}

static_assert(sizeof(kelrma::Rgb) == sizeof(Text3DRGB), "colour arrays shared between interfaces");

// The view hands over a row's points at a time: one array call each.
class TextureSampler : public Sampler {
public:
    TextureSampler(int id, float const* params) : id_(id), params_(params) {}

    Text3DRGB eval(float x, float y, float z) const override {
        Text3DRGB c;
        eval_points(&x, &y, &z, 1, &c);
        return c;
    }
    void eval_points(float const* x, float const* y, float const* z, std::size_t count,
                     Text3DRGB* out) const override {
        if (values_.size() < count) values_.resize(count);
        // kelrma::Rgb is laid out as Text3DRGB for this use.
        evaluate(id_, params_, kelrma::separate(x, y, z, count),
                 reinterpret_cast<kelrma::Rgb*>(out), values_.data());
    }
    bool planar() const override { return id_ == kChessboard; }
    Transfer transfer() const override {
        return id_ >= kVNoise ? Transfer::Display : Transfer::Linear;
    }

private:
    int id_;
    float const* params_;
    mutable std::vector<float> values_;
};

// The glow's callbacks carry no context; a worker runs one glow at a time.
EM_JS(void, post_glow_progress, (double percent), { Module["onGlowProgress"](percent); });
EM_JS(int, poll_glow_interrupt, (), { return Module["pollGlowInterrupt"]() ? 1 : 0; });

extern "C" void on_glow_progress(char const* const format, ...) {
    va_list args;
    va_start(args, format);
    double percent = 0;
    const bool has = kelrma_tool::glow_report_percent(format, args, percent);
    va_end(args);
    if (has) post_glow_progress(percent);
}

// A glow that runs polls before its first column; one refused polls never.
// The first poll answered non-zero: before a column (at most 2 * width) it
// stopped the glow, after them it only skipped the closing report.
int glow_polls = 0;
int glow_stopped_at = 0;

// The region glow's watch: the same two callbacks, per row.
void on_region_progress(void*, double percent) { post_glow_progress(percent); }
int on_region_interrupt(void*) { return poll_glow_interrupt(); }

kelrma::GlowParams glow_params(float threshold, float size, float intensity, float hue,
                               float saturation, int useHLS, float ringIntensity, float ringWidth,
                               float rayLength, float rayRegularity) {
    kelrma::GlowParams p;
    p.threshold = threshold;
    p.size = size;
    p.intensity = intensity;
    p.hue = hue;
    p.saturation = saturation;
    p.use_hls = useHLS;
    p.ring_intensity = ringIntensity;
    p.ring_width = ringWidth;
    p.ray_length = rayLength;
    p.ray_regularity = rayRegularity;
    return p;
}

// A worker glows many regions of one image in turn: its kernel is kept for
// the next region of the same glow.
struct KernelCache {
    kelrma::GlowKernel* kernel = nullptr;
    int width = 0;
    int height = 0;
    kelrma::GlowParams params;
} kernel_cache;

// Ensures the cached kernel is the one for this glow: kDone, kBadArguments
// when the glow refuses the parameters, or kNoMemory.
int kernel_for(int width, int height, kelrma::GlowParams const& p) {
    KernelCache& c = kernel_cache;
    static_assert(sizeof(kelrma::GlowParams) == 10 * 4, "compared as bytes");
    if (c.kernel && c.width == width && c.height == height &&
        std::memcmp(&c.params, &p, sizeof p) == 0) {
        return kDone;
    }
    kelrma::glow_kernel_free(c.kernel);
    c.kernel = nullptr;
    kelrma::GlowStatus status = kelrma::GlowStatus::refused;
    kelrma::GlowKernel* const k = kelrma::glow_kernel_build(width, height, p, &status);
    if (!k) return status == kelrma::GlowStatus::out_of_memory ? kNoMemory : kBadArguments;
    c = KernelCache{k, width, height, p};
    return kDone;
}

extern "C" int on_glow_interrupt() {
    ++glow_polls;
    int const stop = poll_glow_interrupt();
    if (stop && glow_stopped_at == 0) glow_stopped_at = glow_polls;
    return stop;
}

}  // namespace

extern "C" {

// Rows [first, first + count) of a texture view into out (RGBA floats, room
// for outLength of them), from params (paramCount floats). Returns 0, -1 for
// an unknown texture, a bad view or too few parameters, -2 when out is too
// small, -3 when a row's points do not fit the heap.
EMSCRIPTEN_KEEPALIVE int kw_render(int texture, float const* params, int paramCount, int width,
                                   int height, double x0, double y0, double x1, double y1, float z,
                                   int sphere, int first, int count, float* out, double outLength) {
    if (texture < 0 || texture >= kTextureCount || !params || !out) return kBadArguments;
    if (paramCount < kParamCount[texture]) return kBadArguments;
    if (width < 1 || height < 1 || first < 0 || count < 0 || first > height - count) {
        return kBadArguments;
    }
    if (!holds(outLength, rgba_floats(width, count))) return kTooSmall;
    View view;
    view.width = width;
    view.height = height;
    view.region = Region{x0, y0, x1, y1};
    view.z = z;
    view.sphere = sphere != 0;
    // The view's row buffers (a few floats a pixel of a row): a failed
    // allocation there would abort the module, so make sure of the room.
    void* room = std::malloc(std::size_t(width) * 64u);
    if (!room) return kNoMemory;
    std::free(room);
    TextureSampler const sampler(texture, params);
    kelrma_tool::view_rows(sampler, view, first, count, out);
    return kDone;
}

// What the tool takes "#rrggbb" to mean: the linear value of an 8-bit code.
EMSCRIPTEN_KEEPALIVE float kw_srgb_decode8(int code) {
    return kelrma_tool::srgb_decode8(static_cast<std::uint8_t>(code & 0xFF));
}

// The tool's synthetic HDR scene, width * height * 4 floats into out (room
// for outLength). Returns 0, -1 for a bad size, -2 when out is too small, -3
// when the scene's own image does not fit the heap beside it.
EMSCRIPTEN_KEEPALIVE int kw_scene(int width, int height, float* out, double outLength) {
    if (width < 1 || height < 1 || !out) return kBadArguments;
    std::uint64_t const floats = rgba_floats(width, height);
    if (!holds(outLength, floats)) return kTooSmall;
    // The scene is drawn into an image of its own, and a failed allocation
    // there would abort the module: make sure the heap has the room first.
    std::size_t const bytes = static_cast<std::size_t>(floats) * sizeof(float);
    void* room = std::malloc(bytes);
    if (!room) return kNoMemory;
    std::free(room);
    kelrma_tool::Image const image = kelrma_tool::make_scene(width, height);
    std::memcpy(out, image.rgba.data(), bytes);
    return kDone;
}

// The glow in place over an RGBA float array of `length` floats, as `kelrma
// glow` runs it: with the progress and interrupt callbacks, which reach the
// worker's Module.onGlowProgress and Module.pollGlowInterrupt. Returns 0, 1
// when interrupted, -1 for a bad size, -2 when the array is too small, -3
// when the glow refused the call (at the sizes the page allows: its working
// memory could not be had; the pixels are unchanged).
EMSCRIPTEN_KEEPALIVE int kw_glow(float* pixels, int width, int height, double length,
                                 float threshold, float size, float intensity, float hue,
                                 float saturation, int useHLS, float ringIntensity, float ringWidth,
                                 float rayLength, float rayRegularity) {
    if (width < 1 || height < 1 || !pixels) return kBadArguments;
    if (!holds(length, rgba_floats(width, height))) return kTooSmall;
    glow_polls = 0;
    glow_stopped_at = 0;
    Glow(static_cast<void*>(pixels), static_cast<void*>(pixels), width, height, threshold, size,
         intensity, hue, saturation, useHLS, ringIntensity, ringWidth, rayLength, rayRegularity,
         on_glow_progress, on_glow_interrupt, nullptr, nullptr);
    if (glow_polls == 0) return kNoMemory;
    bool const interrupted = glow_stopped_at != 0 && glow_stopped_at <= 2 * width;
    return interrupted ? kInterrupted : kDone;
}

// The reach r of the glow's kernel for a width x height image: a region of
// rows needs the source rows within r of it. Builds the kernel and keeps it
// for kw_glow_region. Returns r, -1 for a bad size or refused parameters,
// -3 when the kernel does not fit the heap.
EMSCRIPTEN_KEEPALIVE int kw_glow_reach(int width, int height, float threshold, float size,
                                       float intensity, float hue, float saturation, int useHLS,
                                       float ringIntensity, float ringWidth, float rayLength,
                                       float rayRegularity) {
    if (width < 1 || height < 1) return kBadArguments;
    int const rc = kernel_for(width, height,
                              glow_params(threshold, size, intensity, hue, saturation, useHLS,
                                          ringIntensity, ringWidth, rayLength, rayRegularity));
    return rc == kDone ? kelrma::glow_kernel_reach(kernel_cache.kernel) : rc;
}

// Rows [first, first + count) of the glow of a width x height image into out
// (room for outLength floats), from the image's rows [sourceFirst,
// sourceFirst + sourceRows) in source (sourceLength floats), which must hold
// the rows within the reach of the region (clipped to the image). Bit for
// bit those rows of kw_glow's result. Progress (the share of these rows) and
// the interrupt poll come per row. Returns 0, 1 when interrupted (the rows
// not reached keep their contents), -1 for bad sizes, parameters or too few
// source rows, -2 when an array is too small, -3 when the kernel or the
// glow's working memory does not fit the heap.
EMSCRIPTEN_KEEPALIVE int kw_glow_region(float const* source, double sourceLength, int sourceFirst,
                                        int sourceRows, int width, int height, float threshold,
                                        float size, float intensity, float hue, float saturation,
                                        int useHLS, float ringIntensity, float ringWidth,
                                        float rayLength, float rayRegularity, int first, int count,
                                        float* out, double outLength) {
    if (!source || !out || width < 1 || height < 1) return kBadArguments;
    if (sourceFirst < 0 || sourceRows < 0 || sourceFirst > height - sourceRows) {
        return kBadArguments;
    }
    if (first < 0 || count < 0 || first > height - count) return kBadArguments;
    if (!holds(sourceLength, rgba_floats(width, sourceRows)) ||
        !holds(outLength, rgba_floats(width, count))) {
        return kTooSmall;
    }
    int const rc = kernel_for(width, height,
                              glow_params(threshold, size, intensity, hue, saturation, useHLS,
                                          ringIntensity, ringWidth, rayLength, rayRegularity));
    if (rc != kDone) return rc;
    kelrma::GlowWatch watch;
    watch.progress = on_region_progress;
    watch.interrupt = on_region_interrupt;
    kelrma::Rect const available{0, sourceFirst, width, sourceFirst + sourceRows};
    kelrma::Rect const region{0, first, width, first + count};
    switch (kelrma::glow_region(kernel_cache.kernel, source, available, std::size_t(width), region,
                                out, std::size_t(width), &watch)) {
        case kelrma::GlowStatus::done: return kDone;
        case kelrma::GlowStatus::interrupted: return kInterrupted;
        case kelrma::GlowStatus::out_of_memory: return kNoMemory;
        default: return kBadArguments;
    }
}

// The fast glow (kelrma/glow_fft.h: Fourier transforms, close to the exact
// glow but not bit for bit; for previews) in place over an RGBA float array
// of `length` floats, on the calling thread. Returns 0, 1 when interrupted
// (nothing written), -1 for a bad size or refused parameters, -2 when the
// array is too small, -3 when its working memory does not fit the heap.
EMSCRIPTEN_KEEPALIVE int kw_glow_fft(float* pixels, int width, int height, double length,
                                     float threshold, float size, float intensity, float hue,
                                     float saturation, int useHLS, float ringIntensity,
                                     float ringWidth, float rayLength, float rayRegularity) {
    if (width < 1 || height < 1 || !pixels) return kBadArguments;
    if (!holds(length, rgba_floats(width, height))) return kTooSmall;
    kelrma::GlowWatch watch;
    watch.progress = on_region_progress;
    watch.interrupt = on_region_interrupt;
    switch (kelrma::glow_fft(pixels, pixels, width, height,
                             glow_params(threshold, size, intensity, hue, saturation, useHLS,
                                         ringIntensity, ringWidth, rayLength, rayRegularity),
                             &watch)) {
        case kelrma::GlowStatus::done: return kDone;
        case kelrma::GlowStatus::interrupted: return kInterrupted;
        case kelrma::GlowStatus::out_of_memory: return kNoMemory;
        default: return kBadArguments;
    }
}

}  // extern "C"
