// Helpers for the tests that observe the first fills of the noise tables.
// They need a process in which no noise call and no other draw from the
// library's generator has happened yet; ctest runs every test in its own
// process, and these tests skip themselves when run after others in one.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "noise/lattice.h"
#include "noise_oracle.h"
#include "test_util.h"

namespace fresh {

inline bool process_is_fresh() {
    return kel::noise::value_table_ready.load() == 0 &&
           kel::noise::gradient_table_ready.load() == 0;
}

#define KEL_REQUIRE_FRESH_PROCESS()                                              \
  do {                                                                           \
    if (!fresh::process_is_fresh())                                              \
      GTEST_SKIP() << "needs a process of its own (ctest runs each test alone)"; \
  } while (0)

inline bool value_table_is(const float* expected) {
    return std::memcmp(kel::noise::value_table, expected, sizeof kel::noise::value_table) == 0;
}

inline bool gradient_table_is(const float (*expected)[3]) {
    for (int i = 0; i < 256; ++i) {
        const kel::noise::Gradient& g = kel::noise::gradient_table[i];
        if (kel_test::bits(g.x) != kel_test::bits(expected[i][0]) ||
            kel_test::bits(g.y) != kel_test::bits(expected[i][1]) ||
            kel_test::bits(g.z) != kel_test::bits(expected[i][2]))
            return false;
    }
    return true;
}

inline bool value_table_is_zero() {
    for (float v : kel::noise::value_table)
        if (kel_test::bits(v) != 0) return false;
    return true;
}

inline bool gradient_table_is_zero() {
    for (const kel::noise::Gradient& g : kel::noise::gradient_table)
        if (kel_test::bits(g.x) | kel_test::bits(g.y) | kel_test::bits(g.z)) return false;
    return true;
}

// call(t) on `threads` threads, released together once all have started,
// so that their first calls race; the results in thread order.
template <class Call>
auto released_together(int threads, Call call) -> std::vector<decltype(call(0))> {
    std::atomic<int> waiting{threads};
    std::atomic<bool> go{false};
    std::vector<decltype(call(0))> results(static_cast<std::size_t>(threads));
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
        running.emplace_back([&, t] {
            waiting.fetch_sub(1);
            while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
            results[static_cast<std::size_t>(t)] = call(t);
        });
    }
    while (waiting.load() != 0) std::this_thread::yield();
    go.store(true, std::memory_order_release);
    for (std::thread& th : running) th.join();
    return results;
}

}  // namespace fresh
