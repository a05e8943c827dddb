// Internal: the glow's working memory. Every block is owned by a unique_ptr,
// so a callback that throws releases everything on its way to the caller, and
// a failed request is a null block, never an exception.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace kel {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

template <typename T>
using Block = std::unique_ptr<T[], FreeDeleter>;

// count elements, zeroed on request. Never a null pointer for a zero count, so
// an empty image is not mistaken for a failed allocation; a count whose size
// does not fit size_t fails like any other request.
template <typename T>
Block<T> obtain(std::size_t count, bool zeroed = false) {
    const std::size_t n = count == 0 ? 1 : count;
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) return Block<T>();
    void* p = zeroed ? std::calloc(n, sizeof(T)) : std::malloc(n * sizeof(T));
    return Block<T>(static_cast<T*>(p));
}

}  // namespace kel
