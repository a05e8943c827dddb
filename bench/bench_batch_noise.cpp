// The array noise (include/kelrma/noise.h) per copy, beside the loop over the
// classic exports and the per-point noise of stb_perlin and libnoise, on the
// same 4M random points in [-100, 100]^3, one thread, in one run.
//
// The shared machines this runs on change speed by a factor of two within
// minutes, so whole passes of one case after another give ratios that move
// with the machine. Instead, every case of a row runs in turn on the same
// slice of 64K points, round after round through the 4M; each round gives
// each case's time and its ratio to the export loop in that round. The table
// prints, per case, the median and the tenth percentile of the rounds' ns per
// point and the median of its per-round ratios to the export loop, stb_perlin
// and libnoise.
//
//     taskset -c 12 build/default/bench/kelrma_bench_array_noise [rounds [row [copy]]]
//
// (rounds: 256 by default, four times through the points; row: only the rows
// whose name contains it, such as "Fbm 3D"; copy: only that copy, with the
// export loop as its reference).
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

constexpr std::size_t kSlice = std::size_t{1} << 16;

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

// One case run over the slice of points [begin, begin + kSlice).
using Case = std::function<void(std::size_t begin)>;

// A per-point function as a case that sums its results.
template <class F>
Case loop(std::vector<bench::Point> const& p, F f) {
    return [&p, f](std::size_t begin) {
        float s = 0.0f;
        for (std::size_t i = begin; i < begin + kSlice; ++i) s += f(p[i]);
        sink = s;
    };
}

struct Row {
    std::string name;
    std::function<void(kelrma::Points const&, float*)> array;
    Case exports, stb, libnoise;  // empty where there is none
};

struct Column {
    std::string name;
    Case run;
    std::vector<double> ns, to_export, to_stb, to_libnoise;  // per round
};

double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

// Every column on each round's slice, in turn; column 0 is the export loop,
// stb and libnoise are the columns so named (-1 where absent).
void run_rounds(std::vector<Column>& columns, int rounds, std::size_t n, int stb, int libnoise) {
    for (Column& c : columns) c.run(0);  // first calls and warm caches
    std::vector<double> t(columns.size());
    for (int r = 0; r < rounds; ++r) {
        const std::size_t begin = (static_cast<std::size_t>(r) * kSlice) % (n - kSlice + 1);
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const auto start = std::chrono::steady_clock::now();
            columns[k].run(begin);
            const auto stop = std::chrono::steady_clock::now();
            t[k] = std::chrono::duration<double, std::nano>(stop - start).count() /
                   static_cast<double>(kSlice);
        }
        for (std::size_t k = 0; k < columns.size(); ++k) {
            columns[k].ns.push_back(t[k]);
            columns[k].to_export.push_back(t[k] / t[0]);
            if (stb >= 0) columns[k].to_stb.push_back(t[k] / t[static_cast<std::size_t>(stb)]);
            if (libnoise >= 0)
                columns[k].to_libnoise.push_back(t[k] / t[static_cast<std::size_t>(libnoise)]);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 256;
    const std::string only = argc > 2 ? argv[2] : "";
    const std::string only_copy = argc > 3 ? argv[3] : "";
    std::vector<bench::Point> const& points = bench::random_points();
    const Arrays a = arrays(points);
    const std::size_t n = points.size();
    std::vector<float> out(n);
    using bench::Point;
    auto slice = [&a](std::size_t begin) {
        return kelrma::separate(a.x.data() + begin, a.y.data() + begin, a.z.data() + begin, kSlice);
    };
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

    std::printf(
        "%zu random points in [-100, 100]^3, %d rounds of %zu points a case in turn;\n"
        "ns per point: median and tenth percentile of the rounds; ratios: median of the "
        "rounds' ratios\n",
        n, rounds, kSlice);
    std::printf("copy picked here: %s\n\n", kel::batch::noise_copy().name);
    for (Row const& r : rows) {
        if (r.name.find(only) == std::string::npos) continue;
        const bool comparisons = only_copy.empty();
        std::vector<Column> columns;
        columns.push_back(Column{"export loop", r.exports, {}, {}, {}, {}});
        int stb = -1, libnoise = -1;
        if (comparisons && r.stb) {
            stb = static_cast<int>(columns.size());
            columns.push_back(Column{"stb_perlin", r.stb, {}, {}, {}, {}});
        }
        if (comparisons && r.libnoise) {
            libnoise = static_cast<int>(columns.size());
            columns.push_back(Column{"libnoise", r.libnoise, {}, {}, {}, {}});
        }
        std::printf("%s\n", r.name.c_str());
        for (std::size_t i = 0; i < kel::batch::noise_copies.size(); ++i) {
            char const* name = kel::batch::noise_copies[i].name;
            if (!comparisons && only_copy != name) continue;
            if (!kel::batch::noise_copies[i].usable()) {
                std::printf("  %-22s skipped: this processor cannot run it\n",
                            (std::string("array ") + name).c_str());
                continue;
            }
            columns.push_back(Column{std::string("array ") + name,
                                     [&, name](std::size_t begin) {
                                         kel::batch::noise_copies.select(name);
                                         r.array(slice(begin), out.data());
                                     },
                                     {},
                                     {},
                                     {},
                                     {}});
        }
        if (comparisons) {
            // The picked copy over interleaved points (stride 3), as an (N, 3)
            // array holds them.
            columns.push_back(Column{"array, interleaved",
                                     [&](std::size_t begin) {
                                         kel::batch::noise_copies.select(nullptr);
                                         r.array(kelrma::interleaved(&points[begin].x, kSlice),
                                                 out.data());
                                     },
                                     {},
                                     {},
                                     {},
                                     {}});
        }
        run_rounds(columns, rounds, n, stb, libnoise);
        kel::batch::noise_copies.select(nullptr);
        for (std::size_t k = 0; k < columns.size(); ++k) {
            Column const& c = columns[k];
            std::printf("  %-22s %8.2f ns  (p10 %.2f)", c.name.c_str(), quantile(c.ns, 0.5),
                        quantile(c.ns, 0.1));
            if (k > 0) std::printf("  / export %.3f", quantile(c.to_export, 0.5));
            if (stb >= 0 && static_cast<int>(k) != stb)
                std::printf("  / stb %.3f", quantile(c.to_stb, 0.5));
            if (libnoise >= 0 && static_cast<int>(k) != libnoise)
                std::printf("  / libnoise %.3f", quantile(c.to_libnoise, 0.5));
            std::printf("\n");
        }
        std::printf("\n");
    }
    return 0;
}
