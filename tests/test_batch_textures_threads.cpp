// The array textures called from several threads at once, starting together
// with the first noise call and the first choice of copy of the process:
// every colour is, bit for bit, the classic export's at that point (the
// classic exports here run on the same objects and so the same tables).
#include <KELRmaShaders.h>
#include <kelrma/textures.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 8;
constexpr std::size_t kPointsPerThread = 3000;

Text3DRGB classic(kelrma::Rgb c) { return Text3DRGB{c.r, c.g, c.b}; }

// memcmp looks at the bytes, so -0 and 0 differ and a not-a-number equals one with the same bits.
// Going channel by channel keeps any padding out of the comparison.
bool same(kelrma::Rgb a, Text3DRGB b) {
    return std::memcmp(&a.r, &b.r, 4) == 0 && std::memcmp(&a.g, &b.g, 4) == 0 &&
           std::memcmp(&a.b, &b.b, 4) == 0;
}

// Each thread colours its own slice of one (N, 3) array, all released at once.
template <class Call>
std::vector<kelrma::Rgb> race(std::vector<float> const& xyz, Call call) {
    const std::size_t n = xyz.size() / 3;
    // Sized before the threads start and not resized afterwards, so each thread can write its own
    // 3000 slots without a lock.
    std::vector<kelrma::Rgb> out(n);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread reports in and then waits until all 8 have, so the calls start close
            // together although the threads are created one by one. The target has to equal the
            // number created, or the wait would not end.
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            // Thread 2 starts at point 6000, which is float 18000 of xyz.
            const std::size_t first = static_cast<std::size_t>(t) * kPointsPerThread;
            call(kelrma::interleaved(xyz.data() + 3 * first, kPointsPerThread), out.data() + first);
        });
    // The threads hold references to locals of this function, so they must end before it returns.
    // Joining also makes their colours visible to the caller.
    for (std::thread& th : threads) th.join();
    return out;
}

std::vector<float> points() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-20.0f, 20.0f);
    // 3 * 8 * 3000 = 72000 floats. race() cuts its slices by the same constants and does not check
    // the length.
    std::vector<float> xyz(3 * kThreads * kPointsPerThread);
    for (float& c : xyz) c = coord(rng);
    return xyz;
}

const kelrma::RampKey kKeys[5] = {{{0.9f, 0.9f, 0.85f}, 0.0f},
                                  {{0.6f, 0.55f, 0.5f}, 0.3f},
                                  {{0.3f, 0.3f, 0.35f}, -1.0f},
                                  {{0.1f, 0.1f, 0.12f}, 0.8f},
                                  {{0.8f, 0.2f, 0.1f}, 1.0f}};

TEST(BatchTexturesThreads, RacingFirstMarbleCallsGiveTheClassicColours) {
    const std::vector<float> xyz = points();
    kelrma::Marble m;
    m.fractal = {3, 5.0f, 2.0f, 0.5f};
    m.feature_size = 2.0f;
    for (int k = 0; k < 5; ++k) m.keys[k] = kKeys[k];
    const std::vector<kelrma::Rgb> out =
        race(xyz, [&](kelrma::Points const& p, kelrma::Rgb* o) { kelrma::marble(m, p, o); });
    // The classic calls come after race() has returned; made earlier, they could fill the tables
    // before the threads reach them. m.turbulence is not set above, so this 0 has to agree with
    // the default in Marble.
    const unsigned char fbmSwitch = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto const& k = m.keys;
        const Text3DRGB want =
            MarbleShader(3, xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2], fbmSwitch, 5.0f, 2.0f, 0.5f,
                         2.0f, classic(k[0].colour), k[0].position, classic(k[1].colour),
                         k[1].position, classic(k[2].colour), k[2].position, classic(k[3].colour),
                         k[3].position, classic(k[4].colour), k[4].position);
        ASSERT_TRUE(same(out[i], want)) << "point " << i;
    }
}

TEST(BatchTexturesThreads, RacingFirstVeinCallsGiveTheClassicColours) {
    const std::vector<float> xyz = points();
    kelrma::AlternateVeins v;
    v.fractal = {2, 4.0f, 2.0f, 0.5f};
    v.direction = 1;
    v.turbulence = 1;
    v.warp = 0.8f;
    v.feature_size = 5.0f;
    v.background = {0.9f, 0.85f, 0.8f};
    const float widths[4] = {0.3f, 0.5f, -1.0f, 0.2f};
    // The colours are borrowed from kKeys without their positions. The third width, -1, switches
    // that stripe off.
    for (int s = 0; s < 4; ++s) v.stripes[s] = {kKeys[s].colour, widths[s]};
    const std::vector<kelrma::Rgb> out = race(
        xyz, [&](kelrma::Points const& p, kelrma::Rgb* o) { kelrma::alternate_veins(v, p, o); });
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto const& s = v.stripes;
        // The literals repeat the settings of v, with KELDirectionY for direction 1, so the two
        // lists have to change together.
        const Text3DRGB want = VeinAlternateColorPattern(
            2, KELDirectionY, xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2], 1, 0.8f, 4.0f, 2.0f, 0.5f,
            5.0f, classic(v.background), 0.0f, classic(s[0].colour), s[0].half_width,
            classic(s[1].colour), s[1].half_width, classic(s[2].colour), s[2].half_width,
            classic(s[3].colour), s[3].half_width);
        ASSERT_TRUE(same(out[i], want)) << "point " << i;
    }
}

}  // namespace
