/*
 * Exports the scalar shaping functions as thin shells over the shared inline forms, passing float
 * results other than Step's through canonical.
 */
#include "kit/shaping.h"
#include "kit/boundary.h"

using kel::canonical;

// A negative remainder gets b added, so Mod(-1, 3) is 2; b = 0 gives 0.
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

// Folds x into one period first: with p = 2, x = 5.5 is evaluated at 1.5.
float SmoothpulseTrain(float e0, float e1, float e2, float e3, float p, float x) {
    return canonical(kel::smoothpulse(e0, e1, e2, e3, kel::mod(x, p)));
}

// d = 0 gives 1 whatever a and b are; otherwise the result eases from a to b as c / d goes from
// 0.2 to 0.6.
float Fadeout(float a, float b, float c, float d) { return canonical(kel::fadeout(a, b, c, d)); }
float Length(float x, float y, float z) { return canonical(kel::length3(x, y, z)); }
