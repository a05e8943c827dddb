// Regions of one image glowed on many threads at once, all reading one
// shared kernel, equal the one-thread result and the whole-image Glow.
#include <gtest/gtest.h>

#include <kelrma/glow.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "glow_region_support.h"

namespace {

using kelrma::Rect;

TEST(GlowRegionThreads, SharedKernelManyThreadsEqualOneThread) {
    std::mt19937 g(31);
    const int w = 320, h = 200;
    const auto src = region_test::image(g, w, h, 0.05f, 16);
    kelrma::GlowParams p;
    p.threshold = 0.9f;
    p.size = 0.2f;  // n = 41
    p.intensity = 0.6f;
    const auto whole = region_test::whole_glow(src, w, h, p);
    kelrma::GlowStatus status;
    kelrma::GlowKernel* kernel = kelrma::glow_kernel_build(w, h, p, &status);
    ASSERT_NE(kernel, nullptr);

    // Bands of 16 rows and the last one shorter, taken from a shared
    // counter by 12 threads; each band polls and reports to its own watch.
    const int band = 16;
    const int bands = (h + band - 1) / band;
    std::vector<float> dst(src.size(), -1.0f);
    std::atomic<int> next{0};
    std::atomic<int> failures{0};
    auto worker = [&] {
        for (int b = next++; b < bands; b = next++) {
            const Rect r{0, b * band, w, std::min(h, (b + 1) * band)};
            const kelrma::GlowWatch watch{[](void*, double) {}, [](void*) { return 0; }, nullptr};
            if (kelrma::glow_region(kernel, src.data(), {0, 0, w, h}, w, r,
                                    dst.data() + 4 * static_cast<std::size_t>(r.y0) * w, w,
                                    &watch) != kelrma::GlowStatus::done)
                ++failures;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 12; ++t) threads.emplace_back(worker);
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);

    std::vector<float> one(src.size(), -2.0f);
    ASSERT_EQ(kelrma::glow_region(kernel, src.data(), {0, 0, w, h}, w, {0, 0, w, h}, one.data(),
                                  w, nullptr),
              kelrma::GlowStatus::done);
    kelrma::glow_kernel_free(kernel);
    EXPECT_TRUE(region_test::same_bits(dst.data(), one.data(), dst.size()));
    EXPECT_TRUE(region_test::same_bits(dst.data(), whole.data(), dst.size()));
}

// Kernels built on many threads at once (the first build fills the ray
// tables) are the same kernel.
TEST(GlowRegionThreads, KernelsBuiltAtOnceAgree) {
    const int w = 90, h = 60;
    std::mt19937 g(32);
    const auto src = region_test::image(g, w, h, 0.1f, 0);
    kelrma::GlowParams p;
    p.size = 0.3f;
    p.threshold = 0.9f;
    std::vector<std::vector<float>> out(8, std::vector<float>(src.size()));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            kelrma::GlowKernel* k = kelrma::glow_kernel_build(w, h, p, nullptr);
            if (k == nullptr) return;
            kelrma::glow_region(k, src.data(), {0, 0, w, h}, w, {0, 0, w, h}, out[t].data(), w,
                                nullptr);
            kelrma::glow_kernel_free(k);
        });
    for (auto& t : threads) t.join();
    const auto whole = region_test::whole_glow(src, w, h, p);
    for (int t = 0; t < 8; ++t)
        EXPECT_TRUE(region_test::same_bits(out[t].data(), whole.data(), whole.size())) << t;
}

}  // namespace
