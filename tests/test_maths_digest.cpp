// The library's own maths functions give the same bits on every target: one
// digest of their results over fixed arguments, made where the accuracy test
// (test_maths.cpp, against MPFR) ran, compared on each target the tests run on.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "base/maths.h"

namespace {

// FNV-1a over the bits of every result; the arguments come from the bits of a
// 64-bit Mersenne Twister, which the standard fixes.
std::uint64_t maths_digest(int count) {
    std::mt19937_64 g(5);
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](double v) {
        std::uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        h = (h ^ b) * 1099511628211ull;
    };
    for (int i = 0; i < count; ++i) {
        const double u = static_cast<double>(g() >> 11) * 0x1p-53;  // [0, 1)
        const std::uint64_t bits = g();
        double any;  // any double, not-a-numbers and infinities included
        std::memcpy(&any, &bits, sizeof any);
        const double magnitude = any < 0.0 ? -any : any;
        mix(kel::exp(-745.0 * u));  // the ring weights' range
        mix(kel::exp(any));
        mix(kel::pow(u, static_cast<double>(1.2f)));                       // ray mask values
        mix(kel::pow(static_cast<double>(static_cast<float>(u)), 0.06f));  // streak weights
        mix(kel::pow(1.0 - u, 6.0));                                       // ray weights
        mix(kel::pow(magnitude, 4.0 * u - 2.0));
        mix(kel::pow(-magnitude, static_cast<double>(static_cast<int>(8.0 * u) - 4)));
        mix(kel::sin(7.0 * u));  // ray angles
        mix(kel::cos(7.0 * u));
        mix(kel::sin(any));
        mix(kel::cos(any));
    }
    return h;
}

TEST(Digest, SameBitsOnEveryTarget) {
    // Made on Linux x86-64 (GCC 12 and Clang 14, with and without AVX2),
    // where all 2.2 million results are MPFR's correctly rounded ones; the same on
    // Linux ARM64 under qemu, MinGW-w64 under Wine and WebAssembly under Node.
    EXPECT_EQ(maths_digest(200000), 0x87b6269ffa75db70ull);
}

}  // namespace
