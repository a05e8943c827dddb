// The instruction-set copies of the noise hot paths, for tests that compare
// every copy with the oracles: such a test is instantiated once per copy
// name, forces that copy, and is skipped, by name, where the processor
// cannot run it. A copy missing from the build fails the test unless the
// target cannot have it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <KELRmaShaders.h>

#include "base/portable.h"
#include "noise/copies.h"
#include "noise/lattice.h"
#include "noise_oracle.h"

namespace noise_copies {

// The library's tables, filled through the exports and copied for the
// literal oracle.
inline const oracle::Tables& library_tables() {
    static const oracle::Tables tables = [] {
        VNoise(1, 0.5f, 0.0f, 0.0f);
        GNoise(1, 0.5f, 0.0f, 0.0f);
        oracle::Tables t{};
        for (int i = 0; i < 256; ++i) {
            t.value[i] = kel::noise::value_table[i];
            t.gradient[i][0] = kel::noise::gradient_table[i].x;
            t.gradient[i][1] = kel::noise::gradient_table[i].y;
            t.gradient[i][2] = kel::noise::gradient_table[i].z;
        }
        return t;
    }();
    return tables;
}

// Every copy the target can have, whether or not this processor runs it.
inline std::vector<std::string> names() {
#if defined(KEL_X86_64)
    return {"scalar", "sse2", "avx2"};
#else
    return {"scalar"};
#endif
}

// Forces a copy for the lifetime of the object, then goes back to the
// processor's own pick. usable() says whether the copy could be forced.
class Forced {
public:
    explicit Forced(std::string const& name)
        : name_(name), usable_(kel::noise::copies.select(name.c_str())) {
        EXPECT_TRUE(kel::noise::copies.has(name.c_str())) << "no " << name << " copy in this build";
    }
    ~Forced() { kel::noise::copies.select(nullptr); }
    Forced(Forced const&) = delete;
    Forced& operator=(Forced const&) = delete;

    bool usable() const { return usable_; }

private:
    std::string name_;
    bool usable_;
};

inline std::string param_name(::testing::TestParamInfo<std::string> const& info) {
    return info.param;
}

}  // namespace noise_copies

// Forces the copy `name` for the rest of the enclosing test, or skips the
// test, naming the copy, where this processor cannot run it.
#define FORCE_NOISE_COPY_OR_SKIP(name)                                              \
    noise_copies::Forced forced_copy_(name);                                        \
    if (!forced_copy_.usable())                                                     \
    GTEST_SKIP() << "this processor cannot run the " << (name) << " noise copy"
