// Internal: one pixel of the glow's composition, in plain scalar code. The
// instruction-set copies do the same arithmetic in vectors; this form serves
// the pixel callbacks and the processors without them.
#pragma once

#include "base/portable.h"

namespace kel {

// The accumulated glow (3 floats) brought into range (scaled by its largest
// channel, or clamped per channel when hls), its coverage a, and d = s (1 -
// a) + glow in double for red, green and blue, s (1 - a) + 1 for alpha.
// Each channel of s is read before the same channel of d is written, so d
// may be s. A not-a-number is written as the canonical one.
KEL_ALWAYS_INLINE void compose_pixel(float const* glow, float const* s, float* d, bool hls) {
    float cr = glow[0];
    float cg = glow[1];
    float cb = glow[2];
    if (hls) {
        if (cr > 1.0f) cr = 1.0f;
        if (cg > 1.0f) cg = 1.0f;
        if (cb > 1.0f) cb = 1.0f;
    } else {
        float m = cr;
        if (cg > m) m = cg;
        if (cb > m) m = cb;
        if (m > 1.0f) {
            cr = cr / m;
            cg = cg / m;
            cb = cb / m;
        }
    }
    float a = cr;
    if (cg > a) a = cg;
    if (cb > a) a = cb;
    const double keep = 1.0 - static_cast<double>(a);
    d[0] = canonical(static_cast<float>(static_cast<double>(s[0]) * keep + cr));
    d[1] = canonical(static_cast<float>(static_cast<double>(s[1]) * keep + cg));
    d[2] = canonical(static_cast<float>(static_cast<double>(s[2]) * keep + cb));
    d[3] = canonical(static_cast<float>(static_cast<double>(s[3]) * keep + 1.0));
}

}  // namespace kel
