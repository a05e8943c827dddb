// The glow's instruction-set copies, for tests that run each one: a test
// parameterised by copy name forces it, or skips naming what is missing.
#pragma once

#include <gtest/gtest.h>

#include "glow/copies.h"

namespace glow_copies {

// Every copy name a build may have, best first.
inline constexpr char const* kNames[] = {"avx2", "sse2", "scalar"};

// Forces a copy for the lifetime of the object, then goes back to the
// processor's own pick.
struct Forced {
    bool ok;
    explicit Forced(char const* name) : ok(kel::glow_copies().select(name)) {}
    ~Forced() { kel::glow_copies().select(nullptr); }
};

inline std::string test_name(testing::TestParamInfo<char const*> const& info) {
    return info.param;
}

}  // namespace glow_copies

// In a test body: forces the named copy for the rest of the test, or skips
// the test naming the copy and why it cannot run here.
#define KEL_FORCE_GLOW_COPY(name)                                                          \
  glow_copies::Forced kel_forced_copy(name);                                               \
  if (!kel_forced_copy.ok) {                                                               \
    if (kel::glow_copies().has(name)) GTEST_SKIP() << name << ": this processor lacks it"; \
    GTEST_SKIP() << name << ": not built for this target";                                 \
  }
