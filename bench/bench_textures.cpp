// Cost of one texture call. Each iteration is one call at the next of 4096
// fixed points, so the time per iteration is the time per call. The fractal
// textures run 8 octaves of 3D noise (lacunarity 2, gain 0.5).
#include <KELRmaShaders.h>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

struct Point {
    float x, y, z;
};

const std::vector<Point>& points() {
    // A function-local static, so the set is filled on the first call and then shared by the
    // cases, which all see the same points in the same order.
    static const std::vector<Point> pts = [] {
        std::mt19937 rng(17);
        // The seed fixes the generator's output, but how the distribution maps it to floats is
        // left to the standard library, so coordinates may differ between toolchains.
        std::uniform_real_distribution<float> coord(-10.0f, 10.0f);
        // The size must stay a power of two and match the 4095 mask in the loops below.
        std::vector<Point> out(4096);
        // Braced initialisers are evaluated left to right, so x, y and z are drawn in that order.
        for (Point& p : out) p = {coord(rng), coord(rng), coord(rng)};
        return out;
    }();
    return pts;
}

constexpr Text3DRGB kC0{0.9f, 0.9f, 0.85f}, kC1{0.6f, 0.55f, 0.5f}, kC2{0.3f, 0.3f, 0.35f},
    kC3{0.1f, 0.1f, 0.12f}, kC4{0.8f, 0.2f, 0.1f};
constexpr float kOctaves = 8.0f, kLacunarity = 2.0f, kGain = 0.5f, kFeature = 5.0f;

void BM_Chessboard(benchmark::State& state) {
    // Fetched ahead of the loop, which keeps the first-use fill out of the timing.
    const auto& pts = points();
    const float tw = 0.8f, th = 0.8f, jw = 0.2f, jh = 0.2f, off = 0.5f;
    // Benchmark arguments are integers, so the filter comes in hundredths: 10 becomes 0.1.
    const float filter = static_cast<float>(state.range(0)) / 100.0f;
    std::size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index without a division: call 4095 reads the last point, call 4096
        // reads point 0 again.
        const Point& p = pts[i++ & 4095];
        benchmark::DoNotOptimize(Chessboard(p.x, p.y, tw, th, jw, jh, off, filter, kC3, kC0, 0.0f,
                                            kC1, 0.0f, kC2, 0.0f, kC4, -1.0f));
    }
}
BENCHMARK(BM_Chessboard)->Arg(0)->Arg(10)->ArgName("filter%");

void BM_MarbleShader(benchmark::State& state) {
    const auto& pts = points();
    const unsigned char turbulence = static_cast<unsigned char>(state.range(0));
    std::size_t i = 0;
    for (auto _ : state) {
        const Point& p = pts[i++ & 4095];
        // The numbers paired with the colours rise from 0 to 1. DoNotOptimize keeps the unused
        // result, and so the call, alive.
        benchmark::DoNotOptimize(MarbleShader(3, p.x, p.y, p.z, turbulence, kOctaves, kLacunarity,
                                              kGain, kFeature, kC0, 0.0f, kC1, 0.3f, kC2, 0.6f, kC3,
                                              0.8f, kC4, 1.0f));
    }
}
BENCHMARK(BM_MarbleShader)->Arg(0)->Arg(1)->ArgName("turbulence");

void BM_Rock(benchmark::State& state) {
    const auto& pts = points();
    const unsigned char turbulence = static_cast<unsigned char>(state.range(0));
    std::size_t i = 0;
    for (auto _ : state) {
        const Point& p = pts[i++ & 4095];
        benchmark::DoNotOptimize(
            Rock(3, p.x, p.y, p.z, turbulence, kOctaves, kLacunarity, kGain, kFeature, kC1, kC3));
    }
}
BENCHMARK(BM_Rock)->Arg(0)->Arg(1)->ArgName("turbulence");

void BM_VeinPattern(benchmark::State& state) {
    const auto& pts = points();
    std::size_t i = 0;
    for (auto _ : state) {
        const Point& p = pts[i++ & 4095];
        benchmark::DoNotOptimize(VeinPattern(3, KELDirectionX, p.x, p.y, p.z, 1, 0.8f, kOctaves,
                                             kLacunarity, kGain, kFeature, kC0, 0.0f, kC1, 0.3f,
                                             kC2, 0.6f, kC3, 0.8f, kC4, 1.0f));
    }
}
// Registered without Arg, so the body must not read state.range(0).
BENCHMARK(BM_VeinPattern);

void BM_VeinAlternateColorPattern(benchmark::State& state) {
    const auto& pts = points();
    std::size_t i = 0;
    for (auto _ : state) {
        const Point& p = pts[i++ & 4095];
        benchmark::DoNotOptimize(VeinAlternateColorPattern(
            3, KELDirectionX, p.x, p.y, p.z, 1, 0.8f, kOctaves, kLacunarity, kGain, kFeature, kC0,
            0.0f, kC1, 0.3f, kC2, 0.5f, kC3, -1.0f, kC4, 0.2f));
    }
}
BENCHMARK(BM_VeinAlternateColorPattern);

}  // namespace
