// The three splines with 0 to 64 knots held in heap arrays of exactly that
// size, so a read before or past the knots is caught by AddressSanitizer.
// Properties for every input: the same bits twice; fewer than four knots gives
// 0 / black; a not-a-number x gives the value at x = 0; constant knots give
// that constant everywhere; x = 0 gives knot 1 and x >= 1 the last-but-one
// knot when the window's knots are finite.
#include <KELRmaShaders.h>

#include <memory>

#include "fuzz_input.h"

using kelfuzz::same_bits;

namespace {

bool finite4(const float* w) {
    return std::isfinite(w[0]) && std::isfinite(w[1]) && std::isfinite(w[2]) &&
           std::isfinite(w[3]);
}

// Checks shared by the three element types, on one channel's knot values.
void check_channel(float x, int n, const float* k, bool constant, float (*eval)(float)) {
    const float v = eval(x);
    KEL_FUZZ_CHECK(same_bits(v, eval(x)));
    if (n < 4) {
        KEL_FUZZ_CHECK(same_bits(v, 0.0f));
        return;
    }
    if (std::isnan(x)) KEL_FUZZ_CHECK(same_bits(v, eval(0.0f)));
    if (constant && std::isfinite(k[0])) KEL_FUZZ_CHECK(v == k[0]);
    if (finite4(k)) KEL_FUZZ_CHECK(eval(0.0f) == k[1]);
    if (constant && std::isfinite(k[0]) && x >= 1.0f) KEL_FUZZ_CHECK(v == k[n - 2]);
}

// The evaluators below read these; one fuzz input is one thread.
int g_count;
float* g_float_knots;
unsigned char* g_byte_knots;
Text3DRGB* g_rgb_knots;
int g_channel;

float eval_float(float x) { return SplineFloat(x, g_count, g_float_knots); }
float eval_uint(float x) { return SplineUInt(x, g_count, g_byte_knots); }
float eval_rgb(float x) {
    const Text3DRGB c = SplineRGB(x, g_count, g_rgb_knots);
    return g_channel == 0 ? c.r : (g_channel == 1 ? c.g : c.b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelfuzz::Input in(data, size);
    const std::uint8_t mode = in.byte();
    const int n = in.byte() % 65;
    const bool constant = (mode & 1) != 0;
    const float x = in.any_float();

    std::unique_ptr<float[]> fk(new float[n]);
    std::unique_ptr<unsigned char[]> bk(new unsigned char[n]);
    std::unique_ptr<Text3DRGB[]> ck(new Text3DRGB[n]);
    const float first = in.any_float();
    const unsigned char first_byte = in.byte();
    for (int i = 0; i < n; ++i) {
        fk[i] = constant ? first : in.any_float();
        bk[i] = constant ? first_byte : in.byte();
        ck[i] = constant ? Text3DRGB{first, first, first}
                         : Text3DRGB{in.any_float(), in.any_float(), in.any_float()};
    }

    g_count = n;
    g_float_knots = fk.get();
    g_byte_knots = bk.get();
    g_rgb_knots = ck.get();

    check_channel(x, n, fk.get(), constant, eval_float);

    std::unique_ptr<float[]> as_float(new float[n > 0 ? n : 1]);
    for (int i = 0; i < n; ++i) as_float[i] = bk[i];
    check_channel(x, n, as_float.get(), constant, eval_uint);

    for (g_channel = 0; g_channel < 3; ++g_channel) {
        for (int i = 0; i < n; ++i)
            as_float[i] = g_channel == 0 ? ck[i].r : (g_channel == 1 ? ck[i].g : ck[i].b);
        check_channel(x, n, as_float.get(), constant, eval_rgb);
    }

    // A count that disagrees with a null array, or fewer than four knots of
    // any count: 0 / black, and no knot is read.
    const int wild = in.any_int(-8, 8);
    if (wild < 4) {
        KEL_FUZZ_CHECK(same_bits(SplineFloat(x, wild, fk.get()), 0.0f));
        KEL_FUZZ_CHECK(same_bits(SplineUInt(x, wild, bk.get()), 0.0f));
        const Text3DRGB c = SplineRGB(x, wild, ck.get());
        KEL_FUZZ_CHECK(same_bits(c.r, 0.0f) && same_bits(c.g, 0.0f) && same_bits(c.b, 0.0f));
    }
    KEL_FUZZ_CHECK(same_bits(SplineFloat(x, wild, nullptr), 0.0f));
    KEL_FUZZ_CHECK(same_bits(SplineUInt(x, wild, nullptr), 0.0f));
    const Text3DRGB c = SplineRGB(x, wild, nullptr);
    KEL_FUZZ_CHECK(same_bits(c.r, 0.0f) && same_bits(c.g, 0.0f) && same_bits(c.b, 0.0f));
    return 0;
}
