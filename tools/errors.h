// The tool reports every failure as one line on stderr and a non-zero exit
// status; ToolError carries both to main.
#ifndef KELRMA_TOOL_ERRORS_H
#define KELRMA_TOOL_ERRORS_H

#include <stdexcept>
#include <string>

namespace kelrma_tool {

enum ExitStatus : int {
    kExitOk = 0,
    kExitFailure = 1,       // bad input file, unwritable output, ...
    kExitUsage = 2,         // bad command line
    kExitInterrupted = 130  // SIGINT, as a shell reports it
};

class ToolError : public std::runtime_error {
public:
    explicit ToolError(std::string const& message, int status = kExitFailure)
        : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

}  // namespace kelrma_tool

#endif
