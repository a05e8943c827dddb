// KELRmaShaders: procedural shading functions for renderers and material editors.
//
// This header is the contract: per function, what it computes, the argument
// order (it differs between functions), ranges, degenerate cases and their
// results, threads and callbacks. The exact rounding steps, the generator and
// the list of cases whose behaviour is our decision are in docs/reference.md.
//
// The whole interface is a set of free functions. There is nothing to create,
// open or close: load the library and call. Every function returns on the
// caller's thread; none writes a log or reads a file. The library throws no
// exception of its own; the only exception that can leave a call is one thrown
// by a caller's glow callback, which reaches Glow's caller (see the callbacks).
//
// Results: single-precision floats, the same bits on every compiler,
// instruction set and OS (no fast-math, no contraction, only IEEE basic
// operations and sqrt). Every not-a-number a function returns or writes is the
// canonical quiet NaN, bits 0x7FC00000, on every platform. Degenerate input
// never fails: it has the fixed result given at each function. The noise and
// the glow pick, at their first call, the fastest of their compiled copies
// that the processor runs (AVX2, else SSE2 on x86-64; plain code elsewhere);
// every copy gives the same bits.
//
// Threads: every function may be called from any number of threads at once.
// The noise tables and the glow's ray tables are filled exactly once, at the
// first call that needs them, even when first calls race.
//
// Reproducible noise: the value-noise table, the gradient-noise table and the
// glow's ray tables are drawn from one library-private generator (the host's
// srand/rand neither feed nor disturb it) at the first call of each kind. The
// glow seeds the generator before drawing, so its tables never vary; the noise
// tables depend on which of these first calls came first. Calls racing on
// several threads take an order set by scheduling. For the same noise in every
// run, call VNoise and GNoise once each, in a fixed order, on one thread,
// before any Glow and before other threads start calling in (or make the same
// first calls in the same order every run).
#ifndef KELRMASHADERS_H
#define KELRMASHADERS_H

#include "KELRmaShadersVersion.h"

// KELRMASHADERS_STATIC: the functions are linked from a static library or
// from the objects themselves, so nothing is imported from or exported to a
// DLL. The CMake targets that link statically define it for their users.
#if defined(KELRMASHADERS_STATIC)
#  define KELRMA_API
#elif defined(_WIN32)
#  if defined(KELRMASHADERS_BUILDING)
#    define KELRMA_API __declspec(dllexport)
#  else
#    define KELRMA_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__) || defined(__clang__)
#  define KELRMA_API __attribute__((visibility("default")))
#else
#  define KELRMA_API
#endif

// ---------------------------------------------------------------------------
// Records that cross the boundary
// ---------------------------------------------------------------------------

// An RGB colour, nominally in [0, 1]; nothing clamps it.
struct Text3DRGB {
    float r;
    float g;
    float b;
};

// One key of a five-key colour ramp. A position of exactly -1.0 disables it.
struct ColorCursor {
    Text3DRGB color;
    float position;
};

// Axis of the vein textures. Passed as a 32-bit int: any value other than
// 0 and 1 selects z.
enum KELDirectionText3D : int {
    KELDirectionX = 0,
    KELDirectionY = 1,
    KELDirectionZ = 2
};

// A pixel as the glow's pixel callbacks exchange it: exactly four floats,
// 16 bytes, red, green, blue, alpha, on the image's own scale (1.0 is full).
struct KELRgdGlowColor {
    float r;
    float g;
    float b;
    float a;
};

