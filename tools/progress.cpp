#include "progress.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

namespace kelrma_tool {

ProgressStyle progress_style(bool quiet, ProgressStyle otherwise) {
    if (quiet) return ProgressStyle::Off;
    return isatty(STDERR_FILENO) ? ProgressStyle::Bar : otherwise;
}

Progress::Progress(std::string label, ProgressStyle style, std::chrono::milliseconds delay)
    : label_(std::move(label)),
      style_(style),
      start_(std::chrono::steady_clock::now()),
      last_draw_(start_),
      delay_(delay) {}

Progress::~Progress() {
    // An interrupted or failed job still leaves the terminal on a fresh line.
    if (style_ == ProgressStyle::Bar && shown_ && !finished_) std::fputc('\n', stderr);
}

void Progress::update(double percent) {
    if (style_ == ProgressStyle::Off || finished_) return;
    if (!(percent >= 0.0)) percent = 0.0;
    if (percent > 100.0) percent = 100.0;
    last_percent_ = percent;
    auto now = std::chrono::steady_clock::now();
    if (now - start_ < delay_) return;
    if (style_ == ProgressStyle::Bar) {
        if (shown_ && now - last_draw_ < std::chrono::milliseconds(50)) return;
        last_draw_ = now;
        draw(percent);
    } else {
        int decile = int(percent / 10.0);
        if (decile == last_line_decile_) return;
        last_line_decile_ = decile;
        draw(percent);
    }
}

void Progress::finish() {
    if (style_ == ProgressStyle::Off || finished_) return;
    if (shown_) {
        if (style_ == ProgressStyle::Bar || last_line_decile_ < 10) draw(100.0);
        if (style_ == ProgressStyle::Bar) std::fputc('\n', stderr);
    }
    finished_ = true;
}

void Progress::draw(double percent) {
    shown_ = true;
    if (style_ == ProgressStyle::Lines) {
        if (percent >= 100.0) last_line_decile_ = 10;
        std::fprintf(stderr, "%s: %5.1f%%\n", label_.c_str(), percent);
        return;
    }
    constexpr int kWidth = 40;
    int filled = int(percent / 100.0 * kWidth);
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = '\0';
    std::fprintf(stderr, "\r%s [%s] %5.1f%%", label_.c_str(), bar, percent);
    std::fflush(stderr);
}

}  // namespace kelrma_tool
