// The instruction-set copies of the noise hot paths, for tests that compare
// every copy with the oracles: each copy this build has is forced in turn.
// A copy may be missing only where the build or the processor cannot have
// it; anything else fails the test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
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

// The copies that can run here, scalar first.
inline std::vector<char const*> available() {
    std::vector<char const*> names;
    for (char const* name : {"scalar", "sse2", "avx2"}) {
        if (kel::noise::select_noise_copy(name)) {
            names.push_back(name);
            continue;
        }
#if defined(KEL_X86_64)
        if (std::strcmp(name, "avx2") != 0 || kel::cpu_has_avx2())
            ADD_FAILURE() << "no " << name << " copy on a processor that runs it";
#endif
    }
    kel::noise::select_noise_copy(nullptr);
    return names;
}

// Forces a copy for the lifetime of the object, then goes back to the
// processor's own pick.
class Forced {
public:
    explicit Forced(char const* name) : trace_(__FILE__, __LINE__, std::string("copy ") + name) {
        EXPECT_TRUE(kel::noise::select_noise_copy(name)) << name;
    }
    ~Forced() { kel::noise::select_noise_copy(nullptr); }
    Forced(Forced const&) = delete;
    Forced& operator=(Forced const&) = delete;

private:
    testing::ScopedTrace trace_;
};

}  // namespace noise_copies
