#include "glow/accumulate.h"

#include "base/portable.h"

namespace kel {
namespace {

// A run of columns is scattered once its sources hold this many kernel cells
// (sources x n^2), so a poll that asks to stop is answered at most this work
// plus one column's late.
constexpr std::uint64_t kRunCells = std::uint64_t{1} << 23;

// The callback form collects a run's sources into a buffer of at most this
// many rows (or one column's, if more), so its memory follows the image only
// while the image is small.
constexpr std::size_t kRunBufferRows = std::size_t{1} << 20;

// The columns collected since the last scatter, and their work.
class Run {
public:
    explicit Run(int n)
        : cellsPerSource_(static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n)) {}
    void add_column(std::size_t sources) {
        ++end_;
        cells_ += sources * cellsPerSource_;
    }
    bool full() const { return cells_ >= kRunCells; }
    // Scatters the run and starts the next one after it.
    void scatter(float* acc, ScatterShape const& shape, ColumnSources const& sources,
                 SourceWindow* windows) {
        if (end_ > first_) scatter_columns(acc, shape, sources, first_, end_, windows);
        first_ = end_;
        cells_ = 0;
    }

private:
    std::uint64_t cellsPerSource_;
    std::uint64_t cells_ = 0;
    int first_ = 0;
    int end_ = 0;
};

}  // namespace

bool SourceTable::build(float const* src, std::size_t rowPixels, std::size_t width,
                        std::size_t height, float threshold) {
    const std::size_t words = (width + 63) / 64;
    Block<std::uint64_t> bits = obtain<std::uint64_t>(words * height);
    start_ = obtain<std::size_t>(width + 1, true);
    windows_ = obtain<SourceWindow>(width);
    Block<std::size_t> next = obtain<std::size_t>(width);
    if (!bits || !start_ || !windows_ || !next) return false;
    for (std::size_t y = 0; y < height; ++y)
        mark_sources(src + 4 * y * rowPixels, width, threshold, bits.get() + y * words);
    // Counted per column, then placed: each column's rows come out ascending.
    for (std::size_t i = 0; i < words * height; ++i) {
        const std::size_t x0 = 64 * (i % words);
        for (std::uint64_t b = bits[i]; b != 0; b &= b - 1)
            ++start_[x0 + static_cast<std::size_t>(count_trailing_zeros(b)) + 1];
    }
    for (std::size_t x = 0; x < width; ++x) start_[x + 1] += start_[x];
    rows_ = obtain<int>(start_[width]);
    if (!rows_) return false;
    for (std::size_t x = 0; x < width; ++x) next[x] = start_[x];
    for (std::size_t i = 0; i < words * height; ++i) {
        const std::size_t x0 = 64 * (i % words);
        const int y = static_cast<int>(i / words);
        for (std::uint64_t b = bits[i]; b != 0; b &= b - 1)
            rows_[next[x0 + static_cast<std::size_t>(count_trailing_zeros(b))]++] = y;
    }
    return true;
}

bool RowSources::obtain_memory(std::size_t width, std::size_t height, int n) {
    words_ = (width + 63) / 64;
    const std::size_t side = static_cast<std::size_t>(n);
    slots_ = side + 1 < height ? side + 1 : height;
    // A column has at most one source a row: n within reach at most.
    n_ = static_cast<std::uint32_t>(side < height ? side : height);
    bits_ = obtain<std::uint64_t>(words_ * slots_);
    rows_ = obtain<int>(width * 2 * n_);
    head_ = obtain<std::uint32_t>(width, true);
    count_ = obtain<std::uint32_t>(width, true);
    active_ = obtain<std::uint64_t>(words_);
    return bits_ && rows_ && head_ && count_ && active_;
}

