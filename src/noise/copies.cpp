// The noise hot paths compiled once per instruction set from one source
// (copy.inc), and the table the choice picks from. The library is built for
// the baseline of its target; the AVX2 copy is compiled in a target region
// (AVX2 only: no fused multiply-add, which would change results).
#include "noise/copies.h"

#include "base/portable.h"
#include "noise/fractal.h"
#include "noise/gradient.h"
#include "noise/lattice.h"
#include "noise/noise.h"
#include "noise/value.h"

#if defined(KEL_X86_64) && (defined(__GNUC__) || defined(__clang__))
#  include <immintrin.h>
#  define KEL_NOISE_HAS_AVX2 1
#endif

namespace kel {
namespace noise {

#define KEL_COPY_NS copy_scalar
#define KEL_COPY_LANES 1
#include "noise/copy.inc"
#undef KEL_COPY_NS
#undef KEL_COPY_LANES

#if defined(__SSE2__)
#  define KEL_COPY_NS copy_sse2
#  define KEL_COPY_LANES 4
#  include "noise/copy.inc"
#  undef KEL_COPY_NS
#  undef KEL_COPY_LANES
#endif

}  // namespace noise
}  // namespace kel

#if defined(KEL_NOISE_HAS_AVX2)
KEL_AVX2_REGION_BEGIN
#  include "noise/gradient_avx2.h"
namespace kel {
namespace noise {
#  define KEL_COPY_NS copy_avx2
#  define KEL_COPY_LANES 8
#  include "noise/copy.inc"
#  undef KEL_COPY_NS
#  undef KEL_COPY_LANES
}  // namespace noise
}  // namespace kel
KEL_AVX2_REGION_END
#endif

namespace kel {
namespace noise {

namespace {

constexpr NoiseCopy kNoiseCopies[] = {
#if defined(KEL_NOISE_HAS_AVX2)
    {"avx2", cpu_has_avx2, copy_avx2::gnoise, copy_avx2::vnoise, copy_avx2::fbm,
     copy_avx2::turbulence},
#endif
#if defined(__SSE2__)
    {"sse2", cpu_always, copy_sse2::gnoise, copy_sse2::vnoise, copy_sse2::fbm,
     copy_sse2::turbulence},
#endif
    {"scalar", cpu_always, copy_scalar::gnoise, copy_scalar::vnoise, copy_scalar::fbm,
     copy_scalar::turbulence},
};

}  // namespace

CopyChoice<NoiseCopy> copies{kNoiseCopies};

float gnoise_first(int dimension, float x, float y, float z) {
    fill_gradient_table_once();
    return copies.get().gnoise(dimension, x, y, z);
}

}  // namespace noise
}  // namespace kel
