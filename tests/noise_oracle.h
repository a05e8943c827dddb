// A literal, unoptimised transcription of the lattice noise, for comparing
// the library's fast code against bit for bit. It shares no code with the
// library: its own generator, its own copy of the permutation, the plain
// integer floor, nested loops over the corners and the general spline.
#pragma once

#include <cmath>
#include <cstdint>

namespace oracle {

// The library's generator: a 32-bit LCG, results 0..32767.
struct Lcg {
    std::uint32_t state = 1;
    int rand() {
        // Unsigned arithmetic wraps modulo 2^32, which the recurrence relies on. From state 1 the
        // next state is 2745024, and bits 16 to 30 of it give 41 as the first result.
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFFu);
    }
};

// clang-format off
const int kPermutation[256] = {
    225, 155, 210, 108, 175, 199, 221, 144, 203, 116, 70, 213, 69, 158, 33, 252,
    5, 82, 173, 133, 222, 139, 174, 27, 9, 71, 90, 246, 75, 130, 91, 191,
    169, 138, 2, 151, 194, 235, 81, 7, 25, 113, 228, 159, 205, 253, 134, 142,
    248, 65, 224, 217, 22, 121, 229, 63, 89, 103, 96, 104, 156, 17, 201, 129,
    36, 8, 165, 110, 237, 117, 231, 56, 132, 211, 152, 20, 181, 111, 239, 218,
    170, 163, 51, 172, 157, 47, 80, 212, 176, 250, 87, 49, 99, 242, 136, 189,
    162, 115, 44, 43, 124, 94, 150, 16, 141, 247, 32, 10, 198, 223, 255, 72,
    53, 131, 84, 57, 220, 197, 58, 50, 208, 11, 241, 28, 3, 192, 62, 202,
    18, 215, 153, 24, 76, 41, 15, 179, 39, 46, 55, 6, 128, 167, 23, 188,
    106, 34, 187, 140, 164, 73, 112, 182, 244, 195, 227, 13, 35, 77, 196, 185,
    26, 200, 226, 119, 31, 123, 168, 125, 249, 68, 183, 230, 177, 135, 160, 180,
    12, 1, 243, 148, 102, 166, 38, 238, 251, 37, 240, 126, 64, 74, 161, 40,
    184, 149, 171, 178, 101, 66, 29, 59, 146, 61, 254, 107, 42, 86, 154, 4,
    236, 232, 120, 21, 233, 209, 45, 98, 193, 114, 78, 19, 206, 14, 118, 127,
    48, 79, 147, 85, 30, 207, 219, 54, 88, 234, 190, 122, 95, 67, 143, 109,
    137, 214, 145, 93, 92, 100, 245, 0, 216, 186, 60, 83, 105, 97, 204, 52,
};
// clang-format on

inline int Floor(float x) {
    // The cast truncates toward zero, so only negative non-integers need the extra step down: -1.5
    // truncates to -1 and gives -2, while -2.0 stays -2. The cast is defined only when the value
    // fits an int, which Split ensures before calling.
    const int n = static_cast<int>(x);
    if (x >= 0) return n;
    if (static_cast<float>(n) == x) return n;
    return n - 1;
}

// v modulo 256, non-negative.
inline int low8(long long v) { return static_cast<int>(((v % 256) + 256) % 256); }

// Chains lookups through the permutation, widening to long long so that adding entries to a large
// ix cannot overflow. In two dimensions, ix = -1 and iy = 0 give -1 + P[0] = 224, then P[224] =
// 48.
inline int LatticeIndex(int dimension, int ix, int iy, int iz) {
    const int* P = kPermutation;
    if (dimension == 1) return P[low8(ix)];
    if (dimension == 2) return P[low8(static_cast<long long>(ix) + P[low8(iy)])];
    return P[low8(static_cast<long long>(ix) + P[low8(iy)] + P[low8(iz)])];
}

// Larger draws give smaller results: 0 maps to 1 and 32767 to -1, both ends included.
inline float RandomSigned(Lcg& g) {
    const int r = g.rand();
    const double u = r / 32767.0;
    return static_cast<float>(1 - 2 * u);
}