namespace {

// f(x) for every set bit x of a row of source bits, left to right.
template <typename F>
void for_each_source(std::uint64_t const* bits, std::size_t words, F f) {
    for (std::size_t k = 0; k < words; ++k)
        for (std::uint64_t v = bits[k]; v != 0; v &= v - 1)
            f(64 * k + static_cast<std::size_t>(count_trailing_zeros(v)));
}

}  // namespace

void RowSources::enter(int y) {
    for_each_source(bits(y), words_, [&](std::size_t x) {
        const std::size_t slot = (head_[x] + count_[x]++) % n_;
        int* ring = rows_.get() + x * 2 * n_;
        ring[slot] = ring[slot + n_] = y;
    });
}

void RowSources::leave(int y) {
    for_each_source(bits(y), words_, [&](std::size_t x) {
        head_[x] = (head_[x] + 1) % n_;
        --count_[x];
    });
}

std::uint64_t const* RowSources::active(int top, int bottom) {
    for (std::size_t k = 0; k < words_; ++k) active_[k] = 0;
    for (int y = top; y <= bottom; ++y) {
        std::uint64_t const* b = bits(y);
        for (std::size_t k = 0; k < words_; ++k) active_[k] |= b[k];
    }
    return active_.get();
}

void scatter_columns(float* acc, ScatterShape const& shape, ColumnSources const& sources, int x0,
                     int x1, SourceWindow* windows) {
    open_windows(sources, x0, x1, windows);
    int top = shape.height;
    int bottom = -1;
    for (int x = x0; x < x1; ++x) {
        const std::size_t c = static_cast<std::size_t>(x);
        if (sources.start[c] == sources.start[c + 1]) continue;
        if (sources.rows[sources.start[c]] < top) top = sources.rows[sources.start[c]];
        if (sources.rows[sources.start[c + 1] - 1] > bottom)
            bottom = sources.rows[sources.start[c + 1] - 1];
    }
    if (bottom < 0) return;
    const int r = shape.n / 2;
    const int yStart = top - r < 0 ? 0 : top - r;
    // bottom + r in 64 bits: r can be as large as half the smaller side.
    const long long last = static_cast<long long>(bottom) + r;
    const int yEnd = last >= shape.height ? shape.height - 1 : static_cast<int>(last);
    const std::size_t rowFloats = 3 * static_cast<std::size_t>(shape.width);
    for (int Y = yStart; Y <= yEnd; ++Y)
        scatter_row(acc + static_cast<std::size_t>(Y) * rowFloats, Y, x0, x1, {0, shape.width},
                    shape.kernel, shape.n, sources.rows, windows);
}

void accumulate_columns(float* acc, ScatterShape const& shape, SourceReader& reader, Watch& watch) {
    Run run(shape.n);
    for (int x = 0; x < shape.width; ++x) {
        if (watch.stop_requested()) break;
        reader.read(x);
        run.add_column(reader.count(x));
        watch.column_done();
        if (run.full() || reader.full()) {
            run.scatter(acc, shape, reader.columns(), reader.windows());
            reader.scattered();
        }
    }
    run.scatter(acc, shape, reader.columns(), reader.windows());
}

bool CallbackSources::obtain_memory(int width, int height) {
    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    height_ = h;
    capacity_ = h > kRunBufferRows ? h : (w * h < kRunBufferRows ? w * h : kRunBufferRows);
    start_ = obtain<std::size_t>(w + 1);
    windows_ = obtain<SourceWindow>(w);
    rows_ = obtain<int>(capacity_);
    return start_ && windows_ && rows_;
}

void CallbackSources::read(int x) {
    const std::size_t c = static_cast<std::size_t>(x);
    start_[c] = fill_;
    for (int y = 0; y < static_cast<int>(height_); ++y) {
        KELRgdGlowColor px{0.0f, 0.0f, 0.0f, 0.0f};
        readPixel_(source_, x, y, px);
        if (px.r >= threshold_ || px.g >= threshold_ || px.b >= threshold_) rows_[fill_++] = y;
    }
    start_[c + 1] = fill_;
}

}  // namespace kel
