// The shared libraries take no inexact function from the C maths library,
// whose results differ between platforms: they have their own exp, pow, sin
// and cos. Exact ones (fmod, sqrt, the min and max) give the same bits
// everywhere and may stay.
//
// One known exception: the array library's fast glow runs kissfft, which
// makes its twiddle factors with the complex exponential. That mode is an
// approximation within a stated bound, not bit-exact, so its last bits may
// differ between platforms; the exact glow and everything else stay free of
// such calls, and any other import fails here.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "command_lines.h"

namespace {

std::set<std::string> imported_symbols(char const* library) {
    std::set<std::string> out;
    for (std::string const& line :
         kel_test::command_lines(std::string("nm -D --undefined-only '") + library + "'")) {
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
// <math.h>, <complex.h> and glibc's extensions, and their "_finite" entry
// points.
std::set<std::string> inexact_maths_functions() {
    const char* const names[] = {
        "acos",  "asin",  "atan",   "atan2",  "cos",    "sin",      "tan",    "sincos",
        "acosh", "asinh", "atanh",  "cosh",   "sinh",   "tanh",     "exp",    "exp2",
        "exp10", "expm1", "log",    "log10",  "log2",   "log1p",    "pow",    "pow10",
        "cbrt",  "hypot", "erf",    "erfc",   "lgamma", "lgamma_r", "tgamma", "gamma",
        "j0",    "j1",    "jn",     "y0",     "y1",     "yn",       "cexp",   "clog",
        "cpow",  "csin",  "ccos",   "ctan",   "csinh",  "ccosh",    "ctanh",  "casin",
        "cacos", "catan", "casinh", "cacosh", "catanh", "cabs",     "carg"};
    std::set<std::string> out;
    for (const char* n : names)
        for (const char* suffix : {"", "f", "l"}) {
            const std::string base = std::string(n) + suffix;
            out.insert(base);
            out.insert("__" + base + "_finite");
        }
    return out;
}

void expect_no_inexact_import(char const* library, std::set<std::string> const& allowed) {
    const auto imported = imported_symbols(library);
    ASSERT_TRUE(imported.count("malloc")) << "nm listed no imports of " << library;
    const auto inexact = inexact_maths_functions();
    for (const auto& s : imported)
        EXPECT_FALSE(inexact.count(s) && !allowed.count(s)) << library << " imports " << s;
}

TEST(Imports, NoInexactMathsFunction) { expect_no_inexact_import(KELRMA_LIBRARY_PATH, {}); }

TEST(Imports, ArrayLibraryOnlyTheFastGlowsComplexExponential) {
    expect_no_inexact_import(KELRMA_ARRAY_LIBRARY_PATH, {"cexp"});
}

}  // namespace