inline float Length(float x, float y, float z) {
    const double s =
        static_cast<double>(x) * x + static_cast<double>(y) * y + static_cast<double>(z) * z;
    // The sum is narrowed to float before the root. That extra rounding is part of the result, and
    // InitGNoiseTable's accept test depends on it.
    const float sf = static_cast<float>(s);
    return static_cast<float>(std::sqrt(static_cast<double>(sf)));
}

inline void Normalize3(float* px, float* py, float* pz) {
    const double s = static_cast<double>(*px) * *px + static_cast<double>(*py) * *py +
                     static_cast<double>(*pz) * *pz;
    if (s == 0.0) return;
    const float L = static_cast<float>(std::sqrt(static_cast<double>(static_cast<float>(s))));
    // A tiny non-zero double sum can round to zero as a float. Components near 1e-30 do this, and
    // the vector is then left as it is instead of being divided by zero.
    if (L == 0.0f) return;
    *px = static_cast<float>(static_cast<double>(*px) / L);
    *py = static_cast<float>(static_cast<double>(*py) / L);
    *pz = static_cast<float>(static_cast<double>(*pz) / L);
}

struct Tables {
    float value[256];
    float gradient[256][3];
};

// Takes exactly 256 draws in index order. The generator is passed by reference, so whatever is
// filled next from it continues the same sequence.
inline void InitVNoiseTable(Lcg& g, float* value) {
    for (int i = 0; i < 256; i++) value[i] = RandomSigned(g);
}

// Rejection sampling: points outside the unit ball are thrown away and the rest scaled to unit
// length. Each attempt uses three draws even when rejected, so one different accept decision
// shifts every later entry.
inline void InitGNoiseTable(Lcg& g, float (*gradient)[3]) {
    int n = 0;
    while (n < 256) {
        // Separate statements fix the draw order as x, y, z; as arguments of one call their order
        // would be unspecified.
        float x = RandomSigned(g);
        float y = RandomSigned(g);
        float z = RandomSigned(g);
        const float L = Length(x, y, z);
        if (L > 1.0f || std::isnan(L)) continue;
        Normalize3(&x, &y, &z);
        gradient[n][0] = x;
        gradient[n][1] = y;
        gradient[n][2] = z;
        n = n + 1;
    }
}

// Computes 3t^2 - 2t^3 in double and rounds once; 0.25 gives 0.0625 * 2.5 = 0.15625.
inline float Smoothstep2(float t) {
    const double d = t;
    return static_cast<float>(d * d * (3 - 2 * d));
}

inline float Lerp(float t, float p, float q) {
    return static_cast<float>(p + static_cast<double>(t) * (static_cast<double>(q) - p));
}

// NaN fails both comparisons and comes back unchanged, so FractalSum tests for it first.
inline float Clamp(float x, float a, float b) {
    if (x < a) return a;
    if (x > b) return b;
    return x;
}

// The general spline over n knots (the noise only uses n = 4).
inline float SplineFloat(float x, int n, const float* k) {
    const int m = n - 3;
    if (m < 1) return 0.0f;
    const float S = std::fabs(x) < 1.0f ? std::fabs(x) : 1.0f;
    const float P = static_cast<float>(static_cast<double>(m) * S);
    int s = static_cast<int>(P);
    // At |x| = 1, s equals m and k[s + 3] would read past the last knot. Stepping back makes t = 1
    // in the last span. The noise can get here: the fraction of -1e-10 rounds to 1.0f.
    if (s > m - 1) s = m - 1;
    const float t = static_cast<float>(static_cast<double>(P) - s);
    double w0, w1, w2, w3;
    if (x >= 0) {
        w0 = k[s];
        w1 = k[s + 1];
        w2 = k[s + 2];
        w3 = k[s + 3];
    } else {
        w0 = k[s + 3];
        w1 = k[s + 2];
        w2 = k[s + 1];
        w3 = k[s];
    }
    // Catmull-Rom coefficients: the curve equals w1 at t = 0 and w2 at t = 1, with the outer knots
    // only shaping the slopes. Knots 0, 0, 1, 0 at t = 0.5 give 0.5625.
    const double c3 = -0.5 * w0 + 1.5 * w1 - 1.5 * w2 + 0.5 * w3;
    const double c2 = w0 - 2.5 * w1 + 2.0 * w2 - 0.5 * w3;
    const double c1 = -0.5 * w0 + 0.5 * w2;
    const double c0 = w1;
    return static_cast<float>(((c3 * t + c2) * t + c1) * t + c0);
}

