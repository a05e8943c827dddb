// The library's own generator. Everything runs in one test: the first draw
// after load is only the first once per process.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/random.h"

namespace {

TEST(Random, SequenceAfterLoadAndAfterSeeding) {
    kel::RandomSession rng;
    // state = state * 214013 + 2531011 (mod 2^32), draw = (state >> 16) & 0x7FFF,
    // from state 1 at load: worked out by hand, not taken from the code.
    EXPECT_EQ(rng.draw(), 41);
    EXPECT_EQ(rng.draw(), 18467);
    EXPECT_EQ(rng.draw(), 6334);
    rng.seed(5);  // the glow's ray tables
    EXPECT_EQ(rng.draw(), 54);
    rng.seed(1);  // seeding restarts the sequence
    EXPECT_EQ(rng.draw(), 41);
    for (int i = 0; i < 100000; ++i) {
        const int r = rng.draw();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }
}

// The host's generator neither feeds nor disturbs the library's.
TEST(Random, IndependentOfTheHostsRand) {
    kel::RandomSession rng;
    rng.seed(5);
    srand(12345);
    (void)rand();
    EXPECT_EQ(rng.draw(), 54);
}

}  // namespace
