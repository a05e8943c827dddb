/*
 * Sessions share one generator state, and each holds the mutex from construction to destruction,
 * so seeding and drawing need no locking of their own.
 */
#include "base/random.h"

namespace kel {
namespace {

std::mutex& generator_mutex() {
    static std::mutex m;
    return m;
}

std::uint32_t generator_state = 1;  // guarded by generator_mutex()

}  // namespace

RandomSession::RandomSession() : lock_(generator_mutex()) {}
RandomSession::~RandomSession() = default;

void RandomSession::seed(std::uint32_t s) { generator_state = s; }

int RandomSession::draw() {
    // Unsigned arithmetic wraps modulo 2^32; from state 1 the next is 2745024, which draws 41.
    generator_state = generator_state * 214013u + 2531011u;
    return static_cast<int>((generator_state >> 16) & 0x7FFFu);
}

}  // namespace kel
