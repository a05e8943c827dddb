#include <KELRmaShaders.h>

#include "kit/color.h"

void HLStoRGB(float h, float l, float s, float& r, float& g, float& b) {
    kel::hls_to_rgb(h, l, s, r, g, b);
}

void RGBtoHLS(float r, float g, float b, float& h, float& l, float& s) {
    kel::rgb_to_hls(r, g, b, h, l, s);
}

void HSVtoRGB(float h, float s, float v, float& r, float& g, float& b) {
    kel::hsv_to_rgb(h, s, v, r, g, b);
}

void RGBtoHSV(float r, float g, float b, float& h, float& s, float& v) {
    kel::rgb_to_hsv(r, g, b, h, s, v);
}
