// A host of the array interface: links libkelrma beside libKELRmaShaders,
// evaluates noise and textures over arrays, and checks each result against
// the classic export at the same point. Each library draws its own tables at
// its own first calls; with no glow built before, both draw the same ones.
#include <KELRmaShaders.h>
#include <kelrma/kelrma.h>

#include <cstdio>
#include <cstring>
#include <vector>

static int failures = 0;
static int checks = 0;

static void check(bool ok, const char* what) {
    ++checks;
    if (!ok) {
        std::fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}
#define CHECK(expr) check((expr), #expr)

static bool same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
static bool same(kelrma::Rgb a, Text3DRGB b) {
    return same(a.r, b.r) && same(a.g, b.g) && same(a.b, b.b);
}

int main() {
    // 50 points of (N, 3) floats, some on lattice points.
    std::vector<float> xyz;
    for (int i = 0; i < 50; ++i)
        xyz.insert(xyz.end(), {0.37f * i - 9.0f, 1.5f - 0.11f * i, i % 5 == 0 ? 2.0f : 0.29f * i});
    const kelrma::Points points = kelrma::interleaved(xyz.data(), 50);

    const char* set = kelrma::instruction_set();
    CHECK(std::strcmp(set, "avx512vbmi") == 0 || std::strcmp(set, "avx512") == 0 ||
          std::strcmp(set, "avx2") == 0 ||
          std::strcmp(set, "sse2") == 0 || std::strcmp(set, "simd128") == 0 ||
          std::strcmp(set, "scalar") == 0);

    std::vector<float> n(50);
    kelrma::gnoise(3, points, n.data());
    bool all = true;
    for (int i = 0; i < 50; ++i)
        all = all && same(n[i], GNoise(3, xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]));
    CHECK(all);  // gnoise is GNoise at every point

    const kelrma::Fractal fractal{3, 6.0f, 2.0f, 0.5f};
    kelrma::fbm(fractal, points, n.data());
    all = true;
    for (int i = 0; i < 50; ++i)
        all = all && same(n[i], Fbm(3, xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2], 6.0f, 2.0f, 0.5f));
    CHECK(all);  // fbm is Fbm at every point

    kelrma::Marble marble;
    marble.fractal = fractal;
    marble.feature_size = 5.0f;
    const float positions[5] = {0.0f, 0.3f, -1.0f, 0.8f, 1.0f};
    for (int k = 0; k < 5; ++k)
        marble.keys[k] = {{0.2f * k, 1.0f - 0.2f * k, 0.5f}, positions[k]};
    std::vector<kelrma::Rgb> colours(50);
    kelrma::marble(marble, points, colours.data());
    all = true;
    for (int i = 0; i < 50; ++i) {
        Text3DRGB c[5];
        for (int k = 0; k < 5; ++k) c[k] = {0.2f * k, 1.0f - 0.2f * k, 0.5f};
        const unsigned char fbmSwitch = 0;
        all = all && same(colours[i], MarbleShader(3, xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2],
                                                   fbmSwitch, 6.0f, 2.0f, 0.5f, 5.0f, c[0], 0.0f,
                                                   c[1], 0.3f, c[2], -1.0f, c[3], 0.8f, c[4], 1.0f));
    }
    CHECK(all);  // marble is MarbleShader at every point

    const kelrma::Chessboard board{0.8f, 0.8f, 0.2f, 0.2f, 0.5f, 0.1f, {0.1f, 0.1f, 0.1f},
                                   {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                   {0.0f, 0.0f, -1.0f, 0.0f}};
    kelrma::chessboard(board, points, colours.data());
    all = true;
    for (int i = 0; i < 50; ++i)
        all = all && same(colours[i], Chessboard(xyz[3 * i], xyz[3 * i + 1], 0.8f, 0.8f, 0.2f,
                                                 0.2f, 0.5f, 0.1f, {0.1f, 0.1f, 0.1f}, {1, 1, 1},
                                                 0.0f, {1, 0, 0}, 0.0f, {0, 1, 0}, -1.0f,
                                                 {0, 0, 1}, 0.0f));
    CHECK(all);  // chessboard is Chessboard at every point

    // A kernel for a 16 x 16 image: its side is odd, its reach half of it.
    kelrma::GlowStatus status = kelrma::GlowStatus::refused;
    kelrma::GlowKernel* kernel = kelrma::glow_kernel_build(16, 16, kelrma::GlowParams{}, &status);
    CHECK(kernel != nullptr && status == kelrma::GlowStatus::done);
    if (kernel != nullptr) {
        CHECK(kelrma::glow_kernel_reach(kernel) * 2 + 1 == kelrma::glow_kernel_side(kernel));
        kelrma::glow_kernel_free(kernel);
    }

    if (failures) {
        std::fprintf(stderr, "%d of %d checks failed\n", failures, checks);
        return 1;
    }
    std::printf("array consumer: %d checks passed (%s copy)\n", checks, set);
    return 0;
}
