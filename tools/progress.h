// Progress on stderr: a redrawn bar on a terminal, plain lines otherwise
// (one per ten percent, for logs), or nothing.
#ifndef KELRMA_TOOL_PROGRESS_H
#define KELRMA_TOOL_PROGRESS_H

#include <chrono>
#include <cstddef>
#include <string>

namespace kelrma_tool {

enum class ProgressStyle {
    Off,
    Bar,
    Lines
};

// Bar when stderr is a terminal, otherwise `otherwise`; Off when quiet.
ProgressStyle progress_style(bool quiet, ProgressStyle otherwise);

class Progress {
public:
    // With a delay, nothing is shown until that much time has passed, so
    // quick jobs stay silent.
    Progress(std::string label, ProgressStyle style,
             std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    ~Progress();
    Progress(Progress const&) = delete;
    Progress& operator=(Progress const&) = delete;

    // percent in [0, 100]; the bar is redrawn at most 20 times a second.
    // The line shows the time since the start and, when remaining is not
    // negative, that estimate of the seconds left.
    void update(double percent, double remaining = -1.0);
    // Seconds since the start.
    double elapsed() const;
    // Draws 100 % (when anything was shown) and ends the line.
    void finish();

private:
    void draw(double percent, double remaining);

    std::string label_;
    ProgressStyle style_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_draw_;
    std::chrono::milliseconds delay_;
    bool shown_ = false;
    bool finished_ = false;
    int last_line_decile_ = -1;
    double last_percent_ = 0.0;
    double last_remaining_ = -1.0;
    std::size_t last_width_ = 0;
};

// "12 s", "3 min 05 s", "2 h 10 min".
std::string duration_text(double seconds);

// Seconds from start to now.
inline double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The line every command ends with when it has written its image, unless
// quiet: "wrote FILE (W × H, T s)" on stderr.
void report_written(std::string const& path, int width, int height, double seconds, bool quiet);

}  // namespace kelrma_tool

#endif
