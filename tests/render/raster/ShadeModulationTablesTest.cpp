/*
 * Checks the shade modulation tables, which turn a shade level and a texel value into a colour
 * channel already shifted into its place in the pixel. Most tests call UpdateShadeModulationTables
 * and then read through the published slots, which point into one process-wide set of tables; the
 * last one builds a local set to try a light colour. The update argument matters: 0 leaves valid
 * tables alone, while 1 lets a changed colour or 16-bit layout rebuild the tables that depend on
 * it.
 */
#include "render/raster/ShadeModulationTables.h"

#include <gtest/gtest.h>

#include "base/ProcessState.h"
#include "render/context/PixelFormat16.h"

namespace {

// The tables outlive a test, so they are dropped before and after each one; the first test relies
// on finding no published pointer.
class ShadeModulationTablesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
};

// Level may be negative: the table pointer addresses level 0, and the guard rows lie directly
// before it in the same storage.
uint32_t At32(const uint32_t* table, int32_t level, int32_t texel) { return table[level * kShadeTexels32 + texel]; }
uint32_t At16(const uint32_t* table, int32_t level, int32_t texel) { return table[level * kShadeTexels16 + texel]; }

TEST_F(ShadeModulationTablesTest, TheFirstUpdateBuildsAndPublishes) {
    EXPECT_EQ(PublishedShadeModulation().blue32, nullptr);
    UpdateShadeModulationTables(0);
    const ShadeModulationSlots& s = PublishedShadeModulation();
    const ShadeModulationTables& t = CurrentShadeModulationTables();
    EXPECT_TRUE(t.valid);
    EXPECT_EQ(t.colour, kWhiteLight);
    // Both arrays use one order, so a failing index names the same channel and depth in each; 0 is
    // the 32-bit red table.
    const uint32_t* expected[] = {t.red32, t.green32, t.blue32, t.red16, t.green16, t.blue16};
    const uint32_t* published[] = {s.red32, s.green32, s.blue32, s.red16, s.green16, s.blue16};
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_NE(published[i], nullptr) << i;
        EXPECT_EQ(published[i], expected[i]) << i;
    }
}

TEST_F(ShadeModulationTablesTest, ThirtyTwoBitEntriesUnderWhiteLight) {
    UpdateShadeModulationTables(0);
    const ShadeModulationSlots& s = PublishedShadeModulation();
    struct Case {
        const char* label;
        int32_t level, texel;
        uint32_t value;
    };
    // The expected values follow two branches: texel x level >> 4 below 128, and 2 (texel - 128) +
    // 8 x level, clamped to 255, from 128 on. At level 16 both give 128 for texel 128.
    const Case cases[] = {
        {"level 16 is unit gain below 128", 16, 100, 100},
        {"level 16, texel 200: 2 x 72 + 128 clamped", 16, 200, 255},
        {"level 0 below 128", 0, 127, 0},
        {"level 0 above 128: 2 (t - 128)", 0, 200, 144},
        {"level 0, texel 255", 0, 255, 254},
        {"the branches meet at 128", 16, 128, 128},
        {"level 31, texel 127: 127 x 31 >> 4", 31, 127, 246},
        {"level 8, texel 130: 4 + 64", 8, 130, 68},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(At32(s.blue32, c.level, c.texel), c.value);
        EXPECT_EQ(At32(s.green32, c.level, c.texel), c.value << 8);
        EXPECT_EQ(At32(s.red32, c.level, c.texel), c.value << 16);
    }
}

TEST_F(ShadeModulationTablesTest, RedIsBlueShiftedWithoutSignFill) {
    // The red entries of bright texels exceed 2^31 before the shift by 8;
    // computed unsigned they stay within 0x00FF0000.
    UpdateShadeModulationTables(0);
    const ShadeModulationSlots& s = PublishedShadeModulation();
    // The loop includes the guard rows, so the relation between the channels must hold there too.
    for (int32_t level = -kShadeGuardRows; level < kShadeLevels + kShadeGuardRows; ++level)
        for (int32_t texel = 0; texel < kShadeTexels32; ++texel) {
            const uint32_t blue = At32(s.blue32, level, texel);
            ASSERT_LE(blue, 0xFFu) << level << " " << texel;
            ASSERT_EQ(At32(s.red32, level, texel), blue << 16) << level << " " << texel;
            ASSERT_EQ(At32(s.green32, level, texel), blue << 8) << level << " " << texel;
        }
    EXPECT_EQ(At32(s.red32, 31, 255), 0xFF0000u);
}

TEST_F(ShadeModulationTablesTest, GuardRowsHoldZeroBelowAndSaturationAbove) {
    UpdateShadeModulationTables(0);
    const ShadeModulationSlots& s = PublishedShadeModulation();
    for (int32_t texel : {0, 1, 127, 128, 255}) {
        for (int32_t level : {-2, -1}) {
            EXPECT_EQ(At32(s.red32, level, texel), 0u);
            EXPECT_EQ(At32(s.blue32, level, texel), 0u);
        }
        // Level 32 with texel 0 would be 0 by the product, so saturation here shows that the upper
        // guards are filled and not computed that way.
        for (int32_t level : {32, 33}) {
            EXPECT_EQ(At32(s.red32, level, texel), 0xFF0000u);
            EXPECT_EQ(At32(s.green32, level, texel), 0xFF00u);
            EXPECT_EQ(At32(s.blue32, level, texel), 0xFFu);
        }
    }
    for (int32_t texel : {0, 31, 127}) {
        EXPECT_EQ(At16(s.red16, -2, texel), 0u);
        EXPECT_EQ(At16(s.green16, -1, texel), 0u);
        EXPECT_EQ(At16(s.red16, 32, texel), 31u << 10);
        EXPECT_EQ(At16(s.green16, 33, texel), 31u << 5);
        EXPECT_EQ(At16(s.blue16, 33, texel), 31u);
    }
}

