// Internal: the few compiler-specific facilities the library needs, each with
// a GCC/Clang form and an MSVC form, so that no other file names a builtin or
// an attribute. Everything here is header-only and inlined.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(_MSC_VER) && !defined(__clang__)
#  include <intrin.h>
#endif

// Hot paths are small functions composed into a few large ones; force them
// inline so that a compiler's size heuristics cannot put calls back in.
#if defined(__GNUC__) || defined(__clang__)
#  define KEL_ALWAYS_INLINE inline __attribute__((always_inline))
#  define KEL_COLD __attribute__((noinline, cold))
#elif defined(_MSC_VER)
#  define KEL_ALWAYS_INLINE __forceinline
#  define KEL_COLD __declspec(noinline)
#else
#  define KEL_ALWAYS_INLINE inline
#  define KEL_COLD
#endif

// Whether x86-64 instruction-set copies can be compiled and picked at run time.
#if (defined(__x86_64__) || defined(_M_X64)) && !defined(__EMSCRIPTEN__)
#  define KEL_X86_64 1
#endif

// The functions defined between these two are compiled for AVX2 (and not
// FMA, which would change results) whatever the build's baseline, so they
// may only run where the processor has AVX2. MSVC compiles AVX2 intrinsics
// anywhere and needs no region.
#if defined(__clang__)
#  define KEL_AVX2_REGION_BEGIN \
    _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#  define KEL_AVX2_REGION_END _Pragma("clang attribute pop")
#elif defined(__GNUC__)
#  define KEL_AVX2_REGION_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#  define KEL_AVX2_REGION_END _Pragma("GCC pop_options")
#else
#  define KEL_AVX2_REGION_BEGIN
#  define KEL_AVX2_REGION_END
#endif

// The same for AVX-512 with its F, BW, DQ and VL subsets.
// clang-format off
#if defined(__clang__)
#  define KEL_AVX512_REGION_BEGIN _Pragma("clang attribute push(__attribute__((target(\"avx512f,avx512bw,avx512dq,avx512vl\"))), apply_to = function)")
#  define KEL_AVX512_REGION_END _Pragma("clang attribute pop")
#elif defined(__GNUC__)
#  define KEL_AVX512_REGION_BEGIN \
    _Pragma("GCC push_options") _Pragma("GCC target(\"avx512f,avx512bw,avx512dq,avx512vl\")")
#  define KEL_AVX512_REGION_END _Pragma("GCC pop_options")
#else
#  define KEL_AVX512_REGION_BEGIN
#  define KEL_AVX512_REGION_END
#endif

// And with the VBMI subset (byte permutes across a register) besides.
#if defined(__clang__)
#  define KEL_AVX512VBMI_REGION_BEGIN _Pragma("clang attribute push(__attribute__((target(\"avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi\"))), apply_to = function)")
#  define KEL_AVX512VBMI_REGION_END _Pragma("clang attribute pop")
#elif defined(__GNUC__)
#  define KEL_AVX512VBMI_REGION_BEGIN \
    _Pragma("GCC push_options") _Pragma("GCC target(\"avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi\")")
#  define KEL_AVX512VBMI_REGION_END _Pragma("GCC pop_options")
#else
#  define KEL_AVX512VBMI_REGION_BEGIN
#  define KEL_AVX512VBMI_REGION_END
#endif
// clang-format on

namespace kel {

// a * b into out; false when the product does not fit in size_t.
KEL_ALWAYS_INLINE bool mul_overflows(std::size_t a, std::size_t b, std::size_t& out) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_mul_overflow(a, b, &out);
#else
    if (a != 0 && b > std::numeric_limits<std::size_t>::max() / a) return true;
    out = a * b;
    return false;
#endif
}

// The index of the lowest set bit; v must not be 0.
KEL_ALWAYS_INLINE int count_trailing_zeros(std::uint64_t v) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctzll(v);
#elif defined(_MSC_VER) && defined(_M_X64)
    unsigned long i;
    _BitScanForward64(&i, v);
    return static_cast<int>(i);
#else
    int i = 0;
    while ((v & 1u) == 0) {
        v >>= 1;
        ++i;
    }
    return i;
#endif
}

// Whether the processor and the operating system can run AVX2 code: the
// instructions and the saved YMM state. Always false off x86-64.
inline bool cpu_has_avx2() {
#if defined(KEL_X86_64) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#elif defined(KEL_X86_64) && defined(_MSC_VER)
    int r[4];
    __cpuid(r, 1);
    const bool osxsave = (r[2] & (1 << 27)) != 0, avx = (r[2] & (1 << 28)) != 0;
    if (!osxsave || !avx || (_xgetbv(0) & 6u) != 6u) return false;
    __cpuid(r, 0);
    if (r[0] < 7) return false;
    __cpuidex(r, 7, 0);
    return (r[1] & (1 << 5)) != 0;
#else
    return false;
#endif
}

// Whether the processor and the operating system can run AVX-512 code with
// the F, BW, DQ and VL subsets (the instructions and the saved ZMM and mask
// state). Always false off x86-64.
inline bool cpu_has_avx512() {
#if defined(KEL_X86_64) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
#elif defined(KEL_X86_64) && defined(_MSC_VER)
    int r[4];
    __cpuid(r, 1);
    const bool osxsave = (r[2] & (1 << 27)) != 0;
    if (!osxsave || (_xgetbv(0) & 0xE6u) != 0xE6u) return false;
    __cpuid(r, 0);
    if (r[0] < 7) return false;
    __cpuidex(r, 7, 0);
    const int need = (1 << 16) | (1 << 17) | (1 << 30) | (1 << 31);  // F, DQ, BW, VL
    return (r[1] & need) == need;
#else
    return false;
#endif
}

// Whether the processor can run the AVX-512 code above with the VBMI subset
// as well. Always false off x86-64.
inline bool cpu_has_avx512vbmi() {
#if defined(KEL_X86_64) && (defined(__GNUC__) || defined(__clang__))
    return cpu_has_avx512() && __builtin_cpu_supports("avx512vbmi");
#elif defined(KEL_X86_64) && defined(_MSC_VER)
    if (!cpu_has_avx512()) return false;
    int r[4];
    __cpuidex(r, 7, 0);
    return (r[2] & (1 << 1)) != 0;
#else
    return false;
#endif
}

// Every not-a-number the library hands back is this one quiet NaN, whatever
// payload or sign the arithmetic of a given processor produced.
constexpr std::uint32_t kCanonicalNaNBits = 0x7FC00000u;

KEL_ALWAYS_INLINE float canonical(float f) {
    if (f == f) return f;
    float q;
    std::memcpy(&q, &kCanonicalNaNBits, sizeof q);
    return q;
}

}  // namespace kel
