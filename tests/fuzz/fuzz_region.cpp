// The region glow (kelrma/glow.h) of small arbitrary images with arbitrary
// parameters, against the classic Glow of the whole image. The source is
// handed over as the whole image or as the region grown by the reach, each in
// a buffer of its own with rows longer than the rectangle; the destination
// has longer rows too, and poisoned guards before and after it. Rectangles
// are often valid and now and then anything at all.
// Properties for every input: the kernel is refused exactly when Glow
// refuses the size; an invalid call (a rectangle out of the image or
// malformed, a source rectangle short of the reach, a row too short) is
// refused, writes nothing and calls nothing; otherwise, under every glow
// copy this processor runs, the rows done equal that rectangle of the whole
// Glow bit for bit (all of them unless the interrupt stopped the call before
// a row), nothing outside the region is written, progress is told once per
// row done, and in place the rest of the image stays as it was.
#include <KELRmaShaders.h>
#include <kelrma/glow.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_input.h"
#include "glow/copies.h"
#include "guarded.h"

namespace {

using kelrma::GlowStatus;
using kelrma::Rect;

constexpr char const* kCopies[] = {"avx2", "sse2", "scalar"};
using kelfuzz::guard_value;
using kelfuzz::Guarded;
using kelfuzz::kGuardBits;

struct KernelFree {
    void operator()(kelrma::GlowKernel* k) const { kelrma::glow_kernel_free(k); }
};

int side(kelfuzz::Input& in) {
    const std::uint8_t tag = in.byte();
    if (tag < 200) return in.byte() % 17;
    if (tag < 250) return in.byte() % 33;
    return -1 - static_cast<int>(in.byte());
}

// Mostly [lo, hi]; now and then any int.
int coordinate(kelfuzz::Input& in, int lo, int hi) {
    const std::uint8_t tag = in.byte();
    // lo and hi may be any ints (a bound drawn from an earlier coordinate):
    // the span and the step below lo are formed in 64 bits.
    if (tag < 240 && hi >= lo) {
        const std::int64_t span = std::int64_t{hi} - lo + 1;
        return static_cast<int>(lo + in.byte() % span);
    }
    if (tag < 250) {
        const std::int64_t below = std::int64_t{lo} - 1 - in.byte() % 3;
        return below < INT32_MIN ? lo : static_cast<int>(below);
    }
    return in.i32();
}

bool well_formed(Rect r) { return r.x0 <= r.x1 && r.y0 <= r.y1; }
bool inside(Rect a, Rect b) { return b.x0 <= a.x0 && a.x1 <= b.x1 && b.y0 <= a.y0 && a.y1 <= b.y1; }
bool empty(Rect r) { return r.x0 == r.x1 || r.y0 == r.y1; }
std::size_t cols(Rect r) { return static_cast<std::size_t>(r.x1 - r.x0); }
std::size_t rows(Rect r) { return static_cast<std::size_t>(r.y1 - r.y0); }

struct Watched {
    std::uint32_t answers = 0;  // bit k: the answer to poll k
    int polls = 0;
    int reports = 0;
    double last = 0.0;
    bool rising = true;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelfuzz::Input in(data, size);
    const std::uint8_t mode = in.byte();
    const bool inPlace = (mode & 1) != 0;
    const bool grownSource = (mode & 2) != 0;
    const bool watchIt = (mode & 4) != 0;
    const std::size_t sourceSlack = (mode >> 3) & 3u;
    const std::size_t destinationSlack = (mode >> 5) & 3u;
    const std::uint32_t answers = in.u32();
    const int w = side(in), h = side(in);
    const kelrma::GlowParams p = kelfuzz::any_glow_params(in);

    GlowStatus status = GlowStatus::done;
    std::unique_ptr<kelrma::GlowKernel, KernelFree> kernel(
        kelrma::glow_kernel_build(w, h, p, &status));
    const bool sizeRefused = kelrma::glow_kernel_side_for(w, h, p.size) == 0;
    KEL_FUZZ_CHECK(sizeRefused == (status == GlowStatus::refused));
    KEL_FUZZ_CHECK((kernel != nullptr) == (status == GlowStatus::done));
    {
        // Glow's own rule: a negative side, or m * size (in single) not above -2.
        const int m = std::min(w, h);
        const float s = static_cast<float>(static_cast<double>(m) * p.size);
        KEL_FUZZ_CHECK(sizeRefused == (w < 0 || h < 0 || !(s > -2.0f)));
    }
    if (!kernel) return 0;
    const int reach = kelrma::glow_kernel_reach(kernel.get());
    KEL_FUZZ_CHECK(kelrma::glow_kernel_side(kernel.get()) == 2 * reach + 1);