TEST_F(ShadeModulationTablesTest, SixteenBitEntriesFollowTheLayout) {
    UpdateShadeModulationTables(0);
    const ShadeModulationSlots& s = PublishedShadeModulation();
    struct Case {
        const char* label;
        int32_t level, texel;
        uint32_t value;
    };
    // Below texel 32 the value is texel x level >> 5; from 32 on it is texel + level - 32, clamped
    // to 31. Level 31 with texel 127 would reach 126 and is clamped.
    const Case cases[] = {
        {"level 10, texel 40: min(31, 40 + 10 - 32)", 10, 40, 18},
        {"level 16, texel 31: half", 16, 31, 15},
        {"level 31, texel 31: 961 >> 5", 31, 31, 30},
        {"level 0, texel 20", 0, 20, 0},
        {"level 31, texel 127: clamped", 31, 127, 31},
        {"level 0, texel 32: the branches meet", 0, 32, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(At16(s.red16, c.level, c.texel), c.value << 10);
        EXPECT_EQ(At16(s.green16, c.level, c.texel), c.value << 5);
        EXPECT_EQ(At16(s.blue16, c.level, c.texel), c.value);
    }
}

TEST_F(ShadeModulationTablesTest, AFormatChangeRebuildsOnlyTheSixteenBitTables) {
    UpdateShadeModulationTables(0);
    // The reference is read again after the forced update, so the test relies on the tables being
    // rebuilt in place.
    ShadeModulationTables& t = CurrentShadeModulationTables();
    // Marks in the 32-bit storage show whether those tables are rebuilt.
    t.storage32[2][(kShadeGuardRows + 16) * kShadeTexels32 + 100] = 0xBAD;
    ASSERT_TRUE(Set16BitPixelFormat(5, 6, 5));
    UpdateShadeModulationTables(0);  // valid and not forced: nothing
    EXPECT_EQ(At16(PublishedShadeModulation().red16, 10, 40), 18u << 10);
    UpdateShadeModulationTables(1);
    const ShadeModulationSlots& s = PublishedShadeModulation();
    EXPECT_EQ(At32(s.blue32, 16, 100), 0xBADu);
    // In the 5-6-5 layout green has six bits, but the table value still has five, so it is shifted
    // by 6 to fill the upper ones.
    EXPECT_EQ(At16(s.red16, 10, 40), 18u << 11);
    EXPECT_EQ(At16(s.green16, 10, 40), 18u << 6);
    EXPECT_EQ(At16(s.blue16, 10, 40), 18u);
    EXPECT_EQ(t.redShift, 11u);
    EXPECT_EQ(t.greenShift, 6u);
}

TEST_F(ShadeModulationTablesTest, NothingChangedMeansNothingRebuilt) {
    UpdateShadeModulationTables(0);
    ShadeModulationTables& t = CurrentShadeModulationTables();
    // Level 1 with texel 0 normally holds 0, so a surviving mark cannot be mistaken for a computed
    // entry.
    t.storage32[0][(kShadeGuardRows + 1) * kShadeTexels32] = 0xBAD;
    t.storage16[0][(kShadeGuardRows + 1) * kShadeTexels16] = 0xBAD;
    UpdateShadeModulationTables(0);  // returns at once
    EXPECT_EQ(At32(PublishedShadeModulation().red32, 1, 0), 0xBADu);
    UpdateShadeModulationTables(1);  // forced, but colour and layout unchanged
    EXPECT_EQ(At32(PublishedShadeModulation().red32, 1, 0), 0xBADu);
    EXPECT_EQ(At16(PublishedShadeModulation().red16, 1, 0), 0xBADu);
}

TEST_F(ShadeModulationTablesTest, ALightColourScalesTheThirtyTwoBitTables) {
    ShadeModulationTables tables;
    EXPECT_FALSE(tables.valid);
    EXPECT_EQ(tables.blue32, nullptr);
    // Each multiplier is the channel byte plus one: 0x80 gives 129, 0x40 gives 65 and 0 gives 1.
    tables.BuildShadeModulationTables(0, 0x00804000);  // multipliers 129, 65, 1
    ASSERT_TRUE(tables.valid);
    EXPECT_EQ(tables.colour, 0x00804000u);
    // Level 16, texel 200: v = 255.
    EXPECT_EQ(At32(tables.red32, 16, 200), ((255u << 16) * 129u) >> 8);
    EXPECT_EQ(At32(tables.green32, 16, 200), ((255u << 8) * 65u) >> 8);
    // A zero channel still has multiplier 1, but 255 x 1 >> 8 leaves nothing.
    EXPECT_EQ(At32(tables.blue32, 16, 200), 0u);
    // The 16-bit tables ignore the colour.
    EXPECT_EQ(At16(tables.blue16, 10, 40), 18u);
    // Back to white: the 32-bit tables are rebuilt.
    tables.BuildShadeModulationTables(0, kWhiteLight);
    EXPECT_EQ(tables.colour, 0x00804000u);  // valid and not forced: nothing
    tables.BuildShadeModulationTables(1, kWhiteLight);
    EXPECT_EQ(At32(tables.blue32, 16, 200), 255u);
}

}  // namespace
