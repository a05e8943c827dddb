// Shared by the texture tests: named colours, bitwise comparison and
// printing of Text3DRGB.
#pragma once

#include <KELRmaShaders.h>

#include <iomanip>
#include <ostream>

#include "test_util.h"

namespace kt {

constexpr Text3DRGB kBlack{0.0f, 0.0f, 0.0f};
constexpr Text3DRGB kWhite{1.0f, 1.0f, 1.0f};
constexpr Text3DRGB kRed{1.0f, 0.0f, 0.0f};
constexpr Text3DRGB kGreen{0.0f, 1.0f, 0.0f};
constexpr Text3DRGB kBlue{0.0f, 0.0f, 1.0f};
constexpr Text3DRGB kYellow{1.0f, 1.0f, 0.0f};

using kel_test::bits;

// The bits an export hands out for an expected value: any NaN of an oracle is
// the library's canonical quiet NaN.
inline std::uint32_t expected_bits(float f) { return f != f ? 0x7FC00000u : bits(f); }

// Same bits in every channel of the result got and the expected want: tells
// -0 from 0, and a NaN in got must be the canonical one.
inline bool same_bits(Text3DRGB got, Text3DRGB want) {
    return bits(got.r) == expected_bits(want.r) && bits(got.g) == expected_bits(want.g) &&
           bits(got.b) == expected_bits(want.b);
}

}  // namespace kt

inline std::ostream& operator<<(std::ostream& os, Text3DRGB c) {
    const auto old = os.precision(9);
    os << '(' << c.r << ", " << c.g << ", " << c.b << ')';
    os.precision(old);
    return os;
}

inline bool operator==(Text3DRGB a, Text3DRGB b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
