// Every export from many threads at once, starting from a fresh process so
// that the first calls (the noise-table fills, the ray-table fill) race, and
// the results checked against a single-threaded run.
//
// The tables depend on the order of the first fills (they share one
// generator; the glow's fill seeds it). A race between a gradient-noise fill
// and a value-noise fill would make that order, and so the results, depend on
// the scheduling even in a perfect library. So the race comes in phases whose
// outcome does not depend on the order within them:
//   1. everything that reaches the gradient table (gradient noise, the
//      fractal sums, every texture) and the pure kit functions;
//   2. value noise;
//   3. both Glow overloads (the ray-table fill seeds the generator, but both
//      noise tables are filled by then) together with all the rest again.
// The single-threaded reference runs the same phases in a child forked before
// the first library call: it starts from the same fresh state.
#include <KELRmaShaders.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "test_util.h"

namespace {

// Every result, as bits.
class Results {
public:
    void add(float f) { v_.push_back(kel_test::bits(f)); }
    void add(int i) { v_.push_back(static_cast<std::uint32_t>(i)); }
    void add(Text3DRGB c) { add(c.r), add(c.g), add(c.b); }
    const std::vector<std::uint32_t>& values() const { return v_; }
    std::vector<std::uint32_t>& values() { return v_; }

private:
    std::vector<std::uint32_t> v_;
};

// Sample inputs: a fixed, irregular set that crosses lattice cells, signs and
// the special values.
float sample(int i, int salt) {
    const std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u + salt * 40503u;
    return static_cast<float>(static_cast<int>(h % 20001u) - 10000) / 997.0f;
}

constexpr int kPoints = 48;

void gradient_and_kit(Results& r) {
    const Text3DRGB red{1, 0, 0}, green{0, 1, 0}, blue{0, 0, 1}, grey{0.5f, 0.5f, 0.5f},
        white{1, 1, 1};
    for (int i = 0; i < kPoints; ++i) {
        const float x = sample(i, 1), y = sample(i, 2), z = sample(i, 3);
        const float t = sample(i, 4) / 10.0f;
        for (int dim = 1; dim <= 3; ++dim) {
            r.add(GNoise(dim, x, y, z));
            r.add(NormalizeGNoise(dim, x, y, z));
            r.add(Fbm(dim, x, y, z, 4.5f, 2.0f, 0.5f));
            r.add(Turbulence(dim, x, y, z, 3.0f, 2.1f, 0.6f));
        }
        const unsigned char turb = static_cast<unsigned char>(i % 2);
        r.add(MarbleShader(3, x, y, z, turb, 4, 2, 0.5f, 6, red, 0, green, 0.3f, blue, 0.6f, grey,
                           -1, white, 1));
        r.add(Rock(3, x, y, z, turb, 5, 2, 0.5f, 8, red, blue));
        const auto dir = static_cast<KELDirectionText3D>(i % 3);
        r.add(VeinPattern(3, dir, x, y, z, i % 2, 0.7f, 4, 2, 0.5f, 6, white, 0, grey, 0.4f, blue,
                          0.7f, red, -1, green, 1));
        r.add(VeinAlternateColorPattern(3, dir, x, y, z, i % 2, 0.7f, 4, 2, 0.5f, 6, white, 0, red,
                                        0.3f, green, -1, blue, 0.5f, grey, 0.2f));
        const float u = x / 10, v = y / 10, zero = 0.0f, filter = (i % 3) * 0.05f;
        const float tw = 0.8f, th = 0.7f, jw = 0.2f, jh = 0.1f, offset = 0.5f;
        r.add(Chessboard(u, v, tw, th, jw, jh, offset, i % 2 ? filter : zero, grey, red, 0, green,
                         0, blue, i % 2 ? -1.0f : 0.0f, white, 0));

        r.add(Mod(x, y)), r.add(Floor(x)), r.add(Step(x, y)), r.add(Clamp(x, -1, 1));
        r.add(Lerp(t, x, y)), r.add(MixFloat(x, y, t)), r.add(MixRGB(red, blue, t));
        r.add(Smoothstep1(-1, 1, t)), r.add(Smoothstep2(t)), r.add(Smoothpulse(0, 1, 2, 3, x));
        r.add(SmoothpulseTrain(0, 1, 2, 3, 4, x)), r.add(Fadeout(x, y, z, t));
        r.add(Length(x, y, z));
        float nx = x, ny = y, nz = z;
        Normalize2(&nx, &ny);
        r.add(nx), r.add(ny);
        nx = x, ny = y;
        Normalize3(&nx, &ny, &nz);
        r.add(nx), r.add(ny), r.add(nz);
        float knots[6] = {x, y, z, t, x * y, 1};
        unsigned char bytes[6] = {10, 200, 30, 255, 0, 77};
        Text3DRGB rgbKnots[5] = {red, green, blue, grey, white};
        r.add(SplineFloat(t, 6, knots)), r.add(SplineUInt(t, 6, bytes));
        r.add(SplineRGB(t, 5, rgbKnots));
        float a = 0, b = 0, c = 0;
        HLStoRGB(x * 36, 0.4f, 0.7f, a, b, c);
        r.add(a), r.add(b), r.add(c);
        RGBtoHLS(a, b, c, a, b, c);
        r.add(a), r.add(b), r.add(c);
        HSVtoRGB(std::fabs(x) * 36, 0.6f, 0.9f, a, b, c);
        r.add(a), r.add(b), r.add(c);
        RGBtoHSV(a, b, c, a, b, c);
        r.add(a), r.add(b), r.add(c);
        const ColorCursor ramp[5] = {
            {red, 0}, {green, 0.5f}, {blue, -1}, {grey, 0.75f}, {white, 1}};
        r.add(ComputeRampColor(t, ramp));
        float out[3] = {x, y, z};
        const int n = i;
        r.add(Wood(x, y, z, n, t, t, knots, knots, out));
        r.add(out[0]), r.add(out[1]), r.add(out[2]);
        r.add(NORVANE_ZORB_INTERNAL_KELRmaShaders());
    }
}

void value_noise(Results& r) {
    for (int i = 0; i < kPoints; ++i) {
        const float x = sample(i, 5), y = sample(i, 6), z = sample(i, 7);
        for (int dim = 1; dim <= 3; ++dim) {
            r.add(VNoise(dim, x, y, z));
            r.add(NormalizeVNoise(dim, x, y, z));
        }
    }
}

// The glow's callbacks carry no user pointer: per-thread state.
thread_local int t_polls = 0;
thread_local int t_reports = 0;

void on_progress(char const* const, ...) { ++t_reports; }
// Stops the composition before its seventh column.
int on_interrupt() { return t_polls++ == 24 + 6 ? 1 : 0; }
// The handles are the thread's own vectors.
void on_read(void* image, int x, int y, KELRgdGlowColor& px) {
    const auto& v = *static_cast<std::vector<float>*>(image);
    const float* p = &v[4 * (static_cast<std::size_t>(y) * 24 + x)];
    px = KELRgdGlowColor{p[0], p[1], p[2], p[3]};
}
void on_write(void* image, int x, int y, KELRgdGlowColor& px) {
    auto& v = *static_cast<std::vector<float>*>(image);
    float* p = &v[4 * (static_cast<std::size_t>(y) * 24 + x)];
    p[0] = px.r, p[1] = px.g, p[2] = px.b, p[3] = px.a;
}

void glow_and_all(Results& r) {
    const int w = 24, h = 18;
    std::vector<float> src(4 * w * h);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = (i * 37 % 101) / 60.0f;
    for (int k = 0; k < 3; ++k) {
        std::vector<float> dst(src.size(), 0.0f);
        Glow(src.data(), dst.data(), w, h, 1.2f, 0.3f + 0.1f * k, 0.4f, 40.0f * k, 0.7f, k % 2,
             0.5f, 0.4f, 0.3f, 0.5f * k);
        for (float f : dst) r.add(f);

        std::vector<float> viaCallbacks(src.size(), 0.0f);
        t_polls = 0;
        t_reports = 0;
        Glow(static_cast<void*>(&src), static_cast<void*>(&viaCallbacks), w, h, 1.2f,
             0.3f + 0.1f * k, 0.4f, 40.0f * k, 0.7f, k % 2, 0.5f, 0.4f, 0.3f, 0.5f * k, on_progress,
             on_interrupt, on_read, on_write);
        for (float f : viaCallbacks) r.add(f);
        r.add(t_polls), r.add(t_reports);
    }
    gradient_and_kit(r);
    value_noise(r);
}

using Phase = void (*)(Results&);
constexpr Phase kPhases[] = {gradient_and_kit, value_noise, glow_and_all};
constexpr int kPhaseCount = 3;

// Runs in the forked child: every phase once, on one thread, to the pipe.
[[noreturn]] void reference_child(int fd) {
    for (Phase phase : kPhases) {
        Results r;
        phase(r);
        const std::uint64_t n = r.values().size();
        if (write(fd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(2);
        const char* p = reinterpret_cast<const char*>(r.values().data());
        std::size_t left = n * sizeof(std::uint32_t);
        while (left > 0) {
            const ssize_t k = write(fd, p, left);
            if (k <= 0) _exit(2);
            p += k, left -= static_cast<std::size_t>(k);
        }
    }
    _exit(0);
}

bool read_all(int fd, void* to, std::size_t bytes) {
    char* p = static_cast<char*>(to);
    while (bytes > 0) {
        const ssize_t k = read(fd, p, bytes);
        if (k <= 0) return false;
        p += k, bytes -= static_cast<std::size_t>(k);
    }
    return true;
}

TEST(ConcurrencyHammer, EveryExportFromManyThreadsMatchesOneThread) {
    // The reference first, in a child that inherits the state of this
    // process as it is now: nothing of the library has run yet.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        reference_child(fds[1]);
    }
    close(fds[1]);
    std::vector<std::vector<std::uint32_t>> reference(kPhaseCount);
    for (auto& phase : reference) {
        std::uint64_t n = 0;
        ASSERT_TRUE(read_all(fds[0], &n, sizeof n));
        phase.resize(n);
        ASSERT_TRUE(read_all(fds[0], phase.data(), n * sizeof(std::uint32_t)));
    }
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const unsigned threads = 8;
    for (int p = 0; p < kPhaseCount; ++p) {
        SCOPED_TRACE("phase " + std::to_string(p + 1));
        std::vector<Results> results(threads);
        std::atomic<unsigned> arrived{0};
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t) {
            pool.emplace_back([&, t] {
                // Everyone starts together, so the first calls race.
                arrived.fetch_add(1);
                while (arrived.load() < threads) std::this_thread::yield();
                kPhases[p](results[t]);
            });
        }
        for (auto& th : pool) th.join();
        for (unsigned t = 0; t < threads; ++t) {
            ASSERT_EQ(results[t].values().size(), reference[p].size()) << "thread " << t;
            EXPECT_TRUE(results[t].values() == reference[p]) << "thread " << t;
        }
    }
}

}  // namespace
