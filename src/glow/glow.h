// Internal: the entry points' size rule, shared with the tests.
#pragma once

namespace kel {

// The odd kernel side for a width x height image and a `size` fraction of its
// smaller side, or 0 when the call is refused: a negative side, a size that is
// not a number or gives a side below 1, or buffers beyond the address space.
int glow_kernel_size(int width, int height, float size);

}  // namespace kel