    float palette[8];
    for (float& v : palette) v = in.any_float();
    std::uint32_t state = in.u32() | 1u;
    const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::vector<float> image(4 * pixels);
    for (float& v : image) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        v = palette[state & 7];
    }
    // The same budget as the glow target: each source scatters n x n cells.
    {
        const long n = 2L * reach + 1;
        long sources = 0;
        for (std::size_t i = 0; i < pixels; ++i)
            sources += image[4 * i] >= p.threshold || image[4 * i + 1] >= p.threshold ||
                       image[4 * i + 2] >= p.threshold;
        if (sources * n * n > (1L << 20)) return 0;
    }

    Rect region;
    region.x0 = coordinate(in, 0, w);
    region.x1 = coordinate(in, region.x0, w);
    region.y0 = coordinate(in, 0, h);
    region.y1 = coordinate(in, region.y0, h);
    const Rect whole{0, 0, w, h};
    const bool regionValid = well_formed(region) && inside(region, whole);
    // What the call needs: the region grown by the reach, clipped.
    Rect needed = whole;
    if (regionValid) {
        auto clip = [](long long v, int hi) {
            return static_cast<int>(v < 0 ? 0 : v > hi ? hi : v);
        };
        needed = {clip(static_cast<long long>(region.x0) - reach, w),
                  clip(static_cast<long long>(region.y0) - reach, h),
                  clip(static_cast<long long>(region.x1) + reach, w),
                  clip(static_cast<long long>(region.y1) + reach, h)};
    }
    // The source rectangle: that (or the whole image), now and then one
    // pixel short on a side.
    Rect available = grownSource ? needed : whole;
    const std::uint8_t shrink = in.byte();
    if (shrink >= 248 && !inPlace) {
        switch (shrink & 3) {
            case 0: ++available.x0; break;
            case 1: ++available.y0; break;
            case 2: --available.x1; break;
            default: --available.y1; break;
        }
        if (!well_formed(available)) available = grownSource ? needed : whole;
    }
    const bool availableValid =
        well_formed(available) && inside(available, whole) && inside(needed, available);
    const std::size_t sourceRow = cols(available) + sourceSlack;
    const bool shortRow = (in.byte() & 15) == 0 && destinationSlack == 0;
    const std::size_t destinationRow =
        inPlace ? sourceRow
                : (regionValid ? cols(region) : 0) + destinationSlack - (shortRow ? 1 : 0);
    const bool valid = regionValid && (empty(region) || (availableValid && (inPlace || !shortRow)));
    if (inPlace && !regionValid) return 0;  // no pixels of the source to point at

    // The whole image's Glow on the plain copy, the reference of every copy.
    std::vector<float> want(image.size(), -7.0f);
    {
        KEL_FUZZ_CHECK(kel::glow_copies().select("scalar"));
        std::vector<float> src = image;
        Glow(src.data(), want.data(), w, h, p.threshold, p.size, p.intensity, p.hue, p.saturation,
             p.use_hls, p.ring_intensity, p.ring_width, p.ray_length, p.ray_regularity);
        kel::glow_copies().select(nullptr);
    }

    // The source buffer: `available`, rows sourceRow pixels apart, the row
    // ends holding the guard value.
    const std::size_t sourceFloats =
        rows(available) == 0 ? 0 : 4 * ((rows(available) - 1) * sourceRow + cols(available));
    std::vector<float> sourceInit(sourceFloats, guard_value());
    for (std::size_t y = 0; y < rows(available); ++y)
        for (std::size_t x = 0; x < cols(available); ++x)
            for (int c = 0; c < 4; ++c)
                sourceInit[4 * (y * sourceRow + x) + c] = image
                    [4 * ((available.y0 + y) * static_cast<std::size_t>(w) + available.x0 + x) + c];
    // A row too short is refused; the buffer is laid out with a long enough
    // one, to see that nothing was written.
    const std::size_t layoutRow = regionValid ? std::max(destinationRow, cols(region)) : 0;
    const std::size_t destinationFloats = !regionValid || empty(region) || inPlace
                                              ? 0
                                              : 4 * ((rows(region) - 1) * layoutRow + cols(region));