// Our rule for the lattice cell and fraction of a coordinate: Floor below
// 2^31; from there on every float is an integer, reduced exactly modulo 256.
inline void Split(float x, int* ix, float* fx) {
    // Converting such a float to int is in general undefined, so it is reduced first. fmod keeps
    // the sign, leaving -255 to 255, and low8 later folds negatives into the table.
    if (std::fabs(x) >= 2147483648.0f) {
        *ix = static_cast<int>(std::fmod(static_cast<double>(x), 256.0));
        *fx = 0.0f;
        return;
    }
    *ix = Floor(x);
    *fx = static_cast<float>(static_cast<double>(x) - *ix);
}

// Only the coordinates the dimension uses are checked, so a NaN z does not affect two-dimensional
// noise.
inline bool Usable(int dimension, float x, float y, float z) {
    if (!std::isfinite(x)) return false;
    if (dimension >= 2 && !std::isfinite(y)) return false;
    if (dimension >= 3 && !std::isfinite(z)) return false;
    return true;
}

inline float GNoiseLattice(const Tables& T, int dimension, int ix, int iy, int iz, float fx,
                           float fy, float fz) {
    const int h = LatticeIndex(dimension, ix, iy, iz);
    const float* g = T.gradient[h];
    if (dimension == 1) return static_cast<float>(static_cast<double>(g[0]) * fx);
    if (dimension == 2)
        return static_cast<float>(static_cast<double>(g[0]) * fx + static_cast<double>(g[1]) * fy);
    if (dimension == 3)
        return static_cast<float>(static_cast<double>(g[0]) * fx + static_cast<double>(g[1]) * fy +
                                  static_cast<double>(g[2]) * fz);
    return 0.0f;
}

// Blends the gradient dot products of the cell's corners. At integer coordinates the near corner
// has zero offset and full weight, so the result is zero.
inline float GNoise(const Tables& T, int dimension, float x, float y, float z) {
    if (dimension < 1 || dimension > 3) return 0.0f;
    if (!Usable(dimension, x, y, z)) return 0.0f;
    int ix = 0, iy = 0, iz = 0;
    float fx = 0, fy = 0, fz = 0;
    Split(x, &ix, &fx);
    if (dimension >= 2) Split(y, &iy, &fy);
    if (dimension >= 3) Split(z, &iz, &fz);
    const float sx = Smoothstep2(fx), sy = Smoothstep2(fy), sz = Smoothstep2(fz);
    // c[a][b][c] for the corner (ix + a, iy + b, iz + c).
    float c[2][2][2] = {};
    // Unused axes get a single pass with index and fraction zero, leaving their far corners
    // unread.
    for (int a = 0; a < 2; a++)
        for (int b = 0; b < (dimension >= 2 ? 2 : 1); b++)
            for (int cc = 0; cc < (dimension >= 3 ? 2 : 1); cc++)
                c[a][b][cc] =
                    GNoiseLattice(T, dimension, ix + a, iy + b, iz + cc, static_cast<float>(fx - a),
                                  static_cast<float>(fy - b), static_cast<float>(fz - cc));
    if (dimension == 1) return Lerp(sx, c[0][0][0], c[1][0][0]);
    if (dimension == 2)
        return Lerp(sy, Lerp(sx, c[0][0][0], c[1][0][0]), Lerp(sx, c[0][1][0], c[1][1][0]));
    // Blending runs along x, then y, then z. Each Lerp rounds to float, so another order could
    // change the last bits.
    return Lerp(sz, Lerp(sy, Lerp(sx, c[0][0][0], c[1][0][0]), Lerp(sx, c[0][1][0], c[1][1][0])),
                Lerp(sy, Lerp(sx, c[0][0][1], c[1][0][1]), Lerp(sx, c[0][1][1], c[1][1][1])));
}

