// The two exported Glow overloads. Both run the same internal entry point;
// neither calls the other through its exported, interposable symbol.
#include <KELRmaShaders.h>

#include "glow/glow.h"

// The image pointers stay untyped because, with pixel callbacks, they are only handed back to
// those callbacks as their first argument and need not point to float arrays.
int Glow(void* source, void* destination, int width, int height, float threshold, float size,
         float intensity, float hue, float saturation, int useHLS, float ringIntensity,
         float ringWidth, float rayLength, float rayRegularity, GlowProgressCallback progress,
         GlowInterruptCallback interrupt, GlowPixelCallback readPixel,
         GlowPixelCallback writePixel) {
    kel::glow(source, destination, width, height, threshold, size, intensity, hue, saturation,
              useHLS, ringIntensity, ringWidth, rayLength, rayRegularity, progress, interrupt,
              readPixel, writePixel);
    // The result is 0 on every return, so it does not tell the caller whether pixels were written.
    return 0;
}

int Glow(float* source, float* destination, int width, int height, float threshold, float size,
         float intensity, float hue, float saturation, int useHLS, float ringIntensity,
         float ringWidth, float rayLength, float rayRegularity) {
    // The four nulls stand for progress, interrupt, readPixel and writePixel, in that order;
    // without pixel callbacks both pointers are used as RGBA float arrays.
    kel::glow(source, destination, width, height, threshold, size, intensity, hue, saturation,
              useHLS, ringIntensity, ringWidth, rayLength, rayRegularity, nullptr, nullptr, nullptr,
              nullptr);
    return 0;
}
