// Internal: the scalar shaping functions, inline, so that the noise, the
// textures and the exports share one definition and no hot path calls through
// an exported symbol. Each rounding point is written where it happens: a
// (float) cast is a rounding to single precision the results depend on.
#pragma once

#include <KELRmaShaders.h>

#include <climits>
#include <cmath>

namespace kel {

// Greatest integer not above x, saturated to the int range, 0 for NaN.
inline int floor_int(float x) {
    if (!(x >= -2147483648.0f)) return x != x ? 0 : INT_MIN;
    if (x >= 2147483648.0f) return INT_MAX;
    const int n = static_cast<int>(x);
    if (x >= 0.0f || static_cast<float>(n) == x) return n;
    return n - 1;
}

inline float mod(float a, float b) {
    if (b == 0.0f) return 0.0f;
    if (!std::isfinite(a) || !std::isfinite(b)) return 0.0f;
    const double q = static_cast<double>(a) / b;
    float r;
    if (q > -2147483649.0 && q < 2147483648.0) {
        const int n = static_cast<int>(q);
        r = static_cast<float>(a - static_cast<double>(n) * b);
    } else {
        // Beyond the int range the truncated quotient cannot be held; the
        // exact remainder carries the same sign rule.
        r = static_cast<float>(std::fmod(static_cast<double>(a), static_cast<double>(b)));
    }
    if (r < 0.0f) return static_cast<float>(static_cast<double>(r) + b);
    return r;
}

inline float step(float a, float x) { return a <= x ? 1.0f : 0.0f; }

inline float clamp(float x, float a, float b) {
    if (x < a) return a;
    if (x > b) return b;
    return x;
}

inline float lerp(float t, float x0, float x1) {
    return static_cast<float>(x0 + (static_cast<double>(x1) - x0) * t);
}

inline float mix_float(float x, float y, float t) {
    if (t <= 0.0f) return x;
    if (t >= 1.0f) return y;
    return static_cast<float>(static_cast<double>(x) * (1.0 - t) + static_cast<double>(y) * t);
}

inline Text3DRGB mix_rgb(Text3DRGB c0, Text3DRGB c1, float t) {
    if (t <= 0.0f) return c0;
    if (t >= 1.0f) return c1;
    const double s = 1.0 - t;
    return Text3DRGB{static_cast<float>(c0.r * s + static_cast<double>(c1.r) * t),
                     static_cast<float>(c0.g * s + static_cast<double>(c1.g) * t),
                     static_cast<float>(c0.b * s + static_cast<double>(c1.b) * t)};
}

// t*t*(3 - 2t) formed in double from the float t, rounded once.
inline float smoothstep2(float t) {
    const double d = t;
    return static_cast<float>(d * d * (3.0 - 2.0 * d));
}

inline float smoothstep1(float a, float b, float x) {
    if (x < a) return 0.0f;
    if (x >= b) return 1.0f;
    const float t = static_cast<float>((static_cast<double>(x) - a) / (static_cast<double>(b) - a));
    return smoothstep2(t);
}

inline float smoothpulse(float e0, float e1, float e2, float e3, float x) {
    return smoothstep1(e0, e1, x) - smoothstep1(e2, e3, x);
}

inline float fadeout(float a, float b, float c, float d) {
    if (d == 0.0f) return 1.0f;
    const float k = c / d;
    return mix_float(a, b, smoothstep1(0.2f, 0.6f, k));
}

inline float length3(float x, float y, float z) {
    const double s =
        static_cast<double>(x) * x + static_cast<double>(y) * y + static_cast<double>(z) * z;
    return std::sqrt(static_cast<float>(s));
}

}  // namespace kel
