#include <KELRmaShaders.h>

#include "kit/normalize.h"

void Normalize2(float* px, float* py) {
    if (!px || !py) return;
    float* c[2] = {px, py};
    kel::normalize_n(c, 2);
}

void Normalize3(float* px, float* py, float* pz) {
    if (!px || !py || !pz) return;
    float* c[3] = {px, py, pz};
    kel::normalize_n(c, 3);
}
