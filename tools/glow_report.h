// The percentage a glow progress report carries: the library formats each
// report as "  42.0%    filtering glow image", the number first.
#ifndef KELRMA_TOOL_GLOW_REPORT_H
#define KELRMA_TOOL_GLOW_REPORT_H

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace kelrma_tool {

// False for a report that does not start with a number.
inline bool glow_report_percent(char const* format, va_list args, double& percent) {
    char text[160];
    std::vsnprintf(text, sizeof text, format, args);
    char* end = nullptr;
    percent = std::strtod(text, &end);
    return end != text;
}

}  // namespace kelrma_tool

#endif
