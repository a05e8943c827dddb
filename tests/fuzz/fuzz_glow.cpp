// Both Glow overloads on small arbitrary images (up to 64 x 64) with arbitrary
// parameters. Every image sits between guard regions that AddressSanitizer
// poisons (any read or write there is reported) and whose contents are
// checked afterwards (a stray write shows in the plain replay build too).
// The callback overload gets callbacks chosen by the input: an interrupt
// whose answers follow the input, pixel callbacks that check every handle and
// coordinate, a progress reporter that checks the format and the values.
// Properties for every input: the same destination bits and the same
// callback sequence twice; the source is never written; a refused call
// writes nothing and calls no callback; the interrupt is polled at most once
// per column of each pass plus once at the closing; without an interrupt the
// callback overload's result equals the array overload's, bit for bit (every
// not-a-number the glow writes is the canonical one, whichever path made it).
#include <KELRmaShaders.h>

#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "guarded.h"

namespace {

constexpr char kProgressFormat[] = "  %5.1f%%    filtering glow image";

// What the callbacks see of one call. Callbacks take no user pointer, so
// this is global; one fuzz input runs on one thread.
struct CallState {
    void* source = nullptr;       // the handle readPixel must get
    void* destination = nullptr;  // the handle writePixel must get
    float* sourcePixels = nullptr;
    float* destinationPixels = nullptr;
    int width = 0, height = 0;
    std::uint64_t interruptAnswers = 0;  // bit k: the answer to poll k
    int polls = 0;
    double lastProgress = 0.0;
    std::vector<std::string> log;  // every callback, in order
};
CallState g;

// The handle of the callback form: the library only passes it on.
struct Handle {
    float* pixels;
};

float* pixels_of(void* image) {
    // Opaque handles in callback form, the arrays themselves otherwise.
    return image == g.source ? g.sourcePixels : g.destinationPixels;
}

void on_progress(char const* const format, ...) {
    KEL_FUZZ_CHECK(std::strcmp(format, kProgressFormat) == 0);
    va_list args;
    va_start(args, format);
    const double p = va_arg(args, double);
    va_end(args);
    KEL_FUZZ_CHECK(p > g.lastProgress && p <= 100.0);
    g.lastProgress = p;
    g.log.push_back("progress " + std::to_string(p));
}

int on_interrupt() {
    const int k = g.polls++;
    KEL_FUZZ_CHECK(g.polls <= 2 * g.width + 1);
    g.log.push_back("interrupt " + std::to_string(k));
    return k < 64 ? static_cast<int>((g.interruptAnswers >> k) & 1u) : 0;
}

void on_read(void* image, int x, int y, KELRgdGlowColor& px) {
    KEL_FUZZ_CHECK(image == g.source);
    KEL_FUZZ_CHECK(x >= 0 && x < g.width && y >= 0 && y < g.height);
    const float* p = pixels_of(image) + 4 * (static_cast<std::size_t>(y) * g.width + x);
    px = KELRgdGlowColor{p[0], p[1], p[2], p[3]};
    g.log.push_back("read " + std::to_string(x) + " " + std::to_string(y));
}

void on_write(void* image, int x, int y, KELRgdGlowColor& px) {
    KEL_FUZZ_CHECK(image == g.destination);
    KEL_FUZZ_CHECK(x >= 0 && x < g.width && y >= 0 && y < g.height);
    float* p = pixels_of(image) + 4 * (static_cast<std::size_t>(y) * g.width + x);
    p[0] = px.r, p[1] = px.g, p[2] = px.b, p[3] = px.a;
    g.log.push_back("write " + std::to_string(x) + " " + std::to_string(y));
}

// memcmp and memcpy want non-null pointers even for no bytes.
bool same_floats(const float* a, const float* b, std::size_t count) {
    return count == 0 || std::memcmp(a, b, count * sizeof(float)) == 0;
}
void copy_floats(float* to, const float* from, std::size_t count) {
    if (count != 0) std::memcpy(to, from, count * sizeof(float));
}

struct Params {
    int width, height;
    float threshold, size, intensity, hue, saturation;
    int useHLS;
    float ringIntensity, ringWidth, rayLength, rayRegularity;
    bool callbackForm, inPlace, nullSource, nullDestination;
    bool progress, interrupt, read, write;
    std::uint64_t interruptAnswers;
};

// A side: mostly 0..16 (fast to filter, so the fuzzer gets many runs), else
// up to 64; now and then negative (always refused).
int side(kelfuzz::Input& in) {
    const std::uint8_t tag = in.byte();
    if (tag < 160) return in.byte() % 17;
    if (tag < 240) return in.byte() % 65;
    return -1 - static_cast<int>(in.u32() % 2147483647u);
}

// The entry points' kernel side rule; a call whose side would be below 1, or whose
// size is not a number, is refused.
bool refused_for_size(const Params& p) {
    if (p.width < 0 || p.height < 0) return true;
    const int m = p.width < p.height ? p.width : p.height;
    const float s = static_cast<float>(static_cast<double>(m) * p.size);
    return !(s > -2.0f);
}

struct Outcome {
    std::vector<float> destination;
    std::vector<std::string> log;
};

Outcome run(const Params& p, const std::vector<float>& sourceInit,
            const std::vector<float>& destinationInit) {
    const std::size_t count = sourceInit.size();
    kelfuzz::Guarded src(count), dst(count);
    copy_floats(src.data(), sourceInit.data(), count);
    copy_floats(dst.data(), destinationInit.data(), count);
    float* const srcPixels = src.data();
    float* const dstPixels = p.inPlace ? src.data() : dst.data();

    std::unique_ptr<Handle> srcHandle(new Handle{srcPixels});
    std::unique_ptr<Handle> dstHandle(new Handle{dstPixels});
    const bool opaque = p.callbackForm && p.read && p.write;
    void* source = opaque ? static_cast<void*>(srcHandle.get()) : srcPixels;
    void* destination = opaque ? static_cast<void*>(dstHandle.get()) : dstPixels;
    if (p.nullSource) source = nullptr;
    if (p.nullDestination) destination = nullptr;

    g = CallState{};
    g.source = source;
    g.destination = destination;
    g.sourcePixels = srcPixels;
    g.destinationPixels = dstPixels;
    g.width = p.width;
    g.height = p.height;
    g.interruptAnswers = p.interruptAnswers;

    src.poison();
    dst.poison();
    int result;
    if (p.callbackForm) {
        result =
            Glow(source, destination, p.width, p.height, p.threshold, p.size, p.intensity, p.hue,
                 p.saturation, p.useHLS, p.ringIntensity, p.ringWidth, p.rayLength, p.rayRegularity,
                 p.progress ? on_progress : nullptr, p.interrupt ? on_interrupt : nullptr,
                 p.read ? on_read : nullptr, p.write ? on_write : nullptr);
    } else {
        result = Glow(static_cast<float*>(source), static_cast<float*>(destination), p.width,
                      p.height, p.threshold, p.size, p.intensity, p.hue, p.saturation, p.useHLS,
                      p.ringIntensity, p.ringWidth, p.rayLength, p.rayRegularity);
    }
    src.unpoison();
    dst.unpoison();

    KEL_FUZZ_CHECK(result == 0);
    KEL_FUZZ_CHECK(src.guards_intact() && dst.guards_intact());
    if (!p.inPlace) KEL_FUZZ_CHECK(same_floats(src.data(), sourceInit.data(), count));

    const bool refused = refused_for_size(p) || p.nullSource || p.nullDestination;
    const std::vector<float>& before = p.inPlace ? sourceInit : destinationInit;
    if (refused) {
        KEL_FUZZ_CHECK(g.log.empty());
        KEL_FUZZ_CHECK(same_floats(dstPixels, before.data(), count));
    }
    Outcome out;
    out.destination.assign(dstPixels, dstPixels + count);
    out.log = std::move(g.log);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelfuzz::Input in(data, size);
    Params p;
    const std::uint8_t mode = in.byte();
    p.callbackForm = (mode & 1) != 0;
    p.inPlace = (mode & 2) != 0;
    p.nullSource = (mode & 0xFC) == 0x04;
    p.nullDestination = (mode & 0xFC) == 0x08;
    const std::uint8_t callbacks = in.byte();
    p.progress = (callbacks & 1) != 0;
    p.interrupt = (callbacks & 2) != 0;
    p.read = (callbacks & 4) != 0;
    p.write = (callbacks & 8) != 0;
    p.interruptAnswers = static_cast<std::uint64_t>(in.u32()) << 32 | in.u32();
    p.width = side(in);
    p.height = side(in);
    p.threshold = in.any_float();
    p.size = in.any_float();
    p.intensity = in.any_float();
    p.hue = in.any_float();
    p.saturation = in.any_float();
    p.useHLS = in.any_int(-1, 2);
    p.ringIntensity = in.any_float();
    p.ringWidth = in.any_float();
    p.rayLength = in.any_float();
    p.rayRegularity = in.any_float();

    // Pixels: channels drawn from a palette of eight values the input gives
    // (so not-a-number and infinite channels appear), placed by a small
    // generator the input seeds.
    float palette[8];
    for (float& v : palette) v = in.any_float();
    std::uint32_t state = in.u32() | 1u;
    const std::size_t pixels =
        p.width > 0 && p.height > 0 ? static_cast<std::size_t>(p.width) * p.height : 0;
    std::vector<float> source(4 * pixels), destination(4 * pixels);
    for (std::size_t i = 0; i < source.size(); ++i) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        source[i] = palette[state & 7];
        destination[i] = static_cast<float>(i) * -0.25f;  // what "untouched" looks like
    }

