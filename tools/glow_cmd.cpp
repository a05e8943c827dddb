// `kelrma glow INPUT -o OUTPUT`: the library's glow filter over an image.
// It always runs the overload with callbacks, for the progress report and
// Ctrl-C: on float arrays by default, or with --callbacks through pixel
// callbacks over the tool's own Image.
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "KELRmaShaders.h"
#include "commands.h"
#include "errors.h"
#include "glow_report.h"
#include "glow_threads.h"
#include "image_io.h"
#include "interrupt.h"
#include "options.h"
#include "progress.h"

namespace kelrma_tool {

namespace {

// The library's callbacks carry no context: the one glow a process runs at
// a time reports to this.
Progress* g_progress = nullptr;

// The time left of a glow from its reports. The first half of the percentage
// is the scatter, the second the composition, far quicker per point: each is
// extrapolated from its own pace, the scatter's remainder alone while it
// runs (the composition then adds comparatively little).
struct GlowEstimate {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point composing{};
    bool composition_started = false;

    double remaining(double percent) {
        auto const now = std::chrono::steady_clock::now();
        if (percent < 50.0) {
            if (percent < 1.0) return -1.0;
            double const spent = std::chrono::duration<double>(now - start).count();
            return spent * (50.0 - percent) / percent;
        }
        if (!composition_started) {
            composition_started = true;
            composing = now;
            return -1.0;
        }
        double const spent = std::chrono::duration<double>(now - composing).count();
        return percent > 50.0 ? spent * (100.0 - percent) / (percent - 50.0) : -1.0;
    }
};
GlowEstimate g_estimate;

extern "C" void on_glow_progress(char const* const format, ...) {
    va_list args;
    va_start(args, format);
    double percent = 0;
    const bool has = glow_report_percent(format, args, percent);
    va_end(args);
    if (has && g_progress) g_progress->update(percent, g_estimate.remaining(percent));
}

// Glow returns 0 whether it ran or refused; a call that runs polls the
// interrupt before its first column, one that is refused never does.
long g_polls = 0;

extern "C" int on_glow_interrupt() {
    ++g_polls;
    return interrupted() ? 1 : 0;
}

// Pixel access for --callbacks. The library stays inside the image; the
// checks only keep a faulty caller from writing outside it.
extern "C" void read_image_pixel(void* handle, int x, int y, KELRgdGlowColor& pixel) {
    Image const& image = *static_cast<Image const*>(handle);
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
        pixel = {0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    float const* p = image.pixel(x, y);
    pixel = {p[0], p[1], p[2], p[3]};
}

extern "C" void write_image_pixel(void* handle, int x, int y, KELRgdGlowColor& pixel) {
    Image& image = *static_cast<Image*>(handle);
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    float* p = image.pixel(x, y);
    p[0] = pixel.r;
    p[1] = pixel.g;
    p[2] = pixel.b;
    p[3] = pixel.a;
}

// --alpha over needs the glow's coverage a of every pixel, which the library
// only shows through its alpha, source alpha * (1 - a) + 1. Handing it a
// source alpha of 2^23 makes that 2^23 * (1 - a) + 1, which keeps (1 - a) to
// within 2^-24 however small it is; the real alpha is put back afterwards as
// sa * (1 - a) + a, clamped to 1 (so an opaque pixel stays exactly 1).
constexpr float kCoverageProbe = 8388608.0f;  // 2^23

std::vector<float> swap_in_probe_alpha(Image& image) {
    std::vector<float> alpha(image.rgba.size() / 4);
    for (std::size_t i = 0; i < alpha.size(); ++i) {
        alpha[i] = image.rgba[4 * i + 3];
        image.rgba[4 * i + 3] = kCoverageProbe;
    }
    return alpha;
}

void composite_alpha_over(Image& glowed, std::vector<float> const& alpha) {
    for (std::size_t i = 0; i < alpha.size(); ++i) {
        float const keep = (glowed.rgba[4 * i + 3] - 1.0f) / kCoverageProbe;  // 1 - a
        float const out = alpha[i] * keep + (1.0f - keep);
        glowed.rgba[4 * i + 3] = out > 1.0f ? 1.0f : out;
    }
}

class GlowCommand : public Command {
public:
    explicit GlowCommand(CLI::App& parent) {
        app_ =
            parent.add_subcommand("glow", "glow the bright parts of an image (PNG, EXR or JPEG)");
        app_->add_option("INPUT", input_, "image to read (.png, .exr, .jpg or .jpeg)")->required();
        app_->add_option("-o,--output", output_, "image to write (.png or .exr)")->required();
        add_float(*app_, "-t,--threshold", threshold_,
                  "a pixel glows when its red, green or blue reaches this", -1e30, 1e30);
        add_float(*app_, "-s,--size", size_,
                  "glow kernel side as a fraction of the smaller image side", 0.0, 2.0);
        add_float(*app_, "-i,--intensity", intensity_,
                  "glow strength; the weight is (10 x intensity)^1.2", 0.0, 1000.0);
        add_float(*app_, "--hue", hue_, "hue of the glow, in degrees", 0.0, 360.0);
        add_float(*app_, "--saturation", saturation_,
                  "saturation of the glow and ring (each kernel channel is normalised, so an HSV "
                  "glow stays "
                  "white below 1; at 1 it loses the channels its hue lacks)",
                  0.0, 1.0);
        app_->add_flag(
            "--hls", hls_,
            "glow colours from the HLS model, white-hot at the centre, and over-bright glow "
            "clamped per channel (default: HSV, over-bright glow scaled down)");
        add_float(*app_, "--ring-intensity", ring_intensity_,
                  "weight of the rainbow halo ring, relative to the glow", 0.0, 1000.0);
        add_float(*app_, "--ring-width", ring_width_, "spread of the ring: 0 narrow, 1 wide", 0.0,
                  1.0);
        add_float(*app_, "--ray-length", ray_length_, "how far the glow streams out along its rays",
                  0.0, 100.0);
        add_float(*app_, "--ray-regularity", ray_regularity_,
                  "0: rays of random brightness; 1: a regular star", 0.0, 1.0);
        add_int(*app_, "-j,--threads", threads_,
                "threads for the glow (0: one per core); the result is the same for any number", 0,
                1024);
        auto* fast = app_->add_flag(
            "--fast", fast_,
            "a preview by Fourier transforms: about a second at any size, but not the exact glow "
            "(within a few 1e-4 of it; see the README)");
        app_->add_flag("--callbacks", callbacks_,
                       "run the classic Glow on one thread, the images passed through pixel "
                       "callbacks (the same result, for checking that interface)")
            ->excludes(fast);
        app_->add_option("--alpha", alpha_,
                         "output alpha. library: the filter's own, source alpha x (1 - a) + 1 "
                         "for glow coverage a, so 2 where nothing glows (a PNG clamps it to "
                         "opaque); over: source alpha x (1 - a) + a, clamped to 1, the glow "
                         "composited over the image, so transparent parts stay transparent")
            ->capture_default_str()
            ->check(CLI::IsMember({"library", "over"}));
        app_->add_option("--layer", layer_,
                         "the layer of an EXR to glow: its channels LAYER.R, LAYER.G, LAYER.B "
                         "(LAYER.A), or the part named LAYER (default: R, G, B without a prefix)");
        app_->add_flag("-q,--quiet", quiet_, "no progress report");
        app_->add_flag("--half", half_, "write EXR channels as half floats (default: float)");
    }

    bool parsed() const override { return app_->parsed(); }

    kelrma::GlowParams params() const {
        kelrma::GlowParams p;
        p.threshold = threshold_;
        p.size = size_;
        p.intensity = intensity_;
        p.hue = hue_;
        p.saturation = saturation_;
        p.use_hls = hls_ ? 1 : 0;
        p.ring_intensity = ring_intensity_;
        p.ring_width = ring_width_;
        p.ray_length = ray_length_;
        p.ray_regularity = ray_regularity_;
        return p;
    }

    // The classic Glow through pixel callbacks over the tool's Image, on
    // this thread.
    Image glow_classic(Image& source, Progress& progress) const {
        g_progress = &progress;
        g_estimate = GlowEstimate{};
        g_polls = 0;
        Image destination(source.width, source.height);
        Glow(&source, &destination, source.width, source.height, threshold_, size_, intensity_,
             hue_, saturation_, hls_ ? 1 : 0, ring_intensity_, ring_width_, ray_length_,
             ray_regularity_, on_glow_progress, on_glow_interrupt, read_image_pixel,
             write_image_pixel);
        g_progress = nullptr;
        throw_if_interrupted();
        // The tool refuses every other argument the library would refuse, so a
        // glow that never polled could not get its working memory.
        if (g_polls == 0) throw_glow_out_of_memory(input_, source.width, source.height, size_);
        return destination;
    }

    void run() override {
        auto const start = std::chrono::steady_clock::now();
        check_output_path(output_);
        ReadOptions read_options;
        read_options.layer = layer_;
        Image source = read_image(input_, read_options);
        std::vector<float> alpha;
        if (alpha_ == "over") alpha = swap_in_probe_alpha(source);

        // Quick glows stay silent; longer ones report from half a second on.
        Progress progress("glow", progress_style(quiet_, ProgressStyle::Lines),
                          std::chrono::milliseconds(500));
        int const width = source.width, height = source.height;
        Image destination =
            callbacks_ ? glow_classic(source, progress)
            : fast_    ? glow_fast(source, params(), thread_count(threads_), progress, input_)
                    : glow_on_threads(source, params(), thread_count(threads_), progress, input_);
        progress.finish();
        if (alpha_ == "over") composite_alpha_over(destination, alpha);

        WriteOptions options;
        options.exr_pixels = half_ ? ExrPixels::Half : ExrPixels::Float;
        write_image(destination, output_, options);
        report_written(output_, width, height, seconds_since(start), quiet_);
    }

private:
    CLI::App* app_ = nullptr;
    std::string input_, output_, layer_;
    float threshold_ = 1.0f;
    float size_ = 0.2f;
    float intensity_ = 0.2f;
    float hue_ = 30.0f;
    float saturation_ = 0.4f;
    bool hls_ = false;
    float ring_intensity_ = 0.25f;
    float ring_width_ = 0.5f;
    float ray_length_ = 0.8f;
    float ray_regularity_ = 0.5f;
    std::string alpha_ = "library";
    bool callbacks_ = false;
    bool fast_ = false;
    int threads_ = 0;
    bool quiet_ = false;
    bool half_ = false;
};

}  // namespace

std::unique_ptr<Command> add_glow_command(CLI::App& app) {
    return std::make_unique<GlowCommand>(app);
}

}  // namespace kelrma_tool
