// jpeg_fixtures DIR: writes the JPEG files of the tool's JPEG test into DIR,
// each colour or grey one beside NAME-decoded.png, the RGBA samples libjpeg
// decodes from it by its plain defaults (what the tool must read):
//   photo.jpg   RGB: colour gradients with a few hard edges
//   grey.jpg    one component
//   cmyk.jpg    four components, CMYK (refused: no decoded image)
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kW = 40, kH = 24;

bool write_jpeg(std::string const& path, int components, J_COLOR_SPACE space,
                std::vector<JSAMPLE> const& samples) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = kW;
    info.image_height = kH;
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(samples.data()) +
                       std::size_t(info.next_scanline) * kW * components;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(f) == 0;
}

// libjpeg's own decode to RGBA, written as a PNG.
bool write_decoded(std::string const& jpeg, std::string const& png) {
    std::FILE* f = std::fopen(jpeg.c_str(), "rb");
    if (!f) return false;
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    int const n = info.output_components;
    std::vector<JSAMPLE> row(std::size_t(info.output_width) * n);
    std::vector<png_byte> rgba;
    while (info.output_scanline < info.output_height) {
        JSAMPROW p = row.data();
        jpeg_read_scanlines(&info, &p, 1);
        for (JDIMENSION x = 0; x < info.output_width; ++x) {
            for (int c = 0; c < 3; ++c) rgba.push_back(row[x * n + (n == 1 ? 0 : c)]);
            rgba.push_back(255);
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = info.output_width;
    image.height = info.output_height;
    image.format = PNG_FORMAT_RGBA;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    return png_image_write_to_file(&image, png.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: jpeg_fixtures DIR\n");
        return 2;
    }
    std::string const dir = std::string(argv[1]) + "/";
    std::vector<JSAMPLE> rgb, grey, cmyk;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            bool const patch = x >= 24 && x < 32 && y >= 8 && y < 16;
            rgb.push_back(JSAMPLE(patch ? 250 : 20 + 5 * x));
            rgb.push_back(JSAMPLE(patch ? 30 : 40 + 8 * y));
            rgb.push_back(JSAMPLE(patch ? 60 : 200 - 3 * x));
            grey.push_back(JSAMPLE(patch ? 240 : 10 + 4 * x + 2 * y));
            for (int c = 0; c < 4; ++c) cmyk.push_back(JSAMPLE(30 * c + 2 * x));
        }
    }
    bool ok = write_jpeg(dir + "photo.jpg", 3, JCS_RGB, rgb) &&
              write_decoded(dir + "photo.jpg", dir + "photo-decoded.png") &&
              write_jpeg(dir + "grey.jpg", 1, JCS_GRAYSCALE, grey) &&
              write_decoded(dir + "grey.jpg", dir + "grey-decoded.png") &&
              write_jpeg(dir + "cmyk.jpg", 4, JCS_CMYK, cmyk);
    if (!ok) std::fprintf(stderr, "jpeg_fixtures: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
