// Reading and writing images, the format chosen by the file's extension:
// .png (8-bit sRGB written; 8 and 16-bit read), .exr (half or float RGBA,
// linear) and, read only, .jpg/.jpeg (8-bit sRGB).
#ifndef KELRMA_TOOL_IMAGE_IO_H
#define KELRMA_TOOL_IMAGE_IO_H

#include <cstdint>
#include <string>

#include "image.h"

namespace kelrma_tool {

// The largest image the tool reads or makes: 16384 pixels per side and 64
// megapixels in all (1 GiB of RGBA floats). Files are checked against it from
// their header, before any pixel memory is requested.
constexpr int kMaxSide = 16384;
constexpr std::int64_t kMaxPixels = std::int64_t(64) * 1024 * 1024;

enum class FileFormat {
    Png,
    Exr,
    Jpeg  // read only
};

// The format for a path's extension (case-insensitive); throws a ToolError
// naming the accepted extensions otherwise.
FileFormat format_for_path(std::string const& path);

// "the limit is 16384 pixels per side and 64 megapixels"
std::string size_limit_text();

// Checks, before any work, that an output can be written at path: a known
// extension of a format the tool writes (not JPEG), an existing folder we
// may write in, and not a directory.
// Throws a ToolError otherwise.
void check_output_path(std::string const& path);

// Throws a ToolError when w x h is empty or beyond the limits above; `what`
// names the image in the message.
void check_image_size(std::int64_t w, std::int64_t h, std::string const& what);
// The same for a size given on the command line: a ToolError with the status
// of a bad command line.
void check_requested_size(int w, int h);

// Reads an image into linear RGBA floats. PNG and JPEG values are decoded
// from sRGB (alpha stays linear); a missing alpha channel reads as 1. An EXR's colour
// is R, G, B (or Y, grey, or Y with chroma RY, BY) without a layer prefix,
// from the first part that has them, or with a layer named: the channels
// LAYER.R, LAYER.G, ... of any part, or the part named LAYER. Throws a
// ToolError with a one-line message for every failure (for a file without
// such channels, one naming the channels and layers it has).
struct ReadOptions {
    std::string layer;  // EXR only
};
Image read_image(std::string const& path, ReadOptions const& options = {});

enum class ExrPixels {
    Half,
    Float
};

struct WriteOptions {
    ExrPixels exr_pixels = ExrPixels::Float;
};

// Writes the image to a temporary file in the destination's folder and
// renames it into place, so a failed or interrupted write leaves no output
// file (and never a partial one). A SIGINT that arrives during the write
// removes the temporary file and throws a ToolError with status 130. PNG: 8-bit, sRGB-encoded when
// the image is linear, every value clamped to [0, 1]; alpha is kept only when some pixel is not
// opaque. EXR: the values as they are.
void write_image(Image const& image, std::string const& path, WriteOptions const& options = {});

// Codec entry points behind read_image/write_image (png_io.cpp, exr_io.cpp).
Image read_png(std::string const& path);
Image read_jpeg(std::string const& path);
void write_png(Image const& image, std::string const& path);
Image read_exr(std::string const& path, std::string const& layer);
void write_exr(Image const& image, std::string const& path, ExrPixels pixels);

}  // namespace kelrma_tool

#endif
