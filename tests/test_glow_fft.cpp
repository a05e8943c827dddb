// The fast glow against the exact classic Glow: within its stated bound at
// every size and in both colour modes, the same refusals, an interruption
// that writes nothing, and the same bits whichever threads run its tasks.
#include <gtest/gtest.h>

#include <KELRmaShaders.h>
#include <kelrma/glow_fft.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#ifndef KELRMA_TESTS_NO_THREADS
#  include <thread>
#endif
#include <vector>

namespace {

using kelrma::GlowParams;
using kelrma::GlowStatus;

// Dim colours, 5 % of the pixels glow sources (one channel at 1), and the
// four corners sources, so that kernels are clipped on every side.
std::vector<float> scene(int w, int h, unsigned seed) {
    // The seed alone decides the image, so two calls with the same arguments give the same pixels
    // and a failing case can be run again unchanged.
    std::mt19937 g(seed);
    std::uniform_real_distribution<float> dim(0.0f, 0.6f), unit(0.0f, 1.0f);
    // The cast comes first in the product, so the whole size is worked out in size_t and not in
    // int.
    std::vector<float> image(4 * static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* p = &image[4 * (static_cast<std::size_t>(y) * w + x)];
            for (int c = 0; c < 3; ++c) p[c] = dim(g);
            p[3] = 1.0f;
            // In a 1 x 1 image the single pixel counts as a corner, so even the smallest scene has
            // a glow source.
            const bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
            if (corner || unit(g) < 0.05f) p[std::uniform_int_distribution<int>(0, 2)(g)] = 1.0f;
        }
    return image;
}

// Runs the classic Glow on the same parameter struct the fast call gets, so a field a test leaves
// at its default is still the same on both sides. Glow takes a non-const source pointer, hence the
// const_cast.
std::vector<float> exact(std::vector<float> const& src, int w, int h, GlowParams const& p) {
    std::vector<float> dst(src.size());
    Glow(const_cast<float*>(src.data()), dst.data(), w, h, p.threshold, p.size, p.intensity, p.hue,
         p.saturation, p.use_hls, p.ring_intensity, p.ring_width, p.ray_length, p.ray_regularity);
    return dst;
}

// The largest error over all floats, alpha included, relative to the exact value. Where the exact
// value is 0 no ratio exists and the plain difference counts instead: 0.5 against 0.4 gives 0.25,
// 0.001 against 0 gives 0.001.
double max_relative_difference(std::vector<float> const& got, std::vector<float> const& want) {
    double worst = 0.0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const double d = std::fabs(static_cast<double>(got[i]) - want[i]);
        const double m = std::fabs(static_cast<double>(want[i]));
        const double rel = m > 0.0 ? d / m : d;
        if (!(rel <= worst)) worst = rel;  // a not-a-number is the worst
    }
    return worst;
}

// The threshold of 0.9 lies between the dim colours of scene(), which stay below 0.6, and its
// bright channels at 1, so exactly the pixels scene() brightens become sources.
GlowParams params(float size, int hls) {
    GlowParams p;
    p.threshold = 0.9f;
    p.size = size;
    p.intensity = 0.6f;
    p.hue = 40.0f;
    p.saturation = 0.5f;
    p.use_hls = hls;
    p.ring_intensity = 0.4f;
    p.ray_regularity = 0.3f;
    return p;
}