    for (char const* copyName : kCopies) {
        if (!kel::glow_copies().select(copyName)) continue;
        Guarded source(sourceInit.size()), destination(destinationFloats + 4);
        std::copy(sourceInit.begin(), sourceInit.end(), source.data());
        float* const regionInSource =
            inPlace ? source.data() + 4 * ((region.y0 - available.y0) * sourceRow +
                                           static_cast<std::size_t>(region.x0 - available.x0))
                    : source.data();
        float* const out = inPlace ? regionInSource : destination.data();
        Watched watched;
        watched.answers = answers;
        kelrma::GlowWatch watch;
        watch.user = &watched;
        watch.interrupt = [](void* u) {
            Watched* s = static_cast<Watched*>(u);
            const int k = s->polls++;
            return k < 32 ? static_cast<int>((s->answers >> k) & 1u) : 0;
        };
        watch.progress = [](void* u, double percent) {
            Watched* s = static_cast<Watched*>(u);
            s->rising = s->rising && percent > s->last && percent <= 100.0;
            s->last = percent;
            ++s->reports;
        };
        source.poison();
        destination.poison();
        const GlowStatus result =
            kelrma::glow_region(kernel.get(), source.data(), available, sourceRow, region, out,
                                destinationRow, watchIt ? &watch : nullptr);
        source.unpoison();
        destination.unpoison();
        KEL_FUZZ_CHECK(source.guards_intact() && destination.guards_intact());

        if (!valid) {
            KEL_FUZZ_CHECK(result == GlowStatus::refused);
            KEL_FUZZ_CHECK(watched.polls == 0 && watched.reports == 0);
        } else {
            KEL_FUZZ_CHECK(result == GlowStatus::done || result == GlowStatus::interrupted);
        }
        // Rows done: all, or those before the poll that answered non-zero.
        std::size_t done = 0;
        if (result == GlowStatus::done) done = valid && !empty(region) ? rows(region) : 0;
        if (result == GlowStatus::interrupted) {
            KEL_FUZZ_CHECK(watchIt && watched.polls >= 1);
            done = static_cast<std::size_t>(watched.polls - 1);
            KEL_FUZZ_CHECK(((answers >> done) & 1u) != 0);
        }
        if (watchIt && valid && !empty(region)) {
            KEL_FUZZ_CHECK(watched.reports == static_cast<int>(done));
            KEL_FUZZ_CHECK(watched.rising);
            if (result == GlowStatus::done) KEL_FUZZ_CHECK(watched.last == 100.0);
        }

        // Every float of both buffers: the region's rows done hold the whole
        // Glow's pixels; everything else is as it was.
        const std::size_t rowDone = done;
        for (std::size_t i = 0; i < destinationFloats && !inPlace; ++i) {
            const std::size_t y = i / 4 / layoutRow, x = i / 4 % layoutRow;
            if (y < rowDone && x < cols(region)) {
                const float expected =
                    want[4 * ((region.y0 + y) * static_cast<std::size_t>(w) + region.x0 + x) +
                         i % 4];
                KEL_FUZZ_CHECK(kelfuzz::bits(destination.data()[i]) == kelfuzz::bits(expected));
            } else {
                KEL_FUZZ_CHECK(kelfuzz::bits(destination.data()[i]) == kGuardBits);
            }
        }
        for (std::size_t i = 0; i < sourceInit.size(); ++i) {
            const std::size_t y = i / 4 / sourceRow, x = i / 4 % sourceRow;
            const bool written =
                inPlace && y >= static_cast<std::size_t>(region.y0 - available.y0) &&
                y - static_cast<std::size_t>(region.y0 - available.y0) < rowDone &&
                x >= static_cast<std::size_t>(region.x0 - available.x0) &&
                x - static_cast<std::size_t>(region.x0 - available.x0) < cols(region);
            if (written) {
                const float expected =
                    want[4 * ((available.y0 + y) * static_cast<std::size_t>(w) + available.x0 + x) +
                         i % 4];
                KEL_FUZZ_CHECK(kelfuzz::bits(source.data()[i]) == kelfuzz::bits(expected));
            } else {
                KEL_FUZZ_CHECK(kelfuzz::bits(source.data()[i]) == kelfuzz::bits(sourceInit[i]));
            }
        }
    }
    kel::glow_copies().select(nullptr);
    return 0;
}
