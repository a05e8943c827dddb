// Value and gradient noise and both fractal sums with arbitrary dimensions,
// coordinates, octave counts, frequency and amplitude factors. Properties for
// every input: the same bits twice; an unsupported dimension gives 0 (and 0.5
// normalised); gradient noise is 0 at every lattice point; a not-a-number or
// infinite coordinate on a used axis gives 0; both fractal sums return a value
// in [0, 1] and never not-a-number; an octave count up to 0 gives 0.
#include <KELRmaShaders.h>

#include "fuzz_input.h"

using kelfuzz::same_bits;

namespace {

// A coordinate: any float, or a whole number (a lattice coordinate), or a
// value just beside one.
float coordinate(kelfuzz::Input& in) {
    const std::uint8_t how = in.byte();
    if (how < 64) return static_cast<float>(in.i32() >> (how % 32));
    if (how < 96) return std::nextafter(static_cast<float>(in.i32() >> (how % 32)),
                                        (how & 1) ? INFINITY : -INFINITY);
    return in.any_float();
}

void raw_noise(kelfuzz::Input& in) {
    const int dim = in.any_int(-1, 4);
    const float x = coordinate(in), y = coordinate(in), z = coordinate(in);

    const float v = VNoise(dim, x, y, z);
    const float nv = NormalizeVNoise(dim, x, y, z);
    const float g = GNoise(dim, x, y, z);
    const float ng = NormalizeGNoise(dim, x, y, z);
    KEL_FUZZ_CHECK(same_bits(v, VNoise(dim, x, y, z)));
    KEL_FUZZ_CHECK(same_bits(nv, NormalizeVNoise(dim, x, y, z)));
    KEL_FUZZ_CHECK(same_bits(g, GNoise(dim, x, y, z)));
    KEL_FUZZ_CHECK(same_bits(ng, NormalizeGNoise(dim, x, y, z)));
    KEL_FUZZ_CHECK(same_bits(nv, static_cast<float>((static_cast<double>(v) + 1.0) * 0.5)));
    KEL_FUZZ_CHECK(same_bits(ng, static_cast<float>((static_cast<double>(g) + 1.0) * 0.5)));

    if (dim < 1 || dim > 3) {
        KEL_FUZZ_CHECK(v == 0.0f && g == 0.0f && nv == 0.5f && ng == 0.5f);
        return;
    }
    const float used[3] = {x, y, z};
    bool finite = true, lattice = true;
    for (int i = 0; i < dim; ++i) {
        finite = finite && std::isfinite(used[i]);
        lattice = lattice && std::isfinite(used[i]) && std::floor(used[i]) == used[i];
    }
    if (!finite) {
        KEL_FUZZ_CHECK(v == 0.0f && g == 0.0f);
        return;
    }
    KEL_FUZZ_CHECK(!std::isnan(v) && !std::isnan(g));
    if (lattice) KEL_FUZZ_CHECK(g == 0.0f);
    // Bounds that follow from the tables: value entries in [-1, 1] and a
    // spline whose weights sum in magnitude to at most 1.25 per axis; unit
    // gradients dotted with offsets of length at most sqrt(dim), blended
    // with weights in [0, 1].
    const double vmax = dim == 1 ? 1.25 : (dim == 2 ? 1.5625 : 1.953125);
    KEL_FUZZ_CHECK(std::fabs(v) <= vmax * (1 + 1e-5));
    KEL_FUZZ_CHECK(std::fabs(g) <= std::sqrt(static_cast<double>(dim)) * (1 + 1e-5));

    // Unused axes are ignored entirely.
    const float other = in.any_float();
    if (dim == 1) {
        KEL_FUZZ_CHECK(same_bits(v, VNoise(1, x, other, other)));
        KEL_FUZZ_CHECK(same_bits(g, GNoise(1, x, other, other)));
    } else if (dim == 2) {
        KEL_FUZZ_CHECK(same_bits(v, VNoise(2, x, y, other)));
        KEL_FUZZ_CHECK(same_bits(g, GNoise(2, x, y, other)));
    }
}

void fractal_sums(kelfuzz::Input& in) {
    const int dim = in.any_int(-1, 4);
    const float x = coordinate(in), y = coordinate(in), z = coordinate(in);
    // Octave counts are mostly small; any bit pattern now and then (the
    // library caps what would never end).
    const std::uint8_t how = in.byte();
    const float octaves = how < 200 ? static_cast<float>(how % 40) / 4.0f : in.any_float();
    const float lacunarity = in.any_float(), gain = in.any_float();

    const float f = Fbm(dim, x, y, z, octaves, lacunarity, gain);
    const float t = Turbulence(dim, x, y, z, octaves, lacunarity, gain);
    KEL_FUZZ_CHECK(same_bits(f, Fbm(dim, x, y, z, octaves, lacunarity, gain)));
    KEL_FUZZ_CHECK(same_bits(t, Turbulence(dim, x, y, z, octaves, lacunarity, gain)));
    KEL_FUZZ_CHECK(!std::isnan(f) && !std::isnan(t));
    KEL_FUZZ_CHECK(f >= 0.0f && f <= 1.0f && t >= 0.0f && t <= 1.0f);
    if (!(octaves > 0.0f)) KEL_FUZZ_CHECK(f == 0.0f && t == 0.0f);
    if (gain == 0.0f) KEL_FUZZ_CHECK(f == 0.0f && t == 0.0f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelfuzz::Input in(data, size);
    if (in.byte() & 1) raw_noise(in);
    else fractal_sums(in);
    return 0;
}
