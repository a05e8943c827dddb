#include <cstdio>
#include <string>

#include "KELRmaShadersVersion.h"
#include "commands.h"
#include "errors.h"
#include "interrupt.h"

namespace kelrma_tool {

namespace {

std::string one_line(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

void print_error(std::string const& message) {
    std::fprintf(stderr, "kelrma: error: %s\n", one_line(message).c_str());
}

// CLI11 says "The following argument was not expected: foo" for a texture it
// does not know; name the choices instead.
bool unknown_texture(std::vector<std::string> const& args) {
    if (args.size() < 2 || args[0] != "texture" || args[1].empty() || args[1][0] == '-')
        return false;
    for (auto const& name : texture_names())
        if (args[1] == name) return false;
    std::string choices;
    for (auto const& name : texture_names()) choices += (choices.empty() ? "" : ", ") + name;
    print_error("unknown texture '" + args[1] + "' (choose from " + choices + ")");
    return true;
}

// CLI11 says "A subcommand is required" for a first word it does not know;
// name the word and the commands instead.
bool unknown_command(std::vector<std::string> const& args) {
    static char const* const commands[] = {"texture", "glow", "scene", "gallery"};
    if (args.empty() || args[0].empty() || args[0][0] == '-') return false;
    std::string choices;
    for (char const* name : commands) {
        if (args[0] == name) return false;
        choices += (choices.empty() ? "" : ", ") + std::string(name);
    }
    print_error("unknown command '" + args[0] + "' (choose from " + choices +
                "; see kelrma --help)");
    return true;
}

// Where to look for help: the command as far as the words name subcommands.
std::string help_hint(std::vector<std::string> const& args) {
    std::string hint = "kelrma";
    if (!args.empty() &&
        (args[0] == "texture" || args[0] == "glow" || args[0] == "scene" || args[0] == "gallery")) {
        hint += " " + args[0];
        if (args[0] == "texture" && args.size() > 1)
            for (auto const& name : texture_names())
                if (args[1] == name) hint += " " + name;
    }
    return "see " + hint + " --help";
}

}  // namespace

int run_cli(std::vector<std::string> const& args) {
    if (unknown_command(args) || unknown_texture(args)) return kExitUsage;

    CLI::App app{"Preview the KELRmaShaders textures, noises and glow filter.", "kelrma"};
    app.set_version_flag("--version", std::string("kelrma ") + KELRMASHADERS_VERSION_STRING);
    app.require_subcommand(1);
    // A repeated option takes its last value, so a command can be varied by
    // appending to it. Subcommands inherit this.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.get_formatter()->column_width(34);
    std::vector<std::unique_ptr<Command>> commands;
    commands.push_back(add_texture_command(app));
    commands.push_back(add_glow_command(app));
    commands.push_back(add_scene_command(app));
    commands.push_back(add_gallery_command(app));

    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (CLI::CallForHelp const& e) {
        return app.exit(e);
    } catch (CLI::CallForAllHelp const& e) {
        return app.exit(e);
    } catch (CLI::CallForVersion const& e) {
        return app.exit(e);
    } catch (CLI::ParseError const& e) {
        print_error(std::string(e.what()) + " (" + help_hint(args) + ")");
        return kExitUsage;
    }

    try {
        for (auto& command : commands) {
            if (command->parsed()) {
                command->run();
                break;
            }
        }
    } catch (ToolError const& e) {
        if (e.status() == kExitInterrupted) {
            std::fprintf(stderr, "kelrma: interrupted, no output written\n");
        } else {
            print_error(e.what());
        }
        return e.status();
    } catch (std::exception const& e) {
        print_error(e.what());
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace kelrma_tool
