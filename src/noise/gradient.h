// Internal: gradient noise, inline so that the fractal sums and the textures
// run it without a call. The table must be filled before these are called
// (ensure_gradient_table); gradient_noise() does it itself.
#pragma once

#include <cstdint>

#include "kit/shaping.h"
#include "noise/lattice.h"

namespace kel {
namespace noise {

inline const HashedGradient& hashed_gradient(std::uint32_t index) {
    return hashed_gradients[index & 0xFFu];
}

// One dimension: the corners ix and ix + 1.
inline float gnoise1(float x) {
    if (!finite_coordinate(x)) return 0.0f;
    const LatticeCoord cx = split_coordinate(x);
    const float fx = cx.frac;
    const float sx = smoothstep2(fx);
    const float c0 = gradient_dot1(hashed_gradient(cx.cell).x, fx);
    const float c1 = gradient_dot1(hashed_gradient(cx.cell + 1u).x, fx - 1.0f);
    return lerp(sx, c0, c1);
}

// Two dimensions: the y hash of each row is looked up once for both corners.
inline float gnoise2(float x, float y) {
    if (!finite_coordinate(x) || !finite_coordinate(y)) return 0.0f;
    const LatticeCoord cx = split_coordinate(x);
    const LatticeCoord cy = split_coordinate(y);
    const float fx = cx.frac, fy = cy.frac;
    const float gx = fx - 1.0f, gy = fy - 1.0f;
    const float sx = smoothstep2(fx), sy = smoothstep2(fy);
    const std::uint32_t h0 = cx.cell + kPermutation[cy.cell & 0xFFu];
    const std::uint32_t h1 = cx.cell + kPermutation[(cy.cell + 1u) & 0xFFu];
    const HashedGradient& g00 = hashed_gradient(h0);
    const HashedGradient& g10 = hashed_gradient(h0 + 1u);
    const HashedGradient& g01 = hashed_gradient(h1);
    const HashedGradient& g11 = hashed_gradient(h1 + 1u);
    const float c00 = gradient_dot2(g00.x, g00.y, fx, fy);
    const float c10 = gradient_dot2(g10.x, g10.y, gx, fy);
    const float c01 = gradient_dot2(g01.x, g01.y, fx, gy);
    const float c11 = gradient_dot2(g11.x, g11.y, gx, gy);
    return lerp(sy, lerp(sx, c00, c10), lerp(sx, c01, c11));
}

// Three dimensions: the four y + z hash sums are formed once from two y and
// two z lookups, then shared by the corner pairs along x.
inline float gnoise3(float x, float y, float z) {
    if (!finite_coordinate(x) || !finite_coordinate(y) || !finite_coordinate(z)) return 0.0f;
    const LatticeCoord cx = split_coordinate(x);
    const LatticeCoord cy = split_coordinate(y);
    const LatticeCoord cz = split_coordinate(z);
    const float fx = cx.frac, fy = cy.frac, fz = cz.frac;
    const float gx = fx - 1.0f, gy = fy - 1.0f, gz = fz - 1.0f;
    const float sx = smoothstep2(fx), sy = smoothstep2(fy), sz = smoothstep2(fz);
    const std::uint32_t y0 = kPermutation[cy.cell & 0xFFu];
    const std::uint32_t y1 = kPermutation[(cy.cell + 1u) & 0xFFu];
    const std::uint32_t z0 = kPermutation[cz.cell & 0xFFu];
    const std::uint32_t z1 = kPermutation[(cz.cell + 1u) & 0xFFu];
    const std::uint32_t h00 = cx.cell + y0 + z0;
    const std::uint32_t h10 = cx.cell + y1 + z0;
    const std::uint32_t h01 = cx.cell + y0 + z1;
    const std::uint32_t h11 = cx.cell + y1 + z1;
    const HashedGradient& g000 = hashed_gradient(h00);
    const HashedGradient& g100 = hashed_gradient(h00 + 1u);
    const HashedGradient& g010 = hashed_gradient(h10);
    const HashedGradient& g110 = hashed_gradient(h10 + 1u);
    const HashedGradient& g001 = hashed_gradient(h01);
    const HashedGradient& g101 = hashed_gradient(h01 + 1u);
    const HashedGradient& g011 = hashed_gradient(h11);
    const HashedGradient& g111 = hashed_gradient(h11 + 1u);
    const float c000 = gradient_dot3(g000.x, g000.y, g000.z, fx, fy, fz);
    const float c100 = gradient_dot3(g100.x, g100.y, g100.z, gx, fy, fz);
    const float c010 = gradient_dot3(g010.x, g010.y, g010.z, fx, gy, fz);
    const float c110 = gradient_dot3(g110.x, g110.y, g110.z, gx, gy, fz);
    const float c001 = gradient_dot3(g001.x, g001.y, g001.z, fx, fy, gz);
    const float c101 = gradient_dot3(g101.x, g101.y, g101.z, gx, fy, gz);
    const float c011 = gradient_dot3(g011.x, g011.y, g011.z, fx, gy, gz);
    const float c111 = gradient_dot3(g111.x, g111.y, g111.z, gx, gy, gz);
    return lerp(sz, lerp(sy, lerp(sx, c000, c100), lerp(sx, c010, c110)),
                lerp(sy, lerp(sx, c001, c101), lerp(sx, c011, c111)));
}

// Gradient noise with the table already filled.
inline float gnoise_filled(int dimension, float x, float y, float z) {
    switch (dimension) {
        case 1: return gnoise1(x);
        case 2: return gnoise2(x, y);
        case 3: return gnoise3(x, y, z);
        default: return 0.0f;
    }
}

}  // namespace noise
}  // namespace kel
