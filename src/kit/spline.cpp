#include <KELRmaShaders.h>

#include "kit/boundary.h"
#include "kit/spline.h"

float SplineFloat(float x, int count, float* knots) {
    if (!knots) return 0.0f;
    return kel::canonical(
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
    return kel::canonical(Text3DRGB{
        kel::spline_eval(x, count, [knots](int i) { return static_cast<double>(knots[i].r); }),
        kel::spline_eval(x, count, [knots](int i) { return static_cast<double>(knots[i].g); }),
        kel::spline_eval(x, count, [knots](int i) { return static_cast<double>(knots[i].b); })});
}
