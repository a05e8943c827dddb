// Internal: in-place normalisation of short vectors, shared with the
// gradient-table fill.
#pragma once

#include <cmath>

namespace kel {

// Divides each of the count (at most 3) components by the vector's length,
// rounded to float. A squared length of 0, or one that vanishes in float,
// leaves the components as they are. Every component is read before any is
// written: the caller may pass one float as several components.
inline void normalize_n(float* const* c, int count) {
    float v[3];
    double s = 0.0;
    for (int i = 0; i < count; ++i) {
        v[i] = *c[i];
        s += static_cast<double>(v[i]) * v[i];
    }
    if (s == 0.0) return;
    const float len = std::sqrt(static_cast<float>(s));
    if (len == 0.0f) return;
    for (int i = 0; i < count; ++i) *c[i] = v[i] / len;
}

inline void normalize3(float& x, float& y, float& z) {
    float* c[3] = {&x, &y, &z};
    normalize_n(c, 3);
}

}  // namespace kel
