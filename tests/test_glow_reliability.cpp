// Glow under hostile conditions: every allocation failing in turn, image sizes
// that must be refused, interrupts at the edges of the passes, callbacks that
// throw. The library's objects are linked statically and the executable is
// linked with --wrap for malloc, calloc, realloc and free, so every request
// the filter makes passes through the counting allocator below; a global
// operator new and delete do the same for requests made with new.
#include <KELRmaShaders.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#if !defined(_WIN32)
#  include <unistd.h>
#endif

#include <kelrma/glow_fft.h>

#include "glow/region.h"

// ---------------------------------------------------------------------------
// The counting allocator. Armed only around the calls under test, so gtest's
// own allocations are never counted or failed.
// ---------------------------------------------------------------------------

extern "C" {
void* __real_malloc(std::size_t);
void* __real_calloc(std::size_t, std::size_t);
void* __real_realloc(void*, std::size_t);
void __real_free(void*);
}

namespace {

struct Allocator {
    bool armed = false;
    long requests = 0;   // requests seen while armed
    long failAt = 0;     // the request that fails (1-based); 0: none
    bool failAll = false;
    bool failed = false;  // a request was failed
    long live = 0;        // blocks handed out while armed and not yet released
    std::size_t largest = 0;  // the largest request seen while armed, in bytes
};
Allocator g_alloc;

bool should_fail(std::size_t bytes) {
    ++g_alloc.requests;
    if (bytes > g_alloc.largest) g_alloc.largest = bytes;
    if (g_alloc.failAll || g_alloc.requests == g_alloc.failAt) {
        g_alloc.failed = true;
        return true;
    }
    return false;
}

// The library releases only what it obtained in the same call, so counting
// releases of armed blocks needs no table: every release while armed is one.
void* counted(void* p) {
    if (p != nullptr && g_alloc.armed) ++g_alloc.live;
    return p;
}

class Armed {
public:
    explicit Armed(long failAt = 0, bool failAll = false) {
        g_alloc = Allocator{};
        g_alloc.failAt = failAt;
        g_alloc.failAll = failAll;
        g_alloc.armed = true;
    }
    ~Armed() { g_alloc.armed = false; }
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
};

}  // namespace

extern "C" {
void* __wrap_malloc(std::size_t n) {
    if (g_alloc.armed && should_fail(n)) return nullptr;
    return counted(__real_malloc(n));
}
void* __wrap_calloc(std::size_t n, std::size_t size) {
    if (g_alloc.armed && should_fail(n > SIZE_MAX / (size == 0 ? 1 : size) ? SIZE_MAX : n * size))
        return nullptr;
    return counted(__real_calloc(n, size));
}
void* __wrap_realloc(void* p, std::size_t n) {
    if (g_alloc.armed && should_fail(n)) return nullptr;
    if (p == nullptr) return counted(__real_realloc(p, n));
    return __real_realloc(p, n);
}
void __wrap_free(void* p) {
    if (p != nullptr && g_alloc.armed) --g_alloc.live;
    __real_free(p);
}
}

