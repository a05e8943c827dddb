// `kelrma gallery DIR`: every texture and noise at its defaults, a few
// telling variations, the glow on the synthetic scene, and an index.html that
// shows each image with the command that made it. The commands run exactly
// as shown, from inside DIR, through the same parser as the command line.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "commands.h"
#include "errors.h"

namespace kelrma_tool {

namespace {

// One picture of the gallery. The same args vector is printed, passed to run_cli and shown on the
// page, so the command a reader sees is the command that ran. The page links to file while the
// command writes wherever its -o points, so the two names must agree in every entry.
struct Shot {
    std::string section;
    std::string file;  // what the command writes
    std::string title;
    std::vector<std::string> args;
    bool show = true;  // an image the page shows (the scene's EXR is not)
};

// The 256 by 256 size matches the 256px width the page gives these figures, so they are displayed
// at their own scale. The extra arguments go after the fixed ones, and texture("fbm", "a.png",
// {"--octaves", "3"}) ends in "-H 256 --octaves 3".
std::vector<std::string> texture(std::string const& name, std::string const& file,
                                 std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"texture", name, "-o", file, "-W", "256", "-H", "256"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// Reads scene.exr by its bare name, so the process must be inside the gallery folder and the entry
// that renders the scene must have run before.
std::vector<std::string> glow(std::string const& file, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"glow", "scene.exr", "-o", file};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// The order of the list carries meaning twice. run() executes the entries from first to last, so a
// command that reads a file must come after the one that writes it, and write_index() opens a new
// heading whenever the section changes, so entries of one section must stay next to each other.
std::vector<Shot> shots() {
    std::vector<Shot> s;
    auto add = [&](std::string section, std::string file, std::string title,
                   std::vector<std::string> args) {
        s.push_back({std::move(section), std::move(file), std::move(title), std::move(args), true});
    };
    std::string const T = "Textures", N = "Noise", S = "On a sphere", G = "Glow";
    // The name serves both as the texture to render and as the stem of its file: "marble" gives
    // marble.png. Variations need a stem of their own, or they would overwrite the default
    // picture.
    for (std::string name : {"chessboard", "marble", "rock", "veins", "veins-alternate"})
        add(T, name + ".png", name + ", defaults", texture(name, name + ".png"));
    add(T, "chessboard-bricks.png", "chessboard as bricks: row offset, three tile colours",
        texture("chessboard", "chessboard-bricks.png",
                {"--tile-width", "1.9", "--tile-height", "0.9", "--row-offset", "0.5", "--joint",
                 "#cdc5b6", "--tile", "#8f3e2a", "#a44d33", "#7d3524"}));
    add(T, "chessboard-filtered.png", "chessboard, box-filtered edges (filter width 0.1)",
        texture("chessboard", "chessboard-filtered.png",
                {"--filter-width", "0.1", "--region", "0,0,0.4,0.4"}));
    add(T, "marble-fbm.png", "marble on fBm instead of turbulence",
        texture("marble", "marble-fbm.png", {"--turbulence", "0"}));
    add(T, "rock-fbm.png", "rock on fBm, finer: a granite",
        texture("rock", "rock-fbm.png",
                {"--turbulence", "0", "--gain", "0.65", "--lacunarity", "2.3", "--region",
                 "0,0,10,10"}));
    add(T, "veins-alternate-sharp.png", "alternate veins with sharp edges (feature size 0)",
        texture("veins-alternate", "veins-alternate-sharp.png",
                {"--warp", "1", "--region", "0,0,8,8", "--feature-size", "0"}));
    add(T, "veins-straight.png", "veins without warp",
        texture("veins", "veins-straight.png", {"--warp", "0"}));

    for (std::string name : {"vnoise", "gnoise", "fbm", "turbulence"})
        add(N, name + ".png", name + ", defaults", texture(name, name + ".png"));
    add(N, "fbm-octaves-1.png", "fbm, 1 octave",
        texture("fbm", "fbm-octaves-1.png", {"--octaves", "1"}));
    add(N, "fbm-octaves-3.png", "fbm, 3 octaves",
        texture("fbm", "fbm-octaves-3.png", {"--octaves", "3"}));
    add(N, "turbulence-octaves-2.png", "turbulence, 2 octaves",
        texture("turbulence", "turbulence-octaves-2.png", {"--octaves", "2"}));
    add(N, "vnoise-2d.png", "vnoise in two dimensions",
        texture("vnoise", "vnoise-2d.png", {"-d", "2"}));

    for (std::string name : {"marble", "rock", "veins", "veins-alternate", "chessboard", "fbm"})
        add(S, "sphere-" + name + ".png", name + " on a sphere",
            texture(name, "sphere-" + name + ".png", {"--sphere"}));

    // Pushed directly because add() marks its entries as shown, and this one must have show false.
    // It has to stay ahead of the glow entries, which take scene.exr as their input.
    s.push_back({G, "scene.exr", "the HDR scene", {"scene", "-o", "scene.exr"}, false});
    add(G, "scene.png", "the HDR scene, clamped to 8 bits (before the glow)",
        {"scene", "-o", "scene.png"});
    add(G, "glow.png", "glow, defaults", glow("glow.png"));
    add(G, "glow-rays-random.png", "ray regularity 0: random rays",
        glow("glow-rays-random.png", {"--ray-regularity", "0"}));
    add(G, "glow-rays-star.png", "ray regularity 1: a regular star",
        glow("glow-rays-star.png", {"--ray-regularity", "1"}));
    add(G, "glow-cyan.png", "a coloured glow: saturation 1 (hue 190)",
        glow("glow-cyan.png", {"--hue", "190", "--saturation", "1"}));
    add(G, "glow-hls.png", "HLS colours: white-hot centres", glow("glow-hls.png", {"--hls"}));
    add(G, "glow-ring.png", "a strong, wide rainbow ring",
        glow("glow-ring.png", {"--ring-intensity", "1", "--ring-width", "1"}));
    add(G, "glow-no-rays.png", "no rays: a round glow",
        glow("glow-no-rays.png", {"--ray-length", "0"}));
    return s;
}

// Arguments as a POSIX shell needs them: '#' starts a comment at the start
// of a word.
std::string shell_word(std::string const& arg) {
    // An argument is left bare when it is not empty and holds just letters, digits and the listed
    // punctuation, so 0,0,8,8 stays as it is. An empty one must be quoted, or it would vanish from
    // the command line.
    bool plain = !arg.empty();
    for (char c : arg)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-_.,/=@+:%", c)))
            plain = false;
    if (plain) return arg;
    std::string q = "'";
    // Inside single quotes a shell takes all characters literally, so the quote itself is the one
    // special case: close the string, add an escaped quote, open it again. The word it's becomes
    // 'it'\''s', and #cdc5b6 becomes '#cdc5b6'.
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string command_line(std::vector<std::string> const& args) {
    std::string line = "kelrma";
    for (auto const& a : args) line += " " + shell_word(a);
    return line;
}

// Works in a single pass over the input, so the ampersands it adds are not escaped again. Single
// quotes pass unchanged, which is why attributes filled from it must be written in double quotes,
// as write_index() does.
std::string html(std::string const& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Builds the whole page in memory, then puts it in the current folder, so it must be called while
// InFolder is in force. Image links are bare file names, which keeps the folder movable.
void write_index(std::vector<Shot> const& all, double seconds) {
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>KELRmaShaders gallery</title>\n<style>\n"
        "body{background:#15171a;color:#d8d8d8;font:15px/1.4 sans-serif;margin:2em}\n"
        "h1,h2{font-weight:normal}\n"
        ".grid{display:flex;flex-wrap:wrap;gap:1.5em}\n"
        "figure{margin:0;width:256px}\n"
        "figure.wide{width:640px}\n"
        "img{display:block;max-width:100%;image-rendering:auto}\n"
        "figcaption{margin-top:.4em}\n"
        "code{display:block;margin-top:.3em;color:#9fc3e6;font-size:12px;word-break:break-all}\n"
        "</style>\n</head>\n<body>\n<h1>KELRmaShaders gallery</h1>\n"
        "<p>Each image was made by the command under it, run in this folder.</p>\n";
    std::string section;
    for (Shot const& shot : all) {
        // A change of section closes the previous grid, if there was one, and opens the next. The
        // empty starting value makes the first entry open a grid, which also means a section name
        // must not be empty.
        if (shot.section != section) {
            if (!section.empty()) page += "</div>\n";
            section = shot.section;
            page += "<h2>" + html(section) + "</h2>\n<div class=\"grid\">\n";
        }
        // Shell quoting comes first and HTML escaping second, so that what the browser displays,
        // and a reader copies, is the quoted shell command.
        std::string const cmd = "<code>" + html(command_line(shot.args)) + "</code>";
        if (!shot.show) {
            page += "<figure><figcaption>" + html(shot.title) + " (" + html(shot.file) +
                    ")</figcaption>" + cmd + "</figure>\n";
            continue;
        }
        // Glow and scene pictures get the 640px figure, the textures the 256px one. The subcommand
        // is the first argument, so args must not be empty.
        bool wide = shot.args[0] == "glow" || shot.args[0] == "scene";
        page += std::string("<figure") + (wide ? " class=\"wide\"" : "") + "><img src=\"" +
                html(shot.file) + "\" alt=\"" + html(shot.title) + "\"><figcaption>" +
                html(shot.title) + "</figcaption>" + cmd + "</figure>\n";
    }
    // The last grid has no following section to close it.
    if (!section.empty()) page += "</div>\n";
    char footer[96];
    std::snprintf(footer, sizeof footer, "<p>Rendered in %.1f s.</p>\n</body>\n</html>\n", seconds);
    page += footer;

    // The page is written under a temporary name and renamed over index.html once complete, so an
    // earlier index stays whole until the new one replaces it. Both names are in the same folder,
    // as rename cannot cross file systems.
    std::string const tmp = ".index.html.tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out << page;
        // Flushing before the test brings out write errors, such as a full disk, that buffering
        // would hide until the stream closes. The inner block then closes the file before it is
        // renamed.
        if (!out.flush()) throw ToolError("cannot write index.html");
    }
    if (std::rename(tmp.c_str(), "index.html") != 0) {
        unlink(tmp.c_str());
        throw ToolError(std::string("cannot write index.html: ") + std::strerror(errno));
    }
}

// Back to the starting folder however the gallery ends.
struct InFolder {
    std::string home;
    // The folder change applies to the whole process, which is what makes the relative names in
    // the commands land in dir. If either step throws, the folder has not changed and the
    // destructor does not run, so nothing needs undoing.
    explicit InFolder(std::string const& dir) {
        char buf[4096];
        if (!getcwd(buf, sizeof buf))
            throw ToolError(std::string("cannot find the current folder: ") + std::strerror(errno));
        home = buf;
        if (chdir(dir.c_str()) != 0)
            throw ToolError("cannot enter '" + dir + "': " + std::strerror(errno));
    }
    // A destructor may run while an exception is on its way out, so a failure here is reported and
    // not thrown.
    ~InFolder() {
        if (chdir(home.c_str()) != 0) std::perror("kelrma: chdir");
    }
};

class GalleryCommand : public Command {
public:
    explicit GalleryCommand(CLI::App& parent) {
        app_ = parent.add_subcommand(
            "gallery", "render every texture, noise and glow into DIR with an index.html");
        app_->add_option("DIR", dir_, "folder for the images (made if missing)")->required();
    }
    bool parsed() const override { return app_->parsed(); }

    void run() override {
        // Makes one level only, so the parent must exist. An existing folder is accepted and its
        // pictures are overwritten; if the name belongs to a plain file, this test passes and
        // entering it fails in InFolder.
        if (mkdir(dir_.c_str(), 0777) != 0 && errno != EEXIST)
            throw ToolError("cannot make '" + dir_ + "': " + std::strerror(errno));
        auto const start = std::chrono::steady_clock::now();
        std::vector<Shot> const all = shots();
        {
            InFolder in(dir_);
            int n = 0;
            for (Shot const& shot : all) {
                std::printf("[%2d/%zu] %s\n", ++n, all.size(), command_line(shot.args).c_str());
                std::fflush(stdout);
                // Runs the command inside this process. The first failure ends the gallery with
                // that command's own status, before any index is written.
                int status = run_cli(shot.args);
                if (status != 0)
                    throw ToolError("gallery stopped: '" + command_line(shot.args) + "' failed",
                                    status);
            }
            double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            write_index(all, seconds);
            std::printf("gallery of %zu images in %.1f s\n", all.size(), seconds);
        }
        // dir_ may be relative to the starting folder, so the path is resolved after the block
        // above has gone back there. If realpath fails, the unresolved path is printed.
        std::string index = dir_ + "/index.html";
        char resolved[4096];
        if (realpath(index.c_str(), resolved)) index = resolved;
        std::printf("%s\n", index.c_str());
    }

private:
    CLI::App* app_ = nullptr;
    std::string dir_;
};

}  // namespace

std::unique_ptr<Command> add_gallery_command(CLI::App& app) {
    return std::make_unique<GalleryCommand>(app);
}

}  // namespace kelrma_tool
