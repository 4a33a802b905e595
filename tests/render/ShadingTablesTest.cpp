#include "render/pipeline/ShadingTables.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "render/context/RenderState.h"
#include "tests/render/VertexTestSupport.h"

namespace {

class ShadingTablesTest : public VertexContextTest {};

TEST_F(ShadingTablesTest, InvSqrtEntryForOneHoldsTheWholeMantissa) {
    const uint32_t* table = InvSqrtMantissas();
    ASSERT_NE(table, nullptr);
    // x = 1.0 is entry 512; its exact answer 1.0 has mantissa 0, and the
    // lookup's exponent for [1, 2) is that of 0.5.
    EXPECT_EQ(table[512], 0x7FE000u);
    EXPECT_NEAR(TableInvSqrt(1.0f, table), 1.0f, 1.0f / 1024.0f);
}

TEST_F(ShadingTablesTest, InvSqrtEntriesBelowAndFrom512) {
    const uint32_t* table = InvSqrtMantissas();
    ASSERT_NE(table, nullptr);
    struct Row {
        int32_t entry;
        float x;  // the float the entry is for
    } const rows[] = {
        {0, 0.5f}, {1, 0.5f + 1.0f / 1024.0f}, {256, 0.75f}, {511, 1.0f - 1.0f / 1024.0f},
        {513, 1.0f + 1.0f / 512.0f}, {768, 1.5f}, {1023, 2.0f - 1.0f / 512.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        const double exact = 1.0 / std::sqrt(static_cast<double>(row.x));
        const uint32_t mantissa = std::bit_cast<uint32_t>(static_cast<float>(exact)) & 0x7FE000u;
        EXPECT_EQ(table[row.entry], mantissa);
        // Every entry but 1.0's keeps only the top 10 mantissa bits.
        EXPECT_EQ(table[row.entry] & ~0x7FE000u, 0u);
    }
}

TEST_F(ShadingTablesTest, InvSqrtLookupStaysWithinTheTablesTenBits) {
    const uint32_t* table = InvSqrtMantissas();
    ASSERT_NE(table, nullptr);
    // The argument is cut to 9 mantissa bits and the answer to 10: together
    // less than 2^-9 relative, over many octaves of d.
    for (float d = 1e-6f; d < 1e6f; d *= 1.0137f) {
        const double exact = 1.0 / std::sqrt(static_cast<double>(d));
        const double approx = TableInvSqrt(d, table);
        ASSERT_LT(std::fabs(approx - exact) / exact, 1.0 / 512.0) << "d = " << d;
    }
}

TEST_F(ShadingTablesTest, TableIsBuiltOnceAndAbsentWithoutMemory) {
    MovingPortBlocks::allowance = 0;
    BuildInvSqrtTable();
    EXPECT_EQ(CurrentRenderState().shadingTables.invSqrtMantissas, nullptr);
    // Without the table the lookup falls back to the bit pattern with its
    // Newton steps.
    EXPECT_NEAR(TableInvSqrt(4.0f, nullptr), 0.5f, 1e-5f);
    EXPECT_EQ(BuildHalfVectorScaleTable(), -108);
    EXPECT_EQ(HalfVectorScales(), nullptr);
    MovingPortBlocks::allowance = -1;
    const uint32_t* first = InvSqrtMantissas();
    ASSERT_NE(first, nullptr);
    BuildInvSqrtTable();
    EXPECT_EQ(InvSqrtMantissas(), first);
}

TEST_F(ShadingTablesTest, HalfVectorScaleTable) {
    ASSERT_EQ(BuildHalfVectorScaleTable(), 0);
    const float* scales = HalfVectorScales();
    ASSERT_NE(scales, nullptr);
    // t = -1: 1 / |(0, 0, -1) - (0, 0, 1.00001)|; t = 0: 1 / sqrt(1 + 1.00001^2).
    EXPECT_NEAR(scales[0], 1.0 / 2.00001, 1e-6);
    EXPECT_NEAR(scales[512], 1.0 / std::sqrt(1.0 + 1.00001 * 1.00001), 1e-6);
    int32_t exponent = 0;
    std::memcpy(&exponent, scales + kHalfVectorEntries, sizeof exponent);
    EXPECT_EQ(exponent, 10);
    EXPECT_EQ(BuildHalfVectorScaleTable(), 0);
    EXPECT_EQ(HalfVectorScales(), scales);
}

TEST(FastInvSqrtTest, CloseOnBothSidesOfOne) {
    for (float x : {1e-30f, 0.01f, 0.5f, 1.0f, 2.0f, 3.0f, 1e4f, 1e30f}) {
        const double exact = 1.0 / std::sqrt(static_cast<double>(x));
        EXPECT_NEAR(FastInvSqrt(x) / exact, 1.0, 2e-5) << x;
    }
    EXPECT_EQ(InverseLength(0.0f), 0.0f);
}

}  // namespace
