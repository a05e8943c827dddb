// The shading math kit's exports and the module frame's: thin wrappers over
// the internal helpers in this module's headers, which the other modules
// inline directly. A not-a-number leaves as the canonical quiet NaN
// (base/canonical_nan.h).
#include <KELRmaShaders.h>

#include "base/canonical_nan.h"
#include "kit/color.h"
#include "kit/normalize.h"
#include "kit/ramp.h"
#include "kit/shaping.h"
#include "kit/spline.h"

// ---------------------------------------------------------------------------
// Module frame. Loading initialises nothing: every table fills on first use.

#if defined(_WIN32)
#  include <windows.h>

// The library keeps no per-thread state, so it declines thread notifications.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    return TRUE;
}
#endif

extern "C" int NORVANE_ZORB_INTERNAL_KELRmaShaders() { return 1; }

int Wood(float const&, float const&, float const&, int const&, float const&, float const&,
         float const* const, float const* const, float* const) {
    return 0;
}

// ---------------------------------------------------------------------------
// Scalar shaping functions

using kel::canonical;

float Mod(float a, float b) { return canonical(kel::mod(a, b)); }
int Floor(float x) { return kel::floor_int(x); }
float Step(float a, float x) { return kel::step(a, x); }  // 0 or 1, never NaN
float Clamp(float x, float a, float b) { return canonical(kel::clamp(x, a, b)); }
float Lerp(float t, float x0, float x1) { return canonical(kel::lerp(t, x0, x1)); }
float MixFloat(float x, float y, float t) { return canonical(kel::mix_float(x, y, t)); }

Text3DRGB MixRGB(Text3DRGB c0, Text3DRGB c1, float t) { return canonical(kel::mix_rgb(c0, c1, t)); }

float Smoothstep1(float a, float b, float x) { return canonical(kel::smoothstep1(a, b, x)); }
float Smoothstep2(float t) { return canonical(kel::smoothstep2(t)); }

float Smoothpulse(float e0, float e1, float e2, float e3, float x) {
    return canonical(kel::smoothpulse(e0, e1, e2, e3, x));
}

float SmoothpulseTrain(float e0, float e1, float e2, float e3, float p, float x) {
    return canonical(kel::smoothpulse(e0, e1, e2, e3, kel::mod(x, p)));
}

float Fadeout(float a, float b, float c, float d) { return canonical(kel::fadeout(a, b, c, d)); }
float Length(float x, float y, float z) { return canonical(kel::length3(x, y, z)); }

// A component that normalize_n leaves unwritten is never a NaN (a NaN
// component makes the squared length NaN, and then every component is
// divided), so canonicalising all of them touches only written values.
void Normalize2(float* px, float* py) {
    if (!px || !py) return;
    float* c[2] = {px, py};
    kel::normalize_n(c, 2);
    *px = canonical(*px);
    *py = canonical(*py);
}

void Normalize3(float* px, float* py, float* pz) {
    if (!px || !py || !pz) return;
    float* c[3] = {px, py, pz};
    kel::normalize_n(c, 3);
    *px = canonical(*px);
    *py = canonical(*py);
    *pz = canonical(*pz);
}

// ---------------------------------------------------------------------------
// Splines

float SplineFloat(float x, int count, float* knots) {
    if (!knots) return 0.0f;
    return canonical(
        kel::spline_eval(x, count, [knots](int i) { return static_cast<double>(knots[i]); }));
}

// Byte knots and an x that is never NaN inside the evaluation (a NaN x is
// taken as 0) leave nothing to canonicalise.
float SplineUInt(float x, int count, unsigned char* knots) {
    if (!knots) return 0.0f;
    return kel::spline_eval(x, count, [knots](int i) { return static_cast<double>(knots[i]); });
}

Text3DRGB SplineRGB(float x, int count, Text3DRGB* knots) {
    if (!knots) return Text3DRGB{0.0f, 0.0f, 0.0f};
    return canonical(Text3DRGB{
        kel::spline_eval(x, count, [knots](int i) { return static_cast<double>(knots[i].r); }),
        kel::spline_eval(x, count, [knots](int i) { return static_cast<double>(knots[i].g); }),
        kel::spline_eval(x, count, [knots](int i) { return static_cast<double>(knots[i].b); })});
}

// ---------------------------------------------------------------------------
// Colour-space conversions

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
    if (kel::hsv_to_rgb(h, s, v, x, y, z)) kel::put3(x, y, z, r, g, b);
}

void RGBtoHSV(float r, float g, float b, float& h, float& s, float& v) {
    float x, y, z;
    kel::rgb_to_hsv(r, g, b, x, y, z);
    kel::put3(x, y, z, h, s, v);
}

// ---------------------------------------------------------------------------
// Colour ramp

Text3DRGB ComputeRampColor(float pos, ColorCursor const* const keys) {
    if (!keys) return Text3DRGB{0.0f, 0.0f, 0.0f};
    return canonical(kel::ramp_colour(pos, {{keys[0], keys[1], keys[2], keys[3], keys[4]}}));
}
