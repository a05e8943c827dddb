// The cross-platform golden file: every export, called through the public
// header on a fixed set of inputs made from integers and bit patterns only, in
// a fixed order, with one digest per function of all the result bits. The same
// build of the library must print the same lines on every target.
//
//   golden                 print the digests
//   golden --check FILE    print them, compare with FILE, list the functions
//                          whose lines differ; exit status 1 if any does
//   golden --write FILE    write them to FILE (after a deliberate change of
//                          results, in the same commit as the change)
//
// Besides the digests, every float result that is not a number must be the
// canonical quiet NaN 0x7FC00000; any other NaN is reported and fails the run
// (exit status 2), whatever the mode.
//
// Nothing here calls the maths library or a random-number library: inputs are
// bit patterns, small integers and exact quotients of them.
#include <KELRmaShaders.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Digests: 64-bit FNV-1a over the result bits, fed byte by byte from integer
// values, so that the digest does not depend on the target's byte order.

class Digest {
public:
    // Keeps the pointer, not a copy of the text, so the name must outlive the digest. The names
    // passed here are string literals.
    explicit Digest(const char* name) : name_(name) {}

    // Goes before the results of a call are fed in, so that a message about a wrong not-a-number
    // carries the number of the current call, counted from 1.
    void call() { ++calls_; }

    // Feeds the lowest byte first by shifting: 0x01020304 goes in as 04, 03, 02, 01 whatever the
    // memory layout.
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) byte(static_cast<unsigned char>(v >> (8 * i)));
    }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    void i32(int v) { u32(static_cast<std::uint32_t>(v)); }
    // Hashes the bit pattern, so +0 and -0 give different digests although they compare equal. A
    // not-a-number is counted and hashed with its sign and payload.
    void f32(float f) {
        std::uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        if (f != f) {
            ++nans_;
            if (b != 0x7FC00000u) {
                // Only the first wrong pattern of a digest is printed, while bad_nans_ counts them
                // all for the exit status.
                if (bad_nans_ == 0)
                    std::fprintf(stderr, "%s: call %lu gave the NaN 0x%08lX, not 0x7FC00000\n",
                                 name_, static_cast<unsigned long>(calls_),
                                 static_cast<unsigned long>(b));
                ++bad_nans_;
            }
        }
        u32(b);
    }
    // Has no check for a not-a-number, unlike f32. It serves the percentages handed to the
    // progress callback.
    void f64(double d) {
        std::uint64_t b;
        std::memcpy(&b, &d, sizeof b);
        u64(b);
    }
    void rgb(Text3DRGB c) {
        f32(c.r);
        f32(c.g);
        f32(c.b);
    }
    void text(const char* s) {
        while (*s) byte(static_cast<unsigned char>(*s++));
        // The closing zero byte marks where a string ends; without it "ab" then "c" would hash
        // like "a" then "bc".
        byte(0);
    }

    // This text is also the format of the golden file, and lines are compared whole, so a change
    // of spacing or labels makes every function differ. The field width of 26 is a minimum: a
    // longer name is printed in full and pushes the rest to the right. Names must hold no space,
    // because name_of cuts at the first one.
    std::string line() const {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%-26s calls=%-8lu nan=%-7lu fnv=%016llx", name_,
                      static_cast<unsigned long>(calls_), static_cast<unsigned long>(nans_),
                      static_cast<unsigned long long>(hash_));
        return buf;
    }
    const char* name() const { return name_; }
    std::uint64_t bad_nans() const { return bad_nans_; }

private:
    // FNV-1a mixes the byte in before it multiplies; swapping the two steps gives another hash.
    // The product wraps modulo 2^64, which is well defined for an unsigned type.
    void byte(unsigned char c) {
        hash_ ^= c;
        hash_ *= 0x100000001b3ull;
    }

    const char* name_;
    // The starting value of 64-bit FNV-1a, which is also what the line shows when nothing has been
    // fed in.
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
    std::uint64_t calls_ = 0;
    std::uint64_t nans_ = 0;
    std::uint64_t bad_nans_ = 0;
};

// Holds the digests in order of creation, which is the order of the printed lines.
std::vector<Digest> g_digests;

// Always appends and does not look for an existing name, so a name must be used once in a run; a
// second digest of the same name would be compared with the same expected line. The reference
// returned points into the vector and stays good only while the reserved room lasts.
Digest& digest(const char* name) {
    g_digests.emplace_back(name);
    return g_digests.back();
}

