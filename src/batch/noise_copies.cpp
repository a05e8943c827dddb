// The array noise compiled once per instruction set from one source
// (noise_copy.inc), and the table the choice picks from (batch/copies.inc).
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

PermutationBytes const& permutation_bytes() {
    static const PermutationBytes table = [] {
        PermutationBytes t{};
        for (int i = 0; i < 256; ++i) t.b[i] = noise::kPermutation[i];
        return t;
    }();
    return table;
}

#define KEL_COPY_NS copy_scalar
#define KEL_COPY_LANES 1
#include "batch/noise_copy.inc"
#undef KEL_COPY_NS
#undef KEL_COPY_LANES

#define KEL_COPY_SOURCE "batch/noise_copy.inc"
#define KEL_COPY_VBMI 1
#define KEL_COPY_TYPE BatchNoiseCopy
#define KEL_COPY_RECORD(name, usable, ns)                                                      \
  {                                                                                            \
    name, usable, ns::vnoise, ns::normalize_vnoise, ns::gnoise, ns::normalize_gnoise, ns::fbm, \
        ns::turbulence                                                                         \
  }
#include "batch/copies.inc"

CopyChoice<BatchNoiseCopy> noise_copies{kCopies};

}  // namespace batch
}  // namespace kel
