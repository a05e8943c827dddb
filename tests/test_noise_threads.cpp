// Concurrent first calls: many threads make their first noise call at the
// same moment in a fresh process; each table must be filled exactly once,
// before anyone reads it, with the contents a single-threaded fill gives.
#include <gtest/gtest.h>

#include <KELRmaShaders.h>

#include <vector>

#include "noise_fresh.h"
#include "noise_oracle.h"
#include "test_util.h"

namespace {

constexpr int kThreads = 32;

// Runs call(t) on kThreads threads released together, and returns whether
// every thread got the result a single thread computes afterwards.
template <class Call>
bool race(Call call) {
    const std::vector<float> results = fresh::released_together(kThreads, call);
    for (int t = 0; t < kThreads; ++t)
        if (kel_test::bits(results[t]) != kel_test::bits(call(t))) return false;
    return true;
}

TEST(NoiseThreads, ConcurrentFirstCallsFillEachTableOnce) {
    KEL_REQUIRE_FRESH_PROCESS();
    oracle::Lcg lcg;
    oracle::Tables expected{};

    // All gradient-noise families at once: each reads the table it fills.
    EXPECT_TRUE(race([](int t) {
        const float x = 0.37f * t + 0.1f;
        switch (t % 4) {
            case 0: return GNoise(3, x, 1.3f, -2.7f);
            case 1: return NormalizeGNoise(2, x, 5.1f, 0.0f);
            case 2: return Fbm(3, x, 0.2f, 0.9f, 6.0f, 2.0f, 0.5f);
            default: return Turbulence(1, x, 0.0f, 0.0f, 4.0f, 2.0f, 0.5f);
        }
    }));
    oracle::InitGNoiseTable(lcg, expected.gradient);
    EXPECT_TRUE(fresh::gradient_table_is(expected.gradient));
    EXPECT_TRUE(fresh::value_table_is_zero());

    // Then all value-noise calls at once, from where the generator stands.
    EXPECT_TRUE(race([](int t) {
        const float x = 0.61f * t - 3.0f;
        return t % 2 ? VNoise(3, x, 0.5f, 7.25f) : NormalizeVNoise(1, x, 0.0f, 0.0f);
    }));
    oracle::InitVNoiseTable(lcg, expected.value);
    EXPECT_TRUE(fresh::value_table_is(expected.value));
    EXPECT_TRUE(fresh::gradient_table_is(expected.gradient));
}

}  // namespace
