// Internal: the accumulation pass's hot loop, compiled for several
// instruction sets and chosen at run time.
#pragma once

#include <cstddef>

namespace kel {

// The most columns a run may hold.
constexpr int kScatterRunColumns = 64;

// The glow sources of a run of consecutive image columns, as the filter
// collected them: column c of the run is image column firstColumn + c, and
// its sources are rows[c * rowStride .. + counts[c]), ascending.
struct SourceRun {
    int firstColumn;
    int columns;
    int const* rows;
    std::size_t rowStride;
    int const* counts;
};

// Adds the combined kernel (3 n^2 doubles, G * glow + T * ring per cell and
// channel) around every source of the run into the width x height RGB
// accumulation buffer, each sum rounded to float. Each cell receives its
// contributions in source order (column by column, rows ascending), so the
// result is the same bits as scattering source by source.
void scatter_sources(float* acc, int width, int height, double const* kernel, int n,
                     SourceRun const& run);

// Accumulation row Y of the whole image at once, for calls that nothing can
// watch: every source of every column that reaches row Y, column by column,
// each column's top to bottom. Column x's sources are rows[start[x] ..
// start[x + 1]), ascending. lo and hi (width entries each) track each
// column's sources within reach: set both to start, then call for
// Y = 0, 1, ... in turn.
void scatter_row(float* accRow, int Y, int width, double const* kernel, int n,
                 std::size_t const* start, int const* rows, std::size_t* lo, std::size_t* hi);

// acc[t] = float(double(acc[t]) + addend[t]) for t < len: the scatter's
// inner loop alone, on the same instruction set (the bench's ceiling).
void add_exact(float* acc, double const* addend, std::size_t len);

// The instruction set scatter_sources runs with: "avx512f", "avx2" or
// "baseline".
char const* scatter_target();

// Makes scatter_sources run with the named target from now on, if this build
// has it and the processor supports it; returns whether it did. For tests that
// compare every compiled target. Not for concurrent use with filtering.
bool select_scatter_target(char const* name);

}  // namespace kel