// The glow's callbacks. All are called synchronously on the thread that
// called Glow, before Glow returns, in the filter's visiting order (see Glow).
// A callback may throw a C++ exception: Glow then releases everything it
// obtained and the exception reaches Glow's caller; the destination holds
// whatever was written up to then.
//
// The callbacks carry no user data. Because they run on the calling thread,
// a thread_local pointer set around the call carries it safely, also when
// several threads run glows at once:
//
//     thread_local Job* current_job;  // Job: the host's own record
//     int poll() { return current_job->cancelled.load(); }
//     void read(void* image, int x, int y, KELRgdGlowColor& p) {
//         p = static_cast<Picture*>(image)->at(x, y);
//     }
//     ...
//     current_job = &job;
//     Glow(src, dst, w, h, ..., report, poll, read, write);
//     current_job = nullptr;
//
// printf-like progress reporter: always called with the format
// "  %5.1f%%    filtering glow image" and one double, the percentage done.
typedef void (*GlowProgressCallback)(char const* const format, ...);
// Polled before every column of each pass (and once at the close, see Glow);
// non-zero asks the filter to stop.
typedef int (*GlowInterruptCallback)();
// As readPixel: fill all four fields with pixel (x, y) of the source handle.
// As writePixel: store all four fields as pixel (x, y) of the destination
// handle. x is the column (0..width-1), y the row (0..height-1).
typedef void (*GlowPixelCallback)(void* image, int x, int y, KELRgdGlowColor& pixel);

// ---------------------------------------------------------------------------
// Module frame
// ---------------------------------------------------------------------------

// Marker export: returns 1, always.
extern "C" KELRMA_API int NORVANE_ZORB_INTERNAL_KELRmaShaders();

// There is no wood texture: returns 0 at once, reads none of its arguments and
// leaves the array behind the last one untouched.
KELRMA_API int Wood(float const&, float const&, float const&, int const&, float const&,
                    float const&, float const* const, float const* const, float* const);

// ---------------------------------------------------------------------------
// Scalar shaping functions
// ---------------------------------------------------------------------------

// Remainder of a by b with a truncated quotient, moved up by b when negative:
// for b > 0 the result is in [0, b] (b itself only when a tiny negative
// remainder rounds up: Mod(-1e-10f, 3) == 3); for b < 0 a negative remainder
// moves further from zero (Mod(-5, -3) == -5). Mod(a, 0) == 0; a or b
// infinite or not a number gives 0; quotients beyond the int range give the
// exact remainder with the same sign rule.
KELRMA_API float Mod(float a, float b);

// Greatest integer not above x; saturates to INT_MIN / INT_MAX outside the
// int range; not-a-number gives 0.
KELRMA_API int Floor(float x);

// 1 if threshold <= x, otherwise 0. Note the order: threshold first.
KELRMA_API float Step(float threshold, float x);

// lo if x < lo; otherwise hi if x > hi; otherwise x (lo is tested first).
KELRMA_API float Clamp(float x, float lo, float hi);

// x0 + (x1 - x0) * t, no clamping of t. Note: t comes first.
KELRMA_API float Lerp(float t, float x0, float x1);

// x if t <= 0, y if t >= 1 (exactly), otherwise x*(1 - t) + y*t.
KELRMA_API float MixFloat(float x, float y, float t);

// MixFloat channel by channel: c0 if t <= 0, c1 if t >= 1.
KELRMA_API Text3DRGB MixRGB(Text3DRGB c0, Text3DRGB c1, float t);

// 0 if x < a; else 1 if x >= b; else t*t*(3 - 2t) with t = (x - a)/(b - a).
// a >= b gives a hard step at a.
KELRMA_API float Smoothstep1(float a, float b, float x);

// t*t*(3 - 2t) for any t (no clamping): Smoothstep2(2) == -4.
KELRMA_API float Smoothstep2(float t);

// Smoothstep1(e0, e1, x) - Smoothstep1(e2, e3, x).
KELRMA_API float Smoothpulse(float e0, float e1, float e2, float e3, float x);

// Smoothpulse of Mod(x, period): a repeating pulse.
KELRMA_API float SmoothpulseTrain(float e0, float e1, float e2, float e3, float period, float x);

// 1 if d == 0; otherwise MixFloat(a, b, Smoothstep1(0.2f, 0.6f, c / d)).
// The textures call Fadeout(value, 0, 1, featureSize).
KELRMA_API float Fadeout(float a, float b, float c, float d);

// sqrt(x*x + y*y + z*z).
KELRMA_API float Length(float x, float y, float z);

