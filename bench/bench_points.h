// The fixed point sets the benchmarks run over, built once per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

struct Point {
    float x, y, z;
};

// 4M points scattered uniformly in [-100, 100]^3, from a fixed seed: what a
// renderer's shading points look like to the noise.
inline const std::vector<Point>& random_points() {
    static const std::vector<Point> points = [] {
        std::vector<Point> p(std::size_t{1} << 22);
        std::uint64_t s = 0x9E3779B97F4A7C15u;
        auto next = [&s] {  // splitmix64, 24 bits to a float in [-100, 100)
            std::uint64_t z = (s += 0x9E3779B97F4A7C15u);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
            z ^= z >> 31;
            return static_cast<float>(static_cast<double>(z >> 40) / 16777216.0 * 200.0 - 100.0);
        };
        for (Point& q : p) q = Point{next(), next(), next()};
        return p;
    }();
    return points;
}

// A 2048 x 2048 raster over [0, 16)^2 at z = 0.37, row by row: what a texture
// bake looks like (128 samples per lattice cell along each axis).
inline const std::vector<Point>& raster_points() {
    static const std::vector<Point> points = [] {
        std::vector<Point> p;
        p.reserve(2048u * 2048u);
        for (int j = 0; j < 2048; ++j)
            for (int i = 0; i < 2048; ++i) p.push_back(Point{i / 128.0f, j / 128.0f, 0.37f});
        return p;
    }();
    return points;
}

}  // namespace bench