TEST(GlowFft, WithinItsBoundOfTheExactGlow) {
    // By the side rule tested in test_glow_filter.cpp, the four sizes on 97 x 64 stand for exact
    // kernels of side 3, 13, 33 and 65, and 48 x 131 at 0.3 for 15. The range runs from almost no
    // spread to a kernel wider than the image is high.
    const struct {
        int w, h;
        float size;
    } cases[] = {
        {97, 64, 0.05f}, {97, 64, 0.2f},  {97, 64, 0.5f},
        {97, 64, 1.0f},  {48, 131, 0.3f},  // the width is the smaller side
        {1, 1, 1.0f},    {7, 3, 1.0f},    {200, 150, 0.7f},
    };
    for (auto const& c : cases)
        for (int hls = 0; hls < 2; ++hls) {
            const GlowParams p = params(c.size, hls);
            // The seed depends on the size of the image only, so both colour modes are measured on
            // the same scene.
            const std::vector<float> src = scene(c.w, c.h, static_cast<unsigned>(c.w * 7 + c.h));
            // The filler is a value the glow does not produce here, so a pixel the call forgets to
            // write shows up in the difference.
            std::vector<float> dst(src.size(), -7.0f);
            ASSERT_EQ(kelrma::glow_fft(src.data(), dst.data(), c.w, c.h, p), GlowStatus::done);
            const double d = max_relative_difference(dst, exact(src, c.w, c.h, p));
            EXPECT_LE(d, kelrma::kGlowFftBound)
                << c.w << " x " << c.h << " size " << c.size << " hls " << hls;
        }
}

TEST(GlowFft, InPlaceAsIntoAnotherImage) {
    const GlowParams p = params(0.4f, 0);
    std::vector<float> image = scene(64, 40, 3);
    std::vector<float> dst(image.size());
    ASSERT_EQ(kelrma::glow_fft(image.data(), dst.data(), 64, 40, p), GlowStatus::done);
    // This call has to come second, because it overwrites the source that the call before it
    // reads.
    ASSERT_EQ(kelrma::glow_fft(image.data(), image.data(), 64, 40, p), GlowStatus::done);
    EXPECT_EQ(image, dst);
}

TEST(GlowFft, RefusesWhatGlowRefusesAndWritesNothing) {
    const std::vector<float> src = scene(16, 12, 4);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        bool nullSource, nullDestination;
        int w, h;
        float size;
    } cases[] = {
        {true, false, 16, 12, 0.2f},  {false, true, 16, 12, 0.2f}, {false, false, -1, 12, 0.2f},
        {false, false, 16, -5, 0.2f}, {false, false, 16, 12, nan}, {false, false, 16, 12, -3.0f},
    };
    for (auto const& c : cases) {
        std::vector<float> dst(src.size(), 5.0f);
        const GlowParams p = params(c.size, 0);
        EXPECT_EQ(kelrma::glow_fft(c.nullSource ? nullptr : src.data(),
                                   c.nullDestination ? nullptr : dst.data(), c.w, c.h, p),
                  GlowStatus::refused)
            << c.w << " x " << c.h << " size " << c.size;
        EXPECT_EQ(dst, std::vector<float>(src.size(), 5.0f));
    }
    // An image without pixels is done at once.
    std::vector<float> none(4, 5.0f);
    // A side of 0 is valid and reports done, unlike the negative sides above. The four floats
    // exist so that a stray write would be seen.
    EXPECT_EQ(kelrma::glow_fft(none.data(), none.data(), 0, 7, params(0.2f, 0)), GlowStatus::done);
    EXPECT_EQ(none, std::vector<float>(4, 5.0f));
}

// State behind the watch's user pointer. The callbacks capture nothing and reach their counters
// through it, so each run needs its own fresh object.
struct Watched {
    int polls = 0;
    int stopAt = -1;  // the poll that answers non-zero; -1: none
    std::vector<double> reports;
};