// Scale (*px, *py) to unit length in place. All components are read before
// any is written, so the same pointer may be passed twice (Normalize2(&a, &a)
// with a = 3 leaves a = 0.7071...). A vector whose squared length is 0 (or
// vanishes in float) is left unchanged. Null pointers: nothing happens.
KELRMA_API void Normalize2(float* px, float* py);

// Scale (*px, *py, *pz) to unit length in place; as Normalize2.
KELRMA_API void Normalize3(float* px, float* py, float* pz);

// ---------------------------------------------------------------------------
// Spline interpolation (uniform cardinal spline of tension 0.5)
// ---------------------------------------------------------------------------
// Argument order: x, count, knots. The n knots make n - 3 spans over [0, 1];
// the curve runs from knots[1] at x = 0 to knots[n - 2] at x = 1; |x| is
// clamped to 1. A negative x reads each span's window reversed (the curve is
// mirrored inside every span, so it jumps at span boundaries and ends at
// knots[n - 3] for x <= -1). Fewer than four knots (or a null array) gives
// 0 / black and reads nothing. Exactly four knots of one window are read per
// call, never one outside the n given. A not-a-number x is taken as 0 (the
// result is knots[1]).

KELRMA_API float SplineFloat(float x, int count, float* knots);
// Byte knots used at face value: the result is on the 0..255 scale.
KELRMA_API float SplineUInt(float x, int count, unsigned char* knots);
// Red, green and blue as three independent rows of knots.
KELRMA_API Text3DRGB SplineRGB(float x, int count, Text3DRGB* knots);

// ---------------------------------------------------------------------------
// Colour-space conversions (hue in degrees)
// ---------------------------------------------------------------------------
// Inputs by value, results through references in the target model's order.

// Hue wraps (any value, also beyond 7.7e11 where the turn count leaves the int
// range); lightness is limited to [0, 1]; s == 0 gives grey L. With
// m2 = L*(1 + s) for L <= 0.5, else L + s - L*s, and m1 = 2L - m2, each
// channel runs between m1 and m2. An infinite or not-a-number hue gives m1 in
// all three channels.
KELRMA_API void HLStoRGB(float h, float l, float s, float& r, float& g, float& b);
// Writes hue in [0, 360], lightness, saturation; a grey gives hue 0, sat 0.
// The largest and smallest channel are found by comparing in channel order,
// red, green, blue: a later channel replaces the one kept when it is greater
// (smaller, for the minimum) or the one kept is not a number. So a
// not-a-number channel is ignored unless all three are, and on ties the
// earlier channel wins (red over green over blue, and -0 against +0 keeps the
// earlier one).
KELRMA_API void RGBtoHLS(float r, float g, float b, float& h, float& l, float& s);
// s == 0 gives (v, v, v) for any hue. Hue 360 is taken as 0. A hue whose
// h / 60, rounded to float, lies outside [0, 6) (a hue below 0 or above 360,
// or not a number) with s != 0 writes nothing; a negative hue so small that
// h / 60 rounds to -0 counts as 0.
KELRMA_API void HSVtoRGB(float h, float s, float v, float& r, float& g, float& b);
// Writes hue in [0, 360], saturation, value; black and greys give hue 0 and
// saturation 0. Largest and smallest channel, ties and not-a-number channels
// as in RGBtoHLS.
KELRMA_API void RGBtoHSV(float r, float g, float b, float& h, float& s, float& v);

// ---------------------------------------------------------------------------
// Colour ramp
// ---------------------------------------------------------------------------

// Colour at pos of a ramp of exactly five keys (read in array order, never
// sorted; keys at position -1.0 are skipped). pos is blended linearly between
// the enabled key before it and the first enabled key at or above it.
// pos outside [0, 1] (or not a number): the first enabled key's colour.
// pos inside [0, 1]: below every enabled key, the first enabled key's colour;
// above every enabled key, the last enabled key's (in array order). No enabled
// key, or a null ramp: black. A key whose position is not a number counts as
// disabled.
KELRMA_API Text3DRGB ComputeRampColor(float pos, ColorCursor const* const keys);

