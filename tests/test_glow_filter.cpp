// The glow image filter and the Glow entry points: the fast filter against a
// literal transcription, callback sequences, interruption and refusals.
#include <gtest/gtest.h>

#include <KELRmaShaders.h>

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "glow/filter.h"
#include "glow/glow.h"
#include "glow/kernel.h"
#include "glow_copies.h"
#include "glow_reference.h"
#include "base/random.h"

// Huge allocations in the refusal tests must fail as a null pointer under the
// address sanitizer too.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
// The format the library must hand to the progress callback, character for character. texts()
// builds its expected strings from it too, so a change of wording belongs here and in the library
// together.
const char kFormat[] = "  %5.1f%%    filtering glow image";

// ------------------------------------------------------- recording callbacks

struct Recorder {
    std::vector<std::string> events;  // "P <text>", "I", "R x y", "W x y"
    // The formatted progress texts alone, without the "P " that marks them in events, for tests
    // that look at the percentages but not at their place among the polls.
    std::vector<std::string> reports;
    bool formatOk = true;
    // Receives the number of the poll, counted from 0, and its result goes back to the filter;
    // non-zero asks it to stop. The default lets a run finish.
    std::function<int(int)> answer = [](int) { return 0; };  // by call index
    int interrupts = 0;
    int reads = 0;
    int writes = 0;
    // Off by default, since two reads and a write per pixel would swamp the event list. The
    // counters below the flag's users run either way.
    bool logPixels = false;
};
// The interrupt callback has no argument that could carry state, so the callbacks find their
// recorder through this global. It must point to a live Recorder whenever a call with callbacks
// runs, and a test that sets it by hand clears it afterwards.
Recorder* rec = nullptr;

// A wrong format only clears formatOk, which stays false from then on; the text is recorded all
// the same, so a test can report both.
void on_progress(char const* const format, ...) {
    if (std::strcmp(format, kFormat) != 0) rec->formatOk = false;
    va_list args;
    va_start(args, format);
    char text[128];
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    rec->reports.push_back(text);
    rec->events.push_back(std::string("P ") + text);
}

int on_interrupt() {
    rec->events.push_back("I");
    // The index is taken before the increment, so the first poll asks for answer(0).
    return rec->answer(rec->interrupts++);
}

// Images in callback form: a float array behind the handle, pixel (x, y) at
// 4 (y w + x); the handle is this struct.
struct Image {
    int width, height;
    std::vector<float> px;
};

void on_read(void* image, int x, int y, KELRgdGlowColor& c) {
    auto* im = static_cast<Image*>(image);
    float const* p = &im->px[4 * (static_cast<size_t>(y) * im->width + x)];
    c = {p[0], p[1], p[2], p[3]};
    ++rec->reads;
    if (rec->logPixels) rec->events.push_back("R " + std::to_string(x) + " " + std::to_string(y));
}

void on_write(void* image, int x, int y, KELRgdGlowColor& c) {
    auto* im = static_cast<Image*>(image);
    float* p = &im->px[4 * (static_cast<size_t>(y) * im->width + x)];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
    ++rec->writes;
    if (rec->logPixels) rec->events.push_back("W " + std::to_string(x) + " " + std::to_string(y));
}

class GlowFilter : public testing::Test {
protected:
    void SetUp() override { rec = &r; }
    void TearDown() override { rec = nullptr; }
    Recorder r;
};

// All four channels start below 0.5, and a fraction `density` of the pixels gets one colour
// channel raised to `bright`. Alpha is never raised, so a filter that took alpha for a source
// channel would not be provoked by it. Callers keep the threshold at 0.5 or above, which leaves
// the dim values out.
std::vector<float> random_image(std::mt19937& g, int w, int h, float density, float bright) {
    std::uniform_real_distribution<float> dim(0.0f, 0.5f), any(0.0f, 1.0f);
    std::vector<float> im(4 * static_cast<size_t>(w) * h);
    for (size_t p = 0; p < static_cast<size_t>(w) * h; ++p) {
        for (int c = 0; c < 4; ++c) im[4 * p + c] = dim(g);
        if (any(g) < density) im[4 * p + std::uniform_int_distribution<int>(0, 2)(g)] = bright;
    }
    return im;
}

