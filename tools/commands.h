// The subcommands. Each adds itself to the parent app and runs when it was
// the one parsed; failures are thrown as ToolError.
#ifndef KELRMA_TOOL_COMMANDS_H
#define KELRMA_TOOL_COMMANDS_H

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

namespace kelrma_tool {

class Command {
public:
    virtual ~Command() = default;
    // True when this command (or one of its own subcommands) was parsed.
    virtual bool parsed() const = 0;
    virtual void run() = 0;
};

std::unique_ptr<Command> add_texture_command(CLI::App& app);
std::unique_ptr<Command> add_glow_command(CLI::App& app);
std::unique_ptr<Command> add_scene_command(CLI::App& app);
std::unique_ptr<Command> add_gallery_command(CLI::App& app);

// Parses and runs one command line (without the program name), as main does.
// Errors are printed as one line on stderr; the result is the exit status.
int run_cli(std::vector<std::string> const& args);

// The names `kelrma texture` accepts, for messages and the gallery.
std::vector<std::string> texture_names();

}  // namespace kelrma_tool

#endif
