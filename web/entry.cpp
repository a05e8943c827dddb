// The playground's entry points, called by the page's workers. Like any host
// it reaches the library through the public header only; the pixel mapping,
// the sRGB decoding and the synthetic scene are the preview tool's own code,
// so the page computes exactly what `kelrma` writes.
//
// A texture's parameters arrive as one float array; the layouts below are
// mirrored in js/textures.js. Integers (dimension, turbulence, direction) are
// passed as floats holding whole numbers.
//
// Nothing from JavaScript is trusted: every array comes with its length in
// floats, and a call whose sizes it cannot hold (counted in 64 bits: size_t
// is 32 bits here) is refused before anything is written.
#include <emscripten/emscripten.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

Text3DRGB rgb(float const* p) { return {p[0], p[1], p[2]}; }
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
class ParamSampler : public Sampler {
public:
    ParamSampler(int id, float const* p) : id_(id), p_(p) {}

    Text3DRGB eval(float x, float y, float z) const override {
        float const* p = p_;
        int const dim = whole(p[0]);
        switch (id_) {
            case kChessboard:
                return Chessboard(x, y, p[0], p[1], p[2], p[3], p[4], p[5], rgb(p + 6), rgb(p + 9),
                                  p[21], rgb(p + 12), p[22], rgb(p + 15), p[23], rgb(p + 18),
                                  p[24]);
            case kMarble: {
                unsigned char const t = static_cast<unsigned char>(whole(p[4]));
                float const* k = p + 6;
                return MarbleShader(dim, x, y, z, t, p[1], p[2], p[3], p[5], rgb(k), k[3],
                                    rgb(k + 4), k[7], rgb(k + 8), k[11], rgb(k + 12), k[15],
                                    rgb(k + 16), k[19]);
            }
            case kRock:
                return Rock(dim, x, y, z, static_cast<unsigned char>(whole(p[4])), p[1], p[2], p[3],
                            p[5], rgb(p + 6), rgb(p + 9));
            case kVeins: {
                float const* k = p + 8;
                return VeinPattern(dim, static_cast<KELDirectionText3D>(whole(p[6])), x, y, z,
                                   whole(p[4]), p[7], p[1], p[2], p[3], p[5], rgb(k), k[3],
                                   rgb(k + 4), k[7], rgb(k + 8), k[11], rgb(k + 12), k[15],
                                   rgb(k + 16), k[19]);
            }
            case kVeinsAlternate: {
                float const* v = p + 11;
                return VeinAlternateColorPattern(dim, static_cast<KELDirectionText3D>(whole(p[6])),
                                                 x, y, z, whole(p[4]), p[7], p[1], p[2], p[3], p[5],
                                                 rgb(p + 8), 0.0f, rgb(v), v[3], rgb(v + 4), v[7],
                                                 rgb(v + 8), v[11], rgb(v + 12), v[15]);
            }
            case kVNoise: {
                float const v = NormalizeVNoise(dim, x, y, z);
                return {v, v, v};
            }
            case kGNoise: {
                float const v = NormalizeGNoise(dim, x, y, z);
                return {v, v, v};
            }
            case kFbm: {
                float const v = Fbm(dim, x, y, z, p[1], p[2], p[3]);
                return {v, v, v};
            }
            default: {
                float const v = Turbulence(dim, x, y, z, p[1], p[2], p[3]);
                return {v, v, v};
            }
        }
    }
    bool planar() const override { return id_ == kChessboard; }
    Transfer transfer() const override {
        return id_ >= kVNoise ? Transfer::Display : Transfer::Linear;
    }

private:
    int id_;
    float const* p_;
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
// small.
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
    ParamSampler const sampler(texture, params);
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

}  // extern "C"
