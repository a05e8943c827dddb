// Internal: the library's own pseudo-random generator.
//
// A 32-bit linear congruential generator with results 0..32767, shared by the
// noise-table fills and the glow's ray-table fill. It is private to the
// library so the host's rand() neither feeds nor disturbs it. Fills that may
// race (a noise fill on one thread, a ray-table fill on another) each hold a
// RandomSession for their whole sequence of draws, so a seed and the draws
// that follow it are never interleaved with another fill's.
#pragma once

#include <cstdint>
#include <mutex>

namespace kel {

class RandomSession {
public:
    RandomSession();
    ~RandomSession();
    RandomSession(const RandomSession&) = delete;
    RandomSession& operator=(const RandomSession&) = delete;

    void seed(std::uint32_t s);
    int draw();  // 0..32767

private:
    std::unique_lock<std::mutex> lock_;
};

}  // namespace kel
