// Helpers shared by the fuzz targets: a reader that turns the fuzzer's bytes
// into arguments, and checks that stop the run on a broken property.
//
// Every target defines LLVMFuzzerTestOneInput. Built with -fsanitize=fuzzer
// it is driven by libFuzzer; built with replay.cpp it is fed the files of the
// seed corpus and of the regression corpus, so a crash found once stays fixed
// in the ordinary test run.
#pragma once

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "../test_util.h"

#if defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define KEL_FUZZ_ASAN 1
#  endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#  define KEL_FUZZ_ASAN 1
#endif
#if defined(KEL_FUZZ_ASAN)
#  include <sanitizer/asan_interface.h>
#  define KEL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#  define KEL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#  define KEL_POISON(p, n) ((void)(p), (void)(n))
#  define KEL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// A broken property is a finding: say which one and abort, so libFuzzer
// keeps the input as a crash and the replay test fails.
#define KEL_FUZZ_CHECK(cond)                                                              \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

namespace kelfuzz {

using kel_test::bits;

// The same float as the library gives it: equal bits once a not-a-number on
// either side is the canonical one. Every NaN an export returns is canonical,
// while an input that a call passes through (a clamp's x, a mix's end) may
// carry any sign and payload. The unit tests and the golden-file program
// check the canonical form itself.
inline std::uint32_t as_returned(float f) { return f == f ? bits(f) : 0x7FC00000u; }
inline bool same_bits(float a, float b) { return as_returned(a) == as_returned(b); }

template <class T>
inline bool same_bytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Reads arguments from the input; past its end every read gives zero bytes,
// so short inputs still make complete calls.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}

    std::uint8_t byte() { return p_ < end_ ? *p_++ : 0; }

    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | byte();
        return v;
    }

    int i32() {
        const std::uint32_t u = u32();
        int v;
        std::memcpy(&v, &u, sizeof v);
        return v;
    }

    bool flag() { return (byte() & 1) != 0; }

    // A float from a raw bit pattern.
    float raw_float() {
        const std::uint32_t u = u32();
        float f;
        std::memcpy(&f, &u, sizeof f);
        return f;
    }

    // A float that is often a value people pass (small multiples of 1/16, the
    // borders 0, 1, -1, -1.0 as a disabled key, the edges of the int range)
    // and otherwise any bit pattern: not-a-number, infinities, subnormals.
    float any_float() {
        const std::uint8_t tag = byte();
        if (tag < 48) return special(tag);
        if (tag < 128) return static_cast<float>(static_cast<std::int8_t>(byte())) / 16.0f;
        return raw_float();
    }

    // An int that is often small and otherwise any value.
    int any_int(int lo, int hi) {
        const std::uint8_t tag = byte();
        if (tag < 200) return lo + static_cast<int>(byte() % static_cast<unsigned>(hi - lo + 1));
        return i32();
    }

    std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }

    static float special(unsigned k) {
        constexpr float inf = std::numeric_limits<float>::infinity();
        const float table[] = {
            0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 2.0f, 0.25f,
            inf, -inf, std::numeric_limits<float>::quiet_NaN(),
            -std::numeric_limits<float>::quiet_NaN(),
            std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
            std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
            -std::numeric_limits<float>::max(), std::numeric_limits<float>::epsilon(),
            2147483648.0f, -2147483648.0f, 2147483520.0f, -2147483904.0f,
            4294967296.0f, 16777216.0f, 16777217.0f, 8388608.5f, 256.0f, -256.0f,
            255.99998f, 1e-30f, 1e30f, -1e30f, 0.99999994f, 1.0000001f, 360.0f, -360.0f,
            720.0f, 60.0f, 0.1f, 0.2f, 0.6f, 3.0f, 5.0f, 8.0f, 100.0f, 1e10f, -1e10f, 6.0f};
        return table[k % (sizeof table / sizeof table[0])];
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

}  // namespace kelfuzz
