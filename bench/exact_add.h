// The bench's ceiling: the glow scatter's inner loop alone, acc[t] =
// float(double(acc[t]) + addend[t]), in the form the library's AVX2 copy
// runs it (four vectors a step, then single vectors, then the tail), so the
// scatter's rate can be set against the exact add's.
#pragma once

#include <cstddef>

#include "base/portable.h"

#if defined(KEL_X86_64)
#  include <immintrin.h>
#endif

namespace glow_bench {

#if defined(KEL_X86_64) && (defined(__GNUC__) || defined(__clang__))
#  define KEL_BENCH_EXACT_ADD_AVX2 1
__attribute__((target("avx2"))) inline __m256d exact_sum(float const* acc, double const* k) {
    return _mm256_add_pd(_mm256_cvtps_pd(_mm_loadu_ps(acc)), _mm256_loadu_pd(k));
}

__attribute__((target("avx2"))) inline void add_exact_avx2(float* acc, double const* k,
                                                           std::size_t len) {
    std::size_t t = 0;
    for (; t + 16 <= len; t += 16) {
        const __m256d v0 = exact_sum(acc + t, k + t), v1 = exact_sum(acc + t + 4, k + t + 4),
                      v2 = exact_sum(acc + t + 8, k + t + 8),
                      v3 = exact_sum(acc + t + 12, k + t + 12);
        _mm_storeu_ps(acc + t, _mm256_cvtpd_ps(v0));
        _mm_storeu_ps(acc + t + 4, _mm256_cvtpd_ps(v1));
        _mm_storeu_ps(acc + t + 8, _mm256_cvtpd_ps(v2));
        _mm_storeu_ps(acc + t + 12, _mm256_cvtpd_ps(v3));
    }
    for (; t + 4 <= len; t += 4) _mm_storeu_ps(acc + t, _mm256_cvtpd_ps(exact_sum(acc + t, k + t)));
    for (; t < len; ++t) acc[t] = static_cast<float>(static_cast<double>(acc[t]) + k[t]);
}
#endif

inline bool exact_add_has_avx2() {
#if defined(KEL_BENCH_EXACT_ADD_AVX2)
    return kel::cpu_has_avx2();
#else
    return false;
#endif
}

inline void add_exact(float* acc, double const* k, std::size_t len) {
#if defined(KEL_BENCH_EXACT_ADD_AVX2)
    if (exact_add_has_avx2()) return add_exact_avx2(acc, k, len);
#endif
    for (std::size_t t = 0; t < len; ++t)
        acc[t] = static_cast<float>(static_cast<double>(acc[t]) + k[t]);
}

inline char const* exact_add_name() { return exact_add_has_avx2() ? "avx2" : "scalar"; }

}  // namespace glow_bench
