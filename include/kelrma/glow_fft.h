// kelrma: a fast glow for previews, by Fourier transforms.
//
// The glow of the whole image as the classic Glow composes it, with the
// accumulation done as one convolution, by transforms in double precision, of
// the image's glow sources with the whole image's kernel (G * glow + T * ring per channel) instead
// of the exact scatter. Its time hardly depends on the size: a few transforms of the image padded
// by the kernel's reach.
//
// It is not bit-exact. Measured against the exact Glow (bench/NOTES.md, the
// 1920 x 1080 glow scene: dim colours, 5 % glow sources, both colour modes),
// the largest relative difference of a destination channel over all pixels
// was, by size:
//   0.05: 1.5e-6   0.1: 2.2e-6   0.2: 4.5e-6   0.5: 8.1e-5   1.0: 2.6e-4
// The transforms run in double, so most of it is the exact glow's own
// rounding, which sums up to tens of thousands of contributions a pixel in
// single precision. The tests hold it to kGlowFftBound. The transforms'
// rounding may differ between processors and compilers, within that bound;
// the exact Glow stays the one for final images.
#pragma once

#include <kelrma/api.h>
#include <kelrma/glow.h>

namespace kelrma {

// The largest relative difference of a destination channel from the exact
// glow's that the tests accept, at sizes up to 1.
constexpr double kGlowFftBound = 5e-4;

// Runs independent tasks on the caller's threads (the library creates none):
// run must call task(arg, i) exactly once for every i in [0, tasks), in any
// order and on any threads, and return when all have returned. Tasks never
// call back into the host.
struct Executor {
    void (*run)(void* context, int tasks, void (*task)(void* arg, int index), void* arg);
    void* context;
};

// The fast glow of a width x height RGBA float image (rows one after
// another, as the classic Glow takes it). destination may be source.
// Refuses (writing nothing) what the classic Glow refuses: a null image,
// negative sides, a size that gives no kernel. The watch is polled and told
// the progress between the steps, on the calling thread; an interrupted call
// writes nothing. Without an executor every task runs on the calling thread.
// Working memory is about 16 bytes per pixel of the image padded by the
// kernel's reach, 12 per pixel and 48 n^2 for the kernels of side n (at 4000
// x 3000, size 0.5: 0.5 GB); when it cannot be obtained nothing is written
// (out_of_memory). An executor whose run is null counts as none.
KELRMA_BATCH_API GlowStatus glow_fft(float const* source, float* destination, int width, int height,
                                     GlowParams const& params, GlowWatch const* watch = nullptr,
                                     Executor const* executor = nullptr);

}  // namespace kelrma
