// Internal: the glow's accumulation pass. The glow sources are found and
// kept per column; the combined kernel is scattered around them a run of
// columns at a time, each run as large as a fixed amount of work, so that
// the polls between columns are never long behind the work they watch.
#pragma once

#include <KELRmaShaders.h>

#include <cstddef>
#include <cstdint>

#include "glow/buffer.h"
#include "glow/copies.h"
#include "glow/watch.h"

namespace kel {

// What every scatter reads: the combined kernel (3 n^2 doubles, G * glow +
// T * ring per cell and channel) and the image's sides.
struct ScatterShape {
    double const* kernel;
    int n;
    int width;
    int height;
};

// Where the accumulation pass finds each column's glow sources: read(x)
// makes column x's available through columns(), in the frame of the image's
// columns, until the run they belong to is scattered.
class SourceReader {
public:
    virtual ~SourceReader() = default;
    virtual void read(int x) = 0;
    virtual ColumnSources columns() const = 0;
    std::size_t count(int x) const {
        const ColumnSources c = columns();
        return c.start[static_cast<std::size_t>(x) + 1] - c.start[static_cast<std::size_t>(x)];
    }
    virtual SourceWindow* windows() = 0;
    // Whether the sources read must be scattered before the next column.
    virtual bool full() const { return false; }
    // The sources read so far were scattered.
    virtual void scattered() {}
};

// The array form's sources, every column's, found in one pass along the
// rows before the first column.
class SourceTable final : public SourceReader {
public:
    // From a width x height rectangle of RGBA pixels whose rows lie
    // rowPixels pixels apart. False when its memory could not be obtained.
    bool build(float const* src, std::size_t rowPixels, std::size_t width, std::size_t height,
               float threshold);
    void read(int) override {}
    ColumnSources columns() const override { return {start_.get(), rows_.get()}; }
    SourceWindow* windows() override { return windows_.get(); }

private:
    Block<std::size_t> start_;
    Block<int> rows_;
    Block<SourceWindow> windows_;
};

// The sources read through the pixel callback, pixel by pixel, a column at
// a time, into a buffer that holds at least one column's.
class CallbackSources final : public SourceReader {
public:
    CallbackSources(void* source, GlowPixelCallback readPixel, float threshold)
        : source_(source), readPixel_(readPixel), threshold_(threshold) {}
    // False when its memory could not be obtained; called before any
    // callback.
    bool obtain_memory(int width, int height);
    void read(int x) override;
    ColumnSources columns() const override { return {start_.get(), rows_.get()}; }
    SourceWindow* windows() override { return windows_.get(); }
    bool full() const override { return fill_ + height_ > capacity_; }
    void scattered() override { fill_ = 0; }

private:
    void* source_;
    GlowPixelCallback readPixel_;
    float threshold_;
    std::size_t height_ = 0, capacity_ = 0, fill_ = 0;
    Block<std::size_t> start_;
    Block<int> rows_;
    Block<SourceWindow> windows_;
};

// The unwatched row path's sources: the source bits of the last n + 1 rows
// (the row leaving the reach of the current one, and the n within it) and
// each column's sources within reach, in rings.
class RowSources {
public:
    // False when its memory could not be obtained.
    bool obtain_memory(std::size_t width, std::size_t height, int n);
    SourceRings rings() { return {rows_.get(), head_.get(), count_.get(), 2 * std::size_t{n_}}; }
    // Row y's bits, for mark_sources to fill.
    std::uint64_t* bits(int y) {
        return bits_.get() + static_cast<std::size_t>(y) % slots_ * words_;
    }
    // Row y's sources (its bits marked) come into reach of their columns.
    void enter(int y);
    // Row y's sources go out of reach; they are the oldest of their columns.
    void leave(int y);
    // The columns with a source in rows top to bottom, one bit each.
    std::uint64_t const* active(int top, int bottom);

private:
    std::size_t words_ = 0, slots_ = 0;
    std::uint32_t n_ = 0;  // ring slots a column
    Block<std::uint64_t> bits_, active_;
    Block<int> rows_;
    Block<std::uint32_t> head_, count_;
};

// The sources of columns [x0, x1) scattered into the whole-image
// accumulation buffer, row after row over the rows they reach.
void scatter_columns(float* acc, ScatterShape const& shape, ColumnSources const& sources, int x0,
                     int x1, SourceWindow* windows);

// The accumulation pass of the watched forms: the columns in runs, with a
// poll before every column and a report after it. A poll that asks to stop
// ends the pass; the columns read until then are scattered.
void accumulate_columns(float* acc, ScatterShape const& shape, SourceReader& reader, Watch& watch);

}  // namespace kel