// ---------------------------------------------------------------------------
// Lattice noise
// ---------------------------------------------------------------------------

// Argument order: dimension (1, 2 or 3), then the point x, y, z. Dimension 1
// reads only x, dimension 2 only x and y; any other dimension gives 0 (the
// Normalize forms 0.5). Every axis repeats with period 256.
//
// Tables: value noise and gradient noise each have a table of 256 entries,
// drawn from the library's generator at the first call that needs it (even a
// call with an unsupported dimension) and never again. Which table is filled
// first, and whether a glow ran before, decides the noise of the process: see
// "Reproducible noise" at the top for the rule that makes it the same in
// every run.
//
// A used coordinate of magnitude 2^31 or more (every such float is an
// integer) is reduced exactly modulo 256; a used coordinate that is infinite
// or not a number gives 0 (the Normalize forms 0.5).

// Value noise: a cubic cardinal spline through the four nearest lattice
// values along each axis, x first, then y, then z. Equals the lattice value at
// lattice points. Roughly in [-1, 1]; the spline overshoots, so |result| can
// reach 1.25 per used axis (1.25^3 in three dimensions). Not clamped.
KELRMA_API float VNoise(int dimension, float x, float y, float z);
// (VNoise + 1) * 0.5; not clamped.
KELRMA_API float NormalizeVNoise(int dimension, float x, float y, float z);
// Gradient noise: unit gradients at the lattice points, dotted with the offset
// to the point and blended with the weight t*t*(3 - 2t), x first, then y,
// then z. Exactly 0 at every lattice point; roughly in [-1, 1].
KELRMA_API float GNoise(int dimension, float x, float y, float z);
// (GNoise + 1) * 0.5; not clamped.
KELRMA_API float NormalizeGNoise(int dimension, float x, float y, float z);

// Fractal sums of GNoise. Arguments: dimension, point x, y, z, octave count,
// lacunarity (frequency factor), gain (amplitude factor). Octave n (from 0)
// samples the point times lacunarity^n with amplitude gain^n; the number of
// octaves is the count rounded up (2.5 runs three). With W = gain + gain^2 +
// ... + gain^N (one term per octave, starting at gain), Fbm returns
// 2 * S / sqrt(W) + 0.5 for the sum S of the weighted noise, Turbulence
// k * S / sqrt(W) + c for the sum of its absolute values, with
// k = 4.1 - (count - 2) / 6 (count as given, not rounded up) and
// c = -0.2 - 0.2 * gain; both clamp the result to [0, 1].
// A count that is not above 0 (or not a number) gives 0, as does any W that
// is not above 0 (every gain from -1 to 0, a gain below -1 with an odd
// number of octaves, a gain that is not a number); a gain below -1 with W
// above 0 follows the formula. A result that would be not a number (an
// infinite gain) gives 0, so neither function ever returns not-a-number.
// At most 1024 octaves run, whatever the count (an infinite count included),
// so every call returns in bounded time; at lacunarity 2 the point reaches
// infinity (noise 0) after about 130 octaves, so no realistic setting meets
// the cap. Cost: one gradient-noise evaluation per octave.
KELRMA_API float Fbm(int dimension, float x, float y, float z, float octaves, float lacunarity,
                     float gain);
KELRMA_API float Turbulence(int dimension, float x, float y, float z, float octaves,
                            float lacunarity, float gain);

// ---------------------------------------------------------------------------
// Solid textures
// ---------------------------------------------------------------------------
// Each takes a point and material parameters and returns a colour by value.
// None keeps state between calls (the vein ramp lives in each call), so all
// of them may run on many threads at once.
//
// Noise parameters shared by marble, rock and the veins are passed unchanged
// to Fbm or Turbulence: dimension, the point (x, y, z), octaves, lacunarity,
// gain. featureSize is the last argument of Fadeout(value, 0, 1, featureSize):
// 0 gives 1 everywhere; above 0 and at most 5/3 gives 0; 5 or more, or
// negative, passes the pattern value through; in between it fades toward 0.

