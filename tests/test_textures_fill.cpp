// The first texture call of a process fills the gradient table, whatever its
// colours say: a call whose colour is decided without the pattern value (no
// vein colours, feature size 0) must still run the noise, or the tables
// would depend on which colours the host happened to pass first. Each case
// needs a process of its own (ctest gives it one).
#include <KELRmaShaders.h>

#include <gtest/gtest.h>

#include <functional>

#include "noise_fresh.h"

namespace {

constexpr Text3DRGB kGrey{0.5f, 0.5f, 0.5f};

struct FirstCall {
    const char* name;
    std::function<void()> call;
};

void PrintTo(const FirstCall& c, std::ostream* os) { *os << c.name; }

class TexturesFirstCall : public ::testing::TestWithParam<FirstCall> {};

TEST_P(TexturesFirstCall, FillsTheGradientTable) {
    KEL_REQUIRE_FRESH_PROCESS();
    GetParam().call();
    EXPECT_EQ(kel::noise::gradient_table_ready.load(), 1);
    EXPECT_FALSE(fresh::gradient_table_is_zero());
}

const FirstCall kCalls[] = {
    {"MarbleFeatureSizeZero",
     [] {
         const unsigned char sw = 0;
         MarbleShader(3, 0.3f, 0.4f, 0.5f, sw, 4.0f, 2.0f, 0.5f, 0.0f, kGrey, 0.0f, kGrey, -1.0f,
                      kGrey, -1.0f, kGrey, -1.0f, kGrey, 1.0f);
     }},
    {"RockFeatureSizeZero",
     [] { Rock(3, 0.3f, 0.4f, 0.5f, 1, 4.0f, 2.0f, 0.5f, 0.0f, kGrey, kGrey); }},
    {"VeinPatternFeatureSizeZero",
     [] {
         VeinPattern(3, KELDirectionX, 0.3f, 0.4f, 0.5f, 0, 0.0f, 4.0f, 2.0f, 0.5f, 0.0f, kGrey,
                     0.0f, kGrey, -1.0f, kGrey, -1.0f, kGrey, -1.0f, kGrey, 1.0f);
     }},
    {"VeinAlternateNoVeinColours",
     [] {
         VeinAlternateColorPattern(3, KELDirectionX, 0.3f, 0.4f, 0.5f, 1, 1.0f, 4.0f, 2.0f, 0.5f,
                                   5.0f, kGrey, 0.0f, kGrey, -1.0f, kGrey, -1.0f, kGrey, -1.0f,
                                   kGrey, -1.0f);
     }},
};

INSTANTIATE_TEST_SUITE_P(All, TexturesFirstCall, ::testing::ValuesIn(kCalls),
                         [](const ::testing::TestParamInfo<FirstCall>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
