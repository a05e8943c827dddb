// The noise benchmarks of bench/bench_noise.cpp, without Google Benchmark, for
// the wasm build under Node: GNoise and Fbm (8 octaves) over the same point
// sets, median of five timed passes, nanoseconds per call; then the
// playground's 512 x 512 marble at 8 octaves, a point at a time through the
// classic call and in rows through the array library, as one worker runs it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <kelrma/kelrma.h>

#include "KELRmaShaders.h"
#include "bench_points.h"

namespace {

template <class F>
double per_call_ns(std::vector<bench::Point> const& p, F f) {
    volatile float sink = f(p[0]);  // the table fill stays out of the timing
    std::vector<double> runs;
    for (int r = 0; r < 5; ++r) {
        auto const t0 = std::chrono::steady_clock::now();
        float sum = 0.0f;
        for (bench::Point const& q : p) sum += f(q);
        sink = sum;
        std::chrono::duration<double, std::nano> const dt = std::chrono::steady_clock::now() - t0;
        runs.push_back(dt.count() / static_cast<double>(p.size()));
    }
    (void)sink;
    std::sort(runs.begin(), runs.end());
    return runs[2];
}

template <class F>
double median_ms(F f) {
    f();  // the table fill stays out of the timing
    std::vector<double> runs;
    for (int r = 0; r < 5; ++r) {
        auto const t0 = std::chrono::steady_clock::now();
        f();
        std::chrono::duration<double, std::milli> const dt = std::chrono::steady_clock::now() - t0;
        runs.push_back(dt.count());
    }
    std::sort(runs.begin(), runs.end());
    return runs[2];
}

// The playground's default marble (0..5 square, z 0.3), 8 octaves.
void marble_figures() {
    int const side = 512;
    kelrma::Marble m;
    m.fractal = {3, 8.0f, 2.0f, 0.5f};
    m.turbulence = 1;
    m.feature_size = 5.0f;
    float const at[5] = {0.0f, 0.1f, 0.35f, 0.7f, 1.0f};
    for (int i = 0; i < 5; ++i) m.keys[i] = {{0.2f * float(i), 0.5f, 0.9f}, at[i]};
    std::vector<float> xs(side), ys(side), zs(side, 0.3f);
    for (int i = 0; i < side; ++i) xs[i] = float(0.0 + (i + 0.5) * 5.0 / side);
    std::vector<kelrma::Rgb> row(side);
    volatile float sink = 0.0f;
    auto const y_of = [&](int py) { return float(5.0 - (py + 0.5) * 5.0 / side); };
    double const classic = median_ms([&] {
        float sum = 0.0f;
        for (int py = 0; py < side; ++py) {
            float const y = y_of(py);
            for (int px = 0; px < side; ++px) {
                kelrma::RampKey const* k = m.keys;
                auto const c = [](kelrma::Rgb v) { return Text3DRGB{v.r, v.g, v.b}; };
                sum += MarbleShader(3, xs[px], y, 0.3f, 1, 8.0f, 2.0f, 0.5f, 5.0f, c(k[0].colour),
                                    k[0].position, c(k[1].colour), k[1].position, c(k[2].colour),
                                    k[2].position, c(k[3].colour), k[3].position, c(k[4].colour),
                                    k[4].position)
                           .r;
            }
        }
        sink = sum;
    });
    double const batch = median_ms([&] {
        float sum = 0.0f;
        for (int py = 0; py < side; ++py) {
            std::fill(ys.begin(), ys.end(), y_of(py));
            kelrma::marble(m, kelrma::separate(xs.data(), ys.data(), zs.data(), side), row.data());
            sum += row[0].r;
        }
        sink = sum;
    });
    (void)sink;
    std::printf("Marble512_8/classic %.1f ms\n", classic);
    std::printf("Marble512_8/kelrma-%s %.1f ms (%.2fx)\n", kelrma::instruction_set(), batch,
                classic / batch);
}

}  // namespace

int main() {
    auto gnoise = [](bench::Point const& q) { return GNoise(3, q.x, q.y, q.z); };
    auto fbm = [](bench::Point const& q) { return Fbm(3, q.x, q.y, q.z, 8.0f, 2.0f, 0.5f); };
    struct Set {
        char const* name;
        std::vector<bench::Point> const& points;
    } const sets[] = {{"random", bench::random_points()}, {"raster", bench::raster_points()}};
    for (Set const& s : sets) {
        std::printf("GNoise3D/%s %.2f ns\n", s.name, per_call_ns(s.points, gnoise));
        std::printf("Fbm3D_8/%s %.2f ns\n", s.name, per_call_ns(s.points, fbm));
    }
    // The same points in one array call.
    for (Set const& s : sets) {
        std::vector<float> xs, ys, zs, out(s.points.size());
        for (bench::Point const& q : s.points) {
            xs.push_back(q.x);
            ys.push_back(q.y);
            zs.push_back(q.z);
        }
        kelrma::Points const pts = kelrma::separate(xs.data(), ys.data(), zs.data(), xs.size());
        double const n = double(xs.size());
        double const g = median_ms([&] { kelrma::gnoise(3, pts, out.data()); });
        double const f = median_ms([&] { kelrma::fbm({3, 8.0f, 2.0f, 0.5f}, pts, out.data()); });
        std::printf("kelrma-%s gnoise/%s %.2f ns\n", kelrma::instruction_set(), s.name,
                    g * 1e6 / n);
        std::printf("kelrma-%s fbm_8/%s %.2f ns\n", kelrma::instruction_set(), s.name, f * 1e6 / n);
    }
    marble_figures();
    return 0;
}
