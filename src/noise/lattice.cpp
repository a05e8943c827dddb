/*
 * Defines the fixed permutation and the shared noise tables, and fills the tables from the random
 * generator. The value fill draws 256 numbers, then derives the permuted copy and the spline
 * windows; the gradient fill collects 256 directions, then derives the permuted, paired and
 * byte-offset forms. Each derived table reads the one built before it, so the loops must keep
 * their order. The two entry points at the end run the fills and raise the flags that readers test
 * first.
 */
#include "noise/lattice.h"

#include <mutex>

#include "kit/normalize.h"
#include "kit/shaping.h"

namespace kel {
namespace noise {

// clang-format off
const std::uint8_t kPermutation[256] = {
    225, 155, 210, 108, 175, 199, 221, 144, 203, 116,  70, 213,  69, 158,  33, 252,
      5,  82, 173, 133, 222, 139, 174,  27,   9,  71,  90, 246,  75, 130,  91, 191,
    169, 138,   2, 151, 194, 235,  81,   7,  25, 113, 228, 159, 205, 253, 134, 142,
    248,  65, 224, 217,  22, 121, 229,  63,  89, 103,  96, 104, 156,  17, 201, 129,
     36,   8, 165, 110, 237, 117, 231,  56, 132, 211, 152,  20, 181, 111, 239, 218,
    170, 163,  51, 172, 157,  47,  80, 212, 176, 250,  87,  49,  99, 242, 136, 189,
    162, 115,  44,  43, 124,  94, 150,  16, 141, 247,  32,  10, 198, 223, 255,  72,
     53, 131,  84,  57, 220, 197,  58,  50, 208,  11, 241,  28,   3, 192,  62, 202,
     18, 215, 153,  24,  76,  41,  15, 179,  39,  46,  55,   6, 128, 167,  23, 188,
    106,  34, 187, 140, 164,  73, 112, 182, 244, 195, 227,  13,  35,  77, 196, 185,
     26, 200, 226, 119,  31, 123, 168, 125, 249,  68, 183, 230, 177, 135, 160, 180,
     12,   1, 243, 148, 102, 166,  38, 238, 251,  37, 240, 126,  64,  74, 161,  40,
    184, 149, 171, 178, 101,  66,  29,  59, 146,  61, 254, 107,  42,  86, 154,   4,
    236, 232, 120,  21, 233, 209,  45,  98, 193, 114,  78,  19, 206,  14, 118, 127,
     48,  79, 147,  85,  30, 207, 219,  54,  88, 234, 190, 122,  95,  67, 143, 109,
    137, 214, 145,  93,  92, 100, 245,   0, 216, 186,  60,  83, 105,  97, 204,  52,
};
// clang-format on

float value_table[256];
Gradient gradient_table[256];
std::atomic<int> value_table_ready{0};
std::atomic<int> gradient_table_ready{0};
alignas(64) double hashed_values[256];
// A window takes 32 bytes, so from a 64-byte boundary none straddles a 64-byte cache line.
alignas(64) ValueWindow value_windows[256];
alignas(64) HashedGradient hashed_gradients[256];
alignas(64) GradientPair gradient_pairs[256];
alignas(64) std::int32_t permutation_offsets[257];

namespace {

// 256 draws in index order, under one session so no other fill's draws can
// interleave with them.
void fill_value_table() {
    RandomSession session;
    for (int i = 0; i < 256; ++i) value_table[i] = random_signed(session);
    for (int i = 0; i < 256; ++i) hashed_values[i] = value_table[kPermutation[i]];
    // The mask wraps both ends: i = 0, k = 0 gives -1, which becomes 255, and i = 255, k = 3 gives
    // 257, which becomes 1.
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 4; ++k) value_windows[i].w[k] = hashed_values[(i - 1 + k) & 0xFF];
}

// Rejection sampling: candidates outside the unit ball (or NaN) are dropped so
// the directions are uniform; every attempt takes three draws, x, y, z.
void fill_gradient_table() {
    RandomSession session;
    int n = 0;
    while (n < 256) {
        float x = random_signed(session);
        float y = random_signed(session);
        float z = random_signed(session);
        const float len = length3(x, y, z);
        // NaN compares false with 1.0f, so only len != len catches it. The test must precede
        // normalize3, which would erase the length it judges.
        if (len > 1.0f || len != len) continue;
        normalize3(x, y, z);
        gradient_table[n] = Gradient{x, y, z};
        ++n;
    }
    for (int i = 0; i < 256; ++i) {
        const Gradient& g = gradient_table[kPermutation[i]];
        hashed_gradients[i] = HashedGradient{g.x, g.y, g.z, 0.0};
    }
    for (int i = 0; i < 256; ++i) {
        const HashedGradient& a = hashed_gradients[i];
        // Index 255 pairs with 0, matching the lattice's period of 256.
        const HashedGradient& b = hashed_gradients[(i + 1) & 0xFF];
        gradient_pairs[i] = GradientPair{{a.x, b.x}, {a.y, b.y}, {a.z, b.z}};
    }
    // Runs through 256: entries 0 and 256 both hold 225 << 6 = 14400.
    for (int i = 0; i <= 256; ++i)
        permutation_offsets[i] = static_cast<std::int32_t>(kPermutation[i & 0xFF] << kPairShift);
}

// Separate flags let each table take its draws at its own first use.
std::once_flag value_once;
std::once_flag gradient_once;

}  // namespace

// If the fill throws, call_once stays unsatisfied and the ready flag stays 0, so the next caller
// starts the fill again.
void fill_value_table_once() {
    std::call_once(value_once, [] {
        fill_value_table();
        value_table_ready.store(1, std::memory_order_release);
    });
}

void fill_gradient_table_once() {
    std::call_once(gradient_once, [] {
        fill_gradient_table();
        // Stored last, since this one flag also covers the three derived gradient tables.
        gradient_table_ready.store(1, std::memory_order_release);
    });
}

}  // namespace noise
}  // namespace kel
