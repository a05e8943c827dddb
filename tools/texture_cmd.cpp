// `kelrma texture NAME -o FILE`: one subcommand per texture, each with the
// export's parameters and the shared image options.
#include <chrono>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "commands.h"
#include "errors.h"
#include "image_io.h"
#include "options.h"
#include "progress.h"
#include "render.h"
#include "texture.h"

namespace kelrma_tool {

namespace {

// Gives the default region the same form as a typed --region, such as "0,0,4,4", so both go
// through parse_region() in run().
std::string region_text(Region const& r) {
    std::ostringstream s;
    s << r.x0 << ',' << r.y0 << ',' << r.x1 << ',' << r.y1;
    return s.str();
}

// One texture with its subcommand and option values. CLI11 keeps references to these fields, so an
// Entry must not move once its options are added.
struct Entry {
    std::unique_ptr<Texture> texture;
    CLI::App* app = nullptr;
    std::string output;
    int width = 512;
    int height = 512;
    std::string region;
    float z = 0.0f;
    bool sphere = false;
    int threads = 0;
    bool quiet = false;
    bool half = false;

    // The options every texture shares. Without a texture (for the help of
    // `kelrma texture`) the region and slice defaults are left to each one.
    void add_common_options(CLI::App& into) {
        into.add_option("-o,--output", output, "image to write (.png or .exr)")->required();
        add_int(into, "-W,--width", width, "image width in pixels", 1, kMaxSide);
        add_int(into, "-H,--height", height, "image height in pixels", 1, kMaxSide);
        // Set before the option is added, since capture_default_str() below turns the current
        // value into the default shown in the help.
        if (texture) region = region_text(texture->default_region());
        auto* region_option =
            into.add_option("--region", region, "part of texture space shown: x0,y0,x1,y1 (y up)")
                ->check(region_check());
        if (texture) z = texture->default_z();
        auto* z_option = add_float(into, "-z,--slice", z,
                                   "z of the slice through 3D texture space shown", -1e7, 1e7);
        if (texture) {
            region_option->capture_default_str();
        } else {
            region_option->default_str("per texture");
            z_option->default_str("per texture");
        }
        into.add_flag("--sphere", sphere,
                      "shade a lit sphere with the texture instead of a flat slice");
        add_int(into, "-j,--threads", threads, "render threads (0: one per core)", 0, 1024);
        into.add_flag("-q,--quiet", quiet, "no progress bar, no line when done");
        into.add_flag("--half", half, "write EXR channels as half floats (default: float)");
    }
};

// "Options of every texture:" and one line each, as CLI11 shows options.
std::string shared_options_help() {
    // A throwaway app that is never parsed: the options are added only to be formatted, and values
    // just gives them something to bind to.
    CLI::App shared;
    Entry values;
    values.add_common_options(shared);
    CLI::Formatter formatter;
    formatter.column_width(34);
    std::string text =
        "Options of every texture (after its name; kelrma texture NAME --help "
        "lists its own and the defaults):\n";
    // CLI11 adds --help to every app by itself, so it is left out of the shared list. The false
    // marks the option as not positional.
    for (CLI::Option const* option : shared.get_options())
        if (option->get_name() != "--help") text += formatter.make_option(option, false);
    return text;
}

// Builds one Entry per texture up front, so that every texture has its own subcommand and help,
// then renders the one that was named.
class TextureCommand : public Command {
public:
    explicit TextureCommand(CLI::App& parent) {
        app_ = parent.add_subcommand("texture", "render a texture or noise to an image");
        // Exactly one texture must be named, so run() finds a parsed entry.
        app_->require_subcommand(1);
        app_->footer(shared_options_help());
        for (auto& texture : make_textures()) {
            auto entry = std::make_unique<Entry>();
            // Name and summary are read before the next line moves the texture away and leaves the
            // loop variable null.
            entry->app = app_->add_subcommand(texture->name(), texture->summary());
            entry->texture = std::move(texture);
            entry->texture->add_options(*entry->app);
            // Needs entry->texture to be set already, as the region and slice defaults come from
            // it. Coming after add_options(), the shared options are registered behind the
            // texture's own.
            entry->add_common_options(*entry->app);
            // Moves only the pointer; the Entry that the options refer to stays where it is, even
            // when the vector grows.
            entries_.push_back(std::move(entry));
        }
    }

    bool parsed() const override { return app_->parsed(); }

    void run() override {
        for (auto& e : entries_)
            if (e->app->parsed()) return run(*e);
    }

private:
    // Checks the output and size, turns the option strings into settings, then renders, writes and
    // reports. The order keeps bad arguments from costing a render.
    static void run(Entry& e) {
        auto const start = std::chrono::steady_clock::now();
        check_output_path(e.output);
        check_requested_size(e.width, e.height);
        RenderSettings settings;
        // Both calls report a bad value as std::invalid_argument. It becomes a ToolError with the
        // usage status, so it counts as a command-line mistake and not as a failed render.
        try {
            e.texture->prepare();
            settings.region = parse_region(e.region);
        } catch (std::invalid_argument const& error) {
            throw ToolError(error.what(), kExitUsage);
        }
        settings.width = e.width;
        settings.height = e.height;
        settings.z = e.z;
        settings.sphere = e.sphere;
        settings.threads = e.threads;
        // Off as the fallback means that a redirected stderr gets no progress lines, only the
        // closing report.
        settings.progress = progress_style(e.quiet, ProgressStyle::Off);
        Image image = render(*e.texture, settings);
        WriteOptions options;
        options.exr_pixels = e.half ? ExrPixels::Half : ExrPixels::Float;
        write_image(image, e.output, options);
        report_written(e.output, image.width, image.height, seconds_since(start), e.quiet);
    }

    CLI::App* app_ = nullptr;
    std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace

// Creates the textures just to ask their names, so the list keeps the order of make_textures() and
// cannot drift from the subcommands.
std::vector<std::string> texture_names() {
    std::vector<std::string> names;
    for (auto const& t : make_textures()) names.push_back(t->name());
    return names;
}

std::unique_ptr<Command> add_texture_command(CLI::App& app) {
    return std::make_unique<TextureCommand>(app);
}

}  // namespace kelrma_tool
