// The shared library exports exactly the public functions, under exactly the
// signatures the header declares: a leaked internal, a missing export or a
// changed parameter type fails here.
#include <KELRmaShaders.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>

#include "command_lines.h"

// The export check reads an ELF library's dynamic symbols with nm. Where the
// build has no such library (a DLL, whose export table the packaging tests
// read, or a static archive) CMake leaves the paths undefined.
#if defined(KELRMA_LIBRARY_PATH)
namespace {

std::set<std::string> read_lines(const std::string& path) {
    std::set<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.insert(line);
    return out;
}

std::set<std::string> exported_symbols() {
    std::set<std::string> out;
    for (std::string const& line : kel_test::command_lines(
             std::string("nm -D --defined-only --demangle '") + KELRMA_LIBRARY_PATH + "'")) {
        // "<address> <type> <name>"; the name may contain spaces.
        const auto first = line.find(' ');
        if (first == std::string::npos) continue;
        const auto second = line.find(' ', first + 1);
        if (second == std::string::npos) continue;
        out.insert(line.substr(second + 1));
    }
    return out;
}

}  // namespace

TEST(Exports, ExactlyThePublicFunctions) {
    const auto expected = read_lines(KELRMA_EXPECTED_EXPORTS);
    ASSERT_EQ(expected.size(), 38u) << "the expected list itself is damaged";
    const auto actual = exported_symbols();
    ASSERT_FALSE(actual.empty()) << "nm found no symbols in " << KELRMA_LIBRARY_PATH;
    for (const auto& s : expected) EXPECT_TRUE(actual.count(s)) << "missing export: " << s;
    for (const auto& s : actual) EXPECT_TRUE(expected.count(s)) << "unexpected export: " << s;
}
#endif

TEST(ModuleFrame, MarkerAndWood) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(NORVANE_ZORB_INTERNAL_KELRmaShaders(), 1);
    float out[4] = {1.5f, -2.0f, 3.25f, 7.0f};
    const float in[2] = {0.0f, 1.0f};
    const float a = 1.0f;
    const int n = 3;
    EXPECT_EQ(Wood(a, a, a, n, a, a, in, in, out), 0);
    EXPECT_EQ(out[0], 1.5f);
    EXPECT_EQ(out[1], -2.0f);
    EXPECT_EQ(out[2], 3.25f);
    EXPECT_EQ(out[3], 7.0f);
    EXPECT_EQ(Wood(a, a, a, n, a, a, nullptr, nullptr, nullptr), 0);
}
