// `kelrma scene -o FILE`: the synthetic HDR night scene of scene_image.h.
#include <chrono>

#include "commands.h"
#include "errors.h"
#include "image_io.h"
#include "options.h"
#include "progress.h"
#include "scene_image.h"

namespace kelrma_tool {

namespace {

// The constructor binds the command-line options to the members, CLI11 fills them while parsing,
// and run() reads them afterwards.
class SceneCommand : public Command {
public:
    explicit SceneCommand(CLI::App& parent) {
        app_ =
            parent.add_subcommand("scene", "write a synthetic HDR night scene to try the glow on");
        app_->add_option("-o,--output", output_, "image to write (.exr keeps the HDR values)")
            ->required();
        add_int(*app_, "-W,--width", width_, "image width in pixels", 8, kMaxSide);
        add_int(*app_, "-H,--height", height_, "image height in pixels", 8, kMaxSide);
        app_->add_flag("--half", half_, "write EXR channels as half floats (default: float)");
        app_->add_flag("-q,--quiet", quiet_, "no line on stderr when done");
    }
    bool parsed() const override { return app_->parsed(); }
    void run() override {
        // Taken first, so the reported time covers both making the scene and writing the file.
        auto const start = std::chrono::steady_clock::now();
        // Path and size are checked before any pixel is computed, so a refused request costs no
        // work.
        check_output_path(output_);
        check_requested_size(width_, height_);
        WriteOptions options;
        options.exr_pixels = half_ ? ExrPixels::Half : ExrPixels::Float;
        write_image(make_scene(width_, height_), output_, options);
        report_written(output_, width_, height_, seconds_since(start), quiet_);
    }

private:
    CLI::App* app_ = nullptr;
    std::string output_;
    int width_ = 640, height_ = 360;
    bool half_ = false;
    bool quiet_ = false;
};

}  // namespace

// The options hold references to members, so the command lives on the heap and keeps its address
// when the pointer is moved.
std::unique_ptr<Command> add_scene_command(CLI::App& app) {
    return std::make_unique<SceneCommand>(app);
}

}  // namespace kelrma_tool
