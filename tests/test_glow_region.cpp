// The region glow of the array interface against the classic whole-image
// Glow: tilings of many shapes, the rectangle of source it reads, refusals,
// interruption and progress.
#include <gtest/gtest.h>

#include <kelrma/glow.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "glow/glow.h"
#include "glow_copies.h"
#include "glow_region_support.h"

namespace {

using kelrma::GlowStatus;
using kelrma::Rect;
using region_test::region_matches;

// Hands the kernel back through glow_kernel_free when the pointer goes out of scope, so a test
// that returns early on a failed ASSERT still releases it.
struct KernelFree {
    void operator()(kelrma::GlowKernel* k) const { kelrma::glow_kernel_free(k); }
};
using Kernel = std::unique_ptr<kelrma::GlowKernel, KernelFree>;

// The status starts as refused, so a build that forgets to write it fails here. The check is an
// EXPECT because ASSERT cannot be used in a function that returns a value; callers that need a
// kernel test the pointer themselves.
Kernel build(int w, int h, kelrma::GlowParams const& p) {
    GlowStatus status = GlowStatus::refused;
    Kernel k(kelrma::glow_kernel_build(w, h, p, &status));
    EXPECT_EQ(status, GlowStatus::done);
    return k;
}

// The same parameters must go to the kernel and to the whole-image Glow, or the two results have
// no reason to agree. Only the size and the HLS switch vary between tests.
kelrma::GlowParams params(float size, int hls) {
    kelrma::GlowParams p;
    p.threshold = 0.9f;
    p.size = size;
    p.use_hls = hls;
    p.intensity = 0.7f;
    p.ring_intensity = 0.6f;
    p.ray_length = 0.8f;
    p.ray_regularity = 0.3f;
    return p;
}

// Widens r by reach on all four sides and clips it to the image. With reach 22 on a 200x150 image,
// the corner tile {0, 0, 13, 17} becomes {0, 0, 35, 39}: nothing is added to the left or above.
Rect grow(Rect r, int reach, int w, int h) {
    return {std::max(0, r.x0 - reach), std::max(0, r.y0 - reach), std::min(w, r.x1 + reach),
            std::min(h, r.y1 + reach)};
}

// How a tile's source is handed over: the whole image, or only the tile
// grown by the reach, copied into a buffer of its own with a longer row
// (so a read outside that rectangle would read garbage, not image pixels).
enum class Source { whole, grown };

struct Tiling {
    int w, h;
    float size;
    int tw, th;  // tile side; the last tile of a row or column may be shorter
};

// Every tile of the tiling glowed alone, each into a destination of its own
// with a row longer than the tile and a guard value around it, compared
// with the whole-image Glow.
void check_tiling(Tiling const& t, int hls, Source how, std::mt19937& g) {
    // The generator is passed by reference and moves on with each image, so reordering or adding
    // tilings changes the pixels of the ones after them.
    const auto src = region_test::image(g, t.w, t.h, 0.05f, t.tw);
    const kelrma::GlowParams p = params(t.size, hls);
    const auto whole = region_test::whole_glow(src, t.w, t.h, p);
    Kernel k = build(t.w, t.h, p);
    // A failed ASSERT leaves only this helper, not the test that called it; the remaining tilings
    // still run.
    ASSERT_TRUE(k);
    const int reach = kelrma::glow_kernel_reach(k.get());
    const std::string what = std::to_string(t.w) + "x" + std::to_string(t.h) + " size " +
                             std::to_string(t.size) + " tiles " + std::to_string(t.tw) + "x" +
                             std::to_string(t.th) + " hls " + std::to_string(hls) +
                             (how == Source::whole ? " whole source" : " grown source");
    for (int y0 = 0; y0 < t.h; y0 += t.th)
        for (int x0 = 0; x0 < t.w; x0 += t.tw) {
            // Clipping to the image makes the short last tiles. 200x150 in tiles of 13x17 ends
            // with one of 5x14.
            const Rect r{x0, y0, std::min(t.w, x0 + t.tw), std::min(t.h, y0 + t.th)};
            // Row lengths count pixels, and a pixel is four floats. The three extra pixels at the
            // end of each row keep the guard value, so a tile 13 wide has rows of 16.
            const std::size_t dstRow = static_cast<std::size_t>(r.x1 - r.x0) + 3;
            std::vector<float> dst(4 * dstRow * static_cast<std::size_t>(r.y1 - r.y0), -5.0f);
            std::vector<float> own;
            float const* source = src.data();
            Rect available{0, 0, t.w, t.h};
            std::size_t srcRow = static_cast<std::size_t>(t.w);
            if (how == Source::grown) {
                // Available is given in image coordinates, while the source pointer addresses its
                // top left pixel. Image row y therefore lands in row y - available.y0 of the copy,
                // and the five extra pixels per row keep the 2.0 fill.
                available = grow(r, reach, t.w, t.h);
                srcRow = static_cast<std::size_t>(available.x1 - available.x0) + 5;
                own.assign(4 * srcRow * static_cast<std::size_t>(available.y1 - available.y0),
                           2.0f);
                for (int y = available.y0; y < available.y1; ++y)
                    std::memcpy(&own[4 * (static_cast<std::size_t>(y - available.y0) * srcRow)],
                                &src[4 * (static_cast<std::size_t>(y) * t.w + available.x0)],
                                4 * sizeof(float) * static_cast<std::size_t>(available.x1 - available.x0));
                source = own.data();
            }
            ASSERT_EQ(kelrma::glow_region(k.get(), source, available, srcRow, r, dst.data(),
                                          dstRow, nullptr),
                      GlowStatus::done)
                << what;
            // This must be an exact match, not a near one, as a tile's pixels may not depend on
            // how the image was cut.
            ASSERT_TRUE(region_matches(whole, t.w, r, dst.data(), dstRow, r.y0, r.y1))
                << what << " at " << x0 << "," << y0;
            // Looks at the floats from the end of the tile to the end of the padded row. For a
            // tile 13 wide those are floats 52 to 63 of each row.
            for (int y = 0; y < r.y1 - r.y0; ++y)
                for (std::size_t c = 4 * static_cast<std::size_t>(r.x1 - r.x0); c < 4 * dstRow; ++c)
                    ASSERT_EQ(dst[4 * y * dstRow + c], -5.0f) << what << ": wrote past the region";
        }
}

// The remainders are the point of many entries: 200x150 in 64x149 leaves a last tile of 8x1,
// 640x360 in bands of 50 leaves a band of 10 rows, and 1100x700 in 1001x601 leaves 99x99.
const Tiling kTilings[] = {
    // Tiles of one pixel, rows and columns of one pixel.
    {40, 30, 0.2f, 1, 1},
    {40, 30, 0.2f, 40, 1},
    {40, 30, 0.2f, 1, 30},
    // A kernel wider than the image (n = 21 on 20 rows), tiles of every size.
    {30, 20, 1.0f, 3, 2},
    {30, 20, 1.0f, 7, 7},
    {30, 20, 1.0f, 30, 20},
    // Bands and tiles whose last one is shorter than the kernel (n = 45).
    {200, 150, 0.3f, 200, 64},
    {200, 150, 0.3f, 13, 17},
    {200, 150, 0.3f, 64, 149},
    {201, 151, 0.3f, 100, 50},
    // A larger image in bands and in squares (n = 73).
    {640, 360, 0.2f, 640, 50},
    {640, 360, 0.2f, 128, 128},
    // Large tiles with short remainders (n = 35).
    {1100, 700, 0.05f, 1001, 601},
};

class GlowRegionTiles : public testing::TestWithParam<char const*> {};

// The copy is forced before anything is glowed, so the whole-image reference and the regions both
// run after the choice. The fixed seed gives each copy the same images, and 13 tilings with two
// HLS settings and two sources make 52 checks per copy.
TEST_P(GlowRegionTiles, EqualTheWholeImageGlowBitForBit) {
    KEL_FORCE_GLOW_COPY(GetParam());
    std::mt19937 g(20261225);
    for (Tiling const& t : kTilings)
        for (int hls : {0, 1})
            for (Source how : {Source::whole, Source::grown}) check_tiling(t, hls, how, g);
}

INSTANTIATE_TEST_SUITE_P(EveryCopy, GlowRegionTiles, testing::ValuesIn(glow_copies::kNames),
                         glow_copies::test_name);

// An odd side n reaches (n - 1) / 2 pixels from its centre, so 9 gives 4. A size of zero and an
// image of zero width are expected to yield a kernel too; negative values are refused in
// KernelRefusals.
TEST(GlowRegion, KernelSideAndReachAreTheWholeImages) {
    const struct {
        int w, h;
        float size;
    } cases[] = {{640, 480, 0.1f}, {1920, 1080, 0.2f}, {4, 9, 1.0f}, {10, 10, 0.0f}, {0, 7, 0.5f}};
    for (auto const& c : cases) {
        Kernel k = build(c.w, c.h, params(c.size, 0));
        ASSERT_TRUE(k);
        const int n = kel::glow_kernel_size(c.w, c.h, c.size);
        EXPECT_EQ(kelrma::glow_kernel_side(k.get()), n) << c.w << "x" << c.h;
        EXPECT_EQ(kelrma::glow_kernel_reach(k.get()), (n - 1) / 2) << c.w << "x" << c.h;
        EXPECT_EQ(kelrma::glow_kernel_side_for(c.w, c.h, c.size), n) << c.w << "x" << c.h;
    }
    EXPECT_EQ(kelrma::glow_kernel_side(nullptr), 0);
}

TEST(GlowRegion, WholeImageInPlace) {
    std::mt19937 g(5);
    const int w = 150, h = 90;
    auto im = region_test::image(g, w, h, 0.08f, 0);
    const auto p = params(0.25f, 0);
    // The reference has to be taken first, because the region glow below overwrites the image it
    // reads.
    const auto whole = region_test::whole_glow(im, w, h, p);
    Kernel k = build(w, h, p);
    const Rect all{0, 0, w, h};
    ASSERT_EQ(kelrma::glow_region(k.get(), im.data(), all, w, all, im.data(), w, nullptr),
              GlowStatus::done);
    EXPECT_TRUE(region_matches(whole, w, all, im.data(), w, 0, h));
}

TEST(GlowRegion, SubRegionInPlace) {
    std::mt19937 g(6);
    const int w = 120, h = 80;
    auto im = region_test::image(g, w, h, 0.08f, 0);
    const auto p = params(0.25f, 1);
    const auto whole = region_test::whole_glow(im, w, h, p);
    Kernel k = build(w, h, p);
    const Rect r{30, 20, 70, 50};
    // In place means that the destination is the address of the region's own first pixel in the
    // source, with the same row length. Here that is pixel 20 * 120 + 30 = 2430, or float 9720.
    float* at = im.data() + 4 * (20 * w + 30);
    ASSERT_EQ(kelrma::glow_region(k.get(), im.data(), {0, 0, w, h}, w, r, at, w, nullptr),
              GlowStatus::done);
    EXPECT_TRUE(region_matches(whole, w, r, at, w, r.y0, r.y1));
}

// ------------------------------------------------------------------ refusals

struct Watched {
    int polls = 0, reports = 0;
    // The default of -1 matches no poll, since the count starts at zero, so such a watch never
    // interrupts.
    int stopAt = -1;  // the poll (0-based) that answers non-zero
    std::vector<double> percents;
};

void on_progress(void* user, double percent) {
    auto* w = static_cast<Watched*>(user);
    ++w->reports;
    w->percents.push_back(percent);
}

// Compares the count before raising it. With stopAt 17 the eighteenth poll answers 1, and polls
// then reads 18.
int on_interrupt(void* user) {
    auto* w = static_cast<Watched*>(user);
    return w->polls++ == w->stopAt ? 1 : 0;
}

TEST(GlowRegion, RefusalsWriteNothingAndCallNothing) {
    std::mt19937 g(7);
    const int w = 60, h = 40;
    auto im = region_test::image(g, w, h, 0.1f, 0);
    Kernel k = build(w, h, params(0.2f, 0));  // n = 9, reach 4
    ASSERT_EQ(kelrma::glow_kernel_reach(k.get()), 4);
    const Rect all{0, 0, w, h};
    const Rect r{10, 10, 20, 20};
    std::vector<float> dst(4 * 10 * 10, -3.0f);
    // Each case spoils one thing in a call that would otherwise be done. The region {10, 10, 20,
    // 20} with reach 4 needs {6, 6, 24, 24}, so an available rectangle starting at x = 7 is one
    // column short. The last row length still fits std::size_t when multiplied by four floats, but
    // not by the 16 bytes of a pixel.
    const struct {
        char const* what;
        bool nullKernel, nullSource, nullDestination;
        Rect available;
        std::size_t srcRow;
        Rect region;
        std::size_t dstRow;
    } cases[] = {
        {"no kernel", true, false, false, all, w, r, 10},
        {"no source", false, true, false, all, w, r, 10},
        {"no destination", false, false, true, all, w, r, 10},
        {"region past the right edge", false, false, false, all, w, {55, 0, 61, 5}, 10},
        {"region above the image", false, false, false, all, w, {0, -1, 5, 5}, 10},
        {"region inside out", false, false, false, all, w, {20, 10, 10, 20}, 10},
        {"available short of the reach", false, false, false, {7, 6, 24, 24}, w, r, 10},
        {"available past the image", false, false, false, {0, 0, w + 1, h}, w + 1, r, 10},
        {"source rows too short", false, false, false, all, w - 1, r, 10},
        {"destination rows too short", false, false, false, all, w, r, 9},
        {"source rows that overflow", false, false, false, all, std::size_t(-1) / 8, r, 10},
    };
    for (auto const& c : cases) {
        // A fresh watch for each case, so that a callback made in one cannot be blamed on the
        // next.
        Watched watched;
        const kelrma::GlowWatch watch{on_progress, on_interrupt, &watched};
        const GlowStatus s = kelrma::glow_region(
            c.nullKernel ? nullptr : k.get(), c.nullSource ? nullptr : im.data(), c.available,
            c.srcRow, c.region, c.nullDestination ? nullptr : dst.data(), c.dstRow, &watch);
        EXPECT_EQ(s, GlowStatus::refused) << c.what;
        EXPECT_EQ(watched.polls + watched.reports, 0) << c.what;
        for (float v : dst) ASSERT_EQ(v, -3.0f) << c.what;
    }
    // A destination that overlaps the source other than in place.
    std::vector<float> before = im;
    // In place would be float 4 * (10 * 60 + 10) = 2440 for this region. Float 4 is pixel (1, 0),
    // so output rows would land on source pixels still to be read.
    EXPECT_EQ(kelrma::glow_region(k.get(), im.data(), all, w, r, im.data() + 4, w, nullptr),
              GlowStatus::refused);
    EXPECT_TRUE(region_test::same_bits(before.data(), im.data(), im.size()));
    // A region of no pixels is done without reading or writing.
    EXPECT_EQ(kelrma::glow_region(k.get(), nullptr, all, w, {5, 5, 5, 9}, nullptr, 0, nullptr),
              GlowStatus::done);
}

TEST(GlowRegion, KernelRefusals) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        int w, h;
        float size;
    } cases[] = {{-1, 10, 0.2f}, {10, -1, 0.2f}, {100, 100, -1.0f}, {100, 100, nan},
                 {INT_MAX, INT_MAX, 0.5f}};  // the last: a kernel past the address space
    for (auto const& c : cases) {
        // Starts as done, so the refusal must really be written to it.
        GlowStatus s = GlowStatus::done;
        EXPECT_EQ(kelrma::glow_kernel_build(c.w, c.h, params(c.size, 0), &s), nullptr)
            << c.w << "x" << c.h << " " << c.size;
        EXPECT_EQ(s, GlowStatus::refused) << c.w << "x" << c.h << " " << c.size;
        EXPECT_EQ(kelrma::glow_kernel_side_for(c.w, c.h, c.size), 0);
    }
    // The status pointer is optional, and freeing a null kernel is allowed, which KernelFree's
    // callers may rely on.
    EXPECT_EQ(kelrma::glow_kernel_build(-1, 1, params(0.2f, 0), nullptr), nullptr);
    kelrma::glow_kernel_free(nullptr);
}

