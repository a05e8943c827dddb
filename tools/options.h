// Parsing of the tool's option values and small CLI11 helpers shared by the
// subcommands.
#ifndef KELRMA_TOOL_OPTIONS_H
#define KELRMA_TOOL_OPTIONS_H

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "KELRmaShaders.h"
#include "view.h"

namespace kelrma_tool {

// A colour as "#rrggbb" (8-bit sRGB, as colour pickers give it; decoded to
// linear) or "r,g,b" (three linear floats, as the library takes them).
// Throws std::invalid_argument with a message naming the value.
Text3DRGB parse_colour(std::string const& text);

// A ramp key "colour@position". A position of -1 disables the key.
ColorCursor parse_key(std::string const& text);

// Five ramp keys from one to five key strings; the missing ones disabled.
void parse_ramp(std::vector<std::string> const& keys, ColorCursor (&ramp)[5]);

// "x0,y0,x1,y1": four finite numbers, x0 != x1 and y0 != y1.
Region parse_region(std::string const& text);

// Validators with one-line messages.
CLI::Validator colour_check();
CLI::Validator key_check();
CLI::Validator region_check();
// Rejects "nan" and "inf", which CLI11's numeric ranges let through.
CLI::Validator finite_check();
// The whole text as a decimal integer ("1e3" and "12abc" are not).
CLI::Validator integer_check();

// A float option with its default shown and a closed range.
CLI::Option* add_float(CLI::App& app, std::string const& name, float& value,
                       std::string const& help, double lo, double hi);

// An int option with its default shown and a closed range. "1e3" or "12abc"
// is "not an integer" rather than out of range.
CLI::Option* add_int(CLI::App& app, std::string const& name, int& value, std::string const& help,
                     int lo, int hi);

// A list option's default as the command line takes it: space-separated
// (CLI11 would show "[a,b]", which reads as one comma-separated value).
CLI::Option* show_list_default(CLI::Option* option, std::vector<std::string> const& values);

}  // namespace kelrma_tool

#endif
