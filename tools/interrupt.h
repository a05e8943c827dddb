// Ctrl-C handling: SIGINT only raises a flag. Long work polls it (the glow
// through the library's interrupt callback, texture rendering between rows),
// stops, and the command exits with status 130 without writing its output.
// A second SIGINT does not wait for the poll: the process exits at once.
#ifndef KELRMA_TOOL_INTERRUPT_H
#define KELRMA_TOOL_INTERRUPT_H

#include <string>

namespace kelrma_tool {

void install_interrupt_handler();
bool interrupted();
// Throws a ToolError with status 130 when a SIGINT has arrived.
void throw_if_interrupted();

// A second SIGINT exits at once (status 130). While a guard lives, that exit
// first removes the temporary file it names. One at a time.
class TempFileGuard {
public:
    TempFileGuard() = default;
    ~TempFileGuard();
    void set(std::string const& path);
    TempFileGuard(TempFileGuard const&) = delete;
    TempFileGuard& operator=(TempFileGuard const&) = delete;
};

}  // namespace kelrma_tool

#endif
