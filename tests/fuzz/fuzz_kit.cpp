// The scalar shaping functions, the colour conversions and the colour ramp on
// arbitrary float bit patterns. Beyond "no crash and no undefined behaviour"
// (UBSan's float-cast-overflow included): every call made twice gives the same
// bits, and the results the header promises for any input hold.
#include <KELRmaShaders.h>

#include <memory>

#include "fuzz_input.h"

using kelfuzz::same_bits;
using kelfuzz::same_bytes;

namespace {

bool same_rgb(Text3DRGB a, Text3DRGB b) {
    return same_bits(a.r, b.r) && same_bits(a.g, b.g) && same_bits(a.b, b.b);
}

bool in_01(float v) { return v >= 0.0f && v <= 1.0f; }

void scalar_functions(kelfuzz::Input& in) {
    const float a = in.any_float(), b = in.any_float(), c = in.any_float();
    const float d = in.any_float(), e = in.any_float(), x = in.any_float();

    const float m = Mod(a, b);
    KEL_FUZZ_CHECK(same_bits(m, Mod(a, b)));
    if (b == 0.0f || !std::isfinite(a) || !std::isfinite(b)) KEL_FUZZ_CHECK(m == 0.0f);
    // Rounding r + b can land on b itself (Mod(-1e-10, 3) is 3), never beyond.
    if (std::isfinite(a) && std::isfinite(b) && b > 0.0f) KEL_FUZZ_CHECK(m >= 0.0f && m <= b);

    const int f = Floor(x);
    KEL_FUZZ_CHECK(f == Floor(x));
    if (std::isnan(x)) {
        KEL_FUZZ_CHECK(f == 0);
    } else if (x >= 2147483648.0f) {
        KEL_FUZZ_CHECK(f == INT_MAX);
    } else if (x < -2147483648.0f) {
        KEL_FUZZ_CHECK(f == INT_MIN);
    } else {
        KEL_FUZZ_CHECK(static_cast<double>(f) <= x && x < static_cast<double>(f) + 1.0);
    }

    const float s = Step(a, x);
    KEL_FUZZ_CHECK(s == (a <= x ? 1.0f : 0.0f) && same_bits(s, Step(a, x)));

    const float cl = Clamp(x, a, b);
    KEL_FUZZ_CHECK(same_bits(cl, Clamp(x, a, b)));
    KEL_FUZZ_CHECK(same_bits(cl, x < a ? a : (x > b ? b : x)));

    KEL_FUZZ_CHECK(same_bits(Lerp(x, a, b), Lerp(x, a, b)));

    const float mf = MixFloat(a, b, x);
    KEL_FUZZ_CHECK(same_bits(mf, MixFloat(a, b, x)));
    if (x <= 0.0f) KEL_FUZZ_CHECK(same_bits(mf, a));
    if (x >= 1.0f) KEL_FUZZ_CHECK(same_bits(mf, b));

    const Text3DRGB c0{a, b, c}, c1{d, e, x};
    const float t = in.any_float();
    const Text3DRGB mixed = MixRGB(c0, c1, t);
    KEL_FUZZ_CHECK(same_rgb(mixed, MixRGB(c0, c1, t)));
    if (t <= 0.0f) KEL_FUZZ_CHECK(same_rgb(mixed, c0));
    if (t >= 1.0f) KEL_FUZZ_CHECK(same_rgb(mixed, c1));

    const float s1 = Smoothstep1(a, b, x);
    KEL_FUZZ_CHECK(same_bits(s1, Smoothstep1(a, b, x)));
    if (x < a) KEL_FUZZ_CHECK(same_bits(s1, 0.0f));
    else if (x >= b) KEL_FUZZ_CHECK(same_bits(s1, 1.0f));
    else if (std::isfinite(a) && std::isfinite(b) && !std::isnan(x)) KEL_FUZZ_CHECK(in_01(s1));

    KEL_FUZZ_CHECK(same_bits(Smoothstep2(x), Smoothstep2(x)));
    KEL_FUZZ_CHECK(same_bits(Smoothpulse(a, b, c, d, x), Smoothpulse(a, b, c, d, x)));
    KEL_FUZZ_CHECK(same_bits(SmoothpulseTrain(a, b, c, d, e, x),
                             SmoothpulseTrain(a, b, c, d, e, x)));

    const float fo = Fadeout(a, b, c, d);
    KEL_FUZZ_CHECK(same_bits(fo, Fadeout(a, b, c, d)));
    if (d == 0.0f) KEL_FUZZ_CHECK(same_bits(fo, 1.0f));

    const float len = Length(a, b, c);
    KEL_FUZZ_CHECK(same_bits(len, Length(a, b, c)));
    KEL_FUZZ_CHECK(std::isnan(len) || len >= 0.0f);
}

void normalisations(kelfuzz::Input& in) {
    // Separate heap floats: the functions take pointers to two or three
    // separate floats, and a write beside one of them is caught.
    std::unique_ptr<float> x(new float(in.any_float())), y(new float(in.any_float())),
        z(new float(in.any_float()));
    const float x0 = *x, y0 = *y, z0 = *z;

    Normalize2(x.get(), y.get());
    const float x2 = *x, y2 = *y;
    *x = x0, *y = y0;
    Normalize2(x.get(), y.get());
    KEL_FUZZ_CHECK(same_bits(*x, x2) && same_bits(*y, y2));
    if (static_cast<double>(x0) * x0 + static_cast<double>(y0) * y0 == 0.0)
        KEL_FUZZ_CHECK(same_bits(x2, x0) && same_bits(y2, y0));

    *x = x0, *y = y0;
    Normalize3(x.get(), y.get(), z.get());
    const float x3 = *x, y3 = *y, z3 = *z;
    *x = x0, *y = y0, *z = z0;
    Normalize3(x.get(), y.get(), z.get());
    KEL_FUZZ_CHECK(same_bits(*x, x3) && same_bits(*y, y3) && same_bits(*z, z3));

    // Null pointers: nothing happens, nothing crashes.
    Normalize2(nullptr, y.get());
    Normalize2(x.get(), nullptr);
    Normalize3(x.get(), nullptr, z.get());
    Normalize3(nullptr, nullptr, nullptr);
}

// Output references start as a pattern no conversion produces, so a result
// that was not written shows.
constexpr float kUnwritten = -12345.678f;
constexpr float kOtherUnwritten = 98765.4f;

struct Three {
    float a = kUnwritten, b = kUnwritten, c = kUnwritten;
};

bool same_three(const Three& p, const Three& q) {
    return same_bits(p.a, q.a) && same_bits(p.b, q.b) && same_bits(p.c, q.c);
}

void conversions(kelfuzz::Input& in) {
    const float p = in.any_float(), q = in.any_float(), r = in.any_float();

    Three hls1, hls2;
    HLStoRGB(p, q, r, hls1.a, hls1.b, hls1.c);
    HLStoRGB(p, q, r, hls2.a, hls2.b, hls2.c);
    KEL_FUZZ_CHECK(same_three(hls1, hls2));
    if (r == 0.0f) {
        const float l = q >= 1.0f ? 1.0f : (q <= 0.0f ? 0.0f : q);
        if (!std::isnan(q))
            KEL_FUZZ_CHECK(same_bits(hls1.a, l) && same_bits(hls1.b, l) && same_bits(hls1.c, l));
    }

    // Whether HSVtoRGB writes is told apart from what it writes by two calls
    // whose outputs start from two different patterns: a written output
    // comes out the same from both, an unwritten one keeps its pattern.
    Three hsv1, hsv2{kOtherUnwritten, kOtherUnwritten, kOtherUnwritten};
    HSVtoRGB(p, q, r, hsv1.a, hsv1.b, hsv1.c);
    HSVtoRGB(p, q, r, hsv2.a, hsv2.b, hsv2.c);
    const bool unwritten[3] = {same_bits(hsv1.a, kUnwritten) && same_bits(hsv2.a, kOtherUnwritten),
                               same_bits(hsv1.b, kUnwritten) && same_bits(hsv2.b, kOtherUnwritten),
                               same_bits(hsv1.c, kUnwritten) && same_bits(hsv2.c, kOtherUnwritten)};
    KEL_FUZZ_CHECK(unwritten[0] == unwritten[1] && unwritten[1] == unwritten[2]);
    if (!unwritten[0]) KEL_FUZZ_CHECK(same_three(hsv1, hsv2));
    if (q == 0.0f) {
        KEL_FUZZ_CHECK(same_bits(hsv1.a, r) && same_bits(hsv1.b, r) && same_bits(hsv1.c, r));
    } else {
        // The sector is taken from h / 60 rounded to float: a hue whose
        // sector is not 0..5 writes nothing. (A hue so slightly below 0 that
        // h / 60 rounds to -0 is in sector 0 and is written.)
        const float H = static_cast<float>((p == 360.0f ? 0.0f : p) / 60.0);
        KEL_FUZZ_CHECK(unwritten[0] == !(H >= 0.0f && std::floor(H) <= 5.0f));
    }

    Three rh1, rh2;
    RGBtoHLS(p, q, r, rh1.a, rh1.b, rh1.c);
    RGBtoHLS(p, q, r, rh2.a, rh2.b, rh2.c);
    KEL_FUZZ_CHECK(same_three(rh1, rh2));

    Three rv1, rv2;
    RGBtoHSV(p, q, r, rv1.a, rv1.b, rv1.c);
    RGBtoHSV(p, q, r, rv2.a, rv2.b, rv2.c);
    KEL_FUZZ_CHECK(same_three(rv1, rv2));

    if (in_01(p) && in_01(q) && in_01(r)) {
        // Nominal colours: every output written, hues within [0, 360].
        KEL_FUZZ_CHECK(rh1.a >= 0.0f && rh1.a <= 360.0f && in_01(rh1.b));
        KEL_FUZZ_CHECK(rv1.a >= 0.0f && rv1.a <= 360.0f && in_01(rv1.c));
        KEL_FUZZ_CHECK(!std::isnan(rh1.c) && !std::isnan(rv1.b));
    }
}

void ramp(kelfuzz::Input& in) {
    // Exactly five records on the heap: a sixth read is caught.
    std::unique_ptr<ColorCursor[]> keys(new ColorCursor[5]);
    for (int i = 0; i < 5; ++i) {
        keys[i].color = Text3DRGB{in.any_float(), in.any_float(), in.any_float()};
        keys[i].position = in.flag() ? -1.0f : in.any_float();
    }
    const float pos = in.any_float();
    const Text3DRGB c = ComputeRampColor(pos, keys.get());
    KEL_FUZZ_CHECK(same_rgb(c, ComputeRampColor(pos, keys.get())));

    int first = -1;
    for (int i = 0; i < 5 && first < 0; ++i)
        if (keys[i].position != -1.0f && !std::isnan(keys[i].position)) first = i;
    if (!(pos >= 0.0f && pos <= 1.0f)) {
        // Outside [0, 1] (or not a number): the first enabled key's colour.
        KEL_FUZZ_CHECK(same_rgb(c, first < 0 ? Text3DRGB{0.0f, 0.0f, 0.0f} : keys[first].color));
    } else if (first < 0) {
        KEL_FUZZ_CHECK(same_rgb(c, Text3DRGB{0.0f, 0.0f, 0.0f}));
    }

    const Text3DRGB none = ComputeRampColor(pos, nullptr);
    KEL_FUZZ_CHECK(same_rgb(none, Text3DRGB{0.0f, 0.0f, 0.0f}));
}

void frame(kelfuzz::Input& in) {
    const float a = in.any_float();
    const int n = in.i32();
    std::unique_ptr<float[]> out(new float[3]{a, a, a});
    const float in3[3] = {a, a, a};
    KEL_FUZZ_CHECK(Wood(a, a, a, n, a, a, in3, in3, out.get()) == 0);
    KEL_FUZZ_CHECK(same_bits(out[0], a) && same_bits(out[1], a) && same_bits(out[2], a));
    KEL_FUZZ_CHECK(NORVANE_ZORB_INTERNAL_KELRmaShaders() == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelfuzz::Input in(data, size);
    // The first byte picks the family, so each family's inputs stay short and
    // the fuzzer's mutations act on one function's arguments at a time.
    switch (in.byte() % 5) {
    case 0: scalar_functions(in); break;
    case 1: normalisations(in); break;
    case 2: conversions(in); break;
    case 3: ramp(in); break;
    default: frame(in); break;
    }
    return 0;
}
