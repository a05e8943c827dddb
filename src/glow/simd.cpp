#include "glow/simd.h"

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

#define KEL_NS simd_scalar
#define KEL_LANES 1
#include "glow/simd_impl.inc"
#undef KEL_NS
#undef KEL_LANES

#if defined(KEL_X86_64)
#  define KEL_NS simd_sse2
#  define KEL_LANES 2  // every x86-64 processor has SSE2
#  include "glow/simd_impl.inc"
#  undef KEL_NS
#  undef KEL_LANES

KEL_AVX2_REGION_BEGIN
#  define KEL_NS simd_avx2
#  define KEL_LANES 4
#  include "glow/simd_impl.inc"
#  undef KEL_NS
#  undef KEL_LANES
KEL_AVX2_REGION_END
#endif

namespace {

struct InstructionSet {
    char const* name;
    bool (*usable)();
    decltype(&simd_scalar::scatter_row) scatter_row;
    decltype(&simd_scalar::scatter_row_from_rings) scatter_row_from_rings;
    decltype(&simd_scalar::compose_pixels) compose_pixels;
    decltype(&simd_scalar::mark_sources) mark_sources;
    decltype(&simd_scalar::add_exact) add_exact;
};

bool always() { return true; }

#define KEL_COPY(name, usable, ns)                                                 \
  {                                                                                \
    name, usable, ns::scatter_row, ns::scatter_row_from_rings, ns::compose_pixels, \
        ns::mark_sources, ns::add_exact                                            \
  }

// Best first: the first usable entry is the default.
constexpr InstructionSet kSets[] = {
#if defined(KEL_X86_64)
    KEL_COPY("avx2", cpu_has_avx2, simd_avx2),
    KEL_COPY("sse2", always, simd_sse2),
#endif
    KEL_COPY("scalar", always, simd_scalar),
};

#undef KEL_COPY

InstructionSet const* best() {
    for (InstructionSet const& s : kSets)
        if (s.usable()) return &s;
    return &kSets[sizeof kSets / sizeof kSets[0] - 1];
}

// Picked once, at first use (a function-local static is initialised once
// even when first calls race); the tests may replace it between filters.
std::atomic<InstructionSet const*>& in_use() {
    static std::atomic<InstructionSet const*> chosen{best()};
    return chosen;
}

InstructionSet const& current() { return *in_use().load(std::memory_order_relaxed); }

}  // namespace

void open_windows(ColumnSources const& sources, int x0, int x1, SourceWindow* windows) {
    for (int x = x0; x < x1; ++x) {
        const std::size_t c = static_cast<std::size_t>(x);
        const std::uint32_t first = static_cast<std::uint32_t>(sources.start[c]);
        const std::uint32_t end = static_cast<std::uint32_t>(sources.start[c + 1]);
        windows[c] = {first, first, end, first < end ? sources.rows[first] : INT_MAX, INT_MAX};
    }
}

void scatter_row(float* accRow, int Y, int x0, int x1, int width, double const* kernel, int n,
                 int const* rows, SourceWindow* windows) {
    current().scatter_row(accRow, Y, x0, x1, width, kernel, n, rows, windows);
}

void scatter_row_from_rings(float* accRow, int Y, int width, double const* kernel, int n,
                            SourceRings const& rings, std::uint64_t const* active) {
    current().scatter_row_from_rings(accRow, Y, width, kernel, n, rings, active);
}

void compose_pixels(float const* acc, std::size_t accStep, float const* src, float* dst,
                    std::size_t pixelStep, std::size_t count, int useHLS) {
    current().compose_pixels(acc, accStep, src, dst, pixelStep, count, useHLS);
}

void mark_sources(float const* row, std::size_t count, float threshold, std::uint64_t* bits) {
    current().mark_sources(row, count, threshold, bits);
}

void add_exact(float* acc, double const* addend, std::size_t len) {
    current().add_exact(acc, addend, len);
}

char const* instruction_set() { return current().name; }

bool select_instruction_set(char const* name) {
    for (InstructionSet const& s : kSets) {
        if (std::strcmp(s.name, name) == 0 && s.usable()) {
            in_use().store(&s, std::memory_order_relaxed);
            return true;
        }
    }
    return false;
}

}  // namespace kel
