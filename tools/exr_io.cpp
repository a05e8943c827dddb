// OpenEXR through the library's scanline/tiled InputFile, which converts half
// and float channels to the float slices we hand it.
#include <Imath/ImathBox.h>
#include <Imath/half.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfThreading.h>

#include <cstring>
#include <thread>
#include <vector>

#include "errors.h"
#include "image_io.h"

namespace kelrma_tool {

namespace {

void set_exr_limits() {
    static bool const done = [] {
        // OpenEXR then refuses larger images and tiles while reading the
        // header, before it allocates anything for them.
        Imf::Header::setMaxImageSize(kMaxSide, kMaxSide);
        Imf::Header::setMaxTileSize(kMaxSide, kMaxSide);
        unsigned cores = std::thread::hardware_concurrency();
        Imf::setGlobalThreadCount(int(cores > 0 ? cores : 1));
        return true;
    }();
    (void)done;
}

}  // namespace

Image read_exr(std::string const& path) {
    set_exr_limits();
    try {
        Imf::InputFile file(path.c_str());
        Imath::Box2i const window = file.header().dataWindow();
        std::int64_t const w = std::int64_t(window.max.x) - window.min.x + 1;
        std::int64_t const h = std::int64_t(window.max.y) - window.min.y + 1;
        check_image_size(w, h, "'" + path + "'");

        Imf::ChannelList const& channels = file.header().channels();
        bool const grey = !channels.findChannel("R") && !channels.findChannel("G") &&
                          !channels.findChannel("B") && channels.findChannel("Y");

        Image image{int(w), int(h)};
        image.transfer = Transfer::Linear;
        std::size_t const x_stride = 4 * sizeof(float);
        std::size_t const y_stride = x_stride * std::size_t(w);
        char* base = reinterpret_cast<char*>(image.rgba.data());
        Imf::FrameBuffer frame;
        auto slice = [&](int channel, double fill) {
            return Imf::Slice::Make(Imf::FLOAT, base + channel * sizeof(float), window, x_stride,
                                    y_stride, 1, 1, fill);
        };
        if (grey) {
            frame.insert("Y", slice(0, 0.0));
        } else {
            frame.insert("R", slice(0, 0.0));
            frame.insert("G", slice(1, 0.0));
            frame.insert("B", slice(2, 0.0));
        }
        frame.insert("A", slice(3, 1.0));
        file.setFrameBuffer(frame);
        if (!file.isComplete())
            throw ToolError("cannot read '" + path + "': truncated OpenEXR file");
        file.readPixels(window.min.y, window.max.y);
        if (grey) {
            for (std::size_t i = 0; i < image.rgba.size(); i += 4)
                image.rgba[i + 1] = image.rgba[i + 2] = image.rgba[i];
        }
        return image;
    } catch (ToolError const&) {
        throw;
    } catch (std::exception const& e) {
        if (std::strstr(e.what(), "exceeds the maximum"))
            throw ToolError("'" + path + "' is too large: " + size_limit_text());
        throw ToolError("cannot read '" + path + "': corrupt or truncated OpenEXR file (" +
                        e.what() + ")");
    }
}

void write_exr(Image const& image, std::string const& path, ExrPixels pixels) {
    set_exr_limits();
    Imf::Header header(image.width, image.height);
    header.compression() = Imf::ZIP_COMPRESSION;
    Imf::PixelType const type = pixels == ExrPixels::Half ? Imf::HALF : Imf::FLOAT;
    for (char const* name : {"R", "G", "B", "A"})
        header.channels().insert(name, Imf::Channel(type));

    Imf::FrameBuffer frame;
    std::vector<Imath::half> halves;
    if (type == Imf::HALF) {
        halves.resize(image.rgba.size());
        for (std::size_t i = 0; i < halves.size(); ++i) halves[i] = Imath::half(image.rgba[i]);
        char* base = reinterpret_cast<char*>(halves.data());
        std::size_t const xs = 4 * sizeof(Imath::half), ys = xs * std::size_t(image.width);
        for (int c = 0; c < 4; ++c)
            frame.insert(std::string(1, "RGBA"[c]),
                         Imf::Slice(Imf::HALF, base + c * sizeof(Imath::half), xs, ys));
    } else {
        // OpenEXR only reads through the slices when writing.
        char* base = const_cast<char*>(reinterpret_cast<char const*>(image.rgba.data()));
        std::size_t const xs = 4 * sizeof(float), ys = xs * std::size_t(image.width);
        for (int c = 0; c < 4; ++c)
            frame.insert(std::string(1, "RGBA"[c]),
                         Imf::Slice(Imf::FLOAT, base + c * sizeof(float), xs, ys));
    }
    Imf::OutputFile file(path.c_str(), header);
    file.setFrameBuffer(frame);
    file.writePixels(image.height);
}

}  // namespace kelrma_tool
