// The noise hot paths compiled once per instruction set from one source
// (copy.inc), and the table that picks the copy. The library is built for the
// baseline of its target; the AVX2 copy is compiled in a target region (AVX2
// only: no fused multiply-add, which would change results) and runs only
// where the processor has AVX2.
#include "noise/copies.h"

#include <cstring>

#include "base/portable.h"
#include "noise/fractal.h"
#include "noise/gradient.h"
#include "noise/lattice.h"
#include "noise/noise.h"
#include "noise/value.h"

#if defined(KEL_X86_64) && (defined(__GNUC__) || defined(__clang__))
#  include <immintrin.h>
#  define KEL_NOISE_AVX2 1
#endif

namespace kel {
namespace noise {

#define KEL_NOISE_COPY copy_scalar
#define KEL_NOISE_LANES 1
#include "noise/copy.inc"
#undef KEL_NOISE_COPY
#undef KEL_NOISE_LANES

#if defined(__SSE2__)
#  define KEL_NOISE_COPY copy_sse2
#  define KEL_NOISE_LANES 2
#  include "noise/copy.inc"
#  undef KEL_NOISE_COPY
#  undef KEL_NOISE_LANES
#endif

}  // namespace noise
}  // namespace kel

#if defined(KEL_NOISE_AVX2)
KEL_AVX2_REGION_BEGIN
#  include "noise/gradient_avx2.h"
namespace kel {
namespace noise {
#  define KEL_NOISE_COPY copy_avx2
#  define KEL_NOISE_LANES 4
#  include "noise/copy.inc"
#  undef KEL_NOISE_COPY
#  undef KEL_NOISE_LANES
}  // namespace noise
}  // namespace kel
KEL_AVX2_REGION_END
#endif

namespace kel {
namespace noise {

namespace {

constexpr NoiseCopy kScalar = {"scalar", copy_scalar::gnoise, copy_scalar::vnoise, copy_scalar::fbm,
                               copy_scalar::turbulence};
#if defined(__SSE2__)
constexpr NoiseCopy kSse2 = {"sse2", copy_sse2::gnoise, copy_sse2::vnoise, copy_sse2::fbm,
                             copy_sse2::turbulence};
#endif
#if defined(KEL_NOISE_AVX2)
constexpr NoiseCopy kAvx2 = {"avx2", copy_avx2::gnoise, copy_avx2::vnoise, copy_avx2::fbm,
                             copy_avx2::turbulence};
#endif

NoiseCopy const& best_copy() {
#if defined(KEL_NOISE_AVX2)
    if (cpu_has_avx2()) return kAvx2;
#endif
#if defined(__SSE2__)
    return kSse2;
#else
    return kScalar;
#endif
}

}  // namespace

std::atomic<NoiseCopy const*> active_copy{nullptr};

NoiseCopy const& choose_noise_copy() {
    // Racing first calls all store the same pick; the first store wins.
    NoiseCopy const* expected = nullptr;
    NoiseCopy const* pick = &best_copy();
    if (!active_copy.compare_exchange_strong(expected, pick, std::memory_order_acq_rel))
        return *expected;
    return *pick;
}

bool select_noise_copy(char const* name) {
    NoiseCopy const* c = nullptr;
    if (name == nullptr) c = &best_copy();
    else if (std::strcmp(name, kScalar.name) == 0) c = &kScalar;
#if defined(__SSE2__)
    else if (std::strcmp(name, kSse2.name) == 0) c = &kSse2;
#endif
#if defined(KEL_NOISE_AVX2)
    else if (std::strcmp(name, kAvx2.name) == 0 && cpu_has_avx2()) c = &kAvx2;
#endif
    if (c == nullptr) return false;
    active_copy.store(c, std::memory_order_release);
    return true;
}

float gnoise_first(int dimension, float x, float y, float z) {
    fill_gradient_table_once();
    return noise_copy().gnoise(dimension, x, y, z);
}

}  // namespace noise
}  // namespace kel
