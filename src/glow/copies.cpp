#include "glow/copies.h"

#include <atomic>
#include <climits>
#include <cstring>

#include "base/portable.h"
#include "glow/compose_pixel.h"

#if defined(KEL_X86_64)
#  include <immintrin.h>
#endif

// One copy of the hot loops per instruction set, from one source: the
// arithmetic is the same in each (exact adds, no contraction, no
// reassociation); only the vector width differs. The plain scalar copy is
// the one other processors run, and is built here too so that it is tested.
namespace kel {

#define KEL_COPY_NS copy_scalar
#define KEL_COPY_LANES 1
#include "glow/copy.inc"
#undef KEL_COPY_NS
#undef KEL_COPY_LANES

#if defined(KEL_X86_64)
#  define KEL_COPY_NS copy_sse2
#  define KEL_COPY_LANES 4  // every x86-64 processor has SSE2
#  include "glow/copy.inc"
#  undef KEL_COPY_NS
#  undef KEL_COPY_LANES

KEL_AVX2_REGION_BEGIN
#  define KEL_COPY_NS copy_avx2
#  define KEL_COPY_LANES 8
#  include "glow/copy.inc"
#  undef KEL_COPY_NS
#  undef KEL_COPY_LANES
KEL_AVX2_REGION_END
#endif

namespace {

#define KEL_GLOW_COPY(name, usable, ns)                                            \
  {                                                                                \
    name, usable, ns::scatter_row, ns::scatter_row_from_rings, ns::compose_pixels, \
        ns::mark_sources                                                           \
  }

constexpr GlowCopy kCopies[] = {
#if defined(KEL_X86_64)
    KEL_GLOW_COPY("avx2", cpu_has_avx2, copy_avx2),
    KEL_GLOW_COPY("sse2", cpu_always, copy_sse2),
#endif
    KEL_GLOW_COPY("scalar", cpu_always, copy_scalar),
};

#undef KEL_GLOW_COPY

}  // namespace

CopyChoice<GlowCopy>& glow_copies() {
    static CopyChoice<GlowCopy> choice{kCopies};
    return choice;
}

void open_windows(ColumnSources const& sources, int x0, int x1, SourceWindow* windows) {
    for (int x = x0; x < x1; ++x) {
        const std::size_t c = static_cast<std::size_t>(x);
        const std::uint32_t first = static_cast<std::uint32_t>(sources.start[c]);
        const std::uint32_t end = static_cast<std::uint32_t>(sources.start[c + 1]);
        windows[c] = {first, first, end, first < end ? sources.rows[first] : INT_MAX, INT_MAX};
    }
}

void scatter_row(float* accRow, int Y, int x0, int x1, DestColumns cols, double const* kernel,
                 int n, int const* rows, SourceWindow* windows) {
    glow_copies().get().scatter_row(accRow, Y, x0, x1, cols, kernel, n, rows, windows);
}

void scatter_row_from_rings(float* accRow, int Y, int width, double const* kernel, int n,
                            SourceRings const& rings, std::uint64_t const* active) {
    glow_copies().get().scatter_row_from_rings(accRow, Y, width, kernel, n, rings, active);
}

void compose_pixels(float const* acc, std::size_t accStep, float const* src, float* dst,
                    std::size_t pixelStep, std::size_t count, int useHLS) {
    glow_copies().get().compose_pixels(acc, accStep, src, dst, pixelStep, count, useHLS);
}

void mark_sources(float const* row, std::size_t count, float threshold, std::uint64_t* bits) {
    glow_copies().get().mark_sources(row, count, threshold, bits);
}

}  // namespace kel
