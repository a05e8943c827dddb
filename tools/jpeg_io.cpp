// JPEG input through libjpeg(-turbo). It reports errors by longjmp, as
// libpng does: the function that sets the jump point keeps only plain
// locals, and the decoder and the pixel rows live in objects of the caller.
// Its warnings (a file cut short, corrupt data it would paper over with
// grey) are failures here: a glow of a half-decoded photo is no result.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "errors.h"
#include "image_io.h"
#include "srgb.h"

namespace kelrma_tool {

namespace {

struct JpegError {
    jpeg_error_mgr manager;  // first, so the library's pointer is ours
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = "";
};

extern "C" void on_jpeg_error(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

extern "C" void on_jpeg_message(j_common_ptr info, int level) {
    if (level < 0) on_jpeg_error(info);  // a warning; trace messages are ignored
}

struct File {
    std::FILE* f = nullptr;
    ~File() {
        if (f) std::fclose(f);
    }
};

struct Decoder {
    jpeg_decompress_struct info{};
    JpegError error;
    bool created = false;
    ~Decoder() {
        if (created) jpeg_destroy_decompress(&info);
    }
};

struct Rows {
    JDIMENSION width = 0, height = 0;
    std::vector<JSAMPLE> samples;  // RGB, 8 bits each
};

enum class Decoded {
    Ok,
    Failed,
    Cmyk
};

Decoded decode(std::FILE* f, Decoder& d, Rows& rows, std::string const& path) {
    if (setjmp(d.error.jump)) return Decoded::Failed;
    jpeg_create_decompress(&d.info);
    d.created = true;
    jpeg_stdio_src(&d.info, f);
    jpeg_read_header(&d.info, TRUE);
    check_image_size(d.info.image_width, d.info.image_height, "'" + path + "'");
    if (d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK)
        return Decoded::Cmyk;
    d.info.out_color_space = JCS_RGB;  // grey is expanded too
    jpeg_start_decompress(&d.info);
    if (d.info.output_components != 3) {
        std::snprintf(d.error.message, sizeof d.error.message, "%d colour components",
                      d.info.output_components);
        return Decoded::Failed;
    }
    rows.width = d.info.output_width;
    rows.height = d.info.output_height;
    std::size_t const stride = std::size_t(rows.width) * 3;
    rows.samples.resize(stride * rows.height);
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = rows.samples.data() + stride * d.info.output_scanline;
        jpeg_read_scanlines(&d.info, &row, 1);
    }
    jpeg_finish_decompress(&d.info);
    return Decoded::Ok;
}

}  // namespace

Image read_jpeg(std::string const& path) {
    File file;
    file.f = std::fopen(path.c_str(), "rb");
    if (!file.f) throw ToolError("cannot read '" + path + "': " + std::strerror(errno));
    Decoder decoder;
    decoder.info.err = jpeg_std_error(&decoder.error.manager);
    decoder.error.manager.error_exit = on_jpeg_error;
    decoder.error.manager.emit_message = on_jpeg_message;
    Rows rows;
    switch (decode(file.f, decoder, rows, path)) {
        case Decoded::Failed:
            throw ToolError("cannot read '" + path + "': corrupt or truncated JPEG file (" +
                            decoder.error.message + ")");
        case Decoded::Cmyk:
            throw ToolError("cannot read '" + path +
                            "': a CMYK JPEG; the tool reads RGB and grey JPEGs");
        case Decoded::Ok: break;
    }
    Image image{int(rows.width), int(rows.height)};
    image.transfer = Transfer::Linear;
    std::size_t const pixels = std::size_t(rows.width) * rows.height;
    for (std::size_t i = 0; i < pixels; ++i) {
        for (int c = 0; c < 3; ++c) image.rgba[4 * i + c] = srgb_decode8(rows.samples[3 * i + c]);
        image.rgba[4 * i + 3] = 1.0f;
    }
    return image;
}

}  // namespace kelrma_tool
