// Internal: the glow filter's callbacks into the host that are not about
// pixels: the interrupt poll before each column, the progress report after
// it and the closing rule.
#pragma once

#include <KELRmaShaders.h>

#include <cstdint>
#include <limits>

namespace kel {

class Watch {
public:
    Watch(GlowProgressCallback progress, GlowInterruptCallback interrupt, int width, int height)
        : progress_(progress),
          interrupt_(interrupt),
          height_(height),
          total_(2 * static_cast<std::int64_t>(width) * height) {}

    // Whether anything can see the filter before it returns.
    bool watched() const { return progress_ != nullptr || interrupt_ != nullptr; }

    // The poll before a column: true when the host asks to stop.
    bool stop_requested() const { return interrupt_ != nullptr && interrupt_() != 0; }

    // After a column of either pass: reported when the percentage done rose
    // by more than 1.5 points since the last report.
    void column_done() {
        if (progress_ == nullptr) return;
        done_ += height_;
        // 0 / 0 for an image without rows: no comparison holds, no report.
        const float p = total_ == 0 ? std::numeric_limits<float>::quiet_NaN()
                                    : static_cast<float>(static_cast<double>(done_) * 100.0 /
                                                         static_cast<double>(total_));
        if (static_cast<double>(p) - static_cast<double>(reported_) > 1.5) report(p);
    }

    // After both passes, also after an interruption: 100 when it was not
    // reported yet and one more poll answers zero.
    void close() {
        if (progress_ != nullptr && reported_ < 100.0f && interrupt_ != nullptr &&
            interrupt_() == 0)
            report(100.0f);
    }

private:
    void report(float p) {
        progress_("  %5.1f%%    filtering glow image", static_cast<double>(p));
        reported_ = p;
    }

    GlowProgressCallback progress_;
    GlowInterruptCallback interrupt_;
    std::int64_t height_;
    std::int64_t total_;
    std::int64_t done_ = 0;
    float reported_ = 0.0f;
};

}  // namespace kel