// Tiles of tileWidth x tileHeight with joints of jointWidth x jointHeight
// between them; sizes are in tenths of a unit of (u, v) (the period along u
// is W = tileWidth + jointWidth, and U = 10u / W counts periods). Each joint
// is centred on a period boundary. Rows where V mod 2 lies strictly between
// 1 and 2 have rowOffset (in periods) added to U.
// Tile colours: tile1 always, then tile2, tile3, tile4 in that order, each
// unless its flag is exactly -1.0; the float after tile1 is ignored. With n
// colours the tile (iu, iv) takes colour (iu + iv + 2) mod n, so two colours
// make a chessboard and the tile at the origin takes the third colour of
// three or four. The result blends jointColor to the tile colour by the tile
// coverage: a smooth step over each half joint when filterWidth is 0, the
// share of tile in a box of filterWidth periods (limited to [0, 0.5]) along
// each axis otherwise.
// Boards and points at the edges of the arithmetic (the result is always
// jointColor, a tile colour, or a blend of jointColor and a tile colour):
// - a zero period along either axis: jointColor;
// - a not-a-number coordinate, size or offset (the offset only counts in
//   offset rows): jointColor; a not-a-number filterWidth acts as 0;
// - negative sizes: edge fractions outside [0, 0.5] are used as they come;
// - a point a hair below a period boundary, whose fraction U - Floor(U)
//   rounds up to 1, keeps the largest fraction below 1, so a board without
//   joints shows no joint there;
// - period counts at or beyond 2^24 are whole numbers in float: the point
//   lies on a period boundary, where a board with joints, or any filtered
//   board (its box has no width left in float), shows jointColor; beyond the
//   int range the tile index keeps counting instead of overflowing.
// One tile (colour and flag) a line.
// clang-format off
KELRMA_API Text3DRGB Chessboard(float const& u, float const& v, float const& tileWidth,
                                float const& tileHeight, float const& jointWidth,
                                float const& jointHeight, float const& rowOffset,
                                float const& filterWidth, Text3DRGB jointColor,
                                Text3DRGB tile1, float ignored,
                                Text3DRGB tile2, float tile2Flag,
                                Text3DRGB tile3, float tile3Flag,
                                Text3DRGB tile4, float tile4Flag);
// clang-format on

// Marble: n = Turbulence(...) when the turbulence byte is non-zero, Fbm(...)
// when it is 0; t = Fadeout(n, 0, 1, featureSize); the result is
// ComputeRampColor(t, keys) over the five (colour, position) pairs in
// argument order (a position of -1.0 disables its key).
// One ramp key (colour and position) a line.
// clang-format off
KELRMA_API Text3DRGB MarbleShader(int dimension, float x, float y, float z,
                                  unsigned char const& turbulence, float octaves,
                                  float lacunarity, float gain, float featureSize,
                                  Text3DRGB c0, float p0,
                                  Text3DRGB c1, float p1,
                                  Text3DRGB c2, float p2,
                                  Text3DRGB c3, float p3,
                                  Text3DRGB c4, float p4);
// clang-format on

// Rock: n as for MarbleShader (any non-zero byte selects Turbulence),
// t = Fadeout(n, 0, 1, featureSize), and each channel is
// first + (second - first) * t in float, unclamped: first at t = 0, second at
// t = 1.
KELRMA_API Text3DRGB Rock(int dimension, float x, float y, float z, unsigned char turbulence,
                          float octaves, float lacunarity, float gain, float featureSize,
                          Text3DRGB first, Text3DRGB second);

