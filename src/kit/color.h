// Internal: RGB <-> HLS / HSV, inline for the glow's kernel builder.
#pragma once

#include <cmath>

#include "kit/shaping.h"

namespace kel {

// One RGB channel of an HLS colour. The hue wraps with a truncated turn count
// k; while k fits an int this is the integer truncation, bit for bit. Beyond
// that (|h| above about 7.7e11) h - 360*k in double can land far outside
// [0, 360) and push a channel far beyond m1..m2, so such hues wrap exactly
// with fmod.
// A non-finite hue wraps to NaN, which ends as m1.
inline float hls_channel(float m1, float m2, float h) {
    constexpr double inv360 = 1.0 / 360.0;
    const double q = h * inv360;
    float hh;
    if (q > -2147483648.0 && q < 2147483648.0) {
        const double k = h >= 0.0f ? std::trunc(q) : std::trunc(q - 1.0);
        hh = static_cast<float>(h - 360.0 * k);
    } else {
        double w = std::fmod(static_cast<double>(h), 360.0);
        if (w < 0.0) w += 360.0;
        hh = static_cast<float>(w);
    }
    constexpr double inv60 = 1.0 / 60.0;
    if (hh < 60.0f) return static_cast<float>(m1 + (static_cast<double>(m2) - m1) * hh * inv60);
    if (hh < 180.0f) return m2;
    if (hh < 240.0f)
        return static_cast<float>(m1 + (static_cast<double>(m2) - m1) * (240.0 - hh) * inv60);
    return m1;
}

inline void hls_to_rgb(float h, float l, float s, float& r, float& g, float& b) {
    float L = l;
    if (l >= 1.0f) L = 1.0f;
    else if (l <= 0.0f) L = 0.0f;
    const double Ld = L;
    const float m2 =
        L <= 0.5f ? static_cast<float>(Ld * (1.0 + s)) : static_cast<float>(Ld + s - Ld * s);
    const float m1 = static_cast<float>(2.0 * Ld - m2);
    if (s == 0.0f) {
        r = g = b = L;
        return;
    }
    r = hls_channel(m1, m2, h + 120.0f);
    g = hls_channel(m1, m2, h);
    b = hls_channel(m1, m2, h - 120.0f);
}

// The largest and the smallest channel, by comparisons in channel order rather
// than the C library's fmax/fmin, whose answers for a signalling NaN and for
// -0 against +0 differ between platforms. A not-a-number channel is passed
// over unless all three are; a tie (-0 and +0 included) keeps the earlier
// channel.
inline float max3(float r, float g, float b) {
    float m = r;
    if (g > m || m != m) m = g;
    if (b > m || m != m) m = b;
    return m;
}

inline float min3(float r, float g, float b) {
    float m = r;
    if (g < m || m != m) m = g;
    if (b < m || m != m) m = b;
    return m;
}

// The hue of a non-grey colour with channel spread d, in [0, 360].
inline float rgb_hue(float r, float g, float b, float mx, float d) {
    double h6;
    if (r == mx) h6 = (static_cast<double>(g) - b) / d;
    else if (g == mx) h6 = 2.0 + (static_cast<double>(b) - r) / d;
    else h6 = 4.0 + (static_cast<double>(r) - g) / d;
    float h = static_cast<float>(h6);
    h = static_cast<float>(static_cast<double>(h) * 60.0);
    if (h < 0.0f) h = h + 360.0f;
    return h;
}

inline void rgb_to_hls(float r, float g, float b, float& h, float& l, float& s) {
    const float mx = max3(r, g, b);
    const float mn = min3(r, g, b);
    const float d = mx - mn;
    const float L = static_cast<float>((static_cast<double>(mx) + mn) * 0.5);
    l = L;
    if (mx == mn) {
        h = 0.0f;
        s = 0.0f;
        return;
    }
    if (L <= 0.5f) s = static_cast<float>(d / (static_cast<double>(mx) + mn));
    else s = static_cast<float>(d / (2.0 - mx - mn));
    h = rgb_hue(r, g, b, mx, d);
}

// False when it wrote nothing (a hue outside [0, 360] with s != 0).
inline bool hsv_to_rgb(float h, float s, float v, float& r, float& g, float& b) {
    if (s == 0.0f) {
        r = g = b = v;
        return true;
    }
    if (h == 360.0f) h = 0.0f;
    const float H = static_cast<float>(h / 60.0);
    if (!(H >= 0.0f && H < 6.0f)) return false;  // hue outside [0, 360]: write nothing
    const int i = floor_int(H);
    const float F = H - static_cast<float>(i);
    const double vd = v;
    const float p = static_cast<float>(vd * (1.0 - s));
    const float q = static_cast<float>(vd * (1.0 - static_cast<double>(s) * F));
    const float t = static_cast<float>(vd * (1.0 - static_cast<double>(s) * (1.0 - F)));
    // clang-format off
    switch (i) {
        case 0: r = v; g = t; b = p; break;
        case 1: r = q; g = v; b = p; break;
        case 2: r = p; g = v; b = t; break;
        case 3: r = p; g = q; b = v; break;
        case 4: r = t; g = p; b = v; break;
        default: r = v; g = p; b = q; break;
    }
    // clang-format on
    return true;
}

inline void rgb_to_hsv(float r, float g, float b, float& h, float& s, float& v) {
    const float mx = max3(r, g, b);
    const float mn = min3(r, g, b);
    const float d = mx - mn;
    v = mx;
    if (mx == 0.0f) {
        s = 0.0f;
        h = 0.0f;
        return;
    }
    const float sat = d / mx;
    s = sat;
    if (sat == 0.0f) {
        h = 0.0f;
        return;
    }
    h = rgb_hue(r, g, b, mx, d);
}

}  // namespace kel
