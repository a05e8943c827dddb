#include "srgb.h"

#include <array>
#include <cmath>

namespace kelrma_tool {

double srgb_decode(double e) {
    if (!(e > 0.0)) return 0.0;
    if (e >= 1.0) return 1.0;
    return e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4);
}

double srgb_encode(double v) {
    if (!(v > 0.0)) return 0.0;  // also not-a-number
    if (v >= 1.0) return 1.0;
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

namespace {

struct Tables {
    std::array<float, 256> decode;
    // Midpoints between the decoded values of neighbouring codes: encoding
    // by search against them makes encode the exact inverse of decode.
    std::array<float, 255> mid;
    Tables() {
        for (int i = 0; i < 256; ++i) decode[i] = float(srgb_decode(i / 255.0));
        for (int i = 0; i < 255; ++i)
            mid[i] = float(0.5 * (double(decode[i]) + double(decode[i + 1])));
    }
};

Tables const& tables() {
    static Tables const t;
    return t;
}

}  // namespace

float srgb_decode8(std::uint8_t code) { return tables().decode[code]; }

std::uint8_t srgb_encode8(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    auto const& mid = tables().mid;
    int lo = 0, hi = 255;  // answer in [lo, hi]
    while (lo < hi) {
        int m = (lo + hi) / 2;
        if (v >= mid[m]) lo = m + 1;
        else hi = m;
    }
    return std::uint8_t(lo);
}

}  // namespace kelrma_tool
