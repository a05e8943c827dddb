/*
 * Exports the inline colour conversions under global names; each wrapper computes into locals,
 * which put3 passes on to the caller's references.
 */
#include <KELRmaShaders.h>

#include "kit/boundary.h"
#include "kit/color.h"

void HLStoRGB(float h, float l, float s, float& r, float& g, float& b) {
    float x, y, z;
    kel::hls_to_rgb(h, l, s, x, y, z);
    kel::put3(x, y, z, r, g, b);
}

void RGBtoHLS(float r, float g, float b, float& h, float& l, float& s) {
    float x, y, z;
    kel::rgb_to_hls(r, g, b, x, y, z);
    kel::put3(x, y, z, h, l, s);
}

void HSVtoRGB(float h, float s, float v, float& r, float& g, float& b) {
    float x, y, z;
    // On false x, y and z are unset and must not be read; the caller's values stay.
    if (kel::hsv_to_rgb(h, s, v, x, y, z)) kel::put3(x, y, z, r, g, b);
}

void RGBtoHSV(float r, float g, float b, float& h, float& s, float& v) {
    float x, y, z;
    kel::rgb_to_hsv(r, g, b, x, y, z);
    kel::put3(x, y, z, h, s, v);
}
