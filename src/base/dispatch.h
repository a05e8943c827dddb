// Internal: hot code compiled once per instruction set ("a copy"), and the one
// way a subsystem picks which copy runs.
//
// A subsystem describes its copies as an array of a record of its own with a
// `name`, a `usable` test and its function pointers, best first:
//
//     struct NoiseCopy { char const* name; bool (*usable)(); NoiseFn gnoise; ... };
//     constexpr NoiseCopy kNoiseCopies[] = {{"avx2", cpu_has_avx2, ...}, ...,
//                                           {"scalar", cpu_always, ...}};
//     CopyChoice<NoiseCopy> noise_copies{kNoiseCopies};
//
// and calls through `noise_copies.get().gnoise(...)`. The first call picks the
// first usable entry; racing first calls pick the same one, so every thread
// sees one copy. Tests force each copy in turn with `select`.
//
// A copy's source is an `.inc` file included once per instruction set with
// KEL_COPY_NS (the namespace of that copy) and KEL_COPY_LANES (the lanes of
// one register of floats: 1, 4 for SSE2, 8 for AVX2, 16 for AVX-512) defined;
// the file begins by checking both:
//
//     #if !defined(KEL_COPY_NS) || !defined(KEL_COPY_LANES)
//     #  error "define KEL_COPY_NS and KEL_COPY_LANES before including this file"
//     #endif
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>

#include "base/portable.h"

namespace kel {

inline bool cpu_always() { return true; }

template <class Copy>
class CopyChoice {
public:
    template <std::size_t N>
    constexpr explicit CopyChoice(Copy const (&copies)[N]) : copies_(copies), count_(N) {}

    CopyChoice(CopyChoice const&) = delete;
    CopyChoice& operator=(CopyChoice const&) = delete;

    KEL_ALWAYS_INLINE Copy const& get() {
        Copy const* c = active_.load(std::memory_order_acquire);
        return c != nullptr ? *c : choose();
    }

    char const* name() { return get().name; }

    // Makes the named copy run from now on, if this build has it and the
    // processor can run it; a null name goes back to the processor's own
    // pick. Not for use while other threads call through this choice.
    bool select(char const* name) {
        Copy const* c = nullptr;
        if (name == nullptr) {
            c = &best();
        } else {
            for (std::size_t i = 0; i < count_; ++i)
                if (std::strcmp(copies_[i].name, name) == 0 && copies_[i].usable()) c = &copies_[i];
        }
        if (c == nullptr) return false;
        active_.store(c, std::memory_order_release);
        return true;
    }

    // Whether this build has a copy of that name (usable here or not): lets a
    // test tell "skipped: this processor lacks it" from "not built".
    bool has(char const* name) const {
        for (std::size_t i = 0; i < count_; ++i)
            if (std::strcmp(copies_[i].name, name) == 0) return true;
        return false;
    }

    std::size_t size() const { return count_; }
    Copy const& operator[](std::size_t i) const { return copies_[i]; }

private:
    Copy const& best() const {
        for (std::size_t i = 0; i + 1 < count_; ++i)
            if (copies_[i].usable()) return copies_[i];
        return copies_[count_ - 1];  // the plain copy, which runs anywhere
    }

    KEL_COLD Copy const& choose() {
        Copy const* expected = nullptr;
        Copy const* pick = &best();
        if (!active_.compare_exchange_strong(expected, pick, std::memory_order_acq_rel))
            return *expected;
        return *pick;
    }

    Copy const* copies_;
    std::size_t count_;
    std::atomic<Copy const*> active_{nullptr};
};

}  // namespace kel
