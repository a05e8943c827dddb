// The lines a shell command prints, without their line ends: how the export
// and import checks read nm's listing of the shared library.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kel_test {

inline std::vector<std::string> command_lines(const std::string& cmd) {
    std::vector<std::string> lines;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return lines;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) {
        std::string line(buf);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        lines.push_back(line);
    }
    pclose(p);
    return lines;
}

}  // namespace kel_test
