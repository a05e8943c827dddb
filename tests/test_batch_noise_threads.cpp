// Concurrent first calls of the array noise: many threads make their first
// array call at the same moment in a fresh process, racing the table fills,
// the copy choice and the permutation the copies share; every thread must get
// the bits a single thread computes afterwards.
#include <gtest/gtest.h>

#include <kelrma/noise.h>

#include <vector>

#include "noise_fresh.h"
#include "test_util.h"

namespace {

constexpr int kThreads = 16;
constexpr std::size_t kPoints = 77;

// Thread t's call over its own points.
std::vector<float> call(int t) {
    std::vector<float> x(kPoints), y(kPoints), z(kPoints), out(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) {
        x[i] = 0.37f * static_cast<float>(i) - 3.1f * static_cast<float>(t);
        y[i] = 1.3f - 0.21f * static_cast<float>(i);
        z[i] = 0.05f * static_cast<float>(i * i % 97);
    }
    const kelrma::Points p = kelrma::separate(x.data(), y.data(), z.data(), kPoints);
    switch (t % 5) {
        case 0: kelrma::gnoise(3, p, out.data()); break;
        case 1: kelrma::normalize_vnoise(2, p, out.data()); break;
        case 2: kelrma::fbm(kelrma::Fractal{3, 6.0f, 2.0f, 0.5f}, p, out.data()); break;
        case 3: kelrma::turbulence(kelrma::Fractal{1, 4.5f, 2.0f, 0.5f}, p, out.data()); break;
        default: kelrma::vnoise(3, p, out.data()); break;
    }
    return out;
}

TEST(BatchNoiseThreads, ConcurrentFirstCallsAgreeWithOneThread) {
    KEL_REQUIRE_FRESH_PROCESS();
    const std::vector<std::vector<float>> results = fresh::released_together(kThreads, call);
    for (int t = 0; t < kThreads; ++t) {
        const std::vector<float> again = call(t);
        for (std::size_t i = 0; i < kPoints; ++i)
            ASSERT_EQ(kel_test::bits(results[t][i]), kel_test::bits(again[i]))
                << "thread " << t << ", point " << i;
    }
}

}  // namespace
