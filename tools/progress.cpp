/*
 * Shows a job's progress on stderr, either by redrawing one line after a carriage return or by
 * printing a new line for each ten percent step. update() clamps and throttles the values, draw()
 * formats and prints them, and finish() ends the output, after which update() does nothing. The
 * first draw sets shown_, which tells finish() and the destructor whether there is a line to end.
 * Nothing here is locked, so a Progress must be used by one thread at a time.
 */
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

double Progress::elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Progress::update(double percent, double remaining) {
    if (style_ == ProgressStyle::Off || finished_) return;
    // Written as a negation so that not-a-number also becomes 0.
    if (!(percent >= 0.0)) percent = 0.0;
    if (percent > 100.0) percent = 100.0;
    last_percent_ = percent;
    last_remaining_ = remaining;
    auto now = std::chrono::steady_clock::now();
    if (now - start_ < delay_) return;
    if (style_ == ProgressStyle::Bar) {
        if (shown_ && now - last_draw_ < std::chrono::milliseconds(50)) return;
        last_draw_ = now;
        draw(percent, remaining);
    } else {
        // 37.4 percent gives 3. The stored value starts at -1, so the first update after the delay
        // prints a line.
        int decile = int(percent / 10.0);
        if (decile == last_line_decile_) return;
        last_line_decile_ = decile;
        draw(percent, remaining);
    }
}

void Progress::finish() {
    if (style_ == ProgressStyle::Off || finished_) return;
    if (shown_) {
        // In Lines style an update at 100 percent has already set the decile to 10, so the last
        // line is not printed twice.
        if (style_ == ProgressStyle::Bar || last_line_decile_ < 10) draw(100.0, -1.0);
        if (style_ == ProgressStyle::Bar) std::fputc('\n', stderr);
    }
    finished_ = true;
}

void Progress::draw(double percent, double remaining) {
    shown_ = true;
    std::string times = duration_text(elapsed());
    if (remaining >= 0.0 && percent < 100.0)
        times += ", about " + duration_text(remaining) + " left";
    if (style_ == ProgressStyle::Lines) {
        if (percent >= 100.0) last_line_decile_ = 10;
        std::fprintf(stderr, "%s: %5.1f%%  (%s)\n", label_.c_str(), percent, times.c_str());
        return;
    }
    constexpr int kWidth = 40;
    // Rounds down, so the bar is full only at 100 percent; 50 percent fills 20 of the 40 cells.
    int filled = int(percent / 100.0 * kWidth);
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = '\0';
    char line[256];
    int const length = std::snprintf(line, sizeof line, "%s [%s] %5.1f%%  %s", label_.c_str(), bar,
                                     percent, times.c_str());
    std::size_t const width = length > 0 ? std::size_t(length) : 0;
    // Blanks over what a longer line before left behind.
    int const pad = last_width_ > width ? int(last_width_ - width) : 0;
    last_width_ = width;
    std::fprintf(stderr, "\r%s%*s", line, pad, "");
    std::fflush(stderr);
}

std::string duration_text(double seconds) {
    if (!(seconds >= 0.0)) seconds = 0.0;
    // Rounded before it is split into units, so 59.6 gives "1 min 00 s" and not "60 s".
    long const s = long(seconds + 0.5);
    char text[48];
    if (s < 60) std::snprintf(text, sizeof text, "%ld s", s);
    else if (s < 3600) std::snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
    else std::snprintf(text, sizeof text, "%ld h %02ld min", s / 3600, s % 3600 / 60);
    return text;
}

void report_written(std::string const& path, int width, int height, double seconds, bool quiet) {
    if (quiet) return;
    std::fprintf(stderr, "wrote %s (%d \u00d7 %d, %.1f s)\n", path.c_str(), width, height, seconds);
}

}  // namespace kelrma_tool
