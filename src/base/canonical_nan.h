// Internal: what the exports do to their float results on the way out. A
// not-a-number leaves the library as the one canonical quiet NaN, whatever
// sign or payload the processor's arithmetic gave it, so that results are the
// same bits on every target.
#pragma once

#include <KELRmaShaders.h>

#include "base/portable.h"

namespace kel {

KEL_ALWAYS_INLINE Text3DRGB canonical(Text3DRGB c) {
    return Text3DRGB{canonical(c.r), canonical(c.g), canonical(c.b)};
}

// Stores the three results of a conversion through the caller's references.
KEL_ALWAYS_INLINE void put3(float a, float b, float c, float& pa, float& pb, float& pc) {
    pa = canonical(a);
    pb = canonical(b);
    pc = canonical(c);
}

}  // namespace kel