// An image beyond what one classic Glow call takes (6 * 10^9 pixels): the
// kernel is the whole image's, and a corner region whose grown rectangle
// holds the same pixels as a small image glows as that corner of the small
// image's Glow does, the kernel sides being equal.
TEST(GlowRegion, ImagesLargerThanOneGlowCallTakes) {
    const int W = 100000, H = 60000, w = 200, h = 150;
    // Both sizes times the shorter image side come to about 51, which is what makes the two
    // kernels equal: 60000 * 0.00085 and 150 * 0.34.
    const float bigSize = 0.00085f, smallSize = 0.34f;
    ASSERT_EQ(kel::glow_kernel_size(W, H, bigSize), 0) << "the classic Glow refuses it";
    // glow_kernel_side still gives the side where glow_kernel_size answers 0 for an image too
    // large for one classic call.
    const int n = kel::glow_kernel_side(W, H, bigSize);
    ASSERT_EQ(n, kel::glow_kernel_side(w, h, smallSize));
    std::mt19937 g(10);
    const auto small = region_test::image(g, w, h, 0.06f, 0);
    const auto whole = region_test::whole_glow(small, w, h, params(smallSize, 0));
    Kernel k = build(W, H, params(bigSize, 0));
    ASSERT_TRUE(k);
    ASSERT_EQ(kelrma::glow_kernel_side(k.get()), n);
    EXPECT_EQ(kelrma::glow_kernel_side_for(W, H, bigSize), n);
    // Keeps the grown region inside the small image, so its right and bottom edges, which the
    // large image does not have there, play no part. With n = 51 the region is 174x124 and its
    // reach of 25 ends at 199x149.
    const Rect r{0, 0, w - n / 2 - 1, h - n / 2 - 1};
    std::vector<float> dst(4 * static_cast<std::size_t>(r.x1) * r.y1);
    // Only the 200x150 corner is handed over as available; the rest of the large image never has
    // to exist in memory.
    ASSERT_EQ(kelrma::glow_region(k.get(), small.data(), {0, 0, w, h}, w, r, dst.data(), r.x1,
                                  nullptr),
              GlowStatus::done);
    EXPECT_TRUE(region_matches(whole, w, r, dst.data(), r.x1, r.y0, r.y1));
}