TEST(GlowFft, InterruptedWritesNothingAndProgressRisesTo100) {
    const GlowParams p = params(0.3f, 1);
    const std::vector<float> src = scene(40, 30, 5);
    kelrma::GlowWatch watch;
    watch.progress = [](void* u, double percent) {
        static_cast<Watched*>(u)->reports.push_back(percent);
    };
    watch.interrupt = [](void* u) {
        Watched* w = static_cast<Watched*>(u);
        // The comparison uses the count before the increment, so polls are numbered from 0. With
        // stopAt 2 the third poll answers 1 and polls ends at 3; with -1 no poll matches.
        return w->polls++ == w->stopAt ? 1 : 0;
    };

    Watched whole;
    watch.user = &whole;
    std::vector<float> dst(src.size());
    ASSERT_EQ(kelrma::glow_fft(src.data(), dst.data(), 40, 30, p, &watch), GlowStatus::done);
    ASSERT_FALSE(whole.reports.empty());
    EXPECT_EQ(whole.reports.back(), 100.0);
    for (std::size_t i = 1; i < whole.reports.size(); ++i)
        EXPECT_GT(whole.reports[i], whole.reports[i - 1]);
    ASSERT_GT(whole.polls, 2);

    // The uninterrupted run fixes how many polls there are, and each of them is then tried as the
    // stopping point. The destination must stay at 5 even for the last one, so glow_fft may not
    // write to it before its final poll.
    for (int stopAt = 0; stopAt < whole.polls; ++stopAt) {
        Watched w;
        w.stopAt = stopAt;
        watch.user = &w;
        std::vector<float> out(src.size(), 5.0f);
        EXPECT_EQ(kelrma::glow_fft(src.data(), out.data(), 40, 30, p, &watch),
                  GlowStatus::interrupted)
            << "stopped at poll " << stopAt;
        // One more than the index of the stopping poll: after a non-zero answer the call must not
        // poll again.
        EXPECT_EQ(w.polls, stopAt + 1);
        EXPECT_EQ(out, std::vector<float>(src.size(), 5.0f)) << "stopped at poll " << stopAt;
    }
}

// Runs the tasks on a few threads, each taking the next index, and counts
// how often every index ran.
struct Pool {
    int threads;
    // One entry per task and batch. The list grows over all batches of a call, so it may hold more
    // entries than a single batch has tasks.
    std::vector<int> runs;
    // Returns only when the whole batch has finished. The workers refer to locals of this function
    // and the caller goes on to use the results, so the join must stay before the return.
    static void run(void* context, int tasks, void (*task)(void*, int), void* arg) {
        Pool* pool = static_cast<Pool*>(context);
        std::vector<std::atomic<int>> counts(static_cast<std::size_t>(tasks));
#ifdef KELRMA_TESTS_NO_THREADS
        // No threads on this target: the tasks in reverse order.
        for (int i = tasks - 1; i >= 0; --i) {
            task(arg, i);
            ++counts[static_cast<std::size_t>(i)];
        }
#else
        std::atomic<int> next{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < pool->threads; ++t)
            workers.emplace_back([&] {
                // The atomic increment hands each index to one worker. Every worker also takes one
                // index past the end before it leaves: with 10 tasks and 4 threads, next ends at
                // 14.
                for (int i; (i = next++) < tasks;) {
                    task(arg, i);
                    ++counts[static_cast<std::size_t>(i)];
                }
            });
        for (auto& w : workers) w.join();
#endif
        for (auto& c : counts) pool->runs.push_back(c.load());
    }
};

TEST(GlowFft, TheExecutorsThreadsGiveTheSameBits) {
    const GlowParams p = params(0.5f, 0);
    const int w = 150, h = 90;
    const std::vector<float> src = scene(w, h, 6);
    std::vector<float> alone(src.size()), threaded(src.size());
    ASSERT_EQ(kelrma::glow_fft(src.data(), alone.data(), w, h, p), GlowStatus::done);
    Pool pool{4, {}};
    const kelrma::Executor executor{&Pool::run, &pool};
    ASSERT_EQ(kelrma::glow_fft(src.data(), threaded.data(), w, h, p, nullptr, &executor),
              GlowStatus::done);
    // Equality is exact here, not within the bound: which thread runs a task, and in what order,
    // must not change a single sum.
    EXPECT_EQ(alone, threaded);
    // Without this check the test would also pass if glow_fft ignored the executor and did the
    // work alone.
    ASSERT_FALSE(pool.runs.empty());
    for (int r : pool.runs) EXPECT_EQ(r, 1);
}

}  // namespace
