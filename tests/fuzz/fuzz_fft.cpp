// The fast glow (kelrma/glow_fft.h) of tiny images against the exact Glow.
// Half the inputs take arbitrary parameters and pixels, the others the
// domain its bound is stated for (finite parameters in their ordinary
// ranges, sizes up to 1, finite non-negative pixels). Properties for every
// input: it is refused exactly when Glow refuses (a null image, a negative
// side, a size that gives no kernel), and then writes nothing; an
// interrupted call writes nothing; nothing is written outside the image
// (poisoned guards); in place it gives the bits it gives into another image;
// within the ordinary domain every channel is within kGlowFftBound of the
// exact glow's (relative, absolute where the exact one is 0).
#include <KELRmaShaders.h>
#include <kelrma/glow_fft.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "fuzz_input.h"
#include "guarded.h"

namespace {

using kelrma::GlowStatus;

constexpr float kUntouched = -7.25f;

bool same_floats(float const* a, float const* b, std::size_t n) {
    return n == 0 || std::memcmp(a, b, n * sizeof(float)) == 0;
}

using kelfuzz::Guarded;

bool equals(Guarded const& g, std::vector<float> const& v) {
    return same_floats(g.data(), v.data(), v.size());
}

// A float in [lo, hi], in steps of (hi - lo) / 255.
float in_range(kelfuzz::Input& in, float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(in.byte()) / 255.0f;
}

struct Watched {
    int stopAt = -1;
    int polls = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelfuzz::Input in(data, size);
    const std::uint8_t mode = in.byte();
    const bool ordinary = (mode & 1) != 0;
    const bool inPlace = (mode & 2) != 0;
    const bool nullSource = (mode & 0xF8) == 0x08;
    const bool nullDestination = (mode & 0xF8) == 0x10;
    const bool interrupt = (mode & 4) != 0;
    const int stopAt = in.byte() % 8;
    auto side = [&] {
        const std::uint8_t tag = in.byte();
        return tag < 250 ? static_cast<int>(in.byte() % 13) : -1 - static_cast<int>(in.byte());
    };
    const int w = side(), h = side();
    kelrma::GlowParams p;
    if (ordinary) {
        p.threshold = in_range(in, 0.0f, 2.0f);
        p.size = in_range(in, 0.0f, 1.0f);
        p.intensity = in_range(in, 0.0f, 1.0f);
        p.hue = in_range(in, 0.0f, 360.0f);
        p.saturation = in_range(in, 0.0f, 1.0f);
        p.use_hls = in.byte() & 1;
        p.ring_intensity = in_range(in, 0.0f, 1.0f);
        p.ring_width = in_range(in, 0.0f, 1.0f);
        p.ray_length = in_range(in, 0.0f, 1.0f);
        p.ray_regularity = in_range(in, 0.0f, 1.0f);
    } else {
        p = kelfuzz::any_glow_params(in);
    }
    float palette[8];
    for (float& v : palette) v = ordinary ? in_range(in, 0.0f, 2.0f) : in.any_float();
    std::uint32_t state = in.u32() | 1u;
    const std::size_t pixels =
        w > 0 && h > 0 ? static_cast<std::size_t>(w) * static_cast<std::size_t>(h) : 0;
    std::vector<float> image(4 * pixels);
    for (float& v : image) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        v = palette[state & 7];
    }

    const int m = std::min(w, h);
    const float s = static_cast<float>(static_cast<double>(m) * p.size);
    const bool refused = w < 0 || h < 0 || !(s > -2.0f) || nullSource || nullDestination;

    std::vector<float> exact(image.size(), kUntouched);
    {
        std::vector<float> src = image;
        Glow(nullSource ? nullptr : src.data(), nullDestination ? nullptr : exact.data(), w, h,
             p.threshold, p.size, p.intensity, p.hue, p.saturation, p.use_hls, p.ring_intensity,
             p.ring_width, p.ray_length, p.ray_regularity);
    }
    const std::vector<float> untouched(image.size(), kUntouched);
    if (refused) KEL_FUZZ_CHECK(exact == untouched);

    Watched watched;
    watched.stopAt = interrupt ? stopAt : -1;
    kelrma::GlowWatch watch;
    watch.user = &watched;
    watch.interrupt = [](void* u) {
        Watched* wd = static_cast<Watched*>(u);
        return wd->polls++ == wd->stopAt ? 1 : 0;
    };

    // Into another image, then in place.
    std::vector<float> first;
    for (int pass = 0; pass < (inPlace ? 2 : 1); ++pass) {
        const bool here = pass == 1;
        Guarded src(image);
        Guarded dst(untouched);
        float* const out = here ? src.data() : dst.data();
        watched.polls = 0;
        src.poison();
        dst.poison();
        const GlowStatus result = kelrma::glow_fft(
            nullSource ? nullptr : src.data(), nullDestination ? nullptr : out, w, h, p, &watch);
        src.unpoison();
        dst.unpoison();
        KEL_FUZZ_CHECK(src.guards_intact() && dst.guards_intact());
        if (!here) KEL_FUZZ_CHECK(equals(src, image));
        if (refused) {
            KEL_FUZZ_CHECK(result == GlowStatus::refused);
            KEL_FUZZ_CHECK(watched.polls == 0);
        } else {
            KEL_FUZZ_CHECK(result != GlowStatus::refused);
        }
        std::vector<float> got(out, out + image.size());
        const std::vector<float>& before = here ? image : untouched;
        if (result != GlowStatus::done) {
            KEL_FUZZ_CHECK(result != GlowStatus::interrupted || interrupt);
            KEL_FUZZ_CHECK(same_floats(got.data(), before.data(), got.size()));
            continue;
        }
        if (!here) {
            first = got;
        } else if (!first.empty()) {
            KEL_FUZZ_CHECK(same_floats(got.data(), first.data(), got.size()));
        }
        if (ordinary) {
            for (std::size_t i = 0; i < got.size(); ++i) {
                const double d = std::fabs(static_cast<double>(got[i]) - exact[i]);
                const double mag = std::fabs(static_cast<double>(exact[i]));
                const double rel = mag > 0.0 ? d / mag : d;
                if (!(rel <= kelrma::kGlowFftBound)) {
                    std::fprintf(stderr, "float %zu: fft %.9g, exact %.9g\n", i,
                                 static_cast<double>(got[i]), static_cast<double>(exact[i]));
                    KEL_FUZZ_CHECK(rel <= kelrma::kGlowFftBound);
                }
            }
        }
    }
    return 0;
}
