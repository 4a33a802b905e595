/*
 * Checks how a settable free-memory figure governs pointer blocks and purging. The figure has a
 * free part and a purgeable part; purging moves bytes from the second to the first, and
 * allocations are measured against the free part.
 */
#include "platform/toolbox/ToolboxMemory.h"
#include "platform/toolbox/ToolboxMemoryTesting.h"

#include <gtest/gtest.h>

namespace {

class ToolboxMemoryTest : public ::testing::Test {
protected:
    // The figure outlives a test, so the default is put back.
    void TearDown() override { ToolboxSetFreeMemoryFigure(-1, 0); }
};

TEST_F(ToolboxMemoryTest, DefaultHeapIsRoomy) {
    EXPECT_GT(ToolboxFreeMemory(), 1 << 20);
    void* p = ToolboxNewPointerBlock(1 << 20);
    ASSERT_NE(p, nullptr);
    ToolboxDisposePointerBlock(p);
}

TEST_F(ToolboxMemoryTest, FigureDrivesPurgeAndAllocation) {
    ToolboxSetFreeMemoryFigure(1000, 500);
    EXPECT_EQ(ToolboxFreeMemory(), 1000);
    int32_t total = 0, contiguous = 0;
    ToolboxPurgeSpace(&total, &contiguous);
    EXPECT_EQ(total, 1500);
    EXPECT_EQ(contiguous, 1500);
    // Purgeable bytes do not count until purged: 1200 exceeds the 1000 free, though 1500 exist in
    // total.
    EXPECT_EQ(ToolboxNewPointerBlock(1200), nullptr);

    // Raises the free part to 1200 by moving 200 of the 500 purgeable bytes.
    ToolboxPurgeMemory(1200);  // frees just what is asked
    EXPECT_EQ(ToolboxFreeMemory(), 1200);
    ToolboxPurgeMemory(5000);  // frees what is left
    EXPECT_EQ(ToolboxFreeMemory(), 1500);
    EXPECT_EQ(ToolboxCompactMemory(0), 1500);
    void* p = ToolboxNewPointerBlock(1200);
    EXPECT_NE(p, nullptr);
    ToolboxDisposePointerBlock(p);
    EXPECT_EQ(ToolboxNewPointerBlock(-1), nullptr);
}

}  // namespace
