#include "platform/crt/CrtRand.h"
#include "platform/crt/CrtRandTesting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<int32_t> Draw(int n) {
    std::vector<int32_t> values;
    for (int i = 0; i < n; ++i) values.push_back(CrtRand());
    return values;
}

// The Microsoft runtime's documented sequence for the start-up seed 1.
const std::vector<int32_t> kSeedOneSequence = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};

TEST(CrtRand, FreshStateGivesTheSeedOneSequence) {
    CrtRandScope scope;
    EXPECT_EQ(Draw(10), kSeedOneSequence);
}

TEST(CrtRand, SrandRestartsTheSequence) {
    CrtRandScope scope;
    Draw(7);
    CrtSrand(1);
    EXPECT_EQ(Draw(10), kSeedOneSequence);
}

TEST(CrtRand, ValuesStayWithinRandMaxAcrossWrapAround) {
    CrtRandScope scope;
    // A seed near the top of the 32-bit range makes the first step wrap.
    CrtSrand(0xFFFFFFFFu);
    // 0xFFFFFFFF * 214013 + 2531011 mod 2^32 = 2316998, >> 16 = 35.
    EXPECT_EQ(CrtRand(), 35);
    for (int32_t v : Draw(10000)) {
        ASSERT_GE(v, 0);
        ASSERT_LE(v, kCrtRandMax);
    }
}

TEST(CrtRand, ScopeRestoresThePreviousGenerator) {
    CrtRandScope outer;
    CrtSrand(1);
    EXPECT_EQ(CrtRand(), 41);
    {
        CrtRandScope inner;
        EXPECT_EQ(CrtRand(), 41);  // a fresh record starts at seed 1 again
    }
    EXPECT_EQ(CrtRand(), 18467);  // the outer sequence goes on where it was
}

}  // namespace
