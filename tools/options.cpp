/*
 * Turns option texts into colours, ramp keys, regions and numbers, and supplies the CLI11
 * validators that go with them. The parsers throw std::invalid_argument, and the validators run
 * those same parsers, drop the result and hand the exception's text to CLI11 as the error message.
 * A value that passes its check therefore parses later by the same rules. The numeric parsers
 * share one strict text-to-double step, which refuses partial matches and values that are not
 * finite.
 */
#include "options.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "srgb.h"

namespace kelrma_tool {

namespace {

// The whole text as one finite number.
bool to_double(std::string const& text, double& out) {
    // strtod() would skip leading spaces, so they are refused by hand; "1, 2, 3" therefore fails
    // as a colour at its second part.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    // strtod() leaves errno alone on success, so an old ERANGE would otherwise be taken for this
    // call's. `out` is written only when the whole text is valid.
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Empty parts are kept, so callers can count separators: "1,,2" gives three parts, the middle one
// empty, and an empty text gives one empty part.
std::vector<std::string> split(std::string const& text, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(sep, start);
        parts.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// CLI11 takes an empty string as acceptance and other text as the error, so `parse` must throw
// with a message that is not empty. It is captured by value because the validator outlives this
// call.
CLI::Validator make_check(std::function<void(std::string const&)> parse, std::string const& name) {
    return CLI::Validator(
        [parse](std::string& value) -> std::string {
            try {
                parse(value);
                return "";
            } catch (std::exception const& e) {
                return e.what();
            }
        },
        name);
}

}  // namespace

Text3DRGB parse_colour(std::string const& text) {
    if (!text.empty() && text[0] == '#') {
        if (text.size() != 7) throw std::invalid_argument("colour '" + text + "' is not #rrggbb");
        float c[3];
        for (int i = 0; i < 3; ++i) {
            // Digit pairs start at 1, 3 and 5, after the '#'. In "#ff8000" they give 15 * 16 + 15
            // = 255, 8 * 16 + 0 = 128 and 0, each then decoded to linear.
            int hi = hex_digit(text[1 + 2 * i]), lo = hex_digit(text[2 + 2 * i]);
            if (hi < 0 || lo < 0)
                throw std::invalid_argument("colour '" + text + "' is not #rrggbb");
            c[i] = srgb_decode8(std::uint8_t(hi * 16 + lo));
        }
        return {c[0], c[1], c[2]};
    }
    std::vector<std::string> parts = split(text, ',');
    double v[3];
    if (parts.size() != 3 || !to_double(parts[0], v[0]) || !to_double(parts[1], v[1]) ||
        !to_double(parts[2], v[2]))
        throw std::invalid_argument("colour '" + text + "' is neither #rrggbb nor r,g,b");
    // Only the magnitude is limited, so negative components and ones above 1 pass.
    for (double x : v)
        if (std::fabs(x) > 1e6)
            throw std::invalid_argument("colour '" + text + "' is out of range");
    return {float(v[0]), float(v[1]), float(v[2])};
}

ColorCursor parse_key(std::string const& text) {
    std::size_t at = text.rfind('@');
    if (at == std::string::npos)
        throw std::invalid_argument("key '" + text + "' is not colour@position");
    double position;
    if (!to_double(text.substr(at + 1), position) || std::fabs(position) > 1e6)
        throw std::invalid_argument("key '" + text + "' has no valid position after '@'");
    return {parse_colour(text.substr(0, at)), float(position)};
}

void parse_ramp(std::vector<std::string> const& keys, ColorCursor (&ramp)[5]) {
    if (keys.empty() || keys.size() > 5)
        throw std::invalid_argument("a ramp takes one to five keys");
    // All five slots are written, so nothing of the ramp's earlier content survives; unused ones
    // become black at position -1. If a key throws, the slots before it have already been
    // replaced.
    for (std::size_t i = 0; i < 5; ++i)
        ramp[i] = i < keys.size() ? parse_key(keys[i]) : ColorCursor{{0.0f, 0.0f, 0.0f}, -1.0f};
}

Region parse_region(std::string const& text) {
    std::vector<std::string> parts = split(text, ',');
    double v[4];
    if (parts.size() != 4) throw std::invalid_argument("region '" + text + "' is not x0,y0,x1,y1");
    for (int i = 0; i < 4; ++i)
        if (!to_double(parts[i], v[i]) || std::fabs(v[i]) > 1e7)
            throw std::invalid_argument("region '" + text + "' is not four numbers x0,y0,x1,y1");
    // Only equal edges count as empty. Corners in reversed order pass and are returned as given,
    // so callers must not assume x0 < x1.
    if (v[0] == v[2] || v[1] == v[3]) throw std::invalid_argument("region '" + text + "' is empty");
    return {v[0], v[1], v[2], v[3]};
}

CLI::Validator colour_check() {
    return make_check([](std::string const& s) { parse_colour(s); }, "COLOUR");
}
CLI::Validator key_check() {
    return make_check([](std::string const& s) { parse_key(s); }, "COLOUR@POS");
}
CLI::Validator region_check() {
    return make_check([](std::string const& s) { parse_region(s); }, "X0,Y0,X1,Y1");
}
CLI::Validator finite_check() {
    return make_check(
        [](std::string const& s) {
            double v;
            if (!to_double(s, v)) throw std::invalid_argument("'" + s + "' is not a finite number");
        },
        "");
}

CLI::Validator integer_check() {
    return make_check(
        [](std::string const& s) {
            char* end = nullptr;
            errno = 0;
            // strtol() stops at the first character it cannot use: "1e3" reads as 1 with `end` at
            // the 'e', which the whole-text test below refuses.
            const long v = std::strtol(s.c_str(), &end, 10);
            if (s.empty() || std::isspace(static_cast<unsigned char>(s[0])) ||
                end != s.c_str() + s.size())
                throw std::invalid_argument("'" + s + "' is not an integer");
            // long may be wider than int, so the int limits are tested as well as ERANGE. This
            // comes after the shape test, so a long run of digits with a letter in it is "not an
            // integer".
            if (errno == ERANGE || v < INT_MIN || v > INT_MAX)
                throw std::invalid_argument("'" + s + "' is out of range");
        },
        "");
}

// `value` must hold its default before the call, because capture_default_str() reads it there, and
// must outlive parsing, because CLI11 stores the result through the reference. The integer check
// precedes the range so that its message comes first.
CLI::Option* add_int(CLI::App& app, std::string const& name, int& value, std::string const& help,
                     int lo, int hi) {
    return app.add_option(name, value, help)
        ->capture_default_str()
        ->check(integer_check())
        ->check(CLI::Range(lo, hi));
}

CLI::Option* show_list_default(CLI::Option* option, std::vector<std::string> const& values) {
    std::string text;
    // The separator is skipped while the text is still empty, so "a" and "b" become "a b" with no
    // leading space.
    for (auto const& v : values) text += (text.empty() ? "" : " ") + v;
    return option->default_str(text);
}

// `value` has the same needs as in add_int(): set beforehand and alive until parsing is done.
CLI::Option* add_float(CLI::App& app, std::string const& name, float& value,
                       std::string const& help, double lo, double hi) {
    return app.add_option(name, value, help)
        ->capture_default_str()
        ->check(finite_check())
        ->check(CLI::Range(lo, hi));
}

}  // namespace kelrma_tool
