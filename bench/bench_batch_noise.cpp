// The array noise (include/kelrma/noise.h) per copy, beside the loop over the
// classic exports and the per-point noise of stb_perlin and libnoise, on the
// same 4M random points in [-100, 100]^3, one thread, in one run. Each case
// is timed over whole passes of the points; the table gives the median of the
// passes in ns per point, its range, and the ratios of each array copy to the
// export loop and to the two comparison libraries.
//
//     taskset -c 12 build/default/bench/kelrma_bench_array_noise [passes [row [copy]]]
//
// (row: only the rows whose name contains it, such as "Fbm 3D"; copy: only
// that copy, and none of the comparisons).
// Linked with the library's objects, so that every copy can be forced; the
// export loop runs the same objects' classic exports.
#include <KELRmaShaders.h>
#include <kelrma/noise.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "batch/noise_batch.h"
#include "bench_points.h"

#if defined(KELRMA_BENCH_STB_PERLIN)
#  define STB_PERLIN_IMPLEMENTATION
#  include <stb_perlin.h>
#endif
#if defined(KELRMA_BENCH_LIBNOISE)
#  include <noise.h>
#endif

namespace {

struct Timing {
    double median, low, high;  // ns per point
};

// Runs f (one pass over n points) `passes` times after one warm-up pass.
Timing time_passes(int passes, std::size_t n, std::function<void()> const& f) {
    f();
    std::vector<double> t;
    for (int i = 0; i < passes; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        const auto stop = std::chrono::steady_clock::now();
        t.push_back(std::chrono::duration<double, std::nano>(stop - start).count() /
                    static_cast<double>(n));
    }
    std::sort(t.begin(), t.end());
    return Timing{t[t.size() / 2], t.front(), t.back()};
}

// The points as three arrays, the layout the array calls read fastest.
struct Arrays {
    std::vector<float> x, y, z;
};
Arrays arrays(std::vector<bench::Point> const& p) {
    Arrays a;
    for (bench::Point const& q : p) {
        a.x.push_back(q.x);
        a.y.push_back(q.y);
        a.z.push_back(q.z);
    }
    return a;
}

volatile float sink;

// A per-point function as a pass over the points that sums its results.
template <class F>
std::function<void()> loop(std::vector<bench::Point> const& p, F f) {
    return [&p, f] {
        float s = 0.0f;
        for (bench::Point const& q : p) s += f(q);
        sink = s;
    };
}

struct Row {
    std::string name;
    std::function<void(kelrma::Points const&, float*)> array;
    std::function<void()> exports, stb, libnoise;  // empty where there is none
};

void print(char const* what, Timing t) {
    std::printf("  %-22s %8.2f ns  (%.2f-%.2f)\n", what, t.median, t.low, t.high);
}

}  // namespace

