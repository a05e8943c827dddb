// The array noise compiled once per instruction set from one source
// (noise_copy.inc), and the table the choice picks from. The library is built
// for the baseline of its target; the AVX2 and AVX-512 copies are compiled in
// target regions (without fused multiply-add, which would change results) and
// run only where the processor has them. WebAssembly has no run-time choice:
// its build enables SIMD128, and the plain copy stays for the tests.
#include <cmath>

// GCC 12 reports the AVX2 and AVX-512 intrinsics that start from an
// undefined register (_mm512_undefined_pd and the like: the lanes they leave
// are all overwritten) as maybe uninitialised once they are inlined here.
#if defined(__GNUC__) && !defined(__clang__)
#  pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "base/portable.h"
#include "batch/noise_batch.h"
#include "batch/noise_lanes.h"
#include "noise/fractal.h"
#include "noise/lattice.h"

namespace kel {
namespace batch {

Permutation32 const& permutation32() {
    static const Permutation32 table = [] {
        Permutation32 t{};
        for (int i = 0; i < 512; ++i) t.p[i] = noise::kPermutation[i & 0xFF];
        return t;
    }();
    return table;
}

#define KEL_COPY_NS copy_scalar
#define KEL_COPY_LANES 1
#include "batch/noise_copy.inc"
#undef KEL_COPY_NS
#undef KEL_COPY_LANES

#if defined(__SSE2__)
#  define KEL_COPY_NS copy_sse2
#  define KEL_COPY_LANES 4
#  include "batch/noise_copy.inc"
#  undef KEL_COPY_NS
#  undef KEL_COPY_LANES
#endif

#if defined(__wasm_simd128__)
#  define KEL_COPY_NS copy_simd128
#  define KEL_COPY_LANES 4
#  include "batch/noise_copy.inc"
#  undef KEL_COPY_NS
#  undef KEL_COPY_LANES
#endif

}  // namespace batch
}  // namespace kel

#if defined(KEL_BATCH_HAS_AVX)
KEL_AVX2_REGION_BEGIN
namespace kel {
namespace batch {
#  define KEL_COPY_NS copy_avx2
#  define KEL_COPY_LANES 8
#  include "batch/noise_copy.inc"
#  undef KEL_COPY_NS
#  undef KEL_COPY_LANES
}  // namespace batch
}  // namespace kel
KEL_AVX2_REGION_END

KEL_AVX512_REGION_BEGIN
namespace kel {
namespace batch {
#  define KEL_COPY_NS copy_avx512
#  define KEL_COPY_LANES 16
#  include "batch/noise_copy.inc"
#  undef KEL_COPY_NS
#  undef KEL_COPY_LANES
}  // namespace batch
}  // namespace kel
KEL_AVX512_REGION_END
#endif

namespace kel {
namespace batch {

namespace {

#define KEL_BATCH_NOISE_COPY(ns) \
  ns::vnoise, ns::normalize_vnoise, ns::gnoise, ns::normalize_gnoise, ns::fbm, ns::turbulence

constexpr BatchNoiseCopy kCopies[] = {
#if defined(KEL_BATCH_HAS_AVX)
    {"avx512", cpu_has_avx512, KEL_BATCH_NOISE_COPY(copy_avx512)},
    {"avx2", cpu_has_avx2, KEL_BATCH_NOISE_COPY(copy_avx2)},
#endif
#if defined(__SSE2__)
    {"sse2", cpu_always, KEL_BATCH_NOISE_COPY(copy_sse2)},
#endif
#if defined(__wasm_simd128__)
    {"simd128", cpu_always, KEL_BATCH_NOISE_COPY(copy_simd128)},
#endif
    {"scalar", cpu_always, KEL_BATCH_NOISE_COPY(copy_scalar)},
};

#undef KEL_BATCH_NOISE_COPY

}  // namespace

CopyChoice<BatchNoiseCopy> noise_copies{kCopies};

}  // namespace batch
}  // namespace kel