// Copies the bits instead of converting the number, so that signs, payloads and subnormals can be
// written down exactly as hexadecimal patterns.
float from_bits(std::uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// ---------------------------------------------------------------------------
// Inputs.

// Scalars for the math kit: ordinary values, values just below integers,
// large magnitudes, zeros of both signs, subnormals, infinities, quiet and
// signalling NaNs (with sign and payload).
const std::uint32_t kScalarBits[] = {
    0x00000000u, 0x80000000u,                            // +0, -0
    0x3F800000u, 0xBF800000u, 0x3F000000u, 0xBE800000u,  // 1, -1, 0.5, -0.25
    0x3F400000u, 0x40000000u, 0x40400000u, 0xC0200000u,  // 0.75, 2, 3, -2.5
    0x40E00000u, 0x42F00000u, 0x43B40000u, 0xC3B40000u,  // 7, 120, 360, -360
    0x3E99999Au, 0x3F333333u, 0x3DCCCCCDu,               // 0.3, 0.7, 0.1 (nearest floats)
    0x3F7FFFFFu, 0x3FFFFFFFu, 0xBF7FFFFFu,               // just below 1, 2; just above -1
    0x437FFFFFu, 0x43B3FFFFu, 0x4B7FFFFFu,               // just below 256, 360, 2^24
    0x4B800001u, 0x4F000000u, 0xCF000000u, 0x5F000000u,  // 2^24 + 2, +-2^31, 2^63
    0x49742400u, 0x7F7FFFFFu, 0xFF7FFFFFu,               // 1e6, +-FLT_MAX
    0x00000001u, 0x807FFFFFu, 0x00800000u,               // subnormals, FLT_MIN
    0x7F800000u, 0xFF800000u,                            // +-infinity
    0x7FC00000u, 0xFFC00000u, 0x7FC12345u,               // quiet NaNs
    0x7FA00001u, 0xFF800123u,                            // signalling NaNs
};
// 40 values, so a loop over every triple makes 64000 calls. Rows and keys further down also pick
// values by position, so adding, removing or moving an entry changes many digests.
constexpr int kScalars = sizeof kScalarBits / sizeof kScalarBits[0];

// A shorter list for functions of four or more arguments.
const std::uint32_t kFewBits[] = {
    0x00000000u, 0x80000000u, 0x3F800000u, 0xBF800000u, 0x3F000000u, 0x3E99999Au, 0x3F7FFFFFu,
    0x40400000u, 0x4F000000u, 0x00000001u, 0x7F800000u, 0xFF800000u, 0x7FC00000u, 0x7FA00001u,
};
// 14 values, which keeps four nested loops affordable: 14^4 is 38416 calls, against 2560000 with
// the longer list.
constexpr int kFew = sizeof kFewBits / sizeof kFewBits[0];

// The three short accessors S, F and C do not check the index; loops must stay below the matching
// count or wrap with a modulo.
float S(int i) { return from_bits(kScalarBits[i]); }
float F(int i) { return from_bits(kFewBits[i]); }

// Points for the noise and the textures: lattice points, cell interiors, just
// below lattice points, negative, huge and non-finite coordinates.
const std::uint32_t kCoordBits[] = {
    0x00000000u, 0x80000000u, 0x3F000000u, 0x3FC00000u, 0xC0500000u, 0x41233333u, 0x3F7FFFFFu,
    0x437FFFFFu, 0x43800000u, 0x42C80000u, 0xC2F70000u, 0x4B000001u, 0x4F000000u, 0xDF000000u,
    0x7F7FFFFFu, 0x00000001u, 0x7F800000u, 0x7FC00000u, 0x7FA00001u,
};
constexpr int kCoords = sizeof kCoordBits / sizeof kCoordBits[0];
float C(int i) { return from_bits(kCoordBits[i]); }

// Colours and keys for the textures and the ramp.
Text3DRGB rgb(float r, float g, float b) { return Text3DRGB{r, g, b}; }
// The position or flag that switches a key, tile or vein off. The tables below mix it with live
// values to cover lists with gaps.
const float kOff = -1.0f;

// ---------------------------------------------------------------------------
// Noise, first: its tables are drawn at the first calls, and a glow before
// them would change them.

void noise() {
    // Three ordinary dimensions first, then 0, 4 and -1 as values outside that range, whose
    // results are pinned just the same.
    const int dims[] = {1, 2, 3, 0, 4, -1};
    {
        Digest& d = digest("VNoise");
        for (int dim : dims)
            for (int i = 0; i < kCoords; ++i)
                for (int j = 0; j < kCoords; j += 2)
                    for (int k = 0; k < kCoords; k += 3) {
                        // The strides of 2 and 3 thin the grid to 6 * 19 * 10 * 7 = 7980 calls.
                        // Both kinds of noise get the same points.
                        d.call();
                        d.f32(VNoise(dim, C(i), C(j), C(k)));
                    }
    }
    {
        Digest& d = digest("GNoise");
        for (int dim : dims)
            for (int i = 0; i < kCoords; ++i)
                for (int j = 0; j < kCoords; j += 2)
                    for (int k = 0; k < kCoords; k += 3) {
                        d.call();
                        d.f32(GNoise(dim, C(i), C(j), C(k)));
                    }
    }
    {
        Digest& d = digest("NormalizeVNoise");
        for (int dim : dims)
            for (int i = 0; i < kCoords; ++i)
                for (int j = 1; j < kCoords; j += 2) {
                    d.call();
                    // The third coordinate runs through the list backwards as i runs forwards (i =
                    // 0 takes entry 18), which varies z without a third loop and leaves 6 * 19 * 9
                    // = 1026 calls.
                    d.f32(NormalizeVNoise(dim, C(i), C(j), C(kCoords - 1 - i)));
                }
    }
    {
        Digest& d = digest("NormalizeGNoise");
        for (int dim : dims)
            for (int i = 0; i < kCoords; ++i)
                for (int j = 1; j < kCoords; j += 2) {
                    d.call();
                    d.f32(NormalizeGNoise(dim, C(i), C(j), C(kCoords - 1 - i)));
                }
    }
    // Octave counts, lacunarities and gains at and around their edges,
    // including an infinite count (the octave cap) and a gain below -1.
    const float octaves[] = {
        0.0f, 1.0f, 2.5f, 6.0f, -1.0f, from_bits(0x7FC00000u), from_bits(0x7F800000u)};
    const float lacunarities[] = {2.0f, 0.5f, -3.0f, 0.0f, from_bits(0x7FA00001u)};
    const float gains[] = {
        0.5f, 1.0f, -0.5f, -1.5f, 0.0f, from_bits(0x7F800000u), from_bits(0xFFC00000u)};
    const float pts[][3] = {{0.25f, 0.5f, 0.75f}, {-3.5f, 17.125f, 0.0f}, {1e6f, -2.0f, 0.5f}};
    // The same variable picks the digest's name and the function called, so both functions see the
    // same 4 * 3 * 7 * 5 * 7 = 2940 argument sets and differ in nothing but the call.
    for (int which = 0; which < 2; ++which) {
        Digest& d = digest(which == 0 ? "Fbm" : "Turbulence");
        for (int dim : {1, 2, 3, 5})
            for (const auto& p : pts)
                for (float o : octaves)
                    for (float l : lacunarities)
                        for (float g : gains) {
                            d.call();
                            d.f32(which == 0 ? Fbm(dim, p[0], p[1], p[2], o, l, g)
                                             : Turbulence(dim, p[0], p[1], p[2], o, l, g));
                        }
    }
}

// ---------------------------------------------------------------------------
// The math kit.

void frame() {
    Digest& m = digest("NORVANE_ZORB_INTERNAL_KELRmaShaders");
    m.call();
    m.i32(NORVANE_ZORB_INTERNAL_KELRmaShaders());

    // Wood reads nothing and writes nothing: the sentinel array must survive.
    Digest& w = digest("Wood");
    // Nine arguments with different values, so that an exchange of two of them on the way to the
    // function would not go unnoticed in a debugger or a trace.
    const float a = 1.0f, b = 2.0f, c = 3.0f, e = 4.0f, f = 5.0f;
    const int n = 7;
    const float in1[4] = {1, 2, 3, 4}, in2[4] = {5, 6, 7, 8};
    float out[4] = {0.5f, -0.5f, 9.0f, -9.0f};
    w.call();
    w.i32(Wood(a, b, c, n, e, f, in1, in2, out));
    for (float v : out) w.f32(v);
}

void shaping() {
    {
        Digest& d = digest("Mod");
        // Every ordered pair, 1600 calls, so zeros, infinities and not-a-numbers turn up as the
        // second argument as well as the first.
        for (int i = 0; i < kScalars; ++i)
            for (int j = 0; j < kScalars; ++j) {
                d.call();
                d.f32(Mod(S(i), S(j)));
            }
    }
    {
        Digest& d = digest("Floor");
        for (int i = 0; i < kScalars; ++i) {
            d.call();
            d.i32(Floor(S(i)));
        }
        // From -16 to 16 in steps of 0.25, all exact in float. Values such as -0.25 tell rounding
        // down, which gives -1, from cutting towards zero, which gives 0.
        for (int i = -64; i <= 64; ++i) {  // quarters across zero
            d.call();
            d.i32(Floor(static_cast<float>(i) / 4.0f));
        }
    }
    {
        Digest& d = digest("Step");
        for (int i = 0; i < kScalars; ++i)
            for (int j = 0; j < kScalars; ++j) {
                d.call();
                d.f32(Step(S(i), S(j)));
            }
    }
    // The three-argument functions over every triple of scalars.
    struct Three {
        const char* name;
        float (*f)(float, float, float);
    };
    // The functions share one signature, so a single loop serves them all. The order of the table
    // is the order of their lines in the output.
    const Three threes[] = {{"Clamp", Clamp},
                            {"Lerp", Lerp},
                            {"MixFloat", MixFloat},
                            {"Smoothstep1", Smoothstep1},
                            {"Length", Length}};
    for (const Three& t : threes) {
        Digest& d = digest(t.name);
        for (int i = 0; i < kScalars; ++i)
            for (int j = 0; j < kScalars; ++j)
                for (int k = 0; k < kScalars; ++k) {
                    d.call();
                    d.f32(t.f(S(i), S(j), S(k)));
                }
    }
    {
        Digest& d = digest("MixRGB");
        for (int i = 0; i < kFew; ++i)
            for (int j = 0; j < kFew; ++j)
                for (int k = 0; k < kScalars; ++k) {
                    d.call();
                    // The arguments are crossed so that each channel blends a different pair: red
                    // goes from F(i) to F(j), green from 0.25 to F(i) and blue from F(j) to 0.75.
                    // A mix-up of channels or of the two colours therefore shows in the digest.
                    d.rgb(MixRGB(rgb(F(i), 0.25f, F(j)), rgb(F(j), F(i), 0.75f), S(k)));
                }
    }
    {
        Digest& d = digest("Smoothstep2");
        for (int i = 0; i < kScalars; ++i) {
            d.call();
            d.f32(Smoothstep2(S(i)));
        }
        // Covers -1.25 to 2.5, past both ends of the unit interval. A division by 32 is exact, so
        // the inputs have the same bits on every target.
        for (int i = -40; i <= 80; ++i) {
            d.call();
            d.f32(Smoothstep2(static_cast<float>(i) / 32.0f));
        }
    }
    {
        Digest& d = digest("Smoothpulse");
        for (int a = 0; a < kFew; ++a)
            for (int b = 0; b < kFew; ++b)
                for (int c = 0; c < kFew; c += 2)
                    for (int e = 0; e < kFew; e += 3)
                        for (int x = 0; x < kScalars; x += 2) {
                            // Uneven strides hold five nested loops to 14 * 14 * 7 * 5 * 20 =
                            // 137200 calls. The edges are not sorted first, so many of these
                            // pulses have them out of order.
                            d.call();
                            d.f32(Smoothpulse(F(a), F(b), F(c), F(e), S(x)));
                        }
    }
    {
        Digest& d = digest("SmoothpulseTrain");
        // One row with rising edges, one whose ramps have no width, one whose pairs fall instead
        // of rise, and one that starts below zero and has no flat top.
        const float edges[][4] = {{0.0f, 0.25f, 0.5f, 0.75f},
                                  {0.125f, 0.125f, 0.875f, 0.875f},
                                  {0.5f, 0.0f, 1.0f, 0.5f},
                                  {-1.0f, 0.0f, 0.0f, 1.0f}};
        for (const auto& e : edges)
            for (int p = 0; p < kScalars; ++p)
                for (int x = 0; x < kScalars; ++x) {
                    d.call();
                    d.f32(SmoothpulseTrain(e[0], e[1], e[2], e[3], S(p), S(x)));
                }
    }
    {
        Digest& d = digest("Fadeout");
        for (int a = 0; a < kFew; ++a)
            for (int b = 0; b < kFew; ++b)
                for (int c = 0; c < kScalars; ++c)
                    for (int e = 0; e < kFew; ++e) {
                        // The third argument takes the full list and the others the short one,
                        // which makes 14 * 14 * 40 * 14 = 109760 calls.
                        d.call();
                        d.f32(Fadeout(F(a), F(b), S(c), F(e)));
                    }
    }
    {
        Digest& d = digest("Normalize2");
        for (int i = 0; i < kScalars; ++i)
            for (int j = 0; j < kScalars; ++j) {
                // Set afresh for every call because the function works in place through the
                // pointers; variables kept outside the loop would carry one result into the next
                // input.
                float x = S(i), y = S(j);
                d.call();
                Normalize2(&x, &y);
                d.f32(x);
                d.f32(y);
            }
        // Counted but with nothing to hash: what this call shows is that two null pointers are
        // survived.
        d.call();
        Normalize2(nullptr, nullptr);
    }
    {
        Digest& d = digest("Normalize3");
        for (int i = 0; i < kScalars; ++i)
            for (int j = 0; j < kScalars; ++j)
                for (int k = 0; k < kScalars; k += 3) {
                    // The same in-place pattern with three components, z taking every third
                    // scalar: 40 * 40 * 14 = 22400 calls.
                    float x = S(i), y = S(j), z = S(k);
                    d.call();
                    Normalize3(&x, &y, &z);
                    d.f32(x);
                    d.f32(y);
                    d.f32(z);
                }
    }
}

void splines() {
    // Knot rows of every length from 0 to 9, taken from the scalar list from
    // an offset, so rows hold ordinary, huge and non-finite knots.
    Digest& f = digest("SplineFloat");
    // Three references into g_digests are held at once, and the later two calls append to the
    // vector. This works because main reserves the room beforehand.
    Digest& u = digest("SplineUInt");
    Digest& c = digest("SplineRGB");
    for (int n = 0; n <= 9; ++n)
        for (int offset = 0; offset < kScalars; offset += 5) {
            // Sized for the longest row, n = 9. For n = 0 nothing is filled in, so the count of
            // zero has to keep the functions from reading a knot.
            float kf[9];
            unsigned char ku[9];
            Text3DRGB kc[9];
            for (int i = 0; i < n; ++i) {
                kf[i] = S((offset + i) % kScalars);
                // Spreads the byte knots over 0 to 255 without random numbers: offset 5 and i = 2
                // give 185 + 182 = 367, which the mask turns into 111.
                ku[i] = static_cast<unsigned char>((offset * 37 + i * 91) & 0xFF);
                kc[i] = rgb(kf[i], static_cast<float>(i) / 8.0f, S((offset + 3 * i) % kScalars));
            }
            for (int x = 0; x < kScalars; ++x) {
                f.call();
                f.f32(SplineFloat(S(x), n, kf));
                u.call();
                u.f32(SplineUInt(S(x), n, ku));
                c.call();
                c.rgb(SplineRGB(S(x), n, kc));
            }
            for (int x = -24; x <= 24; ++x) {  // across every span, both directions
                // Runs from -1.2 to 1.2, past both ends of -1 to 1, so positions beyond the last
                // knot are sampled in either direction.
                const float xf = static_cast<float>(x) / 20.0f;
                f.call();
                f.f32(SplineFloat(xf, n, kf));
                u.call();
                u.f32(SplineUInt(xf, n, ku));
                c.call();
                c.rgb(SplineRGB(xf, n, kc));
            }
        }
    // A count of six with a null row, so a check of the count alone would not be enough to get
    // through these three calls.
    f.call();
    f.f32(SplineFloat(0.5f, 6, nullptr));
    u.call();
    u.f32(SplineUInt(0.5f, 6, nullptr));
    c.call();
    c.rgb(SplineRGB(0.5f, 6, nullptr));
}

void colours() {
    using Conv = void (*)(float, float, float, float&, float&, float&);
    struct Named {
        const char* name;
        Conv f;
    };
    // Both directions of each conversion go through the same loops, so the two RGBto functions
    // also receive the hue values below as their first argument, far outside 0 to 1.
    const Named convs[] = {{"HLStoRGB", HLStoRGB},
                           {"RGBtoHLS", RGBtoHLS},
                           {"HSVtoRGB", HSVtoRGB},
                           {"RGBtoHSV", RGBtoHSV}};
    for (const Named& c : convs) {
        Digest& d = digest(c.name);
        for (int i = 0; i < kScalars; ++i)
            for (int j = 0; j < kScalars; ++j)
                for (int k = 0; k < kScalars; ++k) {
                    // A sentinel in each result shows where nothing is written.
                    float x = 0.125f, y = -8.0f, z = 6.0f;
                    d.call();
                    c.f(S(i), S(j), S(k), x, y, z);
                    d.f32(x);
                    d.f32(y);
                    d.f32(z);
                }
        // Hues around the circle, in 1/8 degree steps near the sextant edges.
        for (int h = -2 * 360; h <= 3 * 360; h += 15)
            for (int e = -2; e <= 2; ++e) {
                float x = 0.125f, y = -8.0f, z = 6.0f;
                // Eighths are exact in float at this size. For h = 360 the five hues are 359.75,
                // 359.875, 360, 360.125 and 360.25, which puts samples on both sides of the edge
                // as well as on it.
                const float hue = static_cast<float>(h) + static_cast<float>(e) / 8.0f;
                d.call();
                c.f(hue, 0.75f, 0.5f, x, y, z);
                d.f32(x);
                d.f32(y);
                d.f32(z);
            }
    }
}

void ramp() {
    Digest& d = digest("ComputeRampColor");
    // Rows in order, with gaps and out of order, all switched off, with a not-a-number and two
    // equal positions, and unsorted with a negative zero and a position above 1.
    const float positions[][5] = {{0.0f, 0.25f, 0.5f, 0.75f, 1.0f},
                                  {0.5f, kOff, 0.25f, 1.0f, kOff},
                                  {kOff, kOff, kOff, kOff, kOff},
                                  {from_bits(0x7FC00000u), 0.3f, 0.3f, 0.9f, kOff},
                                  {1.0f, 0.0f, 0.5f, -0.0f, 2.0f}};
    for (const auto& p : positions) {
        // The key colours come from the scalar list too: key 1 is (2, 0.25, a quiet not-a-number
        // with a payload). The ramp is thus also tried with colours that are not finite, and f32
        // checks that such a payload does not reach the result.
        ColorCursor keys[5];
        for (int i = 0; i < 5; ++i)
            keys[i] = ColorCursor{rgb(S((7 * i) % kScalars), static_cast<float>(i) / 4.0f,
                                      S((7 * i + 30) % kScalars)),
                                  p[i]};
        for (int x = 0; x < kScalars; ++x) {
            d.call();
            d.rgb(ComputeRampColor(S(x), keys));
        }
        // From -0.125 to 1.125 in exact steps of 1/32, so the quarter positions of the first row
        // are hit exactly, along with points before the first key and after the last.
        for (int x = -4; x <= 36; ++x) {
            d.call();
            d.rgb(ComputeRampColor(static_cast<float>(x) / 32.0f, keys));
        }
    }
    d.call();
    // A null key list still has to return a colour, and that colour is hashed like the others.
    d.rgb(ComputeRampColor(0.5f, nullptr));
}

// ---------------------------------------------------------------------------
// Textures.

const Text3DRGB kKeys[5] = {{0.1f, 0.2f, 0.3f},
                            {0.9f, 0.5f, 0.1f},
                            {0.0f, 1.0f, 0.5f},
                            {1.0f, 1.0f, 1.0f},
                            {0.25f, 0.0f, 0.75f}};

void textures() {
    {
        Digest& d = digest("Chessboard");
        struct Board {
            float tw, th, jw, jh, offset, filter, flag2, flag3, flag4;
        };
        // From one live tile up to four, with joints of no width, a row offset, a filter wider
        // than the joints, a negative tile width and not-a-number sizes.
        const Board boards[] = {
            {8.0f, 8.0f, 2.0f, 2.0f, 0.0f, 0.0f, kOff, kOff, kOff},
            {8.0f, 4.0f, 2.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, kOff},
            {10.0f, 10.0f, 0.0f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f},
            {8.0f, 8.0f, 2.0f, 2.0f, 0.0f, 0.125f, 0.0f, kOff, 0.0f},
            {8.0f, 8.0f, 2.0f, 2.0f, 0.5f, 3.0f, 0.0f, 0.0f, 0.0f},
            {-2.0f, 8.0f, 2.0f, 2.0f, 0.0f, 0.0f, 0.0f, kOff, kOff},
            {from_bits(0x7FC00000u), 8.0f, 2.0f, 2.0f, 0.0f, from_bits(0x7FA00001u), 0.0f, kOff,
             kOff},
        };
        for (const Board& b : boards)
            for (int i = 0; i < kCoords; ++i)
                for (int j = 0; j < kCoords; ++j) {
                    const float u = C(i), v = C(j);
                    d.call();
                    // The fourth tile's colour has a red channel with a payload, so a board that
                    // enables this tile checks that the payload is replaced in the result. The
                    // first tile's flag is a fixed 0.0.
                    d.rgb(Chessboard(u, v, b.tw, b.th, b.jw, b.jh, b.offset, b.filter,
                                     rgb(0.5f, 0.5f, 0.5f), kKeys[0], 0.0f, kKeys[1], b.flag2,
                                     kKeys[2], b.flag3, rgb(from_bits(0x7FC12345u), 1, 0),
                                     b.flag4));
                }
        for (int i = -40; i <= 40; ++i)  // across tiles and joints, filtered and not
            for (float filter : {0.0f, 0.03125f}) {
                // The two divisors differ, so the walk is a slanted line through the pattern and
                // not its diagonal. The range is -2.5 to 2.5 for u, and v covers two thirds of
                // that.
                const float u = static_cast<float>(i) / 16.0f, v = static_cast<float>(i) / 24.0f;
                d.call();
                d.rgb(Chessboard(u, v, 7.0f, 5.0f, 1.0f, 1.0f, 0.5f, filter, kKeys[4], kKeys[0],
                                 0.0f, kKeys[1], 0.0f, kKeys[2], 0.0f, kKeys[3], kOff));
            }
    }
    struct Noise {
        int dim;
        float octaves, lacunarity, gain, featureSize;
        unsigned char turbulence;
    };
    // The turbulence switch is also given as 7, a non-zero value other than 1. Feature sizes of 0
    // and -1 and an octave count of 0 stand beside ordinary settings.
    const Noise noises[] = {{3, 4.0f, 2.0f, 0.5f, 5.0f, 0}, {3, 3.5f, 2.0f, 0.5f, 5.0f, 1},
                            {2, 6.0f, 2.5f, 0.7f, 2.0f, 0}, {1, 2.0f, 2.0f, 0.5f, 0.0f, 1},
                            {3, 4.0f, 2.0f, 0.5f, 1.0f, 0}, {3, 0.0f, 2.0f, 0.5f, -1.0f, 1},
                            {3, 4.0f, 2.0f, 0.5f, 5.0f, 7}};
    const float positions[][5] = {{0.0f, 0.25f, 0.5f, 0.75f, 1.0f},
                                  {0.1f, kOff, 0.6f, 0.9f, kOff},
                                  {kOff, kOff, kOff, kOff, kOff}};
    {
        Digest& d = digest("MarbleShader");
        for (const Noise& n : noises)
            for (const auto& p : positions)
                for (int i = 0; i < kCoords; i += 2)
                    for (int j = 1; j < kCoords; j += 3) {
                        // 7 noises, 3 key rows, 10 values of x and 6 of y make 1260 calls. The
                        // third row has every key switched off.
                        d.call();
                        d.rgb(MarbleShader(n.dim, C(i), C(j), 0.375f, n.turbulence, n.octaves,
                                           n.lacunarity, n.gain, n.featureSize, kKeys[0], p[0],
                                           kKeys[1], p[1], kKeys[2], p[2], kKeys[3], p[3], kKeys[4],
                                           p[4]));
                    }
    }
    {
        Digest& d = digest("Rock");
        for (const Noise& n : noises)
            for (int i = 0; i < kCoords; ++i)
                for (int j = 1; j < kCoords; j += 2) {
                    d.call();
                    // The second colour holds a signalling not-a-number, a zero and a value close
                    // to the float limit, so the blend is tried on channels that differ in kind.
                    d.rgb(Rock(n.dim, C(i), -0.625f, C(j), n.turbulence, n.octaves, n.lacunarity,
                               n.gain, n.featureSize, kKeys[1],
                               rgb(from_bits(0x7FA00001u), 0.0f, 3e38f)));
                }
    }
    // The last entry is a value outside the three named directions, which pins what the functions
    // do with an unknown one.
    const KELDirectionText3D dirs[] = {KELDirectionX, KELDirectionY, KELDirectionZ,
                                       static_cast<KELDirectionText3D>(9)};
    const float warps[] = {0.0f, 1.0f, 2.5f, -3.0f, from_bits(0x7FC00000u)};
    {
        Digest& d = digest("VeinPattern");
        for (KELDirectionText3D dir : dirs)
            for (float warp : warps)
                for (const Noise& n : noises)
                    for (int i = 0; i < kCoords; i += 2) {
                        d.call();
                        // For noises with the switch on, 257 is passed: non-zero and too wide for
                        // one byte. The three coordinates come from both ends of the list, so a
                        // change of direction reads a different value.
                        d.rgb(VeinPattern(n.dim, dir, C(i), C(kCoords - 1 - i), 0.5f + C(i),
                                          n.turbulence == 0 ? 0 : 257, warp, n.octaves,
                                          n.lacunarity, n.gain, n.featureSize, kKeys[0], 0.0f,
                                          kKeys[1], 0.3f, kKeys[2], kOff, kKeys[3], 0.8f, kKeys[4],
                                          1.0f));
                    }
    }
    {
        Digest& d = digest("VeinAlternateColorPattern");
        // Here the numbers are vein widths, not positions. The second row switches all veins off,
        // and the third has a width above 1, a zero, a negative one other than the off value, and
        // a not-a-number.
        const float widths[][4] = {{0.25f, 0.5f, kOff, 0.125f},
                                   {kOff, kOff, kOff, kOff},
                                   {1.5f, 0.0f, -0.5f, from_bits(0x7FC00000u)}};
        for (KELDirectionText3D dir : dirs)
            for (float warp : warps)
                for (const Noise& n : noises)
                    for (const auto& w : widths)
                        for (int i = 0; i < kCoords; i += 3) {
                            d.call();
                            d.rgb(VeinAlternateColorPattern(
                                n.dim, dir, C(i), 1.5f, C(kCoords - 1 - i), n.turbulence, warp,
                                n.octaves, n.lacunarity, n.gain, n.featureSize, kKeys[4], 0.0f,
                                kKeys[0], w[0], kKeys[1], w[1], kKeys[2], w[2], kKeys[3], w[3]));
                        }
    }
}

// ---------------------------------------------------------------------------
// The glow.

struct Image {
    // px holds four floats per pixel, row by row, and must keep width * height * 4 entries:
    // pixel_index relies on it and checks nothing.
    int width = 0, height = 0;
    std::vector<float> px;
};

// A small image with a few bright pixels, some dim ones and, when asked, a
// pixel with an infinite and one with a not-a-number channel.
Image make_image(int width, int height, int seed, bool nonFinite) {
    // The same arguments give the same image everywhere: the generator uses 32-bit unsigned
    // arithmetic that wraps, and the values are exact quotients.
    Image im;
    im.width = width;
    im.height = height;
    im.px.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
    std::uint32_t s = static_cast<std::uint32_t>(seed) * 2654435761u + 12345u;
    for (float& v : im.px) {
        s = s * 1664525u + 1013904223u;
        // Takes the top byte, because the low bits of such a generator repeat after short periods.
        // Bytes from 224 up become 3.0 to 6.875, about one value in eight; the rest stay below
        // 0.875.
        const std::uint32_t r = s >> 24;  // 0..255
        v = r >= 224 ? static_cast<float>(r - 200) / 8.0f : static_cast<float>(r) / 256.0f;
    }
    // From three pixels up, the indices 1, 6 and size - 2 exist and are all different; with two
    // pixels the last two would coincide.
    if (nonFinite && im.px.size() >= 12) {
        im.px[1] = from_bits(0x7F800000u);
        im.px[im.px.size() - 2] = from_bits(0x7FA00001u);
        im.px[6] = from_bits(0xFFC00000u);
    }
    return im;
}

// What the callbacks need to know about the glow in progress. Neither the progress nor the
// interrupt callback is given a user pointer, so this has to be a global, and only one glow may
// run at a time.
struct Session {
    Digest* d = nullptr;
    int polls = 0;
    int stopAt = -1;  // the poll that answers non-zero; -1: never
};
Session g_session;

std::size_t pixel_index(const Image& im, int x, int y) {
    // The casts come before the multiplication, so the index is computed in size_t and not in int.
    return 4u * (static_cast<std::size_t>(y) * static_cast<std::size_t>(im.width) +
                 static_cast<std::size_t>(x));
}

void on_progress(char const* const format, ...) {
    va_list ap;
    va_start(ap, format);
    // The callback is variadic and takes exactly one double after the format; the format itself is
    // hashed as text and not used for printing.
    const double p = va_arg(ap, double);
    va_end(ap);
    // Each callback begins with its own constant, so the digest covers the kind and order of the
    // events as well as their values.
    g_session.d->u32(0x50524F47u);
    g_session.d->text(format);
    g_session.d->f64(p);
}

int on_interrupt() {
    // n is the number of polls made before this one, so a stopAt of 0 stops at the first poll and
    // 2 at the third. The start value -1 matches none.
    const int n = g_session.polls++;
    g_session.d->u32(0x504F4C4Cu);
    return n == g_session.stopAt ? 1 : 0;
}

// Hashes the coordinates, not the colour, so the digest pins which pixels are read and in what
// order. A filter that visits pixels in another order changes the line even if the image comes out
// the same.
void on_read(void* image, int x, int y, KELRgdGlowColor& c) {
    const Image* im = static_cast<const Image*>(image);
    g_session.d->u32(0x52454144u);
    g_session.d->i32(x);
    g_session.d->i32(y);
    const float* p = &im->px[pixel_index(*im, x, y)];
    c = KELRgdGlowColor{p[0], p[1], p[2], p[3]};
}

// The coordinates are hashed at once, and the colours later with the whole destination. A pixel
// written twice therefore shows up here.
void on_write(void* image, int x, int y, KELRgdGlowColor& c) {
    Image* im = static_cast<Image*>(image);
    g_session.d->u32(0x57524954u);
    g_session.d->i32(x);
    g_session.d->i32(y);
    float* p = &im->px[pixel_index(*im, x, y)];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

// The fields stand in the order of Glow's arguments, from the threshold on. The last one concerns
// the source image only.
struct GlowCase {
    int width, height;
    float threshold, size, intensity, hue, saturation;
    int useHLS;
    float ringIntensity, ringWidth, rayLength, rayRegularity;
    bool nonFinite;
};

const GlowCase kGlowCases[] = {
    // rays off, both colour modes
    {7, 5, 1.0f, 0.5f, 0.5f, 30.0f, 0.75f, 1, 0.5f, 0.5f, 0.0f, 0.0f, false},
    {7, 5, 1.0f, 0.5f, 0.5f, 30.0f, 0.75f, 0, 0.5f, 0.5f, 0.0f, 0.0f, false},
    // rays on: random and regular, both colour modes
    {9, 9, 0.75f, 1.0f, 1.0f, 200.0f, 1.0f, 1, 1.0f, 1.0f, 1.0f, 0.0f, false},
    {9, 9, 0.75f, 1.0f, 1.0f, 200.0f, 1.0f, 0, 1.0f, 1.0f, 1.0f, 1.0f, false},
    {6, 8, 0.5f, 0.75f, 2.0f, -90.0f, 0.5f, 0, 0.25f, 0.0f, 2.5f, 0.5f, false},
    // an odd hue and saturation, a threshold nothing reaches, non-finite pixels
    {5, 6, 0.9f, 1.0f, 0.25f, 725.0f, 1.5f, 1, 2.0f, 2.0f, 0.5f, 0.25f, true},
    {4, 4, 1e9f, 1.0f, 1.0f, 0.0f, 1.0f, 0, 1.0f, 1.0f, 1.0f, 1.0f, false},
    // degenerate sizes: a one-pixel kernel, a one-pixel image, empty images
    {5, 3, 0.5f, 0.0f, 1.0f, 60.0f, 1.0f, 1, 1.0f, 1.0f, 1.0f, 0.0f, false},
    {1, 1, 0.5f, 1.0f, 1.0f, 60.0f, 1.0f, 0, 1.0f, 1.0f, 1.0f, 0.0f, false},
    {0, 3, 0.5f, 1.0f, 1.0f, 60.0f, 1.0f, 0, 1.0f, 1.0f, 1.0f, 0.0f, false},
    {3, 0, 0.5f, 1.0f, 1.0f, 60.0f, 1.0f, 1, 1.0f, 1.0f, 1.0f, 0.0f, false},
};

// How each case is run: the array overload, or the handle overload with a
// set of callbacks, and an interrupt at a given poll.
struct GlowMode {
    // pixels hands over the read and write callbacks together; no mode passes one without the
    // other.
    bool progress, interrupt, pixels;
    int stopAt;
};

const GlowMode kGlowModes[] = {
    {true, true, false, -1},   // arrays, reports, polls
    {false, false, true, -1},  // pixel callbacks only
    {true, true, true, -1},    // everything
    {true, true, true, 2},     // interrupted in the accumulation pass
    {true, true, false, 0},    // interrupted at the first poll
    {false, true, false, 9},   // interrupted in the composition pass (or at the close)
};

// Runs one case and hashes, in this order, the callback events, the return value, the number of
// polls and the destination. A null mode selects the array overload, for which the poll count
// stays 0.
void glow_once(Digest& d, const GlowCase& c, const GlowMode* mode, int seed) {
    const Image src = make_image(c.width, c.height, seed, c.nonFinite);
    // Filled with a pattern from another seed, so pixels the glow leaves alone, as after an
    // interrupt, show that pattern in the digest. It must be finite: f32 would count a planted
    // not-a-number against the library.
    Image dst = make_image(c.width, c.height, seed + 1000, false);
    // Has to come before the call: it points the callbacks at this digest and sets the poll
    // counter back to 0.
    g_session = Session{&d, 0, mode ? mode->stopAt : -1};
    d.call();
    int ret;
    if (!mode) {
        Image work = src;  // the first overload takes a non-const source
        ret = Glow(work.px.data(), dst.px.data(), c.width, c.height, c.threshold, c.size,
                   c.intensity, c.hue, c.saturation, c.useHLS, c.ringIntensity, c.ringWidth,
                   c.rayLength, c.rayRegularity);
    } else {
        // The handle's meaning follows the mode: an Image for the pixel callbacks, a plain float
        // array otherwise. src is a const object, so the cast is sound only as long as nothing
        // writes through the source handle.
        void* s = mode->pixels ? static_cast<void*>(const_cast<Image*>(&src))
                               : static_cast<void*>(const_cast<float*>(src.px.data()));
        void* t = mode->pixels ? static_cast<void*>(&dst) : static_cast<void*>(dst.px.data());
        ret = Glow(s, t, c.width, c.height, c.threshold, c.size, c.intensity, c.hue, c.saturation,
                   c.useHLS, c.ringIntensity, c.ringWidth, c.rayLength, c.rayRegularity,
                   mode->progress ? on_progress : nullptr, mode->interrupt ? on_interrupt : nullptr,
                   mode->pixels ? on_read : nullptr, mode->pixels ? on_write : nullptr);
    }
    d.i32(ret);
    d.i32(g_session.polls);
    for (float v : dst.px) d.f32(v);
}

void glow() {
    {
        Digest& d = digest("Glow(float*)");
        int seed = 1;
        // Each case gets its own seed, 1 to 11 here and 101 to 166 for the handle overload, so
        // inserting a case also changes the images of those after it.
        for (const GlowCase& c : kGlowCases) glow_once(d, c, nullptr, seed++);
        // In place: the destination is the source.
        Image im = make_image(6, 6, 77, false);
        d.call();
        d.i32(Glow(im.px.data(), im.px.data(), 6, 6, 0.75f, 1.0f, 1.0f, 45.0f, 1.0f, 1, 1.0f, 1.0f,
                   1.0f, 0.5f));
        for (float v : im.px) d.f32(v);
        // Refused: null images, a negative side, a not-a-number size.
        d.call();
        d.i32(Glow(nullptr, im.px.data(), 6, 6, 0.5f, 1.0f, 1.0f, 0.0f, 1.0f, 1, 1.0f, 1.0f, 1.0f,
                   0.0f));
        d.call();
        d.i32(Glow(im.px.data(), im.px.data(), -6, 6, 0.5f, 1.0f, 1.0f, 0.0f, 1.0f, 1, 1.0f, 1.0f,
                   1.0f, 0.0f));
        d.call();
        d.i32(Glow(im.px.data(), im.px.data(), 6, 6, 0.5f, from_bits(0x7FC00000u), 1.0f, 0.0f, 1.0f,
                   1, 1.0f, 1.0f, 1.0f, 0.0f));
        // The image is hashed again after the three refused calls, so a call that reports a
        // refusal but has already written to the destination changes the digest.
        for (float v : im.px) d.f32(v);
    }
    {
        Digest& d = digest("Glow(void*)");
        int seed = 101;
        for (const GlowMode& m : kGlowModes)
            for (const GlowCase& c : kGlowCases) glow_once(d, c, &m, seed++);
    }
}

// ---------------------------------------------------------------------------

bool read_lines(const char* path, std::vector<std::string>& lines) {
    // Opened in binary with carriage returns dropped, so a file checked out with either kind of
    // line ending compares equal. Empty lines are skipped, and a last line without a newline still
    // counts.
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::string cur;
    // ch is an int so that EOF stays distinct from every byte value.
    for (int ch; (ch = std::fgetc(f)) != EOF;) {
        if (ch == '\r') continue;
        if (ch == '\n') {
            if (!cur.empty()) lines.push_back(cur);
            cur.clear();
        } else {
            cur += static_cast<char>(ch);
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    std::fclose(f);
    return true;
}

// The function name: a line's first field.
std::string name_of(const std::string& line) { return line.substr(0, line.find(' ')); }

int usage() {
    std::fprintf(stderr, "usage: golden [--check FILE | --write FILE]\n");
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    // A mode needs its file name and no further argument may follow. With no arguments at all,
    // mode stays null and the digests are simply printed.
    const char* mode = argc >= 2 ? argv[1] : nullptr;
    const char* path = argc >= 3 ? argv[2] : nullptr;
    if (argc > 3 || (mode && !path) ||
        (mode && std::strcmp(mode, "--check") != 0 && std::strcmp(mode, "--write") != 0))
        return usage();

    // The groups below create 38 digests. Past 64, emplace_back would move the vector and leave
    // references such as the three in splines dangling, so this number must grow with the list.
    g_digests.reserve(64);  // Digest references stay valid while they are filled
    noise();
    frame();
    shaping();
    splines();
    colours();
    ramp();
    textures();
    glow();

    std::vector<std::string> lines;
    std::uint64_t bad = 0;
    for (const Digest& d : g_digests) {
        lines.push_back(d.line());
        bad += d.bad_nans();
    }

    int status = 0;
    if (mode && std::strcmp(mode, "--write") == 0) {
        // Binary mode keeps the line ends the same on every platform. The file is written before
        // the count of wrong not-a-numbers is looked at, so it exists even when the run ends with
        // status 2.
        std::FILE* f = std::fopen(path, "wb");
        if (!f) {
            std::fprintf(stderr, "golden: cannot write %s\n", path);
            return 3;
        }
        for (const std::string& l : lines) std::fprintf(f, "%s\n", l.c_str());
        std::fclose(f);
    } else {
        for (const std::string& l : lines) std::printf("%s\n", l.c_str());
    }

    if (mode && std::strcmp(mode, "--check") == 0) {
        std::vector<std::string> want;
        if (!read_lines(path, want)) {
            std::fprintf(stderr, "golden: cannot read %s\n", path);
            return 3;
        }
        // Report by function, so that a reader sees which results moved.
        for (const std::string& l : lines) {
            const std::string n = name_of(l);
            // Points into want, which is not changed while the pointer is in use. If the file
            // lists a name twice, the later line counts.
            const std::string* w = nullptr;
            for (const std::string& x : want)
                if (name_of(x) == n) w = &x;
            if (!w) {
                std::printf("- missing from %s: %s\n", path, l.c_str());
                status = 1;
            } else if (*w != l) {
                std::printf("- differs:\n    expected %s\n    got      %s\n", w->c_str(),
                            l.c_str());
                status = 1;
            }
        }
        // The loop above goes through the functions of this run, so a name found only in the file
        // needs this second search in the other direction.
        for (const std::string& x : want) {
            bool found = false;
            for (const std::string& l : lines) found = found || name_of(l) == name_of(x);
            if (!found) {
                std::printf("- no longer produced: %s\n", x.c_str());
                status = 1;
            }
        }
        // The count is passed for both texts; the second has no place for it, and printf ignores
        // surplus arguments.
        std::printf(status == 0 ? "golden: all %u digests match\n"
                                : "golden: digests differ from the expected file (see above)\n",
                    static_cast<unsigned>(lines.size()));
    }
    // Comes last so that status 2 replaces a 1 from the comparison: a wrong not-a-number outranks
    // a differing digest.
    if (bad != 0) {
        std::fprintf(stderr, "golden: %llu NaN results were not the canonical quiet NaN\n",
                     static_cast<unsigned long long>(bad));
        status = 2;
    }
    return status;
}
