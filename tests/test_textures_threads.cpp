// Every texture evaluated from several threads at once, starting together
// with the first noise call of the process, gives the same colours, bit for
// bit, as the same calls made afterwards on one thread.
#include <KELRmaShaders.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "texture_support.h"

namespace {

constexpr int kThreads = 8;
// Each thread makes this many calls per texture, so five textures on 8 threads give 5 * 8 * 4000 =
// 160000 concurrent results to compare.
constexpr int kCalls = 4000;

// One argument set serves all five textures, and each lambda picks the fields it needs. c[k] and
// p[k] form a colour and position pair, except where Chessboard mixes the indices.
struct Args {
    int dimension, direction, turbulence;
    float x, y, z, warp, octaves, lacunarity, gain, featureSize, filter;
    Text3DRGB c[5];
    float p[5];
};

// The fixed seed makes every run of a build draw the same sets. Draws come from one sequence, so
// adding or reordering one changes all the values after it.
std::vector<Args> random_args() {
    std::mt19937 rng(2026);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Args> out(kCalls);
    for (Args& a : out) {
        a.dimension = 1 + static_cast<int>(rng() % 3);
        a.direction = static_cast<int>(rng() % 3);
        a.turbulence = static_cast<int>(rng() % 2);
        a.x = 20.0f * unit(rng) - 10.0f;
        a.y = 20.0f * unit(rng) - 10.0f;
        a.z = 20.0f * unit(rng) - 10.0f;
        a.warp = 3.0f * unit(rng);
        a.octaves = 1.0f + 7.0f * unit(rng);
        a.lacunarity = 1.5f + unit(rng);
        a.gain = 0.3f + 0.4f * unit(rng);
        // Stays at 2 or more: at 0 some colours are settled without the pattern value, and
        // comparing them would say little about the noise.
        a.featureSize = 2.0f + 6.0f * unit(rng);
        a.filter = 0.3f * unit(rng);
        for (int k = 0; k < 5; ++k) {
            a.c[k] = {unit(rng), unit(rng), unit(rng)};
            // The ends are fixed at 0 and 1 without using a draw. A middle position is -1 about
            // three times in ten, otherwise a second draw supplies it: 0.2 gives -1, while 0.6
            // followed by 0.45 gives 0.45. The middle positions are not sorted.
            a.p[k] = k == 0 ? 0.0f : k == 4 ? 1.0f : unit(rng) < 0.3f ? -1.0f : unit(rng);
        }
    }
    return out;
}

using Texture = std::function<Text3DRGB(const Args&)>;

// The list is built on the first call, which the test makes before it starts any thread, so the
// workers only read it.
const std::vector<std::pair<const char*, Texture>>& textures() {
    static const std::vector<std::pair<const char*, Texture>> all = {
        {"Chessboard",
         [](const Args& a) {
             // These stay constant, so only the point, filter, colours and positions vary. The
             // last colour takes p[1], which can be -1, because p[4] is always 1.
             const float tw = 0.8f, th = 0.6f, jw = 0.2f, jh = 0.1f, off = 0.5f;
             return Chessboard(a.x, a.y, tw, th, jw, jh, off, a.filter, a.c[0], a.c[1], 0.0f,
                               a.c[2], a.p[2], a.c[3], a.p[3], a.c[4], a.p[1]);
         }},
        {"MarbleShader",
         [](const Args& a) {
             const unsigned char sw = static_cast<unsigned char>(a.turbulence);
             return MarbleShader(a.dimension, a.x, a.y, a.z, sw, a.octaves, a.lacunarity, a.gain,
                                 a.featureSize, a.c[0], a.p[0], a.c[1], a.p[1], a.c[2], a.p[2],
                                 a.c[3], a.p[3], a.c[4], a.p[4]);
         }},
        {"Rock",
         [](const Args& a) {
             return Rock(a.dimension, a.x, a.y, a.z, static_cast<unsigned char>(a.turbulence),
                         a.octaves, a.lacunarity, a.gain, a.featureSize, a.c[0], a.c[1]);
         }},
        {"VeinPattern",
         [](const Args& a) {
             return VeinPattern(a.dimension, KELDirectionText3D(a.direction), a.x, a.y, a.z,
                                a.turbulence, a.warp, a.octaves, a.lacunarity, a.gain,
                                a.featureSize, a.c[0], a.p[0], a.c[1], a.p[1], a.c[2], a.p[2],
                                a.c[3], a.p[3], a.c[4], a.p[4]);
         }},
        {"VeinAlternateColorPattern",
         [](const Args& a) {
             return VeinAlternateColorPattern(
                 a.dimension, KELDirectionText3D(a.direction), a.x, a.y, a.z, a.turbulence, a.warp,
                 a.octaves, a.lacunarity, a.gain, a.featureSize, a.c[0], a.p[0], a.c[1], a.p[1],
                 a.c[2], a.p[2], a.c[3], a.p[3], a.c[4], a.p[4]);
         }},
    };
    return all;
}

}  // namespace

TEST(TexturesThreads, ConcurrentCallsMatchOneThread) {
    const std::vector<Args> args = random_args();
    const auto& all = textures();
    // results[thread][texture][call]; each thread runs every texture over
    // every argument set, the threads in a different texture order so that
    // different textures overlap in time.
    std::vector<std::vector<std::vector<Text3DRGB>>> results(
        kThreads, std::vector<std::vector<Text3DRGB>>(all.size(), std::vector<Text3DRGB>(kCalls)));
    // Start gate: no worker calls a texture until all kThreads have counted themselves in, which
    // makes the first noise calls collide.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            for (std::size_t i = 0; i < all.size(); ++i) {
                // Thread 6 runs textures 1, 2, 3, 4, 0. With eight threads and five textures,
                // threads 5 to 7 share a starting texture with threads 0 to 2, so the same texture
                // also overlaps with itself.
                const std::size_t which = (i + t) % all.size();
                // No lock is needed: each thread writes only under its own results[t], and the
                // vectors were sized beforehand.
                for (int c = 0; c < kCalls; ++c) results[t][which][c] = all[which].second(args[c]);
            }
        });
    // The single-thread calls must come after this join. Made earlier, they would fill the
    // gradient table and the threads would no longer race on the first noise call.
    for (auto& th : threads) th.join();

    for (std::size_t which = 0; which < all.size(); ++which) {
        // Counts per texture. Only the first five mismatches are printed, but counting continues,
        // so the final check reports the full number.
        int mismatches = 0;
        for (int c = 0; c < kCalls; ++c) {
            const Text3DRGB single = all[which].second(args[c]);
            for (int t = 0; t < kThreads; ++t)
                if (!kt::same_bits(results[t][which][c], single) && ++mismatches <= 5)
                    ADD_FAILURE() << all[which].first << " call " << c << " thread " << t << ": "
                                  << results[t][which][c] << " vs " << single;
        }
        EXPECT_EQ(mismatches, 0) << all[which].first;
    }
}
