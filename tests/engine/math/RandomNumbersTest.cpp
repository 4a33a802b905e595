/*
 * Pins down the two random sources of the math code against the runtime generator. One scales each
 * runtime value directly; the other reads a stored table of 817 values through a cursor. Seeding
 * restarts the runtime sequence and moves the cursor, so the tests compare against values drawn
 * separately or held in the shared math state.
 */
#include "engine/math/RandomNumbers.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/math/MathState.h"
#include "platform/crt/CrtRand.h"
#include "platform/crt/CrtRandTesting.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32TimeTesting.h"
#include "tests/engine/math/MathTestSupport.h"

namespace {

using RandomNumbersTest = MathTest;

// The runtime's sequence for seed 1 starts 41, 18467, 6334, 26500, 19169.
constexpr int32_t kSeedOne[] = {41, 18467, 6334, 26500, 19169};

TEST_F(RandomNumbersTest, RandomUnitScalesTheRuntimeSequence) {
    for (int32_t value : kSeedOne) EXPECT_DOUBLE_EQ(RandomUnit(), value * kRandomScale);
    SeedRandom(1);
    EXPECT_DOUBLE_EQ(RandomUnit(), 41 / 32767.0);
    SeedRandom(1);
    EXPECT_DOUBLE_EQ(RandomInRange(2.0, 4.0), 2.0 + 41 * kRandomScale * 2.0);
    // Equal bounds give a zero span, so the result is the bound whatever value is drawn.
    EXPECT_DOUBLE_EQ(RandomInRange(-1.0, -1.0), -1.0);
}

TEST_F(RandomNumbersTest, TableIsDrawnOnceAndReadInOrder) {
    const MathState& state = GetMathState();
    EXPECT_EQ(state.randomTableNotDrawn, 1);
    EXPECT_DOUBLE_EQ(TableRandom(), 41 * kRandomScale);  // entry 0, the first value drawn
    EXPECT_EQ(state.randomTableNotDrawn, 0);
    EXPECT_DOUBLE_EQ(TableRandom(), 18467 * kRandomScale);
    for (int i = 2; i < kRandomTableSize; ++i) ASSERT_EQ(TableRandom(), state.randomTable[i]) << i;
    EXPECT_EQ(TableRandom(), state.randomTable[0]);  // the 818th call wraps
    EXPECT_EQ(TableRandom(), state.randomTable[1]);
}

// Drawing the table consumes 817 values of the runtime sequence.
TEST_F(RandomNumbersTest, RandomUnitContinuesAfterTheTableDraw) {
    // Holds 818 values, one more than the table takes, so reference[817] is the first one left for
    // RandomUnit.
    std::vector<int32_t> reference;
    {
        CrtRandScope fresh;
        for (int i = 0; i <= kRandomTableSize; ++i) reference.push_back(CrtRand());
    }
    TableRandom();
    EXPECT_DOUBLE_EQ(RandomUnit(), reference[kRandomTableSize] * kRandomScale);
}

TEST_F(RandomNumbersTest, SeedMovesTheCursorWithoutRedrawing) {
    const MathState& state = GetMathState();
    // The first read draws the table; entry5 has to be copied after it.
    TableRandom();
    const double entry5 = state.randomTable[5];
    // The cursor becomes seed % 816 and the next read takes the entry after it. Seed 815 therefore
    // reaches the last entry, 816, while 816 wraps to cursor 0 and reads entry 1. The largest seed
    // leaves 255, which holds only if the remainder is unsigned.
    struct Case {
        uint32_t seed;
        int32_t nextEntry;
    } cases[] = {{816, 1}, {0, 1}, {4, 5}, {817, 2}, {815, 816}, {0xFFFFFFFFu, 0xFFFFFFFFu % 816 + 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        SeedRandom(c.seed);
        EXPECT_EQ(state.randomCursor, static_cast<int32_t>(c.seed % 816));
        EXPECT_EQ(TableRandom(), state.randomTable[c.nextEntry]);
    }
    EXPECT_EQ(state.randomTable[5], entry5);
    SeedRandom(4);
    EXPECT_DOUBLE_EQ(TableRandomInRange(10.0, 20.0), 10.0 + entry5 * 10.0);
}

TEST_F(RandomNumbersTest, SeedFromTimeUsesTheMultimediaClock) {
    Win32SetTimeFigure(1000);
    SeedRandomFromTime();
    Win32SetTimeFigure(-1);
    EXPECT_EQ(GetMathState().randomCursor, 1000 % 816);
    // Taken before CrtSrand restarts the sequence for the comparison.
    const double value = RandomUnit();
    CrtSrand(1000);
    EXPECT_DOUBLE_EQ(value, CrtRand() * kRandomScale);
}

}  // namespace
