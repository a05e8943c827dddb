// The array noise and textures (include/kelrma/) against the classic exports
// with arbitrary arguments. The points come from a palette the input gives
// (not-a-number, infinities, huge, signed zeros) mixed with small values, in
// counts of 0 to a few hundred, strides 1 to 4, each coordinate array of
// exactly the floats the points span (AddressSanitizer reports a read past
// it); a coordinate the call does not use is often null. Property for every
// input: under every copy of the array work this processor runs, each result
// is the classic export's for that point, bit for bit (the classic side on
// its plain copy), and nothing is written past the results.
#include <KELRmaShaders.h>
#include <kelrma/noise.h>
#include <kelrma/textures.h>

#include <memory>
#include <vector>

#include "batch/noise_batch.h"
#include "batch/texture_copies.h"
#include "fuzz_input.h"
#include "noise/copies.h"

namespace {

using kelfuzz::same_bits;

constexpr char const* kCopies[] = {"avx512vbmi", "avx512", "avx2", "sse2", "simd128", "scalar"};
constexpr std::size_t kGuard = 16;
constexpr float kGuardValue = -12345.5f;

// The points of one call: x, y, z each in an array of its own holding
// exactly (count - 1) * stride + 1 floats, or null.
struct PointSet {
    std::size_t count = 0, stride = 1;
    std::vector<float> axis[3];
    bool present[3] = {true, true, true};

