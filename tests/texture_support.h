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

// Same bits in every channel: tells -0 from 0 and matches NaN with itself.
inline bool same_bits(Text3DRGB a, Text3DRGB b) {
    return bits(a.r) == bits(b.r) && bits(a.g) == bits(b.g) && bits(a.b) == bits(b.b);
}

}  // namespace kt

inline std::ostream& operator<<(std::ostream& os, Text3DRGB c) {
    const auto old = os.precision(9);
    os << '(' << c.r << ", " << c.g << ", " << c.b << ')';
    os.precision(old);
    return os;
}

inline bool operator==(Text3DRGB a, Text3DRGB b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