// Copies the bytes instead of converting the number, which is how a chosen sign and payload get
// into the float.
float from_bits(std::uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Quiet and signalling, either sign, with and without a payload.
const std::uint32_t kNaNPatterns[] = {0xFFC00000u, 0x7F800001u, 0xFFC12345u, 0x7FC00001u};

// Compares bytes, because == calls two equal not-a-numbers different and 0 and -0 the same. The
// sizes are compared first, which keeps memcmp inside both arrays.
bool same_bits(std::vector<float> const& a, std::vector<float> const& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// ------------------------------------------------------------ kernel size

TEST(GlowKernelSize, Rule) {
    // The expected sides follow 2 * trunc(size * smaller side / 2) + 1: 640 x 480 at 0.1 gives 48
    // / 2 = 24 and so 49. The half is capped at half the smaller side, hence 481 for 480 at any
    // larger size. Truncation goes towards zero, so -0.0199 on 100 still gives half 0 and side 1,
    // while -0.02 gives half -1, a side of -1, and is refused with 0.
    const struct {
        int w, h;
        float size;
        int n;
    } cases[] = {
        {640, 480, 0.1f, 49},   {480, 640, 0.1f, 49},      {640, 480, 0.0f, 1},
        {100, 100, 0.0199f, 1}, {100, 100, 0.02f, 3},      {100, 100, 0.03f, 3},
        {4, 9, 1.0f, 5},        {600, 480, 2.0f, 481},     {600, 480, 1e30f, 481},
        {601, 481, 5.0f, 481},  {0, 10, 0.5f, 1},          {10, 0, 1e30f, 1},
        {100, 100, -0.01f, 1},  {100, 100, -0.0199f, 1},   {1920, 1080, 0.05f, 55},
        {1920, 1080, 0.1f, 109},
        // Refused: a side below 1, a size that is not a number, negative sides.
        {100, 100, -0.02f, 0},  {100, 100, -1.0f, 0},      {100, 100, kNaN, 0},
        {0, 0, kNaN, 0},        {0, 5, -std::numeric_limits<float>::infinity(), 0},
        {-1, 10, 0.1f, 0},      {10, -1, 0.1f, 0},         {INT_MIN, 10, 0.1f, 0},
        // Buffers past the address space.
        {INT_MAX, INT_MAX, 0.0f, 0},
    };
    for (auto const& c : cases)
        EXPECT_EQ(kel::glow_kernel_size(c.w, c.h, c.size), c.n) << c.w << "x" << c.h << " " << c.size;
}

// ----------------------------------------------- fast filter against literal

struct Outcome {
    // Both parts are compared between the two filters: the same pixels reached through a different
    // order of polls and reports still count as a failure.
    std::vector<float> dst;
    std::vector<std::string> events;
};

// One filter call, with optional recording callbacks, on a copy of src.
template <typename Filter>
Outcome run_filter(Filter filter, std::vector<float> const& src, int w, int h,
               std::vector<float> const& gk, std::vector<float> const& rk, int n, float thr,
               float intensity, int hls, float ring, bool callbacks,
               std::function<int(int)> answer) {
    // The recorder is local and the previous one is put back at the end, so a test may call this
    // while its own recorder is in place.
    Recorder r;
    r.answer = std::move(answer);
    Recorder* saved = rec;
    rec = &r;
    // The -9 filler marks what a stopped run leaves unwritten, and the two filters must leave the
    // same pixels.
    Image in{w, h, src}, out{w, h, std::vector<float>(src.size(), -9.0f)};
    // Three forms of call. With callbacks the handles are Image structs read through on_read and
    // on_write; then answer must be callable, since on_interrupt invokes it. Without them, a
    // callable answer still gives plain arrays that are polled and report progress, and an empty
    // one gives arrays with no callback at all.
    if (callbacks) {
        filter(&in, &out, w, h, gk.data(), rk.data(), n, thr, intensity, hls, ring, on_progress,
               on_interrupt, on_read, on_write);
    } else if (r.answer) {
        // Arrays, but progress and interrupt callbacks.
        filter(in.px.data(), out.px.data(), w, h, gk.data(), rk.data(), n, thr, intensity, hls,
               ring, on_progress, on_interrupt, nullptr, nullptr);
    } else {
        filter(in.px.data(), out.px.data(), w, h, gk.data(), rk.data(), n, thr, intensity, hls,
               ring, nullptr, nullptr, nullptr, nullptr);
    }
    rec = saved;
    return {out.px, r.events};
}

// This wrapper and the next share one signature, so run_filter can drive the library's filter and
// the transcription through the same code.
int library(void* s, void* d, int w, int h, float const* gk, float const* rk, int n, float thr,
            float in, int hls, float ring, GlowProgressCallback p, GlowInterruptCallback i,
            GlowPixelCallback rd, GlowPixelCallback wr) {
    kel::filter_glow_image(s, d, w, h, gk, rk, n, thr, in, hls, ring, p, i, rd, wr);
    return 0;
}

int literal(void* s, void* d, int w, int h, float const* gk, float const* rk, int n, float thr,
            float in, int hls, float ring, GlowProgressCallback p, GlowInterruptCallback i,
            GlowPixelCallback rd, GlowPixelCallback wr) {
    glow_reference::filter(s, d, w, h, gk, rk, n, thr, in, hls, ring, p, i, rd, wr);
    return 0;
}

class GlowFilterCopy : public testing::TestWithParam<char const*> {};

TEST_P(GlowFilterCopy, FastEqualsLiteralBitForBit) {
    char const* const target = GetParam();
    KEL_FORCE_GLOW_COPY(target);
    std::mt19937 g(1234);
    std::uniform_int_distribution<int> side(1, 140), half(0, 40);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    {
        for (int t = 0; t < 60; ++t) {
            // Every fifth image is 100 columns wider, up to 240 in all, so the sizes are not
            // confined to the 140 that `side` can give.
            const int w = side(g) + (t % 5 == 0 ? 100 : 0), h = side(g);
            // Most kernels have half-widths from 0 to 11, sides 1 to 23. Every seventh takes 40 to
            // 80, sides 81 to 161, which reaches past the edges of many of these images on both
            // sides at once.
            const int n = 2 * (t % 7 == 0 ? half(g) + 40 : half(g) % 12) + 1;  // some wider than the image
            // Squaring favours sparse images, as 0.5 becomes 0.25, while dense ones still turn up.
            const float density = std::pow(unit(g), 2.0f);
            const float thr = 0.5f + unit(g);
            // The bright value starts at the threshold itself and goes up to 0.25 above it, so
            // sources lie close to the limit where the comparison decides.
            auto src = random_image(g, w, h, density, thr + 0.25f * unit(g));
            std::vector<float> gk(3 * n * n), rk(3 * n * n);
            for (auto& v : gk) v = unit(g) * 0.03f;
            for (auto& v : rk) v = unit(g) * 0.01f;
            // Not-a-numbers of every sign and payload in some sources, and a
            // kernel cell that spreads one.
            if (t % 4 == 3)
                for (int k = 0; k < 8; ++k)
                    src[std::uniform_int_distribution<size_t>(0, src.size() - 1)(g)] =
                        from_bits(kNaNPatterns[k % 4]);
            // Cases 19, 39 and 59 also have not-a-numbers in the source, so both kinds meet in one
            // run.
            if (t % 10 == 9) gk[std::uniform_int_distribution<size_t>(0, gk.size() - 1)(g)] = kNaN;
            const float intensity = 0.05f + unit(g);
            const float ring = 2.0f * unit(g);
            const int hls = t % 2;
            // Pixel callbacks, polls and reports on arrays, or no callbacks.
            const bool callbacks = t % 3 == 0;
            // Together with the line above, the remainder of t by 3 picks the form: 0 pixel
            // callbacks, 1 polled arrays, 2 plain arrays.
            const bool polls = t % 3 == 1;
            // Polled runs stop at a random column in one of the passes.
            const int stopAt = t % 2 == 0 ? static_cast<int>(unit(g) * 2 * w) : -1;
            // Stays empty for plain arrays, and that emptiness is what makes run_filter pass no
            // callbacks. A stop column drawn for such a case has no effect. Otherwise a stop below
            // w falls in the accumulation pass and one from w up to 2 w - 1 in the composition; -1
            // matches no poll.
            std::function<int(int)> answer;
            if (callbacks || polls) answer = [stopAt](int call) { return call == stopAt ? 1 : 0; };
            const Outcome fast = run_filter(library, src, w, h, gk, rk, n, thr, intensity, hls, ring,
                                        callbacks, answer);
            const Outcome slow = run_filter(literal, src, w, h, gk, rk, n, thr, intensity, hls, ring,
                                        callbacks, answer);
            ASSERT_TRUE(same_bits(fast.dst, slow.dst))
                << target << " case " << t << ": " << w << "x" << h << " n " << n << " thr " << thr;
            ASSERT_EQ(fast.events, slow.events) << target << " case " << t;
        }
        // Enough kernel work for the watched forms to scatter their columns
        // in several runs, stopped in the accumulation and after it.
        const int w = 300, h = 200, n = 61;
        const auto src = random_image(g, w, h, 0.2f, 1.0f);
        std::vector<float> gk(3 * n * n), rk(3 * n * n);
        for (auto& v : gk) v = unit(g) * 0.001f;
        for (auto& v : rk) v = unit(g) * 0.0005f;
        // The accumulation polls once for each of the 300 columns, so 150 stops it halfway and the
        // composition then works with half of the glow. With -1 both passes run to their end.
        for (int stopAt : {-1, 150}) {
            for (bool callbacks : {false, true}) {
                auto answer = [stopAt](int call) { return call == stopAt ? 1 : 0; };
                const Outcome fast = run_filter(library, src, w, h, gk, rk, n, 0.9f, 0.7f, 0, 0.5f,
                                                callbacks, answer);
                const Outcome slow = run_filter(literal, src, w, h, gk, rk, n, 0.9f, 0.7f, 0, 0.5f,
                                                callbacks, answer);
                ASSERT_TRUE(same_bits(fast.dst, slow.dst)) << target << " runs, stop " << stopAt;
                ASSERT_EQ(fast.events, slow.events) << target << " runs, stop " << stopAt;
            }
        }
        // Every pixel a source and more pixels than the read callback's
        // run buffer holds rows: runs that end because the buffer is full.
        {
            // A kernel of side 1 keeps the cost per source small, so 1.1 million pixels that are
            // all sources remain affordable for the literal filter as well.
            const int bw = 1100, bh = 1000, bn = 1;
            const auto all = random_image(g, bw, bh, 1.0f, 1.0f);
            std::vector<float> bgk(3 * bn * bn, 0.01f), brk(3 * bn * bn, 0.02f);
            auto never = [](int) { return 0; };
            const Outcome fast =
                run_filter(library, all, bw, bh, bgk, brk, bn, 0.9f, 0.5f, 1, 1.0f, true, never);
            const Outcome slow =
                run_filter(literal, all, bw, bh, bgk, brk, bn, 0.9f, 0.5f, 1, 1.0f, true, never);
            ASSERT_TRUE(same_bits(fast.dst, slow.dst)) << target << " full run buffer";
            ASSERT_EQ(fast.events, slow.events) << target << " full run buffer";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCopy, GlowFilterCopy, testing::ValuesIn(glow_copies::kNames),
                         glow_copies::test_name);

TEST(GlowFilterOracle, GlowEqualsBuiltKernelsAndLiteralFilter) {
    std::mt19937 g(99);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int t = 0; t < 12; ++t) {
        const int w = 40 + t * 13, h = 30 + t * 7;
        // The sizes grow from 0.02 to 0.57. The first case, 40 x 30, gives a kernel of side 1, and
        // the last, 183 x 107, one of side 61.
        const float size = 0.02f + 0.05f * t;
        const float thr = 0.8f, intensity = 0.2f + unit(g), hue = 360 * unit(g),
                    sat = unit(g), ringI = unit(g), ringW = unit(g), rayL = 2 * unit(g),
                    rayR = unit(g);
        const int hls = t % 2;
        const auto src = random_image(g, w, h, 0.03f, 1.0f);
        const int n = kel::glow_kernel_size(w, h, size);
        std::vector<float> gk(3 * n * n), rk(3 * n * n);
        // The kernels depend on random draws, yet these equal the ones Glow builds for itself,
        // because each build starts the generator from the same seed.
        ASSERT_TRUE(kel::compute_glow_kernels(gk.data(), rk.data(), n, hue, sat, hls, ringW, rayL, rayR));
        const Outcome expected = run_filter(literal, src, w, h, gk, rk, n, thr, intensity, hls, ringI,
                                        false, nullptr);

        std::vector<float> a(src.size(), -9.0f);
        // Glow wants a non-const pointer. Giving it a copy leaves src as the reference for the
        // check at the end of the loop that the source was not modified.
        std::vector<float> copy = src;
        Glow(copy.data(), a.data(), w, h, thr, size, intensity, hue, sat, hls, ringI, ringW, rayL, rayR);
        EXPECT_TRUE(same_bits(a, expected.dst)) << "case " << t;
        // The second overload without callbacks is the first.
        std::vector<float> b(src.size(), -9.0f);
        Glow(static_cast<void*>(copy.data()), static_cast<void*>(b.data()), w, h, thr, size,
             intensity, hue, sat, hls, ringI, ringW, rayL, rayR, nullptr, nullptr, nullptr, nullptr);
        EXPECT_TRUE(same_bits(b, expected.dst)) << "case " << t;
        // Through the pixel callbacks, the same result.
        Recorder r;
        rec = &r;
        Image in{w, h, src}, out{w, h, std::vector<float>(src.size(), -9.0f)};
        Glow(&in, &out, w, h, thr, size, intensity, hue, sat, hls, ringI, ringW, rayL, rayR,
             on_progress, on_interrupt, on_read, on_write);
        rec = nullptr;
        EXPECT_TRUE(same_bits(out.px, expected.dst)) << "case " << t;
        // Each pixel is read once by the accumulation, to find the sources, and again by the
        // composition, but written once.
        EXPECT_EQ(r.reads, 2 * w * h);
        EXPECT_EQ(r.writes, w * h);
        // In place: the destination is the source array.
        std::vector<float> inPlace = src;
        // This works because the accumulation has read the whole source before the composition
        // writes its first pixel, and the composition reads each pixel before it replaces it.
        // Merging the two passes would break it.
        Glow(inPlace.data(), inPlace.data(), w, h, thr, size, intensity, hue, sat, hls, ringI,
             ringW, rayL, rayR);
        EXPECT_TRUE(same_bits(inPlace, expected.dst)) << "case " << t;
        EXPECT_TRUE(same_bits(copy, src));  // the source is only read
    }
}

// ------------------------------------------------------------ documented cases

// A filter call on arrays with a hand-made kernel, intensity 0.1 (G = 1).
std::vector<float> filter_arrays(std::vector<float> const& src, int w, int h,
                                 std::vector<float> const& gk, std::vector<float> const& rk,
                                 int n, float thr, int hls, float ring = 0.0f) {
    // A ring of 0 takes the ring kernel out of the result, so a test that leaves the argument out
    // checks the glow kernel alone.
    std::vector<float> dst(src.size(), -9.0f);
    std::vector<float> s = src;
    kel::filter_glow_image(s.data(), dst.data(), w, h, gk.data(), rk.data(), n, thr, 0.1f, hls,
                           ring, nullptr, nullptr, nullptr, nullptr);
    return dst;
}

TEST(GlowFilterCases, CornerSourceAddsOnlyTheInsideQuarter) {
    const int n = 5, w = 7, h = 6;
    std::vector<float> gk(3 * n * n), rk(3 * n * n, 0.0f);
    // The 75 weights are distinct multiples of 1/1024, so a wrong cell, a swapped row and column
    // or a wrong channel each gives a different number. The largest is 75/1024, so no channel
    // leaves the range and nothing is scaled.
    for (int i = 0; i < 3 * n * n; ++i) gk[i] = (i + 1) / 1024.0f;  // exact, all distinct
    std::vector<float> src(4 * w * h, 0.0f);
    src[0] = 1.0f;  // the only source, at (0, 0)
    const auto dst = filter_arrays(src, w, h, gk, rk, n, 0.9f, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float* d = &dst[4 * (y * w + x)];
            for (int c = 0; c < 3; ++c) {
                float expected = 0.0f;
                // The kernel's centre, cell (2, 2), lies on the source at (0, 0), so pixel (x, y)
                // takes cell (x + 2, y + 2). Pixel (1, 0) takes row 2, column 3, whose red weight
                // is gk[39] = 40/1024. Cells to the left of the centre or above it fall outside
                // the image and must be dropped, not wrapped round.
                if (x <= 2 && y <= 2) expected = gk[3 * ((y + 2) * n + (x + 2)) + c];
                if (x == 0 && y == 0 && c == 0) {
                    // the source pixel itself: 1 * (1 - a) + glow
                    const float a = gk[3 * (2 * n + 2) + 2];
                    // a is the blue weight of the centre cell, 39/1024, the largest of its three
                    // channels, and the source fades by 1 - a. The other pixels are black, so
                    // nothing but the glow is left there.
                    expected = static_cast<float>(1.0 * (1.0 - a) + expected);
                }
                EXPECT_EQ(d[c], expected) << x << "," << y << " c " << c;
            }
        }
}

TEST(GlowFilterCases, RangeAndAlpha) {
    // A glow above 1 hides the source and leaves alpha at 1. Without hls the colour is divided by
    // its largest channel, so (2, 1, 0.5) becomes (1, 0.5, 0.25); with hls each channel is cut at
    // 1, giving (1, 1, 0.5). In range the largest channel, 0.5, is the cover: red is 0.75 * 0.5 +
    // 0.5 = 0.875.
    struct Case {
        float glow[3];
        int hls;
        float expected[4];
    } cases[] = {
        {{2, 1, 0.5f}, 0, {1, 0.5f, 0.25f, 1.0f}},
        {{2, 1, 0.5f}, 1, {1, 1, 0.5f, 1.0f}},
        // In range: half the source plus the glow, alpha sa / 2 + 1.
        {{0.5f, 0.25f, 0}, 0, {0.875f, 0.5f, 0.125f, 1.5f}},
        {{0.5f, 0.25f, 0}, 1, {0.875f, 0.5f, 0.125f, 1.5f}},
    };
    for (auto const& c : cases) {
        std::vector<float> gk(c.glow, c.glow + 3), rk(3, 0.0f);
        const std::vector<float> src = {0.75f, 0.5f, 0.25f, 1.0f};
        const auto dst = filter_arrays(src, 1, 1, gk, rk, 1, 0.5f, c.hls);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(dst[k], c.expected[k]) << c.glow[0] << " hls " << c.hls;
    }
    // Intensity 0: the source, alpha plus 1. A channel equal to the
    // threshold makes a source; below it, nothing.
    const int n = 3;
    // The kernels are not zero here, so it is the intensity of 0 that has to remove the glow.
    std::vector<float> gk(3 * n * n, 0.1f), rk(3 * n * n, 0.05f);
    const std::vector<float> src = {0.2f, 0.5f, 0.1f, 0.3f, 0.2f, 0.49f, 0.1f, 0.7f};
    std::vector<float> dst(8, -9.0f), s = src;
    // Called directly, because filter_arrays fixes the intensity at 0.1.
    kel::filter_glow_image(s.data(), dst.data(), 2, 1, gk.data(), rk.data(), n, 0.5f, 0.0f, 0, 1.0f,
                           nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(dst, (std::vector<float>{0.2f, 0.5f, 0.1f, static_cast<float>(0.3f + 1.0), 0.2f,
                                       0.49f, 0.1f, static_cast<float>(0.7f + 1.0)}));
    // G = 1, T = 2: pixel 0 (green at the threshold) is the only source and
    // reaches both pixels with 0.1 + 2 * 0.05 per channel; 0.49 is no source.
    dst = filter_arrays(src, 2, 1, gk, rk, n, 0.5f, 0, 2.0f);
    const float glow = static_cast<float>(0.1f * 1.0 + 0.05f * 2.0);
    // With a glow of 0.2, a colour of 0.5 becomes 0.5 * 0.8 + 0.2 = 0.6 and an alpha of 0.3
    // becomes 0.3 * 0.8 + 1 = 1.24. The sums are done in double and rounded to float once, as the
    // exact comparison needs.
    auto over = [&](float s) { return static_cast<float>(s * (1.0 - glow) + glow); };
    auto alpha = [&](float s) { return static_cast<float>(s * (1.0 - glow) + 1.0); };
    EXPECT_EQ(dst, (std::vector<float>{over(0.2f), over(0.5f), over(0.1f), alpha(0.3f),
                                       over(0.2f), over(0.49f), over(0.1f), alpha(0.7f)}));
}

TEST(GlowFilterCases, SideOneAddsToItsOwnCellOnly) {
    const std::vector<float> gk = {0.25f, 0.125f, 0.0625f}, rk = {0.5f, 0.25f, 0.125f};
    std::vector<float> src(4 * 3 * 3, 0.0f);
    // Pixel 4 of the 3 x 3 image, at (1, 1). Its red equals the threshold of 1, which is enough to
    // make it a source.
    src[4 * 4] = 1.0f;  // centre pixel
    const auto dst = filter_arrays(src, 3, 3, gk, rk, 1, 1.0f, 0, 1.0f);
    for (int p = 0; p < 9; ++p)
        for (int c = 0; c < 3; ++c) {
            const float glow = p == 4 ? gk[c] + rk[c] : 0.0f;
            // Both kernels add up to (0.75, 0.375, 0.1875) at the centre, and the source fades by
            // the largest of these: red is 1 * 0.25 + 0.75 = 1. All the numbers are sums of powers
            // of two, so the comparison can be exact.
            const float base = p == 4 && c == 0 ? static_cast<float>(1.0 - 0.75) : 0.0f;
            EXPECT_EQ(dst[4 * p + c], base + glow) << p << " " << c;
        }
}

// ------------------------------------------------- progress and interruption

std::vector<std::string> texts(std::initializer_list<double> ps) {
    std::vector<std::string> out;
    char buf[64];
    for (double p : ps) {
        std::snprintf(buf, sizeof buf, kFormat, p);
        out.push_back(buf);
    }
    return out;
}

// Runs the callback overload with one fixed set of parameters, on flat images below the threshold
// unless the caller brings its own. The handles are Image structs, which only on_read and on_write
// understand, so every caller passes pixels as true. The recorder is cleared at the end, but not
// when a callback throws.
void glow_with(Recorder& r, int w, int h, bool progress, bool interrupt, bool pixels,
               Image* in = nullptr, Image* out = nullptr) {
    Image a{w, h, std::vector<float>(4 * static_cast<size_t>(w) * h, 0.5f)};
    Image b = a;
    if (!in) in = &a;
    if (!out) out = &b;
    rec = &r;
    Glow(static_cast<void*>(in), static_cast<void*>(out), w, h, 0.9f, 0.1f, 0.5f, 30, 0.5f, 0,
         0.5f, 0.5f, 1.0f, 0.5f, progress ? on_progress : nullptr,
         interrupt ? on_interrupt : nullptr, pixels ? on_read : nullptr,
         pixels ? on_write : nullptr);
    rec = nullptr;
}

TEST_F(GlowFilter, ProgressWidth100) {
    // Two passes over 100 columns make each column worth 0.5 points. A report needs a rise of more
    // than 1.5 since the last one: three columns give exactly 1.5 and stay silent, the fourth
    // makes it 2. The reports are therefore 2, 4 and so on up to 100.
    std::vector<std::string> expected;
    for (int p = 2; p <= 100; p += 2) expected.push_back(texts({double(p)})[0]);
    glow_with(r, 100, 1, true, true, true);
    EXPECT_TRUE(r.formatOk);
    EXPECT_EQ(r.reports, expected);
    EXPECT_EQ(r.interrupts, 200);  // 100 reached: no closing poll
    // The first report comes after the fourth column's poll.
    ASSERT_GE(r.events.size(), 5u);
    EXPECT_EQ(r.events[3], "I");
    EXPECT_EQ(r.events[4], "P " + expected[0]);

    Recorder noInterrupt;
    glow_with(noInterrupt, 100, 1, true, false, true);
    EXPECT_EQ(noInterrupt.reports, r.reports);
}

TEST_F(GlowFilter, ProgressWidth67) {
    // There are 134 column steps of about 0.746 points, so a report falls due at every third. The
    // last of these is step 132 at 98.5, and the two steps left add less than 1.5. That is why 100
    // comes from the closing rule, which polls once more and then reports, giving 135 polls.
    glow_with(r, 67, 1, true, true, true);
    ASSERT_GE(r.reports.size(), 2u);
    EXPECT_EQ(r.reports[r.reports.size() - 2], texts({98.5})[0]);
    EXPECT_EQ(r.reports.back(), texts({100.0})[0]);  // the closing report
    EXPECT_EQ(r.interrupts, 2 * 67 + 1);
    EXPECT_EQ(r.events.back(), "P " + texts({100.0})[0]);
    EXPECT_EQ(r.events[r.events.size() - 2], "I");
    // Every report rises by more than 1.5 points over the one before.
    for (size_t i = 0; i + 1 < r.reports.size(); ++i)
        EXPECT_GT(std::stod(r.reports[i + 1]) - std::stod(r.reports[i]), 1.5 - 0.1);

    Recorder noInterrupt;
    glow_with(noInterrupt, 67, 1, true, false, true);
    // All reports but the last, which is the closing one and is made only when there is an
    // interrupt callback.
    std::vector<std::string> perColumn(r.reports.begin(), r.reports.end() - 1);
    EXPECT_EQ(noInterrupt.reports, perColumn);  // no closing report
}

TEST_F(GlowFilter, EmptyImages) {
    // Height 0: every column polled, no per-column report, then the closing.
    glow_with(r, 5, 0, true, true, true);
    // Five columns in each of the two passes and the closing poll.
    EXPECT_EQ(r.interrupts, 11);
    EXPECT_EQ(r.reports, texts({100.0}));
    EXPECT_EQ(r.reads + r.writes, 0);
    // Width 0: only the closing rule.
    Recorder w0;
    glow_with(w0, 0, 7, true, true, true);
    EXPECT_EQ(w0.events, (std::vector<std::string>{"I", "P " + texts({100.0})[0]}));
    // No interrupt callback: no closing report.
    Recorder quiet;
    glow_with(quiet, 0, 7, true, false, true);
    EXPECT_TRUE(quiet.events.empty());
}

Image gradient(int w, int h) {
    // Values run from 0 to 1.5 in exact steps of 1/64. From the 59th float on, some exceed the 0.9
    // threshold of glow_with, so a 9 x 8 image has glow sources, whereas a 3 x 2 one, with 23/64
    // at most, has none.
    Image im{w, h, std::vector<float>(4 * static_cast<size_t>(w) * h)};
    for (size_t i = 0; i < im.px.size(); ++i) im.px[i] = static_cast<float>(i % 97) / 64.0f;
    return im;
}

TEST_F(GlowFilter, InterruptAlwaysNonZero) {
    // One poll ends the accumulation before its first column, one ends the composition before its
    // first, and the third is the closing poll. As that is answered with non-zero too, no report
    // of 100 follows.
    r.answer = [](int) { return 1; };
    Image in = gradient(9, 8), out{9, 8, std::vector<float>(4 * 72, -9.0f)};
    glow_with(r, 9, 8, true, true, true, &in, &out);
    EXPECT_EQ(r.events, (std::vector<std::string>{"I", "I", "I"}));
    EXPECT_EQ(r.reads, 0);
    EXPECT_EQ(r.writes, 0);
    EXPECT_EQ(out.px, std::vector<float>(4 * 72, -9.0f));
    // Without progress there is no closing poll.
    Recorder once;
    once.answer = [](int) { return 1; };
    glow_with(once, 9, 8, false, true, true, &in, &out);
    EXPECT_EQ(once.interrupts, 2);
}

TEST_F(GlowFilter, InterruptedAccumulationComposesTheSource) {
    // Only the first poll stops, so the accumulation ends with no glow gathered and the
    // composition still runs in full. A glow of 0 leaves the colours as they are and adds 1 to
    // alpha.
    r.answer = [](int call) { return call == 0 ? 1 : 0; };
    Image in = gradient(9, 8), out{9, 8, std::vector<float>(4 * 72, -9.0f)};
    glow_with(r, 9, 8, true, true, true, &in, &out);
    for (size_t p = 0; p < 72; ++p) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(out.px[4 * p + c], in.px[4 * p + c]);
        EXPECT_EQ(out.px[4 * p + 3], static_cast<float>(in.px[4 * p + 3] + 1.0));
    }
    EXPECT_EQ(r.reads, 72);  // composition only
}

TEST_F(GlowFilter, InterruptedCompositionLeavesLaterColumns) {
    const int w = 9, h = 8;
    Image in = gradient(w, h);
    Image full{w, h, std::vector<float>(4 * w * h, -9.0f)};
    Recorder all;
    glow_with(all, w, h, false, true, true, &in, &full);
    // The last value, stop == w, names poll 2 w. That poll does not occur, because without a
    // progress callback there is no closing poll, so this run must match the full one in every
    // column.
    for (int stop = 0; stop <= w; ++stop) {
        Recorder part;
        // Polls 0..w-1 precede the accumulation columns; poll w + stop the
        // composition's column `stop`.
        part.answer = [=](int call) { return call == w + stop ? 1 : 0; };
        Image out{w, h, std::vector<float>(4 * w * h, -9.0f)};
        glow_with(part, w, h, false, true, true, &in, &out);
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y)
                for (int c = 0; c < 4; ++c) {
                    const size_t i = 4 * (y * w + x) + c;
                    // The composition works column by column and asks before each, so the columns
                    // left of the stop are complete and the rest still hold the filler.
                    EXPECT_EQ(out.px[i], x < stop ? full.px[i] : -9.0f) << stop << " " << x;
                }
    }
}

TEST_F(GlowFilter, CallbackSequenceAndOneSidedCallbacks) {
    const int w = 3, h = 2;
    // Must be set before the call, as the pixel callbacks look at it on each pixel.
    r.logPixels = true;
    Image in = gradient(w, h), out{w, h, std::vector<float>(4 * w * h, -9.0f)};
    glow_with(r, w, h, false, true, true, &in, &out);
    // Both passes go through x outside and y inside, with one poll ahead of each column. The
    // composition writes a pixel directly after reading it, before it moves to the next.
    std::vector<std::string> expected;
    for (int x = 0; x < w; ++x) {
        expected.push_back("I");
        for (int y = 0; y < h; ++y) expected.push_back("R " + std::to_string(x) + " " + std::to_string(y));
    }
    for (int x = 0; x < w; ++x) {
        expected.push_back("I");
        for (int y = 0; y < h; ++y) {
            expected.push_back("R " + std::to_string(x) + " " + std::to_string(y));
            expected.push_back("W " + std::to_string(x) + " " + std::to_string(y));
        }
    }
    EXPECT_EQ(r.events, expected);

    // Only a read callback: the accumulation reads through it, the
    // composition reads and writes the arrays.
    std::vector<float> arr = in.px, dst(arr.size(), -9.0f);
    Recorder one;
    rec = &one;
    // The handles are bare float arrays this time, not Image structs, because the composition
    // falls back to direct access when one of the two pixel callbacks is missing. The lambda
    // therefore indexes the array itself; the 3 in it is the width.
    Glow(static_cast<void*>(arr.data()), static_cast<void*>(dst.data()), w, h, 0.9f, 0.1f, 0.5f, 30,
         0.5f, 0, 0.5f, 0.5f, 1.0f, 0.5f, nullptr, nullptr,
         [](void* image, int x, int y, KELRgdGlowColor& c) {
             ++rec->reads;
             float const* p = static_cast<float const*>(image) + 4 * (y * 3 + x);
             c = {p[0], p[1], p[2], p[3]};
         },
         nullptr);
    rec = nullptr;
    // Half of what a run with both callbacks makes, as only the accumulation goes through the
    // callback.
    EXPECT_EQ(one.reads, w * h);
    EXPECT_EQ(dst, out.px);
}

TEST_F(GlowFilter, CallbackExceptionsPropagate) {
    // The fourth poll throws, in the middle of the accumulation, and the exception has to come out
    // of Glow unchanged.
    r.answer = [](int call) -> int {
        if (call == 3) throw std::runtime_error("host stops");
        return 0;
    };
    Image in = gradient(8, 8), out{8, 8, std::vector<float>(4 * 64, -9.0f)};
    EXPECT_THROW(glow_with(r, 8, 8, true, true, true, &in, &out), std::runtime_error);
    // The exception skipped the line in glow_with that clears the recorder.
    rec = nullptr;
}

// ---------------------------------------------------------------- refusals

TEST_F(GlowFilter, RefusalsWriteNothingAndCallNothing) {
    // The arrays hold just 6 x 5 pixels although some cases announce far more, so a size that got
    // past the checks would run out of them.
    const int w = 6, h = 5;
    Image in = gradient(w, h);
    const std::vector<float> untouched(4 * w * h, -9.0f);
    struct Case {
        char const* what;
        bool nullSource, nullDestination;
        int w, h;
        float size;
    } cases[] = {
        {"null source", true, false, w, h, 0.5f},
        {"null destination", false, true, w, h, 0.5f},
        {"negative width", false, false, -w, h, 0.5f},
        {"negative height", false, false, w, -1, 0.5f},
        {"size not a number", false, false, w, h, kNaN},
        {"side below 1", false, false, w, h, -0.5f},
        {"overflowing sizes", false, false, INT_MAX, INT_MAX, 0.0f},
        // Buffers that cannot be obtained: the accumulation buffer, the kernels.
        {"accumulation too large", false, false, 1 << 28, 1 << 28, 0.0f},
        {"kernels too large", false, false, 1 << 28, 1 << 28, 1.0f},
    };
    for (auto const& c : cases) {
        for (bool pixels : {false, true}) {
            Recorder cr;
            rec = &cr;
            Image out{w, h, untouched};
            // The handle has to suit the mode: an Image struct when pixel callbacks are passed,
            // the bare float array when they are not.
            void* s = c.nullSource ? nullptr : (pixels ? static_cast<void*>(&in) : in.px.data());
            void* d = c.nullDestination ? nullptr : (pixels ? static_cast<void*>(&out) : out.px.data());
            EXPECT_EQ(Glow(s, d, c.w, c.h, 0.1f, c.size, 1.0f, 30, 0.5f, 0, 0.5f, 0.5f, 1.0f, 0.5f,
                           on_progress, on_interrupt, pixels ? on_read : nullptr,
                           pixels ? on_write : nullptr),
                      0)
                << c.what;
            rec = nullptr;
            // Not even a poll may happen, so everything that can be refused, failed allocations
            // included, is settled before the first callback.
            EXPECT_TRUE(cr.events.empty()) << c.what;
            EXPECT_EQ(cr.reads + cr.writes, 0) << c.what;
            EXPECT_EQ(out.px, untouched) << c.what;
        }
        // The overload without callbacks has to refuse the same cases, which is checked on a fresh
        // destination.
        std::vector<float> out = untouched;
        EXPECT_EQ(Glow(c.nullSource ? nullptr : in.px.data(), c.nullDestination ? nullptr : out.data(),
                       c.w, c.h, 0.1f, c.size, 1.0f, 30, 0.5f, 0, 0.5f, 0.5f, 1.0f, 0.5f),
                  0);
        EXPECT_EQ(out, untouched) << c.what;
    }
}

TEST(GlowFilterRefusal, FilterRefusesMissingImagesAndKernels) {
    // Three floats are one kernel cell, enough for side 1 only.
    std::vector<float> k(3, 0.5f), img(4, 1.0f), dst(4, -9.0f);
    Recorder r;
    rec = &r;
    kel::filter_glow_image(img.data(), dst.data(), 1, 1, nullptr, k.data(), 1, 0, 1, 0, 1, on_progress,
                           on_interrupt, on_read, on_write);
    kel::filter_glow_image(img.data(), dst.data(), 1, 1, k.data(), nullptr, 1, 0, 1, 0, 1, on_progress,
                           on_interrupt, on_read, on_write);
    // A side of 2 has no centre cell. Were it accepted, the filter would need 12 weights per
    // kernel where k holds 3.
    kel::filter_glow_image(img.data(), dst.data(), 1, 1, k.data(), k.data(), 2, 0, 1, 0, 1, on_progress,
                           on_interrupt, on_read, on_write);
    rec = nullptr;
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(dst, std::vector<float>(4, -9.0f));
}

// Death tests need processes, which WebAssembly has not.
#if GTEST_HAS_DEATH_TEST
// The generator's first draw after a call tells whether the call built kernels
// (seed 5 and 256 draws) or not. Each case runs in a fresh process.
int first_draw_after(std::function<void()> call) {
    // The session draws from the state the call left behind, so its first number shows how far the
    // generator has moved. This holds only in a process where nothing else has drawn before.
    call();
    kel::RandomSession s;
    return s.draw();
}

TEST(GlowFilterRefusal, RefusedSizesLeaveTheGeneratorAlone) {
    // Each case re-runs the executable for a fresh process, unless this process
    // runs this test alone (KELRMA_TEST_ALONE): then a fork of it is as fresh.
    testing::FLAGS_gtest_death_test_style =
        std::getenv("KELRMA_TEST_ALONE") != nullptr ? "fast" : "threadsafe";
    // The expected draws are worked out here by stepping the generator by hand: multiply, add, let
    // 32 bits overflow, and take bits 16 to 30. From state 1 the first step gives 2745024, and so
    // a draw of 41.
    std::uint32_t state = 1;
    const int unseeded = static_cast<int>(((state * 214013u + 2531011u) >> 16) & 0x7FFFu);
    // Building the kernels seeds with 5 and takes 256 draws, so the next one is number 257.
    state = 5;
    for (int i = 0; i < 257; ++i) state = state * 214013u + 2531011u;
    const int afterRays = static_cast<int>((state >> 16) & 0x7FFFu);
    std::vector<float> img(16, 1.0f);
    // The comparison runs in the child process and comes back as its exit code, 0 for a match. A
    // size that is not a number and a negative width are both refused before any kernel is built,
    // so the generator is still in its initial state.
    EXPECT_EXIT(std::exit(first_draw_after([&] {
                    Glow(img.data(), img.data(), 2, 2, 0.5f, kNaN, 1, 0, 0, 0, 0, 0, 0, 0);
                    Glow(img.data(), img.data(), -2, 2, 0.5f, 0.5f, 1, 0, 0, 0, 0, 0, 0, 0);
                }) == unseeded ? 0 : 1),
                testing::ExitedWithCode(0), "");
    // A missing source is noticed only after the kernels are built, so the generator has moved on
    // although the call is refused. The side is just 1 here, as 2 * 0.5 / 2 truncates to 0, and
    // the draws are made all the same.
    EXPECT_EXIT(std::exit(first_draw_after([&] {
                    Glow(nullptr, img.data(), 2, 2, 0.5f, 0.5f, 1, 0, 0, 0, 0, 0, 0, 0);
                }) == afterRays ? 0 : 1),
                testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
