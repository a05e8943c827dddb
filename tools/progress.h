// Progress on stderr: a redrawn bar on a terminal, plain lines otherwise
// (one per ten percent, for logs), or nothing.
#ifndef KELRMA_TOOL_PROGRESS_H
#define KELRMA_TOOL_PROGRESS_H

#include <chrono>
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
    void update(double percent);
    // Draws 100 % (when anything was shown) and ends the line.
    void finish();

private:
    void draw(double percent);

    std::string label_;
    ProgressStyle style_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_draw_;
    std::chrono::milliseconds delay_;
    bool shown_ = false;
    bool finished_ = false;
    int last_line_decile_ = -1;
    double last_percent_ = 0.0;
};

}  // namespace kelrma_tool

#endif
