// The shared library takes no inexact function from the C maths library,
// whose results differ between platforms: it has its own exp, pow, sin and
// cos. Exact ones (fmod, sqrt, the min and max) give the same bits everywhere
// and may stay.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "command_lines.h"

namespace {

std::set<std::string> imported_symbols() {
    std::set<std::string> out;
    for (std::string const& line : kel_test::command_lines(
             std::string("nm -D --undefined-only '") + KELRMA_LIBRARY_PATH + "'")) {
        // "<type> <name>[@version]", the type after padding.
        const auto last = line.rfind(' ');
        std::string name = last == std::string::npos ? line : line.substr(last + 1);
        const auto at = name.find('@');
        if (at != std::string::npos) name.erase(at);
        if (!name.empty()) out.insert(name);
    }
    return out;
}

// The double, float and long double forms of every inexact function of
// <math.h> and glibc's extensions, and their "_finite" entry points.
std::set<std::string> inexact_maths_functions() {
    const char* const names[] = {"acos",   "asin",     "atan",   "atan2", "cos",   "sin",   "tan",
                                 "sincos", "acosh",    "asinh",  "atanh", "cosh",  "sinh",  "tanh",
                                 "exp",    "exp2",     "exp10",  "expm1", "log",   "log10", "log2",
                                 "log1p",  "pow",      "pow10",  "cbrt",  "hypot", "erf",   "erfc",
                                 "lgamma", "lgamma_r", "tgamma", "gamma", "j0",    "j1",    "jn",
                                 "y0",     "y1",       "yn"};
    std::set<std::string> out;
    for (const char* n : names)
        for (const char* suffix : {"", "f", "l"}) {
            const std::string base = std::string(n) + suffix;
            out.insert(base);
            out.insert("__" + base + "_finite");
        }
    return out;
}

TEST(Imports, NoInexactMathsFunction) {
    const auto imported = imported_symbols();
    ASSERT_TRUE(imported.count("malloc")) << "nm listed no imports of " << KELRMA_LIBRARY_PATH;
    const auto inexact = inexact_maths_functions();
    for (const auto& s : imported) EXPECT_FALSE(inexact.count(s)) << "imports " << s;
}

}  // namespace