// -------------------------------------------------------- watch and interrupt

TEST(GlowRegion, ProgressAfterEveryRow) {
    std::mt19937 g(8);
    const int w = 50, h = 40;
    auto im = region_test::image(g, w, h, 0.1f, 0);
    Kernel k = build(w, h, params(0.2f, 0));
    const Rect r{5, 5, 25, 13};  // 8 rows
    std::vector<float> dst(4 * 20 * 8);
    Watched watched;
    const kelrma::GlowWatch watch{on_progress, on_interrupt, &watched};
    ASSERT_EQ(kelrma::glow_region(k.get(), im.data(), {0, 0, w, h}, w, r, dst.data(), 20, &watch),
              GlowStatus::done);
    EXPECT_EQ(watched.polls, 8);
    ASSERT_EQ(watched.percents.size(), 8u);
    // Exact comparison works because the steps are multiples of 12.5, which a double holds without
    // rounding: 12.5, 25 and so on up to 100.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(watched.percents[i], (i + 1) * 100.0 / 8.0);
}

TEST(GlowRegion, InterruptLeavesTheRowsNotDone) {
    std::mt19937 g(9);
    const int w = 70, h = 50;
    const auto im = region_test::image(g, w, h, 0.1f, 0);
    const auto p = params(0.3f, 1);
    const auto whole = region_test::whole_glow(im, w, h, p);
    Kernel k = build(w, h, p);
    const Rect r{10, 4, 60, 44};
    // Stops at the first poll, the second, one in the middle and the one for the last of the 40
    // rows.
    for (int stopAt : {0, 1, 17, 39}) {
        std::vector<float> dst(4 * 50 * 40, -4.0f);
        Watched watched;
        watched.stopAt = stopAt;
        const kelrma::GlowWatch watch{on_progress, on_interrupt, &watched};
        EXPECT_EQ(kelrma::glow_region(k.get(), im.data(), {0, 0, w, h}, w, r, dst.data(), 50,
                                      &watch),
                  GlowStatus::interrupted);
        // A row is polled for before it is written and reported after, so the stopping poll has no
        // report. Stopping at 17 gives 18 polls and 17 reports, with image rows 4 to 20 finished.
        EXPECT_EQ(watched.polls, stopAt + 1);
        EXPECT_EQ(watched.reports, stopAt);
        EXPECT_TRUE(region_matches(whole, w, r, dst.data(), 50, r.y0, r.y0 + stopAt)) << stopAt;
        // Rows are finished from the top down, so everything from the stopping row on must still
        // hold the fill. For 17 that is float 3400 up to the end at 8000.
        for (std::size_t i = 4 * 50 * static_cast<std::size_t>(stopAt); i < dst.size(); ++i)
            ASSERT_EQ(dst[i], -4.0f) << "stop " << stopAt << " wrote a row it did not finish";
    }
}

}  // namespace