// Parallel veins. Both vein textures take d = |x|, |y| or |z| as direction
// says (0 x, 1 y, any other value z), n = Turbulence(...) when the low eight
// bits of turbulence equal 1 (1 and 257 do, 2 does not) and Fbm(...)
// otherwise, and the phase A = (n * warp + d) * pi, reduced by whole periods
// of 2 pi when it is positive: the veins sit on the odd values of n*warp + d.
//
// VeinPattern: V is a triangle wave of the phase, 0 at even and 1 at odd
// values of n*warp + d (negative below 0, possible only with a negative
// warp); the result is ComputeRampColor(Fadeout(V, 0, 1, featureSize)) over
// the five (colour, position) pairs in argument order.
// A phase that is not a number, or +infinity (no remainder), gives V = 0.
KELRMA_API Text3DRGB VeinPattern(int dimension, KELDirectionText3D direction, float x, float y,
                                 float z, int turbulence, float warp, float octaves,
                                 float lacunarity, float gain, float featureSize, Text3DRGB c0,
                                 float p0, Text3DRGB c1, float p1, Text3DRGB c2, float p2,
                                 Text3DRGB c3, float p3, Text3DRGB c4, float p4);

// VeinAlternateColorPattern: veins painted over background (its float is not
// used). The vein colours vein1..vein4 that are not disabled (half-width
// exactly -1.0) take turns, one per period k = 0, 1, 2, ... (negative k too);
// each vein spans n*warp + d from 2k + 1 - w to 2k + 1 + w, w its half-width,
// with a weight rising linearly from 0 at its edges to 1 at its centre,
// shaped by Fadeout(weight, 0, 1, featureSize), then mixed over background.
// A half-width of 0 or below shows no vein, 1 fills the period, above 1 the
// weight at the period ends is (w - 1) / w.
// A phase that is not a number, or +infinity, gives black, and so does a
// not-a-number half-width. All four half-widths -1.0 gives background
// everywhere. Huge phases keep their exact period index (no int overflow).
// One vein (colour and half-width) a line.
// clang-format off
KELRMA_API Text3DRGB VeinAlternateColorPattern(int dimension, KELDirectionText3D direction,
                                               float x, float y, float z, int turbulence,
                                               float warp, float octaves, float lacunarity,
                                               float gain, float featureSize,
                                               Text3DRGB background, float unused,
                                               Text3DRGB vein1, float halfWidth1,
                                               Text3DRGB vein2, float halfWidth2,
                                               Text3DRGB vein3, float halfWidth3,
                                               Text3DRGB vein4, float halfWidth4);
// clang-format on

// ---------------------------------------------------------------------------
// Glow filter
// ---------------------------------------------------------------------------