int main(int argc, char** argv) {
    const int passes = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::string only = argc > 2 ? argv[2] : "";
    const std::string only_copy = argc > 3 ? argv[3] : "";
    std::vector<bench::Point> const& points = bench::random_points();
    const Arrays a = arrays(points);
    const std::size_t n = points.size();
    const kelrma::Points soa = kelrma::separate(a.x.data(), a.y.data(), a.z.data(), n);
    std::vector<float> out(n);
    using bench::Point;

    std::vector<Row> rows;
    rows.push_back(Row{"GNoise 3D",
                       [](kelrma::Points const& p, float* o) { kelrma::gnoise(3, p, o); },
                       loop(points, [](Point const& q) { return GNoise(3, q.x, q.y, q.z); }),
                       {},
                       {}});
    rows.push_back(
        Row{"Fbm 3D, 8 octaves",
            [](kelrma::Points const& p, float* o) {
                kelrma::fbm(kelrma::Fractal{3, 8.0f, 2.0f, 0.5f}, p, o);
            },
            loop(points, [](Point const& q) { return Fbm(3, q.x, q.y, q.z, 8.0f, 2.0f, 0.5f); }),
            {},
            {}});
    rows.push_back(Row{
        "Turbulence 3D, 8",
        [](kelrma::Points const& p, float* o) {
            kelrma::turbulence(kelrma::Fractal{3, 8.0f, 2.0f, 0.5f}, p, o);
        },
        loop(points, [](Point const& q) { return Turbulence(3, q.x, q.y, q.z, 8.0f, 2.0f, 0.5f); }),
        {},
        {}});
    rows.push_back(
        Row{"Fbm 2D, 8 octaves",
            [](kelrma::Points const& p, float* o) {
                kelrma::fbm(kelrma::Fractal{2, 8.0f, 2.0f, 0.5f}, p, o);
            },
            loop(points, [](Point const& q) { return Fbm(2, q.x, q.y, q.z, 8.0f, 2.0f, 0.5f); }),
            {},
            {}});
    rows.push_back(Row{"VNoise 3D",
                       [](kelrma::Points const& p, float* o) { kelrma::vnoise(3, p, o); },
                       loop(points, [](Point const& q) { return VNoise(3, q.x, q.y, q.z); }),
                       {},
                       {}});
#if defined(KELRMA_BENCH_STB_PERLIN)
    rows[0].stb =
        loop(points, [](Point const& q) { return stb_perlin_noise3(q.x, q.y, q.z, 0, 0, 0); });
    rows[1].stb = loop(
        points, [](Point const& q) { return stb_perlin_fbm_noise3(q.x, q.y, q.z, 2.0f, 0.5f, 8); });
    rows[2].stb = loop(points, [](Point const& q) {
        return stb_perlin_turbulence_noise3(q.x, q.y, q.z, 2.0f, 0.5f, 8);
    });
#endif
#if defined(KELRMA_BENCH_LIBNOISE)
    static noise::module::Perlin perlin;
    static noise::module::Billow billow;
    for (noise::module::Perlin* m : {&perlin}) {
        m->SetOctaveCount(8);
        m->SetFrequency(1.0);
        m->SetLacunarity(2.0);
        m->SetPersistence(0.5);
    }
    billow.SetOctaveCount(8);
    billow.SetFrequency(1.0);
    billow.SetLacunarity(2.0);
    billow.SetPersistence(0.5);
    rows[0].libnoise = loop(points, [](Point const& q) {
        return static_cast<float>(noise::GradientCoherentNoise3D(q.x, q.y, q.z));
    });
    rows[1].libnoise = loop(
        points, [](Point const& q) { return static_cast<float>(perlin.GetValue(q.x, q.y, q.z)); });
    rows[2].libnoise = loop(
        points, [](Point const& q) { return static_cast<float>(billow.GetValue(q.x, q.y, q.z)); });
#endif

    kel::batch::BatchNoiseCopy const& picked = kel::batch::noise_copy();
    std::printf("%zu random points in [-100, 100]^3, %d passes a case, medians (range)\n", n,
                passes);
    std::printf("copy picked here: %s\n\n", picked.name);
    for (Row const& r : rows) {
        if (r.name.find(only) == std::string::npos) continue;
        std::printf("%s\n", r.name.c_str());
        Timing e{1, 1, 1}, s{1, 1, 1}, l{1, 1, 1};
        const bool comparisons = only_copy.empty();
        if (comparisons) print("export loop", e = time_passes(passes, n, r.exports));
        if (comparisons && r.stb) print("stb_perlin", s = time_passes(passes, n, r.stb));
        if (comparisons && r.libnoise) print("libnoise", l = time_passes(passes, n, r.libnoise));
        for (std::size_t i = 0; i < kel::batch::noise_copies.size(); ++i) {
            char const* name = kel::batch::noise_copies[i].name;
            if (!comparisons && only_copy != name) continue;
            if (!kel::batch::noise_copies.select(name)) {
                std::printf("  %-22s skipped: this processor cannot run it\n", name);
                continue;
            }
            const std::string label = std::string("array ") + name;
            const Timing t = time_passes(passes, n, [&] { r.array(soa, out.data()); });
            std::printf("  %-22s %8.2f ns  (%.2f-%.2f)  / export %.3f", label.c_str(), t.median,
                        t.low, t.high, t.median / e.median);
            if (comparisons && r.stb) std::printf("  / stb %.3f", t.median / s.median);
            if (comparisons && r.libnoise) std::printf("  / libnoise %.3f", t.median / l.median);
            std::printf("\n");
        }
        kel::batch::noise_copies.select(nullptr);
        if (!comparisons) continue;
        // The picked copy over interleaved points (stride 3), as an (N, 3)
        // array holds them.
        const kelrma::Points aos = kelrma::interleaved(&points[0].x, n);
        print("array, interleaved", time_passes(passes, n, [&] { r.array(aos, out.data()); }));
        std::printf("\n");
    }
    return 0;
}