inline float VNoise(const Tables& T, int dimension, float x, float y, float z) {
    if (dimension < 1 || dimension > 3) return 0.0f;
    if (!Usable(dimension, x, y, z)) return 0.0f;
    int ix = 0, iy = 0, iz = 0;
    float fx = 0, fy = 0, fz = 0;
    Split(x, &ix, &fx);
    if (dimension >= 2) Split(y, &iy, &fy);
    if (dimension >= 3) Split(z, &iz, &fz);
    // Offsets run from -1 to 2 around the cell, so knots 1 and 2 are its ends. The sums cannot
    // overflow, since the largest float below 2^31 is 2147483520.
    auto v = [&](int i, int j, int k) {
        return T.value[LatticeIndex(dimension, ix + i, iy + j, iz + k)];
    };
    if (dimension == 1) {
        float knots[4];
        for (int i = -1; i <= 2; i++) knots[i + 1] = v(i, 0, 0);
        return SplineFloat(fx, 4, knots);
    }
    if (dimension == 2) {
        float column[4];
        for (int j = -1; j <= 2; j++) {
            float row[4];
            for (int i = -1; i <= 2; i++) row[i + 1] = v(i, j, 0);
            column[j + 1] = SplineFloat(fx, 4, row);
        }
        return SplineFloat(fy, 4, column);
    }
    // Reduces 64 table values one axis at a time: 16 splines along x, four along y and one along
    // z.
    float plane[4];
    for (int k = -1; k <= 2; k++) {
        float column[4];
        for (int j = -1; j <= 2; j++) {
            float row[4];
            for (int i = -1; i <= 2; i++) row[i + 1] = v(i, j, k);
            column[j + 1] = SplineFloat(fx, 4, row);
        }
        plane[k + 1] = SplineFloat(fy, 4, column);
    }
    return SplineFloat(fz, 4, plane);
}

const int kMaxOctaves = 1024;

inline float FractalSum(const Tables& T, bool turbulence, int dimension, float x, float y, float z,
                        float count, float lacunarity, float gain) {
    // Written as a negation so that a NaN count also returns zero.
    if (!(count > 0)) return 0.0f;
    float a = 1.0f, S = 0.0f, W = 0.0f;
    int i = 0;
    while (true) {
        float n = GNoise(T, dimension, x, y, z);
        if (turbulence && n < 0) n = -n;
        S = static_cast<float>(S + static_cast<double>(n) * a);
        // The amplitude is scaled before it joins W. Two octaves at gain 0.5 weight S by 1 and
        // 0.5, while W becomes 0.5 + 0.25 = 0.75.
        a = a * gain;
        W = W + a;
        x = x * lacunarity;
        y = y * lacunarity;
        z = z * lacunarity;
        i = i + 1;
        // The test follows the body, so a fractional count rounds up: 2.5 runs three octaves. The
        // cap ends the loop for huge or infinite counts.
        if (!(static_cast<double>(i) < count) || i == kMaxOctaves) break;
    }
    // Rules out a zero divisor and the root of a negative; a gain of 0, for example, leaves W at
    // 0.
    if (W == 0 || W < 0 || std::isnan(W)) return 0.0f;
    const float root = static_cast<float>(std::sqrt(static_cast<double>(W)));
    float r;
    if (!turbulence) {
        r = static_cast<float>(2 * static_cast<double>(S) / root + 0.5);
    } else {
        // The scale falls as the count grows, from 4.1 at 2 octaves to about 3.1 at 8. It uses the
        // count as passed, even beyond kMaxOctaves.
        const float k = static_cast<float>(4.1f - (count - 2.0) * (1.0f / 6.0f));
        const float c = static_cast<float>(-0.2 - 0.2 * gain);
        r = static_cast<float>(k * static_cast<double>(S) / root + c);
    }
    // Overflowing sums can end as infinity over infinity, which Clamp would let through as NaN.
    if (std::isnan(r)) return 0.0f;
    return Clamp(r, 0.0f, 1.0f);
}

}  // namespace oracle