    float at(int a, std::size_t i) const { return present[a] ? axis[a][i * stride] : 0.0f; }
    kelrma::Points points() const {
        kelrma::Points p;
        float const* base[3];
        for (int a = 0; a < 3; ++a)
            base[a] = present[a] && !axis[a].empty() ? axis[a].data() : nullptr;
        p.x = base[0];
        p.y = base[1];
        p.z = base[2];
        p.count = count;
        p.stride = stride;
        return p;
    }
};

// used[a]: whether the call reads coordinate a; one it does not read is
// null when the input says so.
PointSet point_set(kelfuzz::Input& in, bool const used[3]) {
    PointSet s;
    const std::uint8_t how = in.byte();
    s.count = how < 64 ? how % 9 : how < 224 ? in.byte() + (how & 1u) * 64u : in.byte() % 33;
    s.stride = 1 + (in.byte() & 3u);
    const std::uint8_t nulls = in.byte();
    float palette[8];
    for (float& v : palette) v = in.any_float();
    std::uint32_t state = in.u32() | 1u;
    const std::size_t span = s.count == 0 ? 0 : (s.count - 1) * s.stride + 1;
    for (int a = 0; a < 3; ++a) {
        s.present[a] = used[a] || ((nulls >> a) & 1u) == 0;
        if (!s.present[a]) continue;
        s.axis[a].resize(span);
        for (float& v : s.axis[a]) {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            // Half from the palette, half small values around the lattice.
            v = (state & 8u) != 0 ? palette[state & 7u]
                                  : static_cast<float>(static_cast<std::int32_t>(state)) * 0x1p-27f;
        }
    }
    return s;
}

bool uses_y(int dimension) { return dimension == 2 || dimension == 3; }
bool uses_z(int dimension) { return dimension == 3; }

// Results with a guard after them, checked once the call is done.
template <class T>
class Results {
public:
    explicit Results(std::size_t count) : count_(count), data_(new T[count + kGuard]) {
        float* f = reinterpret_cast<float*>(data_.get());
        for (std::size_t i = 0; i < (count + kGuard) * sizeof(T) / sizeof(float); ++i)
            f[i] = kGuardValue;
    }
    T* data() { return data_.get(); }
    bool guard_intact() const {
        float const* f = reinterpret_cast<float const*>(data_.get() + count_);
        for (std::size_t i = 0; i < kGuard * sizeof(T) / sizeof(float); ++i)
            if (kelfuzz::bits(f[i]) != kelfuzz::bits(kGuardValue)) return false;
        return true;
    }

private:
    std::size_t count_;
    std::unique_ptr<T[]> data_;
};

// Runs `array` under every array noise copy and, when `textures`, every
// texture copy with it, and checks each result against want(i).
void show(float f) { std::fprintf(stderr, " %a (0x%08x)", static_cast<double>(f), kelfuzz::bits(f)); }
void show(kelrma::Rgb c) { show(c.r), show(c.g), show(c.b); }
void show(Text3DRGB c) { show(c.r), show(c.g), show(c.b); }

// Runs `array` under every array noise copy and, when `textures`, every
// texture copy with it, and checks each result against want(i); every copy
// that differs is named before the run stops.
template <class T, class Array, class Want, class Same>
void every_copy(std::size_t count, bool textures, Array array, Want want, Same same) {
    std::vector<decltype(want(std::size_t{0}))> expected(count);
    for (std::size_t i = 0; i < count; ++i) expected[i] = want(i);
    bool allSame = true;
    for (char const* noiseName : kCopies) {
        if (!kel::batch::noise_copies.select(noiseName)) continue;
        for (char const* textureName : kCopies) {
            if (textures && !kel::batch::texture_copies().select(textureName)) continue;
            Results<T> out(count);
            array(out.data());
            KEL_FUZZ_CHECK(out.guard_intact());
            for (std::size_t i = 0; i < count; ++i) {
                if (same(out.data()[i], expected[i])) continue;
                std::fprintf(stderr, "point %zu of %zu, noise copy %s, texture copy %s: got", i,
                             count, noiseName, textures ? textureName : "-");
                show(out.data()[i]);
                std::fprintf(stderr, ", classic");
                show(expected[i]);
                std::fprintf(stderr, "\n");
                allSame = false;
                break;
            }
            if (!textures) break;
        }
    }
    kel::batch::noise_copies.select(nullptr);
    kel::batch::texture_copies().select(nullptr);
    KEL_FUZZ_CHECK(allSame);
}

bool same_float(float a, float b) { return same_bits(a, b); }
bool same_rgb(kelrma::Rgb a, Text3DRGB b) {
    return same_bits(a.r, b.r) && same_bits(a.g, b.g) && same_bits(a.b, b.b);
}

kelrma::Fractal fractal(kelfuzz::Input& in) {
    kelrma::Fractal f;
    f.dimension = in.any_int(-1, 4);
    const std::uint8_t how = in.byte();
    f.octaves = how < 200 ? static_cast<float>(how % 40) / 4.0f : in.any_float();
    f.lacunarity = in.any_float();
    f.gain = in.any_float();
    return f;
}

kelrma::Rgb colour(kelfuzz::Input& in) {
    return kelrma::Rgb{in.any_float(), in.any_float(), in.any_float()};
}
Text3DRGB classic(kelrma::Rgb c) { return Text3DRGB{c.r, c.g, c.b}; }

// A key position or half-width: often the disabling -1.0.
float position(kelfuzz::Input& in) { return (in.byte() & 3) == 0 ? -1.0f : in.any_float(); }

void noise(kelfuzz::Input& in) {
    const std::uint8_t which = in.byte() % 6;
    const kelrma::Fractal f = fractal(in);
    const int d = f.dimension;
    const bool used[3] = {d >= 1 && d <= 3, uses_y(d), uses_z(d)};
    const PointSet s = point_set(in, used);
    const kelrma::Points p = s.points();
    auto classic_at = [&](std::size_t i) {
        const float x = s.at(0, i), y = s.at(1, i), z = s.at(2, i);
        switch (which) {
            case 0: return VNoise(d, x, y, z);
            case 1: return NormalizeVNoise(d, x, y, z);
            case 2: return GNoise(d, x, y, z);
            case 3: return NormalizeGNoise(d, x, y, z);
            case 4: return Fbm(d, x, y, z, f.octaves, f.lacunarity, f.gain);
            default: return Turbulence(d, x, y, z, f.octaves, f.lacunarity, f.gain);
        }
    };
    auto array = [&](float* out) {
        switch (which) {
            case 0: kelrma::vnoise(d, p, out); break;
            case 1: kelrma::normalize_vnoise(d, p, out); break;
            case 2: kelrma::gnoise(d, p, out); break;
            case 3: kelrma::normalize_gnoise(d, p, out); break;
            case 4: kelrma::fbm(f, p, out); break;
            default: kelrma::turbulence(f, p, out); break;
        }
    };
    every_copy<float>(s.count, false, array, classic_at, same_float);
}

void chessboard(kelfuzz::Input& in) {
    kelrma::Chessboard b;
    b.tile_width = in.any_float();
    b.tile_height = in.any_float();
    b.joint_width = in.any_float();
    b.joint_height = in.any_float();
    b.row_offset = in.any_float();
    b.filter_width = in.any_float();
    b.joint = colour(in);
    for (int i = 0; i < 4; ++i) {
        b.tiles[i] = colour(in);
        b.enabled[i] = position(in);
    }
    const bool used[3] = {true, true, false};
    const PointSet s = point_set(in, used);
    auto want = [&](std::size_t i) {
        const float u = s.at(0, i), v = s.at(1, i);
        return Chessboard(u, v, b.tile_width, b.tile_height, b.joint_width, b.joint_height,
                          b.row_offset, b.filter_width, classic(b.joint), classic(b.tiles[0]),
                          b.enabled[0], classic(b.tiles[1]), b.enabled[1], classic(b.tiles[2]),
                          b.enabled[2], classic(b.tiles[3]), b.enabled[3]);
    };
    auto array = [&](kelrma::Rgb* out) { kelrma::chessboard(b, s.points(), out); };
    every_copy<kelrma::Rgb>(s.count, true, array, want, same_rgb);
}

void marble(kelfuzz::Input& in) {
    kelrma::Marble m;
    m.fractal = fractal(in);
    m.turbulence = in.byte();
    m.feature_size = in.any_float();
    for (kelrma::RampKey& k : m.keys) {
        k.colour = colour(in);
        k.position = position(in);
    }
    const int d = m.fractal.dimension;
    const bool used[3] = {true, uses_y(d), uses_z(d)};
    const PointSet s = point_set(in, used);
    auto want = [&](std::size_t i) {
        kelrma::RampKey const* k = m.keys;
        return MarbleShader(d, s.at(0, i), s.at(1, i), s.at(2, i), m.turbulence,
                            m.fractal.octaves, m.fractal.lacunarity, m.fractal.gain,
                            m.feature_size, classic(k[0].colour), k[0].position,
                            classic(k[1].colour), k[1].position, classic(k[2].colour),
                            k[2].position, classic(k[3].colour), k[3].position,
                            classic(k[4].colour), k[4].position);
    };
    auto array = [&](kelrma::Rgb* out) { kelrma::marble(m, s.points(), out); };
    every_copy<kelrma::Rgb>(s.count, true, array, want, same_rgb);
}

void rock(kelfuzz::Input& in) {
    kelrma::Rock r;
    r.fractal = fractal(in);
    r.turbulence = in.byte();
    r.feature_size = in.any_float();
    r.first = colour(in);
    r.second = in.flag() ? r.first : colour(in);
    const int d = r.fractal.dimension;
    const bool used[3] = {true, uses_y(d), uses_z(d)};
    const PointSet s = point_set(in, used);
    auto want = [&](std::size_t i) {
        return Rock(d, s.at(0, i), s.at(1, i), s.at(2, i), r.turbulence, r.fractal.octaves,
                    r.fractal.lacunarity, r.fractal.gain, r.feature_size, classic(r.first),
                    classic(r.second));
    };
    auto array = [&](kelrma::Rgb* out) { kelrma::rock(r, s.points(), out); };
    every_copy<kelrma::Rgb>(s.count, true, array, want, same_rgb);
}

// Both vein textures share their arguments but for the colours.
template <class V>
void vein_args(kelfuzz::Input& in, V& v) {
    v.fractal = fractal(in);
    v.direction = in.any_int(-1, 3);
    v.turbulence = in.any_int(0, 3);
    v.warp = in.any_float();
    v.feature_size = in.any_float();
}

template <class V>
PointSet vein_points(kelfuzz::Input& in, V const& v) {
    const int d = v.fractal.dimension;
    const bool used[3] = {true, uses_y(d) || v.direction == 1,
                          uses_z(d) || (v.direction != 0 && v.direction != 1)};
    return point_set(in, used);
}

void veins(kelfuzz::Input& in) {
    kelrma::Veins v;
    vein_args(in, v);
    for (kelrma::RampKey& k : v.keys) {
        k.colour = colour(in);
        k.position = position(in);
    }
    const PointSet s = vein_points(in, v);
    auto want = [&](std::size_t i) {
        kelrma::RampKey const* k = v.keys;
        return VeinPattern(v.fractal.dimension, static_cast<KELDirectionText3D>(v.direction),
                           s.at(0, i), s.at(1, i), s.at(2, i), v.turbulence, v.warp,
                           v.fractal.octaves, v.fractal.lacunarity, v.fractal.gain,
                           v.feature_size, classic(k[0].colour), k[0].position,
                           classic(k[1].colour), k[1].position, classic(k[2].colour),
                           k[2].position, classic(k[3].colour), k[3].position,
                           classic(k[4].colour), k[4].position);
    };
    auto array = [&](kelrma::Rgb* out) { kelrma::veins(v, s.points(), out); };
    every_copy<kelrma::Rgb>(s.count, true, array, want, same_rgb);
}

void alternate_veins(kelfuzz::Input& in) {
    kelrma::AlternateVeins v;
    vein_args(in, v);
    v.background = colour(in);
    const float unused = in.any_float();
    for (kelrma::VeinStripe& stripe : v.stripes) {
        stripe.colour = colour(in);
        stripe.half_width = position(in);
    }
    const PointSet s = vein_points(in, v);
    auto want = [&](std::size_t i) {
        kelrma::VeinStripe const* st = v.stripes;
        return VeinAlternateColorPattern(
            v.fractal.dimension, static_cast<KELDirectionText3D>(v.direction), s.at(0, i),
            s.at(1, i), s.at(2, i), v.turbulence, v.warp, v.fractal.octaves, v.fractal.lacunarity,
            v.fractal.gain, v.feature_size, classic(v.background), unused, classic(st[0].colour),
            st[0].half_width, classic(st[1].colour), st[1].half_width, classic(st[2].colour),
            st[2].half_width, classic(st[3].colour), st[3].half_width);
    };
    auto array = [&](kelrma::Rgb* out) { kelrma::alternate_veins(v, s.points(), out); };
    every_copy<kelrma::Rgb>(s.count, true, array, want, same_rgb);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The classic side on its plain copy: each array copy is held to the
    // plain form (the classic copies are held to it by their own tests).
    static const bool plain = kel::noise::copies.select("scalar");
    KEL_FUZZ_CHECK(plain);
    kelfuzz::Input in(data, size);
    switch (in.byte() % 6) {
        case 0: noise(in); break;
        case 1: chessboard(in); break;
        case 2: marble(in); break;
        case 3: rock(in); break;
        case 4: veins(in); break;
        default: alternate_veins(in); break;
    }
    return 0;
}
