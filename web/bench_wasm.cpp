// The noise benchmarks of bench/bench_noise.cpp, without Google Benchmark, for
// the wasm build under Node: GNoise and Fbm (8 octaves) over the same point
// sets, median of five timed passes, nanoseconds per call.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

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
    return 0;
}
