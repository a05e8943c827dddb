// exr_fixtures DIR: writes the small OpenEXR files of the tool's channel
// tests into DIR, each beside the RGBA image (NAME-rgba.exr, plain R, G, B,
// A floats) that the tool should read from it:
//   z-only.exr      one channel, Z: no colour at all
//   layers.exr      diffuse.R/G/B/A, specular.R/G/B and Z, no plain R, G, B
//                   (diffuse-rgba.exr, specular-rgba.exr)
//   multipart.exr   a first part "depth" (Z) and a second part "beauty"
//                   (R, G, B, A) (beauty-rgba.exr)
//   yc.exr          luminance Y with subsampled chroma RY, BY of a smooth
//                   colour gradient (yc-rgba.exr: the colours before encoding)
//   deep.exr        a deep scanline file, one R sample per pixel
#include <Imath/ImathBox.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfDeepFrameBuffer.h>
#include <OpenEXR/ImfDeepScanLineOutputFile.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfMultiPartOutputFile.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfOutputPart.h>
#include <OpenEXR/ImfPartType.h>
#include <OpenEXR/ImfRgbaFile.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Builds small test images from linear ramps and writes them through OpenEXR. main makes the
// planes and groups them into Channel lists; add_channels turns a list into header entries, and
// frame_of turns it into slices that point at the same floats. Nothing is copied on the way, so
// the planes have to stay alive until writePixels returns. The cases run in turn inside one try
// block, so the first exception ends the run with status 1.
constexpr int kW = 24, kH = 16;

// One channel's values, pixel (x, y) at y * kW + x.
using Plane = std::vector<float>;

// A linear ramp over the image: plane(10.0f, 0.5f, 0.25f) ends at pixel (23, 15), index 15 * 24 +
// 23 = 383, with 10 + 11.5 + 3.75 = 25.25.
Plane plane(float base, float dx, float dy) {
    Plane p(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) p[y * kW + x] = base + dx * float(x) + dy * float(y);
    return p;
}

// Borrows its values: the Plane must outlive both this struct and the frame buffer made from it.
struct Channel {
    std::string name;
    Plane const* values;
};

Imf::FrameBuffer frame_of(std::vector<Channel> const& channels) {
    Imf::FrameBuffer frame;
    // The slice base is pixel (0, 0), which fits because Header(kW, kH) starts its data window
    // there. The cast drops const for Slice's sake; writing only reads through it.
    for (auto const& c : channels)
        frame.insert(c.name, Imf::Slice(Imf::FLOAT, (char*)c.values->data(), sizeof(float),
                                        sizeof(float) * kW));
    return frame;
}

// Names and the FLOAT type must agree with frame_of, since OpenEXR refuses a slice whose type
// differs from the channel's in the file.
void add_channels(Imf::Header& header, std::vector<Channel> const& channels) {
    for (auto const& c : channels) header.channels().insert(c.name, Imf::Channel(Imf::FLOAT));
}

void write_flat(std::string const& path, std::vector<Channel> const& channels) {
    Imf::Header header(kW, kH);
    add_channels(header, channels);
    // The constructor writes the header, so the channels have to be in it by now.
    Imf::OutputFile file(path.c_str(), header);
    file.setFrameBuffer(frame_of(channels));
    file.writePixels(kH);
}

