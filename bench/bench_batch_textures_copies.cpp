// The array textures' work after the noise, under each instruction-set copy
// in turn (forced through the internal objects): the margin each copy has
// over the next. Each iteration colours 64K points from fixed noise values
// in [0, 1] and fixed coordinates in [-100, 100], the same for every copy.
#include <kelrma/textures.h>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "batch/texture_calls.h"
#include "batch/texture_copies.h"

namespace {

// Measures the colouring step alone by feeding ready-made noise and coordinates straight to one
// chosen copy of the texture code. Each case first builds its call structure, then passes a lambda
// to under_copy, which selects the copy, times the lambda and resets the selection. The table of
// copies is shared by the whole process, so a selection left in place would carry over to later
// users of it.
constexpr std::size_t kPoints = std::size_t{1} << 16;

struct Inputs {
    std::vector<float> n, u, v;
};

Inputs const& inputs() {
    static const Inputs in = [] {
        // The fixed seed and the draw order n, u, v decide every value; drawing in another order
        // would change the inputs and make results incomparable with earlier runs.
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f), coord(-100.0f, 100.0f);
        Inputs i;
        for (std::size_t k = 0; k < kPoints; ++k) {
            i.n.push_back(unit(rng));
            i.u.push_back(coord(rng));
            i.v.push_back(coord(rng));
        }
        return i;
    }();
    return in;
}

constexpr kelrma::RampKey kKeys[5] = {{{0.9f, 0.9f, 0.85f}, 0.0f},
                                      {{0.6f, 0.55f, 0.5f}, 0.3f},
                                      {{0.3f, 0.3f, 0.35f}, 0.6f},
                                      {{0.1f, 0.1f, 0.12f}, 0.8f},
                                      {{0.8f, 0.2f, 0.1f}, 1.0f}};

// Runs one case under the copy named by copy. If the table refuses the name, the case ends with an
// error and reports no time, so another copy's speed cannot appear under that name.
template <class Run>
void under_copy(benchmark::State& state, char const* copy, Run run) {
    auto& copies = kel::batch::texture_copies();
    if (!copies.select(copy)) {
        state.SkipWithError((std::string(copy) + ": not usable here").c_str());
        return;
    }
    std::vector<kelrma::Rgb> out(kPoints);
    for (auto _ : state) {
        run(copies.get(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Drops the forced choice, so that the table goes back to its own pick.
    copies.select(nullptr);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}

void BM_TextureCopy_Marble(benchmark::State& state, char const* copy) {
    // Prepared once, outside the timed loop. The feature size appears twice, in the call and in
    // its fade, and both must be the same number.
    const kel::batch::MarbleCall call{5.0f, kel::batch::make_fade(5.0f),
                                      kel::batch::make_ramp(kKeys)};
    under_copy(state, copy, [&](kel::batch::TextureCopy const& c, kelrma::Rgb* out) {
        c.marble(call, inputs().n.data(), kPoints, out);
    });
}

void BM_TextureCopy_Veins(benchmark::State& state, char const* copy) {
    const kel::batch::VeinCall call{5.0f, 0.8f, kel::batch::make_fade(5.0f),
                                    kel::batch::make_ramp(kKeys)};
    under_copy(state, copy, [&](kel::batch::TextureCopy const& c, kelrma::Rgb* out) {
        c.veins(call, inputs().n.data(), inputs().u.data(), kPoints, out);
    });
}

void BM_TextureCopy_AlternateVeins(benchmark::State& state, char const* copy) {
    // Only the colouring values are set, since the noise and the coordinate arrive as arrays.
    kelrma::AlternateVeins v;
    v.warp = 0.8f;
    v.feature_size = 5.0f;
    v.background = kKeys[0].colour;
    const float widths[4] = {0.3f, 0.5f, -1.0f, 0.2f};
    for (int s = 0; s < 4; ++s) v.stripes[s] = {kKeys[s + 1].colour, widths[s]};
    const kel::batch::AlternateCall call = kel::batch::make_alternate(v);
    under_copy(state, copy, [&](kel::batch::TextureCopy const& c, kelrma::Rgb* out) {
        c.alternate(call, inputs().n.data(), inputs().u.data(), kPoints, out);
    });
}

void BM_TextureCopy_Chessboard(benchmark::State& state, char const* copy) {
    // Takes just the colours of the keys; their ramp positions play no part here.
    const kelrma::Chessboard b{0.8f,
                               0.8f,
                               0.2f,
                               0.2f,
                               0.5f,
                               0.1f,
                               kKeys[3].colour,
                               {kKeys[0].colour, kKeys[1].colour, kKeys[2].colour, kKeys[4].colour},
                               {0.0f, 0.0f, 0.0f, -1.0f}};
    const kel::batch::ChessCall call = kel::batch::make_chess(b);
    under_copy(state, copy, [&](kel::batch::TextureCopy const& c, kelrma::Rgb* out) {
        c.chessboard(call, inputs().u.data(), inputs().v.data(), kPoints, out);
    });
}

// The second argument only labels the case, as in BM_TextureCopy_Marble/avx2; the string is what
// select() looks up and must match a name in the table. The last line has no semicolon because
// each use below adds it.
#define KEL_COPY_CASES(fn)                 \
  BENCHMARK_CAPTURE(fn, avx512, "avx512"); \
  BENCHMARK_CAPTURE(fn, avx2, "avx2");     \
  BENCHMARK_CAPTURE(fn, sse2, "sse2");     \
  BENCHMARK_CAPTURE(fn, scalar, "scalar")

KEL_COPY_CASES(BM_TextureCopy_Marble);
KEL_COPY_CASES(BM_TextureCopy_Veins);
KEL_COPY_CASES(BM_TextureCopy_AlternateVeins);
KEL_COPY_CASES(BM_TextureCopy_Chessboard);

}  // namespace