// Glow: adds a glare glow with star rays and a spectral halo ring around every
// bright pixel of an RGBA float image and composites it over the image.
//
// Images in array form: width x height pixels of four floats (r, g, b, a),
// rows one after another, pixel (x, y) at float index 4 * (y * width + x).
// The destination has the same layout and may be the source itself. A source
// array must not change during the call.
//
// Arguments, in order: source, destination, width, height; threshold (a pixel
// with red, green or blue >= threshold is a glow source; how far above it
// does not matter); size (kernel edge as a fraction of the smaller image
// side); intensity (0 or more; glow weight G = (10 * intensity)^1.2);
// hue (degrees) and saturation (0..1) of the glow colour; useHLS (non-zero:
// HLS colours, the centre of the glow turning white, over-bright glow clamped
// per channel; zero: HSV colours, over-bright glow scaled down by its largest
// channel); ringIntensity (ring weight T = ringIntensity * G); ringWidth
// (spread of the ring, 0.7 * ringWidth + 0.3); rayLength (0 or more: the glow
// reaches 1 + n * rayLength / 2 times farther along a full-strength ray);
// rayRegularity (0: 128 rays of random brightness; 1: a regular four-armed
// star).
//
// Colour: each channel of each kernel is normalised to sum 1 (a channel with
// nothing in it stays zero), so the glow colour acts only through the shape
// of each channel, not its weight. In the HSV mode (useHLS zero) the colour
// scales whole channels, so hue and saturation change nothing (beyond
// rounding in the last bits) while saturation is below 1; at saturation 1 the
// channels the hue leaves at zero get no glow. The ring's colour always comes
// from the HSV model. A hue outside [0, 360] is wrapped (infinite or not a
// number: 0).
//
// Kernel side: m = min(width, height), k = trunc(m * size) limited to m,
// n = 2 * (k / 2) + 1 (so size 0 gives 1, and n may be m + 1 for even m).
//
// Result per pixel: with the accumulated glow (cr, cg, cb) brought into range
// and a its largest channel, the destination is source * (1 - a) + glow for
// red, green and blue, and source alpha * (1 - a) + 1.0 for alpha, not
// clamped. An opaque pixel without glow therefore comes out with alpha 2.0,
// and an opaque glowing one with 2 - a: hosts clamp alpha to 1 or ignore it.
//
// Cost: one thread (the caller's, no threads are created). The work grows
// with the number of glow sources times n * n (n grows with size times the
// smaller image side), plus one kernel build of n * n cells. The interrupt is
// polled once per column of each pass, and a stop takes effect at that poll:
// at most one column's work plus a bounded batch (about 25 million channel
// adds) late. Working memory: one accumulation row for arrays without
// callbacks, otherwise 12 bytes a pixel; an image without pixels obtains
// nothing and is only polled.
//
// Order and callbacks: columns x = 0..width-1, within a column rows
// y = 0..height-1, first an accumulation pass, then a composition pass. Before
// each column of each pass the interrupt is polled: non-zero ends the
// accumulation pass (the composition then uses what was gathered) or the
// composition pass (later columns of the destination keep their contents).
// With progress, a report "  %5.1f%%    filtering glow image" follows a
// column when the percentage, p = done * 100 / (2 * width * height), has
// risen more than 1.5 points over the last report. Closing: when progress is
// given, the last report is below 100, and interrupt is given and answers
// zero once more, a report of 100.0 follows. Without interrupt there is no
// closing report.
//
// Pixel access: the accumulation pass reads through readPixel whenever it is
// given; the composition pass uses readPixel and writePixel only when both are
// given, and the arrays otherwise. So with a single pixel callback the images
// must still be float arrays. With both, source and destination are opaque
// handles passed only to the callbacks; each source pixel is read twice and
// each destination pixel written once (unless interrupted). With any callback
// the destination fills column by column in step with the composition's polls
// and reports. The first overload is the second with no callbacks.
//
// Return value: always 0; it tells nothing, not even whether the glow ran.
// A refused call writes nothing and calls no callback, not even the
// interrupt poll; a call that runs polls the interrupt before the first
// column of each pass. To tell the cases apart, pass an interrupt callback
// that counts its calls; then, for width > 0:
// - never polled: refused, the destination is untouched (for an array glowed
//   in place, still the source image): report a failure, not a result. The
//   likely cause, once the arguments are checked, is that the working memory
//   (the two kernels, 24 * n * n bytes) could not be obtained;
// - polled, never answered non-zero: done;
// - answered non-zero before a column: interrupted there (the destination
//   then holds what the order above says), while a non-zero answer to the
//   closing poll (after the 2 * width column polls) only skips the closing
//   report.
// Glow refuses:
// - a null source or destination (after building the kernels, so such a call
//   still fills the ray tables);
// - a negative width or height, a not-a-number size, a size that makes the
//   side below 1 (m * size <= -2), an image larger than 357913941 pixels, or
//   buffers that would not fit the address space (before building anything);
// - a call whose working memory cannot be obtained.
// width or height 0 is a normal call: columns are still polled and the closing
// rule applies; an image without rows gets no per-column report.
KELRMA_API int Glow(float* source, float* destination, int width, int height, float threshold,
                    float size, float intensity, float hue, float saturation, int useHLS,
                    float ringIntensity, float ringWidth, float rayLength, float rayRegularity);

// The same on image handles, with a progress reporter, an interrupt poll and
// pixel callbacks, each of which may be null (see above).
KELRMA_API int Glow(void* source, void* destination, int width, int height, float threshold,
                    float size, float intensity, float hue, float saturation, int useHLS,
                    float ringIntensity, float ringWidth, float rayLength, float rayRegularity,
                    GlowProgressCallback progress, GlowInterruptCallback interrupt,
                    GlowPixelCallback readPixel, GlowPixelCallback writePixel);

#endif  // KELRMASHADERS_H
