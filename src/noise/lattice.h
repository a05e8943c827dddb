// Internal: the noise lattice. The fixed permutation, the value and gradient
// tables with their one-time fills, the per-corner gradient term and the
// coordinate split, shared by value noise, gradient noise and the fractal
// sums.
//
// Each table is filled at the first noise call that needs it, from the
// library generator's state at that moment, exactly once even when first
// calls race: the slow path runs the fill under std::call_once and then
// publishes the ready flag with release order; the hot path is one acquire
// load of that flag. After the fill the tables are only read.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/portable.h"
#include "base/random.h"

namespace kel {
namespace noise {

// The permutation of 0..255 that hashes lattice coordinates.
extern const std::uint8_t kPermutation[256];

struct Gradient {
    float x, y, z;
};

// The tables as the noise defines them: value i is the i-th value drawn,
// gradient n the n-th accepted unit vector. All zero until filled.
extern float value_table[256];
extern Gradient gradient_table[256];

// Set (release) right after the table's fill; never reset.
extern std::atomic<int> value_table_ready;
extern std::atomic<int> gradient_table_ready;

// The same data re-indexed through the permutation and widened to double, so
// the hot loops do one load per corner and no conversions:
// hashed_values[i] == value_table[kPermutation[i]], and likewise for the
// gradients. Widening a float to double is exact. Filled with the tables.
struct alignas(32) HashedGradient {
    double x, y, z, pad;
};
extern double hashed_values[256];
extern HashedGradient hashed_gradients[256];

// The four hashed values a row's spline reads, h - 1 .. h + 2 (mod 256), in
// order: value_windows[h].w[k] == hashed_values[(h - 1 + k) mod 256].
struct alignas(32) ValueWindow {
    double w[4];
};
extern ValueWindow value_windows[256];

// The gradients of the hashed indices i and i + 1 (mod 256) side by side, per
// component: the two corners along x of a cell row in one vector load each.
struct alignas(64) GradientPair {  // 64 bytes: indexed by a shift
    double x[2], y[2], z[2];
};
extern GradientPair gradient_pairs[256];

// The permutation scaled to byte offsets into gradient_pairs, as 32-bit
// words with the first entry repeated at the end, for the AVX2 forms' hash:
// permutation_offsets[i] == kPermutation[i & 0xFF] * sizeof(GradientPair) for
// i in 0..256, so word i + 1 serves the next cell without a second mask, and
// a row's offset is (x * sizeof(GradientPair) + y word + z word) masked to
// kPairOffsetMask: scaling by a power of two commutes with the sum modulo
// 256. Filled with the gradient tables.
extern std::int32_t permutation_offsets[257];
constexpr std::uint32_t kPairShift = 6;  // sizeof(GradientPair) == 1 << kPairShift
constexpr std::uint32_t kPairOffsetMask = 0xFFu << kPairShift;
static_assert(sizeof(GradientPair) == 1u << kPairShift, "pairs are indexed by a shift");

// Slow paths: fill the table once (later callers wait for the first).
void fill_value_table_once();
void fill_gradient_table_once();

inline void ensure_value_table() {
    if (!value_table_ready.load(std::memory_order_acquire)) fill_value_table_once();
}
inline void ensure_gradient_table() {
    if (!gradient_table_ready.load(std::memory_order_acquire)) fill_gradient_table_once();
}

// One draw turned into a float in [-1, 1]: 1 - 2 * (r / 32767.0) formed in
// double and rounded once, so a draw of 0 gives 1.0 and 32767 gives -1.0.
KEL_ALWAYS_INLINE float random_signed(RandomSession& session) {
    const double u = session.draw() / 32767.0;
    return static_cast<float>(1.0 - 2.0 * u);
}

// Gradient terms in double from exactly widened components, summed x, y, z in
// that order and rounded to float once.
KEL_ALWAYS_INLINE float gradient_dot1(double gx, float fx) { return static_cast<float>(gx * fx); }
KEL_ALWAYS_INLINE float gradient_dot2(double gx, double gy, float fx, float fy) {
    return static_cast<float>(gx * fx + gy * fy);
}
KEL_ALWAYS_INLINE float gradient_dot3(double gx, double gy, double gz, float fx, float fy,
                                      float fz) {
    return static_cast<float>(gx * fx + gy * fy + gz * fz);
}

// A finite coordinate split into its lattice cell modulo 2^32 (only the low
// eight bits are ever used) and its fraction x - floor(x) rounded to float.
struct LatticeCoord {
    std::uint32_t cell;
    float frac;
};

// Branch-free floor: shading points fall on either side of a cell border at
// random, so a branch on the sign of the fraction would mispredict half the
// time. Every float of magnitude 2^24 or more is an integer, and every one of
// magnitude 2^62 or more is a multiple of 256, so clamping to +-2^62 keeps
// both the cell modulo 256 and the zero fraction while keeping the 64-bit
// conversion in range. Below 2^31 this is exactly Floor; beyond, it is the
// exact reduction modulo 256 the noise's period gives. The cell converts back
// to float exactly wherever x has a fraction, so x - cell rounds once, as
// x - Floor(x) does (and keeps the sign of a zero fraction).
KEL_ALWAYS_INLINE LatticeCoord split_coordinate(float x) {
    const float c = x < -0x1p62f ? -0x1p62f : (x > 0x1p62f ? 0x1p62f : x);
    std::int64_t t = static_cast<std::int64_t>(c);
    t -= static_cast<std::int64_t>(c < static_cast<float>(t));
    return LatticeCoord{static_cast<std::uint32_t>(t), c - static_cast<float>(t)};
}

// True unless x is infinite or not a number.
KEL_ALWAYS_INLINE bool finite_coordinate(float x) { return x - x == 0.0f; }

}  // namespace noise
}  // namespace kel
