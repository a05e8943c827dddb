// Internal: the glow filter's hot loops (the scatter, the composition and the
// finding of sources), compiled once per instruction set from copy.inc. The
// copy that runs is picked at first use through base/dispatch.h; tests force
// each one in turn with glow_copies().select(name).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/dispatch.h"

namespace kel {

// Each image column's glow sources, as ascending rows: column x holds
// rows[start[x] .. start[x + 1]).
struct ColumnSources {
    std::size_t const* start;
    int const* rows;
};

// Column x's sources within reach of the row being scattered, rows[lo ..
// hi) of rows[start[x] .. end), with the rows that come in and go out next
// at hand, so that a column whose window does not change costs no look into
// the rows.
struct SourceWindow {
    std::uint32_t lo, hi, end;
    int nextIn;   // rows[hi], or INT_MAX past the column's end
    int nextOut;  // rows[lo] while the window holds a source, else INT_MAX
};

// Windows of columns [x0, x1) before their first row.
void open_windows(ColumnSources const& sources, int x0, int x1, SourceWindow* windows);

// The columns [x0, x1) of an accumulation row, in the frame of the source
// columns; the row's first cell is column x0's.
struct DestColumns {
    int x0, x1;
};

// The sources of columns [x0, x1) that reach accumulation row Y, added to
// that row's cells `cols`: column by column, each column's top to bottom,
// which is the order in which a source-by-source scatter reaches any cell of
// the row. Each sum is float(double(cell) + kernel value), the kernel being
// the combined 3 n^2 doubles. Call for rows in ascending order after
// open_windows.
void scatter_row(float* accRow, int Y, int x0, int x1, DestColumns cols, double const* kernel,
                 int n, int const* rows, SourceWindow* windows);

// The unwatched row path's sources: column x's sources within reach of the
// row being scattered, in a ring of n slots that is written twice (at slot
// and slot + n), so that they are always rows[x * 2n + head[x] .. + count[x])
// in ascending order.
struct SourceRings {
    int* rows;
    std::uint32_t* head;
    std::uint32_t* count;
    std::size_t stride;  // 2n
};

// Row Y of the unwatched path, as scatter_row does it, from the rings: the
// columns with a bit in `active` (from column 0), left to right.
void scatter_row_from_rings(float* accRow, int Y, int width, double const* kernel, int n,
                            SourceRings const& rings, std::uint64_t const* active);

// Composes `count` pixels: pixel i has its accumulated RGB at acc + i *
// accStep and its RGBA at src + i * pixelStep and dst + i * pixelStep. Every
// not-a-number written is the canonical one. dst may be src.
void compose_pixels(float const* acc, std::size_t accStep, float const* src, float* dst,
                    std::size_t pixelStep, std::size_t count, int useHLS);

// One bit per pixel of an RGBA row of `count` pixels, set when red, green or
// blue reaches the threshold; (count + 63) / 64 words, the last one's unused
// bits clear.
void mark_sources(float const* row, std::size_t count, float threshold, std::uint64_t* bits);

// One copy of the loops above.
struct GlowCopy {
    char const* name;
    bool (*usable)();
    void (*scatter_row)(float*, int, int, int, DestColumns, double const*, int, int const*,
                        SourceWindow*);
    void (*scatter_row_from_rings)(float*, int, int, double const*, int, SourceRings const&,
                                   std::uint64_t const*);
    void (*compose_pixels)(float const*, std::size_t, float const*, float*, std::size_t,
                           std::size_t, int);
    void (*mark_sources)(float const*, std::size_t, float, std::uint64_t*);
};

// The copies this build has, best first, and the one in use.
CopyChoice<GlowCopy>& glow_copies();

}  // namespace kel
