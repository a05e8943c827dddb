// Helpers shared by the kit's tests: bit patterns of floats, so that a
// comparison tells -0.0 from 0.0 and matches NaN payloads, and a fixed-seed
// source of floats for the property and oracle tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>

namespace kel_test {

inline std::uint32_t bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// The bits an export must hand out for an oracle's value: the oracle keeps
// whatever NaN the processor made, the library gives the canonical quiet NaN.
inline std::uint32_t oracle_bits(float f) { return f != f ? 0x7FC00000u : bits(f); }

inline float from_bits(std::uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Uniform floats in [lo, hi], the same sequence on every run.
class Floats {
public:
    explicit Floats(std::uint32_t seed) : engine_(seed) {}
    float operator()(float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(engine_);
    }
    int integer(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine_); }

private:
    std::mt19937 engine_;
};

// How many random inputs each oracle comparison runs.
constexpr int kOracleSamples = 5000;

}  // namespace kel_test
