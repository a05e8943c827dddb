// OpenEXR through the library's scanline/tiled parts, which convert half and
// float channels to the float slices we hand them. The colour is the first
// part's R, G, B (or Y) with no layer prefix, or the layer --layer names.
#include <Imath/ImathBox.h>
#include <Imath/half.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputPart.h>
#include <OpenEXR/ImfMultiPartInputFile.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfPartType.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfThreading.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "errors.h"
#include "image_io.h"

namespace kelrma_tool {

namespace {

// Reads one colour layer of an OpenEXR file into an interleaved float RGBA image, and writes such
// an image as half or float. read_exr sets the process-wide limits, opens the file and has
// find_source choose a part and channel prefix. The resulting Source decides the path: luminance
// with chroma goes through read_chroma, which opens the file again, and the rest is read straight
// into the image through strided slices. Failures inside read_exr's try block leave as ToolError,
// while write_exr lets OpenEXR's own exceptions through.
void set_exr_limits() {
    // A static initialiser runs once per process, even with several threads, so later calls cost
    // next to nothing.
    static bool const done = [] {
        // OpenEXR then refuses larger images and tiles while reading the
        // header, before it allocates anything for them.
        Imf::Header::setMaxImageSize(kMaxSide, kMaxSide);
        Imf::Header::setMaxTileSize(kMaxSide, kMaxSide);
        // hardware_concurrency may return 0 when the count is unknown; one thread is used then.
        unsigned cores = std::thread::hardware_concurrency();
        Imf::setGlobalThreadCount(int(cores > 0 ? cores : 1));
        return true;
    }();
    (void)done;
}

// Where the colour of a file is: a part, and the prefix of its channel
// names ("" or "diffuse.").
struct Source {
    // Stays -1 when no colour was found, which callers test before using the other fields.
    int part = -1;
    std::string prefix;
    bool chroma = false;  // luminance Y with chroma RY, BY
    bool grey = false;    // Y alone
};

bool has(Imf::ChannelList const& channels, std::string const& name) {
    return channels.findChannel(name) != nullptr;
}

// The colour channels of a part under a prefix, or part -1 when there are none.
Source colour_of(Imf::Header const& header, int part, std::string const& prefix) {
    Imf::ChannelList const& channels = header.channels();
    Source found;
    // One of the three is enough. A layer holding only R counts as RGB, and read_exr fills the
    // missing green and blue with 0.
    bool const rgb =
        has(channels, prefix + "R") || has(channels, prefix + "G") || has(channels, prefix + "B");
    bool const y = has(channels, prefix + "Y");
    if (!rgb && !y) return found;
    found.part = part;
    found.prefix = prefix;
    // RGB wins over Y when both exist, so the two flags are set only for a layer without R, G and
    // B. Either chroma channel alone is enough to make it chroma.
    if (!rgb) {
        found.chroma = has(channels, prefix + "RY") || has(channels, prefix + "BY");
        found.grey = !found.chroma;
    }
    return found;
}

bool is_deep(Imf::Header const& header) {
    // The type attribute is optional in single-part files and type() throws without it, so hasType
    // has to come first.
    return header.hasType() && Imf::isDeepData(header.type());
}

std::string part_label(Imf::Header const& header, int part) {
    return header.hasName() ? "part '" + header.name() + "'" : "part " + std::to_string(part);
}

// "Z, diffuse.R, diffuse.G" (per part when there are several), and the
// layers the channel names hold.
std::string channels_found(Imf::MultiPartInputFile& file, std::vector<std::string>& layers) {
    std::string text;
    int shown = 0;
    for (int p = 0; p < file.parts(); ++p) {
        Imf::Header const& header = file.header(p);
        if (file.parts() > 1) text += std::string(p ? "; " : "") + part_label(header, p) + ": ";
        std::string names;
        for (auto c = header.channels().begin(); c != header.channels().end(); ++c) {
            std::string const name = c.name();
            // The last dot splits off the channel, so "a.b.R" belongs to layer "a.b".
            std::size_t const dot = name.rfind('.');
            if (dot != std::string::npos) {
                std::string const layer = name.substr(0, dot);
                if (std::find(layers.begin(), layers.end(), layer) == layers.end())
                    layers.push_back(layer);
            }
            // The cap of 16 names runs across all parts. It comes after the layer is recorded, so
            // layers of channels left out of the text are still offered in the hint.
            if (++shown > 16) continue;
            names += (names.empty() ? "" : ", ") + name;
        }
        text += names.empty() ? "none" : names;
        if (header.hasName() && p > 0) {
            std::string const& name = header.name();
            if (std::find(layers.begin(), layers.end(), name) == layers.end())
                layers.push_back(name);
        }
    }
    if (shown > 16) text += ", ...";
    return text;
}

std::string joined(std::vector<std::string> const& names) {
    std::string text;
    for (auto const& n : names) text += (text.empty() ? "" : ", ") + n;
    return text;
}

Source find_source(Imf::MultiPartInputFile& file, std::string const& path,
                   std::string const& layer) {
    int const parts = file.parts();
    if (layer.empty()) {
        // The first flat part with plain colour channels wins. With a part holding just Z followed
        // by one with R, G, B and A, the second is chosen.
        for (int p = 0; p < parts; ++p) {
            if (is_deep(file.header(p))) continue;
            Source s = colour_of(file.header(p), p, "");
            if (s.part >= 0) return s;
        }
    } else {
        for (int p = 0; p < parts; ++p) {
            Imf::Header const& header = file.header(p);
            if (is_deep(header)) continue;
            // Layer "diffuse" first means channels such as "diffuse.R", then a part named
            // "diffuse" with plain channels. Both are tried on one part before moving to the next,
            // so an earlier part's name beats a later part's prefix.
            Source s = colour_of(header, p, layer + ".");
            if (s.part < 0 && header.hasName() && header.name() == layer)
                s = colour_of(header, p, "");
            if (s.part >= 0) return s;
        }
    }
    // Reached only when no part matched. A file mixing deep and flat parts gets the channel
    // listing instead of the deep message.
    bool all_deep = true;
    for (int p = 0; p < parts; ++p) all_deep = all_deep && is_deep(file.header(p));
    if (all_deep)
        throw ToolError("cannot read '" + path +
                        "': it holds deep data (several samples per pixel), which the tool does "
                        "not read; flatten it to one sample per pixel first");
    std::vector<std::string> layers;
    // Fills layers as well as the text, so it must run before the hint is built.
    std::string const found = channels_found(file, layers);
    std::string const hint =
        layers.empty() ? "" : "; read a layer with --layer NAME: " + joined(layers);
    if (!layer.empty())
        throw ToolError("cannot read '" + path + "': no layer '" + layer +
                        "' with R, G, B or Y channels (channels found: " + found + ")" + hint);
    throw ToolError("cannot read '" + path +
                    "': no R, G, B or Y channel (channels found: " + found + ")" + hint);
}

void check_window(Imath::Box2i const& window, std::string const& path, std::int64_t& w,
                  std::int64_t& h) {
    // Widened to 64 bits before subtracting, because extreme window corners would overflow int.
    // Both corners are inclusive: 0 to 23 is 24 pixels.
    w = std::int64_t(window.max.x) - window.min.x + 1;
    h = std::int64_t(window.max.y) - window.min.y + 1;
    check_image_size(w, h, "'" + path + "'");
}

// Luminance and subsampled chroma: OpenEXR's RGBA interface turns them back
// into colour. It reads only a file's first part.
Image read_chroma(std::string const& path, std::string const& prefix) {
    // RgbaInputFile wants the layer name without the trailing dot: "diffuse." becomes "diffuse".
    std::string const layer = prefix.empty() ? "" : prefix.substr(0, prefix.size() - 1);
    Imf::RgbaInputFile file(path.c_str(), layer);
    Imath::Box2i const window = file.dataWindow();
    std::int64_t w, h;
    check_window(window, path, w, h);
    if (!file.isComplete()) throw ToolError("cannot read '" + path + "': truncated OpenEXR file");
    // Holds the whole image, despite its name.
    std::vector<Imf::Rgba> row(std::size_t(w) * std::size_t(h));
    // OpenEXR puts pixel (x, y) at base + x + y * w, so the window's origin is subtracted. For a
    // window starting at (10, 5) with w = 24 the base is moved back by 10 + 120 = 130, and that
    // first pixel lands at index 0.
    file.setFrameBuffer(row.data() - window.min.x - std::int64_t(window.min.y) * w, 1,
                        std::size_t(w));
    file.readPixels(window.min.y, window.max.y);
    Image image{int(w), int(h)};
    image.transfer = Transfer::Linear;
    for (std::size_t i = 0; i < row.size(); ++i) {
        image.rgba[4 * i + 0] = row[i].r;
        image.rgba[4 * i + 1] = row[i].g;
        image.rgba[4 * i + 2] = row[i].b;
        image.rgba[4 * i + 3] = row[i].a;
    }
    return image;
}

}  // namespace

Image read_exr(std::string const& path, std::string const& layer) {
    // Has to precede opening the file, since the limits are applied while the header is read.
    set_exr_limits();
    try {
        Imf::MultiPartInputFile file(path.c_str());
        Source const source = find_source(file, path, layer);
        if (source.chroma) {
            // Refused here because read_chroma would open the first part, not the one that was
            // chosen.
            if (source.part != 0)
                throw ToolError("cannot read '" + path + "': luminance and chroma channels in " +
                                part_label(file.header(source.part), source.part) +
                                " of a multi-part file; the tool reads them from the first part "
                                "only");
            return read_chroma(path, source.prefix);
        }
        Imf::InputPart part(file, source.part);
        Imath::Box2i const window = part.header().dataWindow();
        std::int64_t w, h;
        check_window(window, path, w, h);

        Image image{int(w), int(h)};
        image.transfer = Transfer::Linear;
        // Pixels are interleaved: 16 bytes from one to the next, with channel c starting 4 * c
        // bytes in. A width of 24 gives rows of 384 bytes.
        std::size_t const x_stride = 4 * sizeof(float);
        std::size_t const y_stride = x_stride * std::size_t(w);
        char* base = reinterpret_cast<char*>(image.rgba.data());
        Imf::FrameBuffer frame;
        // Make shifts the base for the window's origin. fill is the value stored when the file
        // lacks the channel: 0 for colour, 1 for alpha, so a layer without A comes out opaque.
        auto slice = [&](int channel, double fill) {
            return Imf::Slice::Make(Imf::FLOAT, base + channel * sizeof(float), window, x_stride,
                                    y_stride, 1, 1, fill);
        };
        std::string const& p = source.prefix;
        if (source.grey) {
            frame.insert(p + "Y", slice(0, 0.0));
        } else {
            frame.insert(p + "R", slice(0, 0.0));
            frame.insert(p + "G", slice(1, 0.0));
            frame.insert(p + "B", slice(2, 0.0));
        }
        frame.insert(p + "A", slice(3, 1.0));
        part.setFrameBuffer(frame);
        if (!part.isComplete())
            throw ToolError("cannot read '" + path + "': truncated OpenEXR file");
        part.readPixels(window.min.y, window.max.y);
        // Y was read into the red slot alone; copy it to green and blue.
        if (source.grey) {
            for (std::size_t i = 0; i < image.rgba.size(); i += 4)
                image.rgba[i + 1] = image.rgba[i + 2] = image.rgba[i];
        }
        return image;
    } catch (ToolError const&) {
        // ToolError is itself a std::exception, so without this clause the next one would wrap its
        // finished message as a corrupt file.
        throw;
    } catch (std::exception const& e) {
        // Recognises the size limit by OpenEXR's message text; with other wording the error falls
        // through to the general message below.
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
    // Declared outside the branch because the frame keeps pointers into it until writePixels is
    // done.
    std::vector<Imath::half> halves;
    if (type == Imf::HALF) {
        halves.resize(image.rgba.size());
        // Rounds to the nearest half; magnitudes beyond the half range turn into infinity.
        for (std::size_t i = 0; i < halves.size(); ++i) halves[i] = Imath::half(image.rgba[i]);
        char* base = reinterpret_cast<char*>(halves.data());
        // A half takes 2 bytes, so pixels are 8 bytes apart here against 16 in the float branch.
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
