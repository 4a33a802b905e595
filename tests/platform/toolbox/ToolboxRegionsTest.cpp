#include "platform/toolbox/ToolboxRegions.h"

#include <gtest/gtest.h>

#include "base/ProcessState.h"
#include "platform/toolbox/ToolboxRegionsTesting.h"

namespace {

TEST(ToolboxRegionsTest, RegionsKeepOutlineAndOffset) {
    ResetAllProcessState();
    ToolboxRegion* a = ToolboxNewRegion();
    ToolboxRegion* b = ToolboxNewRegion();
    ToolboxOpenRegion();
    ToolboxMoveTo(0, 0);
    ToolboxLineTo(10, 0);
    ToolboxLineTo(10, 5);
    ToolboxCloseRegion(a);
    ToolboxOffsetRegion(a, 100, 20);
    ToolboxRect r = ToolboxRegionBounds(a);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.bottom, 25);
    EXPECT_EQ(r.right, 110);
    ToolboxCopyRegion(a, b);
    ToolboxOffsetRegion(b, -200, 0);
    ToolboxCombineRegions(a, b, b);
    r = ToolboxRegionBounds(b);
    EXPECT_EQ(r.left, -100);
    EXPECT_EQ(r.right, 110);
    ToolboxPaintRegion(b);
    ToolboxEraseRegion(a);
    EXPECT_EQ(ToolboxDrawing().paints, 1);
    EXPECT_EQ(ToolboxDrawing().lastPainted.left, -100);
    EXPECT_EQ(ToolboxDrawing().lastErased.left, 100);
    // Recording is bounded.
    ToolboxOpenRegion();
    for (int32_t i = 0; i < 3 * kToolboxMaxRegionPoints; ++i) ToolboxLineTo(static_cast<int16_t>(i % 1000), 0);
    ToolboxCloseRegion(a);
    EXPECT_EQ(a->outlines.size(), 1u);
    EXPECT_EQ(static_cast<int32_t>(a->outlines[0].size()), kToolboxMaxRegionPoints);
    ToolboxDisposeRegion(a);
    ToolboxDisposeRegion(b);
    ResetAllProcessState();
}

}  // namespace
