// The glow benches' image: 1920 x 1080, dim colours, 5 % of the pixels at
// random positions glow sources (one channel at 1), and the timing loop of a
// whole Glow call. Both bench binaries use them, so their figures are for the
// same work.
#pragma once

#include <benchmark/benchmark.h>

#include <KELRmaShaders.h>
#include <kelrma/glow.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <random>
#include <vector>

namespace glow_bench {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr float kThreshold = 0.9f;

// Settings of a typical glow.
constexpr float kIntensity = 0.6f, kHue = 40.0f, kSaturation = 0.5f, kRingIntensity = 0.4f,
                kRingWidth = 0.5f, kRayLength = 0.8f, kRayRegularity = 0.3f;
constexpr int kUseHLS = 0;

struct Scene {
    std::vector<float> image;
    double adds = 0;  // channel-cell adds of one call with an n x n kernel
};

// The scene, with its adds counted for an n x n kernel (n = 0: not counted).
inline Scene const& scene(int n) {
    static std::map<int, Scene> scenes;
    Scene& s = scenes[n];
    if (!s.image.empty()) return s;
    std::mt19937 g(2026);
    std::uniform_real_distribution<float> dim(0.0f, 0.6f), unit(0.0f, 1.0f);
    s.image.resize(4 * static_cast<std::size_t>(kWidth) * kHeight);
    const int r = n / 2;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            float* p = &s.image[4 * (static_cast<std::size_t>(y) * kWidth + x)];
            p[0] = dim(g);
            p[1] = dim(g);
            p[2] = dim(g);
            p[3] = 1.0f;
            if (unit(g) < 0.05f) {
                p[std::uniform_int_distribution<int>(0, 2)(g)] = 1.0f;
                if (n > 0) {
                    const int cols = std::min(kWidth, x + r + 1) - std::max(0, x - r);
                    const int rows = std::min(kHeight, y + r + 1) - std::max(0, y - r);
                    s.adds += 3.0 * cols * rows;
                }
            }
        }
    return s;
}

// The scene's recipe at any size: dim colours, 5 % glow sources (at 1920 x
// 1080, the scene's own pixels).
inline std::vector<float> scene_image(int w, int h) {
    std::mt19937 g(2026);
    std::uniform_real_distribution<float> dim(0.0f, 0.6f), unit(0.0f, 1.0f);
    std::vector<float> im(4 * static_cast<std::size_t>(w) * h);
    for (std::size_t p = 0; p < static_cast<std::size_t>(w) * h; ++p) {
        float* q = &im[4 * p];
        q[0] = dim(g);
        q[1] = dim(g);
        q[2] = dim(g);
        q[3] = 1.0f;
        if (unit(g) < 0.05f) q[std::uniform_int_distribution<int>(0, 2)(g)] = 1.0f;
    }
    return im;
}

// The settings above at the given size, as the array interface takes them.
inline kelrma::GlowParams array_params(float size) {
    kelrma::GlowParams p;
    p.threshold = kThreshold;
    p.size = size;
    p.intensity = kIntensity;
    p.hue = kHue;
    p.saturation = kSaturation;
    p.use_hls = kUseHLS;
    p.ring_intensity = kRingIntensity;
    p.ring_width = kRingWidth;
    p.ray_length = kRayLength;
    p.ray_regularity = kRayRegularity;
    return p;
}

// Glow (whichever copy the binary links) on the scene at the given size.
inline void time_glow(benchmark::State& state, Scene const& s, float size) {
    std::vector<float> dst(s.image.size());
    std::vector<float> src = s.image;
    for (auto _ : state) {
        Glow(src.data(), dst.data(), kWidth, kHeight, kThreshold, size, kIntensity, kHue,
             kSaturation, kUseHLS, kRingIntensity, kRingWidth, kRayLength, kRayRegularity);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}

// Other work on the machine only ever adds time: the fastest repetition is
// the steadiest figure, so it is reported beside the median.
inline double fastest(std::vector<double> const& v) {
    return *std::min_element(v.begin(), v.end());
}

// How every whole-image case is timed and reported: wall time in
// milliseconds, the fastest repetition beside the median.
inline void whole_image(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", fastest);
}

}  // namespace glow_bench
