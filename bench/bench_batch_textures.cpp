// The textures before and after the array interface, in one process: each
// case colours the same 64K random points of [-100, 100]^3 per iteration,
// `ClassicLoop` as a host loops over the classic exports (libKELRmaShaders),
// `Batch` with one array call of libkelrma. The fractal textures run 8
// octaves of 3D noise (lacunarity 2, gain 0.5), feature size 5 as in the
// single-call cases. items_per_second counts points. `TexturesNoise` is
// their fBm alone, both ways.
#include <KELRmaShaders.h>
#include <kelrma/textures.h>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "bench_points.h"

namespace {

// Times each texture twice on the same points, so that the two items-per-second figures of a pair
// can be divided. A classic case hands a per-point lambda to classic_loop; an array case fills a
// parameter struct once and hands batch a single call over the whole view. Both read the one point
// set held by points(). A pair compares only while its two sides carry equal values, and several
// are written out on each side, so they have to change together.
constexpr std::size_t kPoints = std::size_t{1} << 16;
constexpr float kOctaves = 8.0f, kLacunarity = 2.0f, kGain = 0.5f, kFeature = 5.0f;
constexpr kelrma::Rgb kC[5] = {{0.9f, 0.9f, 0.85f},
                               {0.6f, 0.55f, 0.5f},
                               {0.3f, 0.3f, 0.35f},
                               {0.1f, 0.1f, 0.12f},
                               {0.8f, 0.2f, 0.1f}};
// Position k belongs to kC[k] in the marble and vein cases, so kC[1] lies at 0.3. The alternate
// veins and the chessboard pair the colours with numbers of their own.
constexpr float kPositions[5] = {0.0f, 0.3f, 0.6f, 0.8f, 1.0f};

Text3DRGB classic(kelrma::Rgb c) { return Text3DRGB{c.r, c.g, c.b}; }

// Copies the first 65,536 random points once and keeps them until the process ends, so views into
// them stay valid. Both iterators must come from one vector, which has to hold at least kPoints
// points.
std::vector<bench::Point> const& points() {
    static const std::vector<bench::Point> p(bench::random_points().begin(),
                                             bench::random_points().begin() + kPoints);
    return p;
}

// Views the points in place, starting at the first one's x. This relies on bench::Point being
// three adjacent floats x, y, z; an extra field would shift every point after the first.
kelrma::Points array() { return kelrma::interleaved(&points()[0].x, kPoints); }

template <class Shade>
void classic_loop(benchmark::State& state, Shade shade) {
    std::vector<Text3DRGB> out(kPoints);
    for (auto _ : state) {
        for (std::size_t i = 0; i < kPoints; ++i) {
            const bench::Point& p = points()[i];
            out[i] = shade(p.x, p.y, p.z);
        }
        // Nothing reads the colours, so without these two calls the optimiser could drop or
        // postpone the stores. They make the buffer count as used at the end of each pass.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}

template <class Call>
void batch(benchmark::State& state, Call call) {
    std::vector<kelrma::Rgb> out(kPoints);
    // Made before the loop, so that if the points have yet to be filled, that work stays out of
    // the timing.
    const kelrma::Points p = array();
    for (auto _ : state) {
        call(p, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}

kelrma::Fractal fractal() { return kelrma::Fractal{3, kOctaves, kLacunarity, kGain}; }

// The fractal textures' noise alone, both ways: what bounds them.
void BM_TexturesNoise_ClassicLoop(benchmark::State& state) {
    // The result is one float a point, not a colour, so the loop is written out here instead of
    // going through classic_loop.
    std::vector<float> out(kPoints);
    for (auto _ : state) {
        for (std::size_t i = 0; i < kPoints; ++i) {
            const bench::Point& p = points()[i];
            out[i] = Fbm(3, p.x, p.y, p.z, kOctaves, kLacunarity, kGain);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}
void BM_TexturesNoise_Batch(benchmark::State& state) {
    std::vector<float> out(kPoints);
    const kelrma::Points p = array();
    for (auto _ : state) {
        kelrma::fbm(fractal(), p, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}
BENCHMARK(BM_TexturesNoise_ClassicLoop);
BENCHMARK(BM_TexturesNoise_Batch);

void BM_TexturesMarble_ClassicLoop(benchmark::State& state) {
    const unsigned char turbulence = static_cast<unsigned char>(state.range(0));
    classic_loop(state, [&](float x, float y, float z) {
        return MarbleShader(3, x, y, z, turbulence, kOctaves, kLacunarity, kGain, kFeature,
                            classic(kC[0]), kPositions[0], classic(kC[1]), kPositions[1],
                            classic(kC[2]), kPositions[2], classic(kC[3]), kPositions[3],
                            classic(kC[4]), kPositions[4]);
    });
}
void BM_TexturesMarble_Batch(benchmark::State& state) {
    kelrma::Marble m;
    m.fractal = fractal();
    m.turbulence = static_cast<unsigned char>(state.range(0));
    m.feature_size = kFeature;
    // Pairs colour and position by index, as the classic argument list does: key 2 is kC[2] at
    // 0.6.
    for (int k = 0; k < 5; ++k) m.keys[k] = {kC[k], kPositions[k]};
    batch(state, [&](kelrma::Points const& p, kelrma::Rgb* out) { kelrma::marble(m, p, out); });
}
BENCHMARK(BM_TexturesMarble_ClassicLoop)->Arg(0)->Arg(1)->ArgName("turbulence");
BENCHMARK(BM_TexturesMarble_Batch)->Arg(0)->Arg(1)->ArgName("turbulence");

void BM_TexturesRock_ClassicLoop(benchmark::State& state) {
    classic_loop(state, [&](float x, float y, float z) {
        return Rock(3, x, y, z, 0, kOctaves, kLacunarity, kGain, kFeature, classic(kC[1]),
                    classic(kC[3]));
    });
}
void BM_TexturesRock_Batch(benchmark::State& state) {
    // Sets the fractal, the feature size and the two colours. The classic call also passes a
    // literal 0 after the coordinates; no field is set for it here, so any other field keeps its
    // default.
    kelrma::Rock r;
    r.fractal = fractal();
    r.feature_size = kFeature;
    r.first = kC[1];
    r.second = kC[3];
    batch(state, [&](kelrma::Points const& p, kelrma::Rgb* out) { kelrma::rock(r, p, out); });
}
BENCHMARK(BM_TexturesRock_ClassicLoop);
BENCHMARK(BM_TexturesRock_Batch);

void BM_TexturesVeins_ClassicLoop(benchmark::State& state) {
    classic_loop(state, [&](float x, float y, float z) {
        return VeinPattern(3, KELDirectionX, x, y, z, 1, 0.8f, kOctaves, kLacunarity, kGain,
                           kFeature, classic(kC[0]), kPositions[0], classic(kC[1]), kPositions[1],
                           classic(kC[2]), kPositions[2], classic(kC[3]), kPositions[3],
                           classic(kC[4]), kPositions[4]);
    });
}
void BM_TexturesVeins_Batch(benchmark::State& state) {
    kelrma::Veins v;
    v.fractal = fractal();
    // Has to name the same axis as KELDirectionX in the classic case.
    v.direction = 0;
    v.turbulence = 1;
    v.warp = 0.8f;
    v.feature_size = kFeature;
    for (int k = 0; k < 5; ++k) v.keys[k] = {kC[k], kPositions[k]};
    batch(state, [&](kelrma::Points const& p, kelrma::Rgb* out) { kelrma::veins(v, p, out); });
}
BENCHMARK(BM_TexturesVeins_ClassicLoop);
BENCHMARK(BM_TexturesVeins_Batch);

void BM_TexturesAlternateVeins_ClassicLoop(benchmark::State& state) {
    classic_loop(state, [&](float x, float y, float z) {
        return VeinAlternateColorPattern(3, KELDirectionX, x, y, z, 1, 0.8f, kOctaves, kLacunarity,
                                         kGain, kFeature, classic(kC[0]), 0.0f, classic(kC[1]),
                                         0.3f, classic(kC[2]), 0.5f, classic(kC[3]), -1.0f,
                                         classic(kC[4]), 0.2f);
    });
}
void BM_TexturesAlternateVeins_Batch(benchmark::State& state) {
    kelrma::AlternateVeins v;
    v.fractal = fractal();
    v.direction = 0;
    v.turbulence = 1;
    v.warp = 0.8f;
    v.feature_size = kFeature;
    v.background = kC[0];
    const float widths[4] = {0.3f, 0.5f, -1.0f, 0.2f};
    // Stripe s takes colour s + 1 because kC[0] is the background: stripe 2 is kC[3] with width
    // -1.0f.
    for (int s = 0; s < 4; ++s) v.stripes[s] = {kC[s + 1], widths[s]};
    batch(state,
          [&](kelrma::Points const& p, kelrma::Rgb* out) { kelrma::alternate_veins(v, p, out); });
}
BENCHMARK(BM_TexturesAlternateVeins_ClassicLoop);
BENCHMARK(BM_TexturesAlternateVeins_Batch);

void BM_TexturesChessboard_ClassicLoop(benchmark::State& state) {
    // Benchmark arguments are integers, so the filter comes in hundredths: 10 becomes 0.1.
    const float filter = static_cast<float>(state.range(0)) / 100.0f;
    // The pattern is given only x and y; the unnamed third parameter is there to fit
    // classic_loop's call.
    classic_loop(state, [&](float x, float y, float) {
        return Chessboard(x, y, 0.8f, 0.8f, 0.2f, 0.2f, 0.5f, filter, classic(kC[3]),
                          classic(kC[0]), 0.0f, classic(kC[1]), 0.0f, classic(kC[2]), 0.0f,
                          classic(kC[4]), -1.0f);
    });
}
void BM_TexturesChessboard_Batch(benchmark::State& state) {
    // Filled by position, so the values must follow the order of the struct's fields. The classic
    // list alternates colours and numbers, while here they sit in two arrays matched by index:
    // kC[4], the last colour, goes with -1.0f.
    kelrma::Chessboard b{0.8f,
                         0.8f,
                         0.2f,
                         0.2f,
                         0.5f,
                         static_cast<float>(state.range(0)) / 100.0f,
                         kC[3],
                         {kC[0], kC[1], kC[2], kC[4]},
                         {0.0f, 0.0f, 0.0f, -1.0f}};
    batch(state, [&](kelrma::Points const& p, kelrma::Rgb* out) { kelrma::chessboard(b, p, out); });
}
BENCHMARK(BM_TexturesChessboard_ClassicLoop)->Arg(0)->Arg(10)->ArgName("filter%");
BENCHMARK(BM_TexturesChessboard_Batch)->Arg(0)->Arg(10)->ArgName("filter%");

}  // namespace
