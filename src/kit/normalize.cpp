#include <KELRmaShaders.h>

#include "kit/boundary.h"
#include "kit/normalize.h"

// A component that normalize_n leaves unwritten is never a NaN (a NaN
// component makes the squared length NaN, and then every component is
// divided), so canonicalising all of them touches only written values.
void Normalize2(float* px, float* py) {
    if (!px || !py) return;
    float* c[2] = {px, py};
    kel::normalize_n(c, 2);
    *px = kel::canonical(*px);
    *py = kel::canonical(*py);
}

void Normalize3(float* px, float* py, float* pz) {
    if (!px || !py || !pz) return;
    float* c[3] = {px, py, pz};
    kel::normalize_n(c, 3);
    *px = kel::canonical(*px);
    *py = kel::canonical(*py);
    *pz = kel::canonical(*pz);
}