void write_rgba(std::string const& path, Plane const& r, Plane const& g, Plane const& b,
                Plane const& a) {
    write_flat(path, {{"R", &r}, {"G", &g}, {"B", &b}, {"A", &a}});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: exr_fixtures DIR\n");
        return 2;
    }
    std::string const dir = std::string(argv[1]) + "/";
    try {
        Plane const one(kW * kH, 1.0f);
        Plane const z = plane(10.0f, 0.5f, 0.25f);
        write_flat(dir + "z-only.exr", {{"Z", &z}});

        // The ramps run along different axes and directions, so swapped channels or swapped x and
        // y change the picture. diffuse.B falls from 0.9 to 0.9 - 23 / 64 = 0.540625.
        Plane const dr = plane(0.1f, 0.03125f, 0.0f), dg = plane(0.2f, 0.0f, 0.03125f),
                    db = plane(0.9f, -0.015625f, 0.0f), da = plane(0.5f, 0.0f, 0.015625f);
        // Red is 1.5 throughout and green climbs to 1.6875, so clamping to 1 would show.
        Plane const sr = plane(1.5f, 0.0f, 0.0f), sg = plane(0.25f, 0.0625f, 0.0f),
                    sb = plane(0.0f, 0.0f, 0.0625f);
        write_flat(dir + "layers.exr", {{"Z", &z},
                                        {"diffuse.R", &dr},
                                        {"diffuse.G", &dg},
                                        {"diffuse.B", &db},
                                        {"diffuse.A", &da},
                                        {"specular.R", &sr},
                                        {"specular.G", &sg},
                                        {"specular.B", &sb}});
        write_rgba(dir + "diffuse-rgba.exr", dr, dg, db, da);
        // layers.exr has no specular.A, so the expected alpha is 1.
        write_rgba(dir + "specular-rgba.exr", sr, sg, sb, one);

        {
            std::vector<Channel> const depth{{"Z", &z}};
            // Mixes specular red with the diffuse planes, so the result equals neither layer of
            // layers.exr.
            std::vector<Channel> const beauty{{"R", &sr}, {"G", &dg}, {"B", &db}, {"A", &da}};
            std::vector<Imf::Header> headers(2, Imf::Header(kW, kH));
            // A multi-part file needs a distinct name and a type in every header, set before the
            // constructor below writes them.
            headers[0].setName("depth");
            add_channels(headers[0], depth);
            headers[1].setName("beauty");
            add_channels(headers[1], beauty);
            for (auto& h : headers) h.setType(Imf::SCANLINEIMAGE);
            Imf::MultiPartOutputFile file((dir + "multipart.exr").c_str(), headers.data(), 2);
            Imf::OutputPart part0(file, 0), part1(file, 1);
            part0.setFrameBuffer(frame_of(depth));
            part0.writePixels(kH);
            part1.setFrameBuffer(frame_of(beauty));
            part1.writePixels(kH);
            write_rgba(dir + "beauty-rgba.exr", sr, dg, db, da);
        }

        {
            Plane const r = plane(0.2f, 0.025f, 0.0f), g = plane(0.5f, 0.0f, 0.0f),
                        b = plane(0.1f, 0.0f, 0.03f);
            std::vector<Imf::Rgba> pixels(kW * kH);
            // Imf::Rgba stores halves, so the input is already rounded here, while yc-rgba.exr
            // keeps the unrounded floats. Together with the chroma subsampling this rules out a
            // bitwise match.
            for (int i = 0; i < kW * kH; ++i) pixels[i] = Imf::Rgba(r[i], g[i], b[i], 1.0f);
            Imf::RgbaOutputFile file((dir + "yc.exr").c_str(), kW, kH, Imf::WRITE_YC);
            // These strides count pixels, not bytes as in Imf::Slice.
            file.setFrameBuffer(pixels.data(), 1, kW);
            file.writePixels(kH);
            write_rgba(dir + "yc-rgba.exr", r, g, b, one);
        }

        {
            Imf::Header header(kW, kH);
            header.setType(Imf::DEEPSCANLINE);
            // Deep data does not accept the header's default ZIP compression; ZIPS, which packs
            // single scan lines, is allowed.
            header.compression() = Imf::ZIPS_COMPRESSION;
            header.channels().insert("R", Imf::Channel(Imf::FLOAT));
            std::vector<unsigned> counts(kW * kH, 1);
            std::vector<float> samples(kW * kH, 0.5f);
            std::vector<float*> pointers(kW * kH);
            // Deep slices reach samples through one pointer per pixel. samples must not be resized
            // after this, or the pointers would dangle.
            for (int i = 0; i < kW * kH; ++i) pointers[i] = &samples[i];
            Imf::DeepFrameBuffer frame;
            // The counts tell the library how many samples to take behind each pointer.
            frame.insertSampleCountSlice(Imf::Slice(Imf::UINT, (char*)counts.data(),
                                                    sizeof(unsigned), sizeof(unsigned) * kW));
            frame.insert("R", Imf::DeepSlice(Imf::FLOAT, (char*)pointers.data(), sizeof(float*),
                                             sizeof(float*) * kW, sizeof(float)));
            Imf::DeepScanLineOutputFile file((dir + "deep.exr").c_str(), header);
            file.setFrameBuffer(frame);
            file.writePixels(kH);
        }
    } catch (std::exception const& e) {
        std::fprintf(stderr, "exr_fixtures: %s\n", e.what());
        return 1;
    }
    return 0;
}