void* operator new(std::size_t n) {
    if (g_alloc.armed && should_fail(n)) throw std::bad_alloc();
    void* p = counted(__real_malloc(n == 0 ? 1 : n));
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    if (g_alloc.armed && should_fail(n)) return nullptr;
    return counted(__real_malloc(n == 0 ? 1 : n));
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { __wrap_free(p); }
void operator delete[](void* p) noexcept { __wrap_free(p); }
void operator delete(void* p, std::size_t) noexcept { __wrap_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __wrap_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { __wrap_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { __wrap_free(p); }

namespace {

// ---------------------------------------------------------------------------
// Images, callbacks and their record
// ---------------------------------------------------------------------------

constexpr float kUntouched = -7.25f;  // the destination's contents before a call
constexpr char kProgressFormat[] = "  %5.1f%%    filtering glow image";

// A small RGBA image with a few glow sources (threshold 1), the rest dim.
std::vector<float> test_image(int width, int height) {
    std::vector<float> px(4 * static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float* p = &px[4 * (static_cast<std::size_t>(y) * width + x)];
            const bool bright = (x * 7 + y * 3) % 11 == 0;
            p[0] = bright ? 1.5f : 0.125f * (x % 5);
            p[1] = bright ? 1.0f : 0.0625f * (y % 7);
            p[2] = 0.25f;
            p[3] = (x + y) % 2 ? 1.0f : 0.5f;
        }
    return px;
}

struct Settings {
    float threshold = 1.0f, size = 0.5f, intensity = 0.3f, hue = 30.0f, saturation = 0.6f;
    int useHLS = 0;
    float ringIntensity = 0.4f, ringWidth = 0.5f, rayLength = 0.3f, rayRegularity = 0.5f;
};

// What the callbacks of one call saw. Callbacks carry no user pointer.
struct Calls {
    std::vector<float>* source = nullptr;
    std::vector<float>* destination = nullptr;
    int width = 0;
    // The interrupt's answer to poll k, and which poll throws (-1: none).
    std::vector<int> interruptAnswers;
    int interruptThrowsAt = -1;
    int progressThrowsAt = -1, readThrowsAt = -1, writeThrowsAt = -1;
    // Reads of the accumulation pass (the first width * height reads) of
    // columns from this one on return a black pixel: the partial image an
    // interrupted accumulation has seen.
    int blackFromColumn = INT_MAX;
    int polls = 0, reads = 0, writes = 0, reports = 0;
    std::vector<double> progress;
    std::vector<std::string> formats;
};
Calls g_calls;

struct CallbackError : std::runtime_error {
    CallbackError() : std::runtime_error("thrown by a glow callback") {}
};

void on_progress(char const* const format, ...) {
    const bool armed = g_alloc.armed;
    g_alloc.armed = false;  // recording allocates
    va_list args;
    va_start(args, format);
    g_calls.progress.push_back(va_arg(args, double));
    va_end(args);
    g_calls.formats.emplace_back(format);
    g_alloc.armed = armed;
    if (g_calls.reports++ == g_calls.progressThrowsAt) throw CallbackError();
}

int on_interrupt() {
    const int k = g_calls.polls++;
    if (k == g_calls.interruptThrowsAt) throw CallbackError();
    return k < static_cast<int>(g_calls.interruptAnswers.size()) ? g_calls.interruptAnswers[k] : 0;
}

void on_read(void* image, int x, int y, KELRgdGlowColor& pixel) {
    EXPECT_EQ(image, g_calls.source);
    if (g_calls.reads == g_calls.readThrowsAt) throw CallbackError();
    const std::size_t pixels = g_calls.source->size() / 4;
    const bool accumulation = static_cast<std::size_t>(g_calls.reads) < pixels;
    ++g_calls.reads;
    const float* p = &(*g_calls.source)[4 * (static_cast<std::size_t>(y) * g_calls.width + x)];
    if (accumulation && x >= g_calls.blackFromColumn) pixel = KELRgdGlowColor{0, 0, 0, p[3]};
    else pixel = KELRgdGlowColor{p[0], p[1], p[2], p[3]};
}

void on_write(void* image, int x, int y, KELRgdGlowColor& pixel) {
    EXPECT_EQ(image, g_calls.destination);
    if (g_calls.writes++ == g_calls.writeThrowsAt) throw CallbackError();
    float* p = &(*g_calls.destination)[4 * (static_cast<std::size_t>(y) * g_calls.width + x)];
    p[0] = pixel.r, p[1] = pixel.g, p[2] = pixel.b, p[3] = pixel.a;
}

enum class Form { Arrays, CallbackOverloadOnArrays, Callbacks };

const char* form_name(Form f) {
    return f == Form::Arrays ? "arrays" : (f == Form::Callbacks ? "callbacks" : "overload 2 on arrays");
}

// One Glow call in the given form. In callback form the handles are the
// vectors themselves (never float arrays), so an access that bypasses the
// callbacks would not land in the image.
void glow(Form form, std::vector<float>& source, std::vector<float>& destination, int width,
          int height, const Settings& s) {
    g_calls.source = &source;
    g_calls.destination = &destination;
    g_calls.width = width;
    switch (form) {
    case Form::Arrays:
        Glow(source.data(), destination.data(), width, height, s.threshold, s.size, s.intensity,
             s.hue, s.saturation, s.useHLS, s.ringIntensity, s.ringWidth, s.rayLength,
             s.rayRegularity);
        break;
    case Form::CallbackOverloadOnArrays:
        Glow(static_cast<void*>(source.data()), static_cast<void*>(destination.data()), width,
             height, s.threshold, s.size, s.intensity, s.hue, s.saturation, s.useHLS,
             s.ringIntensity, s.ringWidth, s.rayLength, s.rayRegularity, on_progress, on_interrupt,
             nullptr, nullptr);
        break;
    case Form::Callbacks:
        Glow(static_cast<void*>(&source), static_cast<void*>(&destination), width, height,
             s.threshold, s.size, s.intensity, s.hue, s.saturation, s.useHLS, s.ringIntensity,
             s.ringWidth, s.rayLength, s.rayRegularity, on_progress, on_interrupt, on_read,
             on_write);
        break;
    }
}

bool all_untouched(const std::vector<float>& v) {
    for (float f : v)
        if (std::memcmp(&f, &kUntouched, sizeof f) != 0) return false;
    return true;
}

constexpr Form kForms[] = {Form::Arrays, Form::CallbackOverloadOnArrays, Form::Callbacks};

class GlowReliability : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls = Calls{};
        // The first build of the process fills the ray tables; do it here so
        // that every call under test is an ordinary one.
        std::vector<float> src = test_image(3, 3), dst(src.size());
        glow(Form::Arrays, src, dst, 3, 3, Settings{});
        g_calls = Calls{};
    }
};

// ---------------------------------------------------------------------------
// Allocation failure
// ---------------------------------------------------------------------------

TEST_F(GlowReliability, EveryFailedAllocationLeavesTheDestinationUntouched) {
    const int width = 21, height = 13;
    for (Form form : kForms) {
        SCOPED_TRACE(form_name(form));
        std::vector<float> source = test_image(width, height);
        std::vector<float> reference(source.size(), kUntouched);
        long requests;
        {
            Armed counting;
            glow(form, source, reference, width, height, Settings{});
            requests = g_alloc.requests;
            EXPECT_EQ(g_alloc.live, 0) << "a successful call leaks";
        }
        ASSERT_GE(requests, 2) << "the two kernels at least";
        ASSERT_FALSE(all_untouched(reference));

        for (long k = 1; k <= requests + 1; ++k) {
            SCOPED_TRACE("request " + std::to_string(k) + " of " + std::to_string(requests) + " fails");
            std::vector<float> destination(source.size(), kUntouched);
            const std::vector<float> sourceBefore = source;
            g_calls = Calls{};
            bool failed;
            {
                Armed failing(k);
                glow(form, source, destination, width, height, Settings{});
                failed = g_alloc.failed;
                EXPECT_EQ(g_alloc.live, 0) << "blocks not released";
            }
            EXPECT_EQ(source, sourceBefore);
            if (failed) {
                EXPECT_TRUE(all_untouched(destination));
                EXPECT_EQ(g_calls.writes, 0);
            } else {
                EXPECT_EQ(k, requests + 1);
                EXPECT_EQ(std::memcmp(destination.data(), reference.data(),
                                      reference.size() * sizeof(float)), 0);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Sizes that must be refused
// ---------------------------------------------------------------------------

struct RefusedSize {
    int width, height;
    const char* why;
};

// The caller passes a small buffer with these sizes: only a refusal before
// any allocation and any access keeps the call safe.
void expect_refused_before_any_allocation(const RefusedSize& c) {
    for (Form form : kForms) {
        SCOPED_TRACE(std::string(c.why) + ", " + form_name(form) + ": " +
                     std::to_string(c.width) + " x " + std::to_string(c.height));
        std::vector<float> source(64, 0.5f), destination(64, kUntouched);
        const std::vector<float> sourceBefore = source;
        g_calls = Calls{};
        long requests;
        {
            // Every request fails: an implementation that does not refuse
            // cannot reach the small buffers through a huge allocation.
            Armed refusing(0, true);
            glow(form, source, destination, c.width, c.height, Settings{});
            requests = g_alloc.requests;
        }
        EXPECT_EQ(requests, 0);
        EXPECT_TRUE(all_untouched(destination));
        EXPECT_EQ(source, sourceBefore);
        EXPECT_EQ(g_calls.polls + g_calls.reads + g_calls.writes + g_calls.reports, 0);
    }
}

TEST_F(GlowReliability, NegativeSizesAreRefusedBeforeAnyAllocation) {
    const RefusedSize sizes[] = {
        {-1, 5, "negative width"},
        {5, -1, "negative height"},
        {-1, -1, "both negative"},
        {INT_MIN, 3, "most negative width"},
        {3, INT_MIN, "most negative height"},
    };
    for (const RefusedSize& c : sizes) expect_refused_before_any_allocation(c);
}

// Images whose accumulation buffer (12 bytes a pixel) would not have a
// 32-bit size, many of them also beyond an int count of pixels.
TEST_F(GlowReliability, SizesBeyond32BitBuffersAreRefusedBeforeAnyAllocation) {
    const RefusedSize sizes[] = {
        {INT_MAX, 2, "2^32 pixels"},
        {2, INT_MAX, "2^32 pixels, as rows"},
        {46341, 46341, "width * height beyond INT_MAX"},
        {65536, 65536, "width * height * 12 wraps 32 bits to 0"},
        {4, 89478486, "width * height * 12 wraps 32 bits to 32 bytes"},
        {89478486, 4, "the same, as columns"},
        {18919, 18919, "width * height * 12 just past 2^32"},
    };
    for (const RefusedSize& c : sizes) expect_refused_before_any_allocation(c);
}

// Sizes with an empty side are not refused: the filter visits what there is
// (no pixel at all), and only the closing report is made.
TEST_F(GlowReliability, EmptyImagesWriteNothing) {
    struct Empty {
        int width, height, polls;
    };
    const Empty cases[] = {{0, 0, 1}, {0, 5, 1}, {5, 0, 11}};
    for (const Empty& c : cases) {
        for (Form form : kForms) {
            SCOPED_TRACE(std::string(form_name(form)) + ": " + std::to_string(c.width) + " x " +
                         std::to_string(c.height));
            std::vector<float> source(64, 2.0f), destination(64, kUntouched);
            g_calls = Calls{};
            glow(form, source, destination, c.width, c.height, Settings{});
            EXPECT_TRUE(all_untouched(destination));
            EXPECT_EQ(g_calls.reads + g_calls.writes, 0);
            if (form == Form::Arrays) continue;
            // Every column of both passes is polled, plus the closing poll,
            // after which the closing report of 100 is made.
            EXPECT_EQ(g_calls.polls, c.polls);
            EXPECT_EQ(g_calls.progress, std::vector<double>{100.0});
        }
    }
}

// Images without pixels at the extremes of the sides: every column of both
// passes is still polled and the closing rule applies, but nothing is
// obtained for the image (the two one-cell kernels are all), whatever the
// length of its one side. Polls are counted in 64 bits here.
std::int64_t g_polls = 0;
std::int64_t g_stopAtPoll = -1;  // the poll (1-based) that answers non-zero
std::vector<double> g_reports;

// Ends the process after the given seconds (0 cancels). Windows has no
// alarm(): there ctest's timeout ends a hung test.
void watchdog(unsigned seconds) {
#if defined(_WIN32)
    (void)seconds;
#else
    alarm(seconds);
#endif
}

int count_polls() { return ++g_polls == g_stopAtPoll ? 1 : 0; }

void note_report(char const* const format, ...) {
    const bool armed = g_alloc.armed;
    g_alloc.armed = false;  // recording allocates
    va_list args;
    va_start(args, format);
    g_reports.push_back(va_arg(args, double));
    va_end(args);
    g_alloc.armed = armed;
}

TEST_F(GlowReliability, ImagesWithoutPixelsPollEveryColumnAndObtainNothingForTheImage) {
    // A hang (a column count that wraps) fails the test instead of the run.
    watchdog(600);
    struct Case {
        int width, height;
        std::int64_t stopAt;  // -1: every poll answers zero
        std::int64_t polls;   // in the forms with an interrupt
    };
    const Case cases[] = {
        {0, INT_MAX, -1, 1},
        {100000000, 0, -1, 2 * std::int64_t{100000000} + 1},
        // Columns counted past INT_MAX - 32; the first poll of the
        // composition stops, the closing poll answers zero.
        {INT_MAX, 0, std::int64_t{INT_MAX} + 1, std::int64_t{INT_MAX} + 2},
    };
    for (const Case& c : cases) {
        for (Form form : kForms) {
            // The wrapping count was the array form's with callbacks.
            if (c.width == INT_MAX && form != Form::CallbackOverloadOnArrays) continue;
            SCOPED_TRACE(std::string(form_name(form)) + ": " + std::to_string(c.width) + " x " +
                         std::to_string(c.height));
            std::vector<float> source(64, 2.0f), destination(64, kUntouched);
            g_calls = Calls{};
            g_calls.source = &source;
            g_calls.destination = &destination;
            g_polls = 0;
            g_stopAtPoll = c.stopAt;
            g_reports.clear();
            std::size_t largest;
            long live;
            {
                Armed counting;
                const Settings s;
                if (form == Form::Arrays) {
                    Glow(source.data(), destination.data(), c.width, c.height, s.threshold, s.size,
                         s.intensity, s.hue, s.saturation, s.useHLS, s.ringIntensity, s.ringWidth,
                         s.rayLength, s.rayRegularity);
                } else {
                    const bool pixels = form == Form::Callbacks;
                    void* in = pixels ? static_cast<void*>(&source) : source.data();
                    void* out = pixels ? static_cast<void*>(&destination) : destination.data();
                    Glow(in, out, c.width, c.height, s.threshold, s.size, s.intensity, s.hue,
                         s.saturation, s.useHLS, s.ringIntensity, s.ringWidth, s.rayLength,
                         s.rayRegularity, note_report, count_polls, pixels ? on_read : nullptr,
                         pixels ? on_write : nullptr);
                }
                largest = g_alloc.largest;
                live = g_alloc.live;
            }
            EXPECT_LE(largest, 64u) << "an image without pixels needs no buffer";
            EXPECT_EQ(live, 0);
            EXPECT_TRUE(all_untouched(destination));
            EXPECT_EQ(g_calls.reads + g_calls.writes, 0);
            if (form == Form::Arrays) continue;
            EXPECT_EQ(g_polls, c.polls);
            EXPECT_EQ(g_reports, std::vector<double>{100.0});
        }
    }
    watchdog(0);
}

// A size that is not a number, or that makes the kernel side less than 1.
TEST_F(GlowReliability, BadKernelSizesAreRefused) {
    const float sizes[] = {std::nanf(""), -1.0f, -0.5f, -INFINITY};
    for (float size : sizes) {
        for (Form form : kForms) {
            SCOPED_TRACE(std::string(form_name(form)) + ", size " + std::to_string(size));
            std::vector<float> source = test_image(8, 8), destination(source.size(), kUntouched);
            Settings s;
            s.size = size;
            g_calls = Calls{};
            long requests;
            {
                Armed refusing(0, true);
                glow(form, source, destination, 8, 8, s);
                requests = g_alloc.requests;
            }
            EXPECT_EQ(requests, 0);
            EXPECT_TRUE(all_untouched(destination));
            EXPECT_EQ(g_calls.polls + g_calls.reads + g_calls.writes + g_calls.reports, 0);
        }
    }
}

// ---------------------------------------------------------------------------
// The callback contract
// ---------------------------------------------------------------------------

// 67 columns, so that the per-column reports stop at 98.5 and the closing
// poll is made: the polls are 0..66 (accumulation), 67..133 (composition)
// and 134 (closing).
constexpr int kW = 67, kH = 2;
constexpr int kClosingPoll = 2 * kW;

std::vector<float> full_result(const std::vector<float>& source) {
    std::vector<float> src = source, dst(source.size(), kUntouched);
    glow(Form::Arrays, src, dst, kW, kH, Settings{});
    return dst;
}

// The result of an accumulation pass interrupted before `column`: the
// composition of the glow of the sources in the columns before it.
std::vector<float> partial_accumulation(const std::vector<float>& source, int column) {
    std::vector<float> src = source, dst(source.size(), kUntouched);
    g_calls = Calls{};
    g_calls.blackFromColumn = column;
    glow(Form::Callbacks, src, dst, kW, kH, Settings{});
    g_calls = Calls{};
    return dst;
}

bool same_column(const std::vector<float>& a, const std::vector<float>& b, int x) {
    for (int y = 0; y < kH; ++y)
        if (std::memcmp(&a[4 * (y * kW + x)], &b[4 * (y * kW + x)], 4 * sizeof(float)) != 0)
            return false;
    return true;
}

bool column_untouched(const std::vector<float>& a, int x) {
    for (int y = 0; y < kH; ++y)
        for (int c = 0; c < 4; ++c)
            if (std::memcmp(&a[4 * (y * kW + x) + c], &kUntouched, sizeof(float)) != 0) return false;
    return true;
}

TEST_F(GlowReliability, InterruptAtTheEdgesOfThePasses) {
    const std::vector<float> source = test_image(kW, kH);
    const std::vector<float> full = full_result(source);

    // Stopping on the very first poll: the accumulation sees nothing, and the
    // composition copies every source pixel with alpha sa + 1.
    std::vector<float> nothingAccumulated = source;
    for (std::size_t i = 3; i < nothingAccumulated.size(); i += 4) nothingAccumulated[i] += 1.0f;

    // Polls made in all when poll `stop` answers non-zero: the accumulation
    // polls up to its stop, the composition up to its stop, and the closing
    // poll follows since the last report is then below 100.
    auto polls_when_stopped_at = [](int stop) {
        if (stop < kW) return (stop + 1) + kW + 1;
        if (stop < 2 * kW) return kW + (stop - kW + 1) + 1;
        return 2 * kW + 1;
    };
    struct Case {
        const char* what;
        int stopAt;                   // the poll that answers non-zero
        int firstUntouchedColumn;     // columns from here on keep their contents
        std::vector<float> expected;  // for the columns before it
    };
    const Case cases[] = {
        {"first accumulation poll", 0, kW, nothingAccumulated},
        {"middle accumulation poll", 30, kW, partial_accumulation(source, 30)},
        {"last accumulation poll", kW - 1, kW, partial_accumulation(source, kW - 1)},
        {"first composition poll", kW, 0, {}},
        {"middle composition poll", kW + 40, 40, full},
        {"last column poll", 2 * kW - 1, kW - 1, full},
        {"closing poll", kClosingPoll, kW, full},
    };
    for (const Case& c : cases) {
        for (Form form : {Form::CallbackOverloadOnArrays, Form::Callbacks}) {
            SCOPED_TRACE(std::string(c.what) + ", " + form_name(form));
            std::vector<float> src = source, dst(source.size(), kUntouched);
            g_calls = Calls{};
            g_calls.interruptAnswers.assign(kClosingPoll + 1, 0);
            g_calls.interruptAnswers[c.stopAt] = 1;
            glow(form, src, dst, kW, kH, Settings{});
            EXPECT_EQ(g_calls.polls, polls_when_stopped_at(c.stopAt));
            for (int x = 0; x < kW; ++x) {
                if (x < c.firstUntouchedColumn)
                    EXPECT_TRUE(same_column(dst, c.expected, x)) << "column " << x;
                else
                    EXPECT_TRUE(column_untouched(dst, x)) << "column " << x;
            }
            // The closing report only when the closing poll answers zero.
            const bool closing = c.stopAt != kClosingPoll;
            ASSERT_FALSE(g_calls.progress.empty());
            EXPECT_EQ(g_calls.progress.back() == 100.0, closing);
            for (const std::string& f : g_calls.formats) EXPECT_EQ(f, kProgressFormat);
        }
    }
}

// An exception thrown by a callback reaches the caller, and every block the
// filter obtained is released on the way out.
TEST_F(GlowReliability, ThrowingCallbacksReachTheCallerAndLeakNothing) {
    const std::vector<float> source = test_image(kW, kH);
    const std::size_t pixels = static_cast<std::size_t>(kW) * kH;
    struct Thrower {
        const char* what;
        int Calls::*which;
        int at;
        bool needsPixelCallbacks;
    };
    const Thrower throwers[] = {
        {"first progress report", &Calls::progressThrowsAt, 0, false},
        {"a later progress report", &Calls::progressThrowsAt, 20, false},
        {"first interrupt poll", &Calls::interruptThrowsAt, 0, false},
        {"composition interrupt poll", &Calls::interruptThrowsAt, kW + 3, false},
        {"first read", &Calls::readThrowsAt, 0, true},
        {"a composition read", &Calls::readThrowsAt, static_cast<int>(pixels) + 5, true},
        {"first write", &Calls::writeThrowsAt, 0, true},
        {"last write", &Calls::writeThrowsAt, static_cast<int>(pixels) - 1, true},
    };
    // A runtime may set up state of its own on a process's first throw and
    // keep it (MinGW's does): throw once before anything is counted.
    try {
        throw CallbackError();
    } catch (const CallbackError&) {
    }
    for (const Thrower& t : throwers) {
        for (Form form : {Form::CallbackOverloadOnArrays, Form::Callbacks}) {
            if (t.needsPixelCallbacks && form != Form::Callbacks) continue;
            SCOPED_TRACE(std::string(t.what) + ", " + form_name(form));
            std::vector<float> src = source, dst(source.size(), kUntouched);
            g_calls = Calls{};
            g_calls.*(t.which) = t.at;
            long live;
            {
                Armed counting;
                EXPECT_THROW(glow(form, src, dst, kW, kH, Settings{}), CallbackError);
                live = g_alloc.live;
            }
            EXPECT_EQ(live, 0) << "blocks not released";
            EXPECT_EQ(src, source);
        }
    }
}

// ---------------------------------------------------------------------------
// The region glow: building its kernel and glowing a region
// ---------------------------------------------------------------------------

int region_polls = 0;
int count_region_poll(void*) {
    ++region_polls;
    return 0;
}

TEST_F(GlowReliability, RegionGlowFailedAllocationsWriteNothingAndLeakNothing) {
    const int width = 40, height = 30;
    const kel::GlowSettings settings{1.0f, 0.3f, 0.5f, 30.0f, 0.4f, 0, 0.5f, 0.5f, 0.8f, 0.5f};
    const std::vector<float> source = test_image(width, height);
    const kel::PixelRect all{0, 0, width, height}, region{5, 7, 31, 20};
    const kel::RegionWatch watch{nullptr, count_region_poll, nullptr};
    const std::size_t floats = 4 * 26 * 13;

    long buildRequests;
    {
        Armed counting;
        kel::PreparedGlow p;
        ASSERT_EQ(kel::prepare_glow(width, height, settings, p), kel::RegionResult::done);
        buildRequests = g_alloc.requests;
    }
    for (long k = 1; k <= buildRequests; ++k) {
        SCOPED_TRACE("kernel request " + std::to_string(k) + " fails");
        Armed failing(k);
        kel::PreparedGlow p;
        EXPECT_EQ(kel::prepare_glow(width, height, settings, p), kel::RegionResult::out_of_memory);
        p.kernel.reset();
        EXPECT_EQ(g_alloc.live, 0) << "blocks not released";
    }

    kel::PreparedGlow prepared;
    ASSERT_EQ(kel::prepare_glow(width, height, settings, prepared), kel::RegionResult::done);
    std::vector<float> reference(floats, kUntouched);
    long requests;
    {
        Armed counting;
        ASSERT_EQ(kel::glow_region(prepared, source.data(), all, width, region, reference.data(),
                                   26, &watch),
                  kel::RegionResult::done);
        requests = g_alloc.requests;
        EXPECT_EQ(g_alloc.live, 0) << "a successful call leaks";
    }
    ASSERT_GE(requests, 2);
    for (long k = 1; k <= requests; ++k) {
        SCOPED_TRACE("region request " + std::to_string(k) + " fails");
        std::vector<float> destination(floats, kUntouched);
        region_polls = 0;
        {
            Armed failing(k);
            EXPECT_EQ(kel::glow_region(prepared, source.data(), all, width, region,
                                       destination.data(), 26, &watch),
                      kel::RegionResult::out_of_memory);
            EXPECT_EQ(g_alloc.live, 0) << "blocks not released";
        }
        EXPECT_TRUE(all_untouched(destination));
        EXPECT_EQ(region_polls, 0);
    }
}

int fast_polls = 0;
int count_fast_poll(void*) {
    ++fast_polls;
    return 0;
}

TEST_F(GlowReliability, FastGlowFailedAllocationsWriteNothingAndLeakNothing) {
    const int width = 40, height = 30;
    kelrma::GlowParams params;
    params.size = 0.5f;
    const std::vector<float> source = test_image(width, height);
    kelrma::GlowWatch watch;
    watch.interrupt = count_fast_poll;
    std::vector<float> reference(source.size(), kUntouched);
    long requests;
    {
        Armed counting;
        ASSERT_EQ(kelrma::glow_fft(source.data(), reference.data(), width, height, params, &watch),
                  kelrma::GlowStatus::done);
        requests = g_alloc.requests;
        EXPECT_EQ(g_alloc.live, 0) << "a successful call leaks";
    }
    ASSERT_FALSE(all_untouched(reference));
    ASSERT_GE(requests, 5) << "kernels, spectra, the glow and the tasks' scratch at least";
    for (long k = 1; k <= requests; ++k) {
        SCOPED_TRACE("request " + std::to_string(k) + " of " + std::to_string(requests) + " fails");
        std::vector<float> destination(source.size(), kUntouched);
        {
            Armed failing(k);
            EXPECT_EQ(kelrma::glow_fft(source.data(), destination.data(), width, height, params,
                                       &watch),
                      kelrma::GlowStatus::out_of_memory);
            EXPECT_EQ(g_alloc.live, 0) << "blocks not released";
        }
        EXPECT_TRUE(all_untouched(destination));
    }
}

}  // namespace