    // Each glow source scatters n x n kernel cells. Inputs beyond a budget
    // (a fully lit 64 x 64 image with a 65-wide kernel takes about a second
    // under the sanitizers) are skipped: they run the same loops as smaller
    // ones and would starve the fuzzer of runs.
    if (!refused_for_size(p) && pixels > 0) {
        const int m = p.width < p.height ? p.width : p.height;
        const float s = static_cast<float>(static_cast<double>(m) * p.size);
        const int k = static_cast<double>(s) >= m ? m : static_cast<int>(s);
        const long n = 2 * (k / 2) + 1;
        long sources = 0;
        for (std::size_t i = 0; i < pixels; ++i)
            sources += source[4 * i] >= p.threshold || source[4 * i + 1] >= p.threshold ||
                       source[4 * i + 2] >= p.threshold;
        if (sources * n * n > (1L << 21)) return 0;
    }

    const Outcome first = run(p, source, destination);
    const Outcome second = run(p, source, destination);
    KEL_FUZZ_CHECK(first.log == second.log);
    KEL_FUZZ_CHECK(first.destination.size() == second.destination.size());
    KEL_FUZZ_CHECK(
        same_floats(first.destination.data(), second.destination.data(), first.destination.size()));

    // Without an interrupt the callback overload, whichever pixel callbacks
    // it has, gives the very bits of the array overload.
    if (p.callbackForm && !p.interrupt) {
        Params arrays = p;
        arrays.callbackForm = false;
        const Outcome plain = run(arrays, source, destination);
        KEL_FUZZ_CHECK(same_floats(first.destination.data(), plain.destination.data(),
                                   first.destination.size()));
    }
    return 0;
}
