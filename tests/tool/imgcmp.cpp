// imgcmp A B: exit 0 when two images have the same size and the same samples,
// 1 otherwise (with the first difference on stderr). PNGs are compared as
// their 8-bit RGBA samples, EXRs as their float RGBA values, bit for bit.
// It reads the files with libpng and OpenEXR directly, not through the
// tool's own image code.
//
// imgcmp --within TOL A B: the same, but each sample may differ from the
// other by TOL times the larger of the two magnitudes and 1 (for lossy
// encodings).
//
// imgcmp --alpha-over SRC.png LIB.exr OVER.exr: OVER is the glow of SRC with
// --alpha over and LIB the same with the library's alpha. Their colours must
// match bit for bit; where SRC is opaque OVER's alpha is exactly 1; where SRC
// is black, the colour is the glow itself, so its coverage a is the largest
// channel and OVER's alpha must be min(1, sa * (1 - a) + a).
#include <Imath/ImathBox.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Pixels {
    int width = 0, height = 0;
    std::vector<float> values;  // RGBA
};

bool ends_with(std::string const& s, char const* tail) {
    std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

bool read_png(char const* path, Pixels& out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) {
        std::fprintf(stderr, "imgcmp: %s: %s\n", path, image.message);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        std::fprintf(stderr, "imgcmp: %s: %s\n", path, image.message);
        return false;
    }
    out.width = int(image.width);
    out.height = int(image.height);
    out.values.assign(bytes.begin(), bytes.end());
    return true;
}

bool read_exr(char const* path, Pixels& out) {
    try {
        Imf::InputFile file(path);
        Imath::Box2i dw = file.header().dataWindow();
        out.width = dw.max.x - dw.min.x + 1;
        out.height = dw.max.y - dw.min.y + 1;
        out.values.assign(std::size_t(out.width) * out.height * 4, 0.0f);
        Imf::FrameBuffer fb;
        char const* names[] = {"R", "G", "B", "A"};
        for (int c = 0; c < 4; ++c)
            fb.insert(names[c], Imf::Slice::Make(Imf::FLOAT, out.values.data() + c, dw, 16,
                                                 16 * std::size_t(out.width)));
        file.setFrameBuffer(fb);
        file.readPixels(dw.min.y, dw.max.y);
        return true;
    } catch (std::exception const& e) {
        std::fprintf(stderr, "imgcmp: %s: %s\n", path, e.what());
        return false;
    }
}

bool read(char const* path, Pixels& out) {
    std::string p(path);
    if (ends_with(p, ".png")) return read_png(path, out);
    if (ends_with(p, ".exr")) return read_exr(path, out);
    std::fprintf(stderr, "imgcmp: %s: not .png or .exr\n", path);
    return false;
}

int check_alpha_over(char const* src_path, char const* lib_path, char const* over_path) {
    Pixels src, lib, over;
    if (!read_png(src_path, src) || !read(lib_path, lib) || !read(over_path, over)) return 2;
    if (src.width != over.width || src.height != over.height || lib.width != over.width ||
        lib.height != over.height) {
        std::fprintf(stderr, "imgcmp: sizes differ\n");
        return 1;
    }
    int bad = 0, transparent_glowing = 0;
    for (std::size_t p = 0; p < over.values.size() / 4; ++p) {
        float const* s = &src.values[4 * p];
        float const* l = &lib.values[4 * p];
        float const* o = &over.values[4 * p];
        std::size_t const x = p % std::size_t(over.width), y = p / std::size_t(over.width);
        if (std::memcmp(l, o, 3 * sizeof(float)) != 0) {
            if (bad++ < 5) std::fprintf(stderr, "imgcmp: colour differs at (%zu, %zu)\n", x, y);
            continue;
        }
        double const sa = s[3] / 255.0;
        double want;
        if (s[3] == 255.0f) {
            want = 1.0;
        } else if (s[0] == 0.0f && s[1] == 0.0f && s[2] == 0.0f) {
            double const a = std::max({o[0], o[1], o[2]});
            want = std::min(1.0, sa * (1.0 - a) + a);
            if (a > 0.01 && s[3] < 255.0f) ++transparent_glowing;
        } else {
            continue;
        }
        if (std::fabs(o[3] - want) > (s[3] == 255.0f ? 0.0 : 1e-6)) {
            if (bad++ < 5)
                std::fprintf(stderr, "imgcmp: alpha at (%zu, %zu) is %.9g, not %.9g\n", x, y,
                             double(o[3]), want);
        }
    }
    if (transparent_glowing == 0) {
        std::fprintf(stderr, "imgcmp: no transparent pixel glows; the check proves nothing\n");
        return 1;
    }
    return bad == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--alpha-over")
        return check_alpha_over(argv[2], argv[3], argv[4]);
    double tolerance = 0.0;
    if (argc == 5 && std::string(argv[1]) == "--within") {
        tolerance = std::atof(argv[2]);
        argv += 2;
        argc -= 2;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: imgcmp [--within TOL] A B\n");
        return 2;
    }
    Pixels a, b;
    if (!read(argv[1], a) || !read(argv[2], b)) return 2;
    if (a.width != b.width || a.height != b.height) {
        std::fprintf(stderr, "imgcmp: sizes differ: %dx%d and %dx%d\n", a.width, a.height, b.width,
                     b.height);
        return 1;
    }
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < a.values.size(); ++i) {
        double const x = a.values[i], y = b.values[i];
        bool const same =
            tolerance > 0.0
                ? std::fabs(x - y) <= tolerance * std::max({std::fabs(x), std::fabs(y), 1.0})
                : std::memcmp(&a.values[i], &b.values[i], sizeof(float)) == 0;
        if (!same) {
            if (differing++ == 0) first = i;
        }
    }
    if (differing == 0) return 0;
    std::size_t px = first / 4;
    std::fprintf(
        stderr, "imgcmp: %zu samples differ; first at pixel (%zu, %zu) channel %zu: %.9g vs %.9g\n",
        differing, px % std::size_t(a.width), px / std::size_t(a.width), first % 4,
        double(a.values[first]), double(b.values[first]));
    return 1;
}
