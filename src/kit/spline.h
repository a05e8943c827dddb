// Internal: the uniform cardinal spline (tension 0.5) of the spline exports,
// inline for the value noise, which evaluates it up to 21 times per sample.
#pragma once

#include <cmath>

namespace kel {

// The span and local parameter of x over count knots (count >= 4). A NaN x
// is taken as 0 so that no knot outside the array can be chosen.
struct SplineSpan {
    int first;      // index of the window's first knot
    float t;        // local parameter in [0, 1]
    bool reversed;  // x < 0: the window is read backwards
};

inline SplineSpan spline_span(float x, int count) {
    if (x != x) x = 0.0f;
    const int m = count - 3;
    const float ax = std::fabs(x);
    const float S = ax < 1.0f ? ax : 1.0f;
    const float P = static_cast<float>(static_cast<double>(m) * S);
    int s = P >= 2147483648.0f ? m - 1 : static_cast<int>(P);
    if (s > m - 1) s = m - 1;
    const float t = static_cast<float>(static_cast<double>(P) - s);
    return SplineSpan{s, t, x < 0.0f};
}

// The cubic through the window (w0, w1, w2, w3) at t, in double, rounded once.
inline float spline_window(double w0, double w1, double w2, double w3, float t) {
    const double c3 = -0.5 * w0 + 1.5 * w1 - 1.5 * w2 + 0.5 * w3;
    const double c2 = w0 - 2.5 * w1 + 2.0 * w2 - 0.5 * w3;
    const double c1 = -0.5 * w0 + 0.5 * w2;
    const double c0 = w1;
    const double td = t;
    return static_cast<float>(((c3 * td + c2) * td + c1) * td + c0);
}

// Evaluates the spline over count knots reached through get(i).
template <class Get>
inline float spline_eval(float x, int count, Get get) {
    if (count < 4) return 0.0f;
    const SplineSpan sp = spline_span(x, count);
    const int s = sp.first;
    if (sp.reversed) return spline_window(get(s + 3), get(s + 2), get(s + 1), get(s), sp.t);
    return spline_window(get(s), get(s + 1), get(s + 2), get(s + 3), sp.t);
}

// The four-knot case the value noise uses, with t already in [0, 1).
inline float spline4(const float* k, float t) { return spline_window(k[0], k[1], k[2], k[3], t); }

}  // namespace kel
