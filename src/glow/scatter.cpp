/*
 * Compiles one set of scatter loops for several vector widths and forwards each public call to the
 * copy in use. The include file is expanded once per target, with KEL_NS naming the copy and
 * KEL_LANES giving its width. The first use of the shared choice asks the processor for its
 * features; later calls go straight through the stored function pointers until
 * select_scatter_target replaces them.
 */
#include "glow/scatter.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kel {
namespace {

constexpr int kMaxRunColumns = kScatterRunColumns;
constexpr int kRowGroup = 16;  // kernel rows applied in one pass over a stretch

}  // namespace

// One copy of the scatter per instruction set; the arithmetic is the same
// exact add in each (no contraction, no reassociation), only the vector
// width differs.
#if defined(__x86_64__)
#define KEL_SCATTER_DISPATCH 1
#define KEL_NS scatter_baseline
#define KEL_LANES 2  // SSE2, which every x86-64 has
#include "glow/scatter_impl.inc"
#undef KEL_NS
#undef KEL_LANES

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
// The target region covers this copy alone. Were it wider, the compiler could put AVX2
// instructions into code that runs before the processor check.
#define KEL_NS scatter_avx2
#define KEL_LANES 4
#include "glow/scatter_impl.inc"
#undef KEL_NS
#undef KEL_LANES
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f")
#endif
// choose() tests for avx512f alone, so this copy must not need other AVX-512 extensions.
#define KEL_NS scatter_avx512
#define KEL_LANES 8
#include "glow/scatter_impl.inc"
#undef KEL_NS
#undef KEL_LANES
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#else
// Without KEL_SCATTER_DISPATCH this is the sole copy, and choose() falls through to it.
#define KEL_NS scatter_baseline
#define KEL_LANES 1
#include "glow/scatter_impl.inc"
#undef KEL_NS
#undef KEL_LANES
#endif

namespace {

using ScatterFn = void (*)(float*, int, int, double const*, int, SourceRun const&);
using AddFn = void (*)(float*, double const* const*, int, std::size_t);
using RowFn = void (*)(float*, int, int, double const*, int, std::size_t const*, int const*,
                       std::size_t*, std::size_t*);

// The pointers and the name come from the same copy and are replaced together, so scatter_target()
// reports what really runs.
struct Choice {
    ScatterFn fn;
    char const* name;
    AddFn add;
    RowFn row;
};

Choice choose() {
#ifdef KEL_SCATTER_DISPATCH
    // Fills in the feature data that the queries read, in case this runs before the compiler
    // runtime has done so. The widest set is tried first.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return {scatter_avx512::scatter, "avx512f", scatter_avx512::apply_rows, scatter_avx512::scatter_row};
    if (__builtin_cpu_supports("avx2")) return {scatter_avx2::scatter, "avx2", scatter_avx2::apply_rows, scatter_avx2::scatter_row};
#endif
    return {scatter_baseline::scatter, "baseline", scatter_baseline::apply_rows, scatter_baseline::scatter_row};
}

Choice& chosen() {
    // Initialised once even if first calls race. Returned by reference so that
    // select_scatter_target can overwrite it.
    static Choice c = choose();
    return c;
}

}  // namespace

void scatter_sources(float* acc, int width, int height, double const* kernel, int n,
                     SourceRun const& run) {
    chosen().fn(acc, width, height, kernel, n, run);
}

void scatter_row(float* accRow, int Y, int width, double const* kernel, int n,
                 std::size_t const* start, int const* rows, std::size_t* lo, std::size_t* hi) {
    chosen().row(accRow, Y, width, kernel, n, start, rows, lo, hi);
}

void add_exact(float* acc, double const* addend, std::size_t len) {
    // The loop takes a list of addend rows; the address of the single pointer serves as a list of
    // one.
    chosen().add(acc, &addend, 1, len);
}

char const* scatter_target() { return chosen().name; }

bool select_scatter_target(char const* name) {
    // A null fn means no match: an unknown name, or a set the processor lacks, returns false and
    // leaves the current choice in place.
    Choice c{nullptr, nullptr, nullptr, nullptr};
    if (std::strcmp(name, "baseline") == 0) c = {scatter_baseline::scatter, "baseline", scatter_baseline::apply_rows, scatter_baseline::scatter_row};
#ifdef KEL_SCATTER_DISPATCH
    // This can run before choose() has, so it prepares the feature data itself.
    __builtin_cpu_init();
    if (std::strcmp(name, "avx2") == 0 && __builtin_cpu_supports("avx2"))
        c = {scatter_avx2::scatter, "avx2", scatter_avx2::apply_rows, scatter_avx2::scatter_row};
    if (std::strcmp(name, "avx512f") == 0 && __builtin_cpu_supports("avx512f"))
        c = {scatter_avx512::scatter, "avx512f", scatter_avx512::apply_rows, scatter_avx512::scatter_row};
#endif
    if (c.fn == nullptr) return false;
    chosen() = c;
    return true;
}

}  // namespace kel
