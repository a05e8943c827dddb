// A float array with guards on both sides, for the glow targets: a call that
// writes outside its array changes a guard, and under AddressSanitizer one
// that reads or writes there while the guards are poisoned stops at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <kelrma/glow.h>

#include "fuzz_input.h"

namespace kelfuzz {

// A not-a-number no filter produces.
constexpr std::uint32_t kGuardBits = 0x7fa5a5a5u;

inline float guard_value() {
    float g;
    std::memcpy(&g, &kGuardBits, sizeof g);
    return g;
}

// Glow settings of any value, each field drawn from the input in turn.
inline kelrma::GlowParams any_glow_params(Input& in) {
    kelrma::GlowParams p;
    p.threshold = in.any_float();
    p.size = in.any_float();
    p.intensity = in.any_float();
    p.hue = in.any_float();
    p.saturation = in.any_float();
    p.use_hls = in.any_int(-1, 2);
    p.ring_intensity = in.any_float();
    p.ring_width = in.any_float();
    p.ray_length = in.any_float();
    p.ray_regularity = in.any_float();
    return p;
}

// floats [guard][count][guard].
class Guarded {
public:
    static constexpr std::size_t kGuardFloats = 64;

    // count floats, each set to fill.
    explicit Guarded(std::size_t count, float fill = guard_value())
        : count_(count), block_(new float[count + 2 * kGuardFloats]) {
        std::fill(block_.get(), block_.get() + count + 2 * kGuardFloats, guard_value());
        std::fill(data(), data() + count, fill);
    }
    explicit Guarded(std::vector<float> const& init) : Guarded(init.size()) {
        std::copy(init.begin(), init.end(), data());
    }

    float* data() { return block_.get() + kGuardFloats; }
    float const* data() const { return block_.get() + kGuardFloats; }
    std::size_t count() const { return count_; }

    void poison() {
        KEL_POISON(block_.get(), kGuardFloats * sizeof(float));
        KEL_POISON(data() + count_, kGuardFloats * sizeof(float));
    }
    void unpoison() {
        KEL_UNPOISON(block_.get(), kGuardFloats * sizeof(float));
        KEL_UNPOISON(data() + count_, kGuardFloats * sizeof(float));
    }
    bool guards_intact() const {
        for (std::size_t i = 0; i < kGuardFloats; ++i)
            if (bits(block_[i]) != kGuardBits || bits(data()[count_ + i]) != kGuardBits)
                return false;
        return true;
    }

private:
    std::size_t count_;
    std::unique_ptr<float[]> block_;
};

}  // namespace kelfuzz
