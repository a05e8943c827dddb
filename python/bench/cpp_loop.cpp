// The C++ loop the Python benchmark compares its array calls with: the same
// points (read from the file the script wrote), one call per point, one
// thread. Prints the median nanoseconds per point of each function.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "KELRmaShaders.h"

namespace {

template <class F>
double median_ns(int repeats, std::size_t n, F f) {
    std::vector<double> times;
    for (int r = 0; r < repeats; ++r) {
        auto const t0 = std::chrono::steady_clock::now();
        f();
        auto const t1 = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / double(n));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kelrma_py_loop POINTS.f32 OCTAVES REPEATS\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<float> xyz;
    float buffer[3 * 4096];
    std::size_t got;
    while ((got = std::fread(buffer, sizeof(float), 3 * 4096, file)) > 0)
        xyz.insert(xyz.end(), buffer, buffer + got);
    std::fclose(file);
    float const octaves = std::strtof(argv[2], nullptr);
    int const repeats = std::max(1, std::atoi(argv[3]));
    std::size_t const n = xyz.size() / 3;
    std::vector<float> out(n);

    double const g = median_ns(repeats, n, [&] {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = GNoise(3, xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
    });
    double const f = median_ns(repeats, n, [&] {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = Fbm(3, xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2], octaves, 2.0f, 0.5f);
    });
    double checksum = 0.0;
    for (float v : out) checksum += v;
    std::printf("gnoise %.3f\nfbm %.3f\nchecksum %.6f\n", g, f, checksum);
    return 0;
}
