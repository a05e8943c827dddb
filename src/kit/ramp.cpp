/*
 * Exports the colour ramp, answering black for null keys before evaluating anything.
 */
#include <KELRmaShaders.h>

#include "kit/boundary.h"
#include "kit/ramp.h"

Text3DRGB ComputeRampColor(float pos, ColorCursor const* const keys) {
    if (!keys) return Text3DRGB{0.0f, 0.0f, 0.0f};
    return kel::canonical(kel::ramp_color(pos, keys));
}
