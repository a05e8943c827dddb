// PNG through libpng. libpng reports errors by longjmp: every function that
// sets a jump point keeps only plain locals, and all owned state (the file,
// libpng's structs, the pixel buffers) lives in objects of the caller, so
// nothing with a destructor is ever skipped.
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "errors.h"
#include "image_io.h"
#include "srgb.h"

namespace kelrma_tool {

namespace {

// Error state handed to libpng as its error pointer. Each Reader and Writer embeds one, so the
// callbacks can reach the jump buffer and the message without globals.
struct PngError {
    std::jmp_buf jump;
    char message[200] = "";
    bool over_limit = false;  // libpng refused the size set by png_set_user_limits
};

// libpng requires that this handler does not return. The message is copied first, cut to 199
// characters if longer, then longjmp goes back to the setjmp in decode() or encode(), which
// returns false and leaves the text for the caller.
extern "C" void on_png_error(png_structp png, png_const_charp message) {
    auto* error = static_cast<PngError*>(png_get_error_ptr(png));
    std::snprintf(error->message, sizeof error->message, "%s", message);
    std::longjmp(error->jump, 1);
}

// libpng warns "... exceeds user limit ..." before it fails on the header.
extern "C" void on_png_warning(png_structp png, png_const_charp message) {
    // Only a flag is set here, because libpng carries on after a warning. read_png() looks at it
    // once decode() has failed, to choose between "too large" and "corrupt".
    if (std::strstr(message, "user limit"))
        static_cast<PngError*>(png_get_error_ptr(png))->over_limit = true;
}

// Closes the file on every way out, exceptions included. write_png() takes the pointer back before
// its own fclose, and the null left behind stops a second close.
struct File {
    std::FILE* f = nullptr;
    ~File() {
        if (f) std::fclose(f);
    }
};

// Owns both libpng structs. info is still null when only the first of the two allocations
// succeeded, so the destructor must cope with png alone.
struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngError error;
    ~Reader() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

struct Writer {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngError error;
    ~Writer() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

// Decoded rows, 4 channels of 8 or 16 bits, filled by decode().
struct Raw {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 8;
    // rows points into bytes, so bytes must not be resized once the row pointers are set.
    std::vector<png_byte> bytes;
    std::vector<png_bytep> rows;
};

// Brings any PNG colour type to four channels, RGBA, in raw. Returns false only through the jump;
// exceptions pass straight to the caller.
bool decode(std::FILE* f, Reader& r, Raw& raw, std::string const& path) {
    // setjmp returns 0 on the first pass and 1 when on_png_error() jumps back, so any libpng
    // failure below ends here.
    if (setjmp(r.error.jump)) return false;
    png_init_io(r.png, f);
    // read_png() has already consumed the 8 signature bytes; without this libpng would look for
    // them again and fail.
    png_set_sig_bytes(r.png, 8);
    // libpng refuses larger images itself; our own check below also bounds
    // the pixel count.
    png_set_user_limits(r.png, kMaxSide, kMaxSide);
    png_read_info(r.png, r.info);

    raw.width = png_get_image_width(r.png, r.info);
    raw.height = png_get_image_height(r.png, r.info);
    // The temporary strings are gone before the next libpng call, so a later longjmp cannot skip
    // their destructors.
    check_image_size(raw.width, raw.height, "'" + path + "'");

    // These describe the file as stored. They must be read before png_read_update_info(), which
    // changes the info to the converted layout.
    int const color = png_get_color_type(r.png, r.info);
    int const depth = png_get_bit_depth(r.png, r.info);
    bool const trns = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
    if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
    // Scales the samples as well as unpacking them: the value 1 of a 1-bit image becomes 255.
    if (color == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(r.png);
    if (trns) png_set_tRNS_to_alpha(r.png);
    if (color == PNG_COLOR_TYPE_GRAY || color == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(r.png);
    // Opaque alpha is added only when the file has neither an alpha channel nor tRNS transparency.
    // The filler has to match the sample depth, hence 0xffff for 16 bits.
    if (!(color & PNG_COLOR_MASK_ALPHA) && !trns)
        png_set_add_alpha(r.png, depth == 16 ? 0xffff : 0xff, PNG_FILLER_AFTER);
    // Has to come before png_read_update_info(), so that png_read_image() makes all the passes an
    // interlaced file needs.
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);

    raw.depth = png_get_bit_depth(r.png, r.info);
    std::size_t const row_bytes = png_get_rowbytes(r.png, r.info);
    // The row pointers below and the loops in read_png() rely on this layout: a row 100 pixels
    // wide takes 400 bytes at 8 bits and 800 at 16. png_error() jumps to the setjmp above.
    if (png_get_channels(r.png, r.info) != 4 ||
        row_bytes != std::size_t(raw.width) * 4 * (raw.depth / 8))
        png_error(r.png, "unsupported pixel layout");
    raw.bytes.resize(row_bytes * raw.height);
    raw.rows.resize(raw.height);
    for (png_uint_32 y = 0; y < raw.height; ++y) raw.rows[y] = raw.bytes.data() + row_bytes * y;
    png_read_image(r.png, raw.rows.data());
    // Reads on to the end chunk, so a file cut off after its pixels is still reported.
    png_read_end(r.png, nullptr);
    return true;
}

// Writes 8-bit RGB or RGBA row by row. The row buffer belongs to the caller, because a longjmp out
// of here would skip the destructor of a local vector.
bool encode(std::FILE* f, Writer& w, Image const& image, bool alpha, std::vector<png_byte>& row) {
    if (setjmp(w.error.jump)) return false;
    png_init_io(w.png, f);
    png_set_IHDR(w.png, w.info, png_uint_32(image.width), png_uint_32(image.height), 8,
                 alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_sRGB(w.png, w.info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(w.png, w.info);
    int const channels = alpha ? 4 : 3;
    row.resize(std::size_t(image.width) * channels);
    // Linear values go through the sRGB curve; others count as already encoded and are only scaled
    // to 0..255.
    bool const linear = image.transfer == Transfer::Linear;
    for (int y = 0; y < image.height; ++y) {
        png_byte* out = row.data();
        for (int x = 0; x < image.width; ++x) {
            float const* p = image.pixel(x, y);
            for (int c = 0; c < 3; ++c) {
                // The negated comparison below sends not-a-number to 0 along with negatives, so
                // the cast gets only values that fit a byte: 0.5 gives 127.5 + 0.5 = 128.
                float v = p[c];
                if (linear) {
                    *out++ = srgb_encode8(v);
                } else {
                    *out++ = !(v > 0.0f) ? 0 : v >= 1.0f ? 255 : png_byte(v * 255.0f + 0.5f);
                }
            }
            if (alpha) {
                float a = p[3];
                *out++ = !(a > 0.0f) ? 0 : a >= 1.0f ? 255 : png_byte(a * 255.0f + 0.5f);
            }
        }
        png_write_row(w.png, row.data());
    }
    png_write_end(w.png, nullptr);
    return true;
}

// Built on the first 16-bit image and kept, so the power function runs once per code instead of
// once per sample.
std::vector<float> const& decode16_table() {
    static std::vector<float> const table = [] {
        std::vector<float> t(65536);
        for (int i = 0; i < 65536; ++i) t[i] = float(srgb_decode(i / 65535.0));
        return t;
    }();
    return table;
}

}  // namespace

Image read_png(std::string const& path) {
    File file;
    file.f = std::fopen(path.c_str(), "rb");
    if (!file.f) throw ToolError("cannot read '" + path + "': " + std::strerror(errno));
    png_byte signature[8];
    if (std::fread(signature, 1, 8, file.f) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        throw ToolError("cannot read '" + path + "': not a PNG file");

    Reader reader;
    reader.png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader.error, on_png_error, on_png_warning);
    if (reader.png) reader.info = png_create_info_struct(reader.png);
    if (!reader.png || !reader.info) throw ToolError("cannot read '" + path + "': out of memory");
    Raw raw;
    if (!decode(file.f, reader, raw, path)) {
        if (reader.error.over_limit)
            throw ToolError("'" + path + "' is too large: " + size_limit_text());
        throw ToolError("cannot read '" + path + "': corrupt or truncated PNG (" +
                        reader.error.message + ")");
    }

    Image image(int(raw.width), int(raw.height));
    // Colour is decoded to linear light below, but alpha is not sRGB-coded and is only divided by
    // its maximum.
    image.transfer = Transfer::Linear;
    float* out = image.rgba.data();
    std::size_t const n = std::size_t(raw.width) * raw.height;
    if (raw.depth == 8) {
        png_byte const* in = raw.bytes.data();
        for (std::size_t i = 0; i < n; ++i, in += 4, out += 4) {
            out[0] = srgb_decode8(in[0]);
            out[1] = srgb_decode8(in[1]);
            out[2] = srgb_decode8(in[2]);
            out[3] = float(in[3]) / 255.0f;
        }
    } else {
        std::vector<float> const& table = decode16_table();
        png_byte const* in = raw.bytes.data();
        for (std::size_t i = 0; i < n; ++i, in += 8, out += 4) {
            // PNG stores 16-bit samples with the high byte first: 0x12, 0x34 is code 0x1234.
            for (int c = 0; c < 3; ++c) out[c] = table[(unsigned(in[2 * c]) << 8) | in[2 * c + 1]];
            out[3] = float((unsigned(in[6]) << 8) | in[7]) / 65535.0f;
        }
    }
    return image;
}

void write_png(Image const& image, std::string const& path) {
    bool alpha = false;
    // Stops at the first alpha that is not at least 1, which includes not-a-number. A fully opaque
    // image is written as plain RGB.
    for (std::size_t i = 3; i < image.rgba.size() && !alpha; i += 4)
        alpha = !(image.rgba[i] >= 1.0f);

    File file;
    file.f = std::fopen(path.c_str(), "wb");
    if (!file.f) throw ToolError(std::strerror(errno));
    Writer writer;
    writer.png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer.error, on_png_error, on_png_warning);
    if (writer.png) writer.info = png_create_info_struct(writer.png);
    if (!writer.png || !writer.info) throw ToolError("out of memory");
    std::vector<png_byte> row;
    if (!encode(file.f, writer, image, alpha, row)) throw ToolError(writer.error.message);
    // The last buffered bytes may reach the disk only in fclose, so its result is checked here
    // instead of leaving the close to the destructor.
    std::FILE* f = file.f;
    file.f = nullptr;
    if (std::ferror(f) != 0 || std::fclose(f) != 0) throw ToolError(std::strerror(errno));
}

}  // namespace kelrma_tool
