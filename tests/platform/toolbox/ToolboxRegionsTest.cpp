/*
 * Tests regions, built by recording pen moves between open and close, and pen lines drawn into the
 * port's pixel map. The same move and line calls serve both: while a region is open they record an
 * outline, otherwise they draw. Pen position, colour, pattern, clip, port map and call records are
 * process-wide, so each test resets them at both ends. The drawing tests point the port at a
 * vector and then read the pixels back from it.
 */
#include "platform/toolbox/ToolboxRegions.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "base/ProcessState.h"
#include "platform/toolbox/ToolboxRegionsTesting.h"
#include "platform/toolbox/ToolboxScreen.h"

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
    // The outline spans 0 to 10 by 0 to 5, so the shift moves the bounds to 100 to 110 by 20 to
    // 25.
    ToolboxOffsetRegion(a, 100, 20);
    ToolboxRect r = ToolboxRegionBounds(a);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.bottom, 25);
    EXPECT_EQ(r.right, 110);
    ToolboxCopyRegion(a, b);
    // Moves the copy to -100 to -90 while the original stays at 100, so the two share no outline
    // storage.
    ToolboxOffsetRegion(b, -200, 0);
    // The destination is also one of the inputs, so the result must not overwrite it before it has
    // been read. The union runs from -100 to 110.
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
    // Closing replaces the region's earlier outline rather than adding to it, and the points kept
    // stop at the limit although three times as many were sent.
    EXPECT_EQ(a->outlines.size(), 1u);
    EXPECT_EQ(static_cast<int32_t>(a->outlines[0].size()), kToolboxMaxRegionPoints);
    ToolboxDisposeRegion(a);
    ToolboxDisposeRegion(b);
    ResetAllProcessState();
}

}  // namespace

namespace {

// A direct pixel map of width x height over pixels, set as the port's.
template <typename Pixel>
void UsePenTarget(std::vector<Pixel>& pixels, int16_t width, int16_t height) {
    // Clears and resizes the buffer before its address is taken, since assigning may reallocate.
    // The caller must keep the vector alive and unresized while the port draws into it.
    pixels.assign(static_cast<size_t>(width * height), 0);
    ToolboxPixelMap map;
    map.baseAddress = pixels.data();
    // Rows are packed without padding, which SetPixels relies on; 8 pixels of 16 bits give 16
    // bytes plus the flag.
    map.rowBytes = kToolboxPixelMapFlag | width * static_cast<int32_t>(sizeof(Pixel));
    map.bounds = ToolboxRect{0, 0, height, width};
    map.direct = true;
    map.pixelSize = static_cast<int16_t>(8 * sizeof(Pixel));
    ToolboxSetPortPixelMap(&map);
}

template <typename Pixel>
std::vector<std::pair<int, int>> SetPixels(const std::vector<Pixel>& pixels, int width) {
    // Lists the non-zero pixels as (x, y) in row order, so expected lists must run left to right,
    // then down. With a width of 8, index 9 becomes (1, 1). A line drawn in black would not show
    // up.
    std::vector<std::pair<int, int>> set;
    for (size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i]) set.emplace_back(static_cast<int>(i) % width, static_cast<int>(i) / width);
    return set;
}

TEST(ToolboxPenTest, LinesDrawInTheForegroundColourIntoDirectMaps) {
    ResetAllProcessState();
    std::vector<uint16_t> map16;
    UsePenTarget(map16, 8, 4);
    ToolboxForeColor(0xFFFF, 0x8000, 0x0800);
    ToolboxMoveTo(1, 1);
    ToolboxLineTo(4, 1);
    using P = std::pair<int, int>;
    EXPECT_EQ(SetPixels(map16, 8), (std::vector<P>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
    // Each 16-bit channel keeps its top five bits: 0xFFFF gives 31, 0x8000 gives 16 and 0x0800
    // gives 1.
    EXPECT_EQ(map16[8 + 1], (31 << 10) | (16 << 5) | 1);
    // A diagonal, both ends included, pen left at the end.
    std::vector<uint32_t> map32;
    UsePenTarget(map32, 6, 6);
    ToolboxForeColor(0x1234, 0xABCD, 0xFF00);
    ToolboxMoveTo(0, 0);
    ToolboxLineTo(3, 3);
    // Starts where the previous line ended, so (3, 3) belongs to both lines.
    ToolboxLineTo(5, 3);
    EXPECT_EQ(SetPixels(map32, 6), (std::vector<P>{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {5, 3}}));
    // At 32 bits each channel keeps its high byte: 0x12, 0xAB and 0xFF.
    EXPECT_EQ(map32[0], 0x12ABFFu);
    ResetAllProcessState();
}

TEST(ToolboxPenTest, LinesAreClippedToTheMapAndTheClipRectangle) {
    ResetAllProcessState();
    std::vector<uint32_t> map32;
    UsePenTarget(map32, 4, 4);
    ToolboxForeColor(0xFFFF, 0xFFFF, 0xFFFF);
    // Both ends lie outside the map, and the line must still fill the row without writing beyond
    // it.
    ToolboxMoveTo(-100, 2);
    ToolboxLineTo(32000, 2);
    using P = std::pair<int, int>;
    EXPECT_EQ(SetPixels(map32, 4), (std::vector<P>{{0, 2}, {1, 2}, {2, 2}, {3, 2}}));
    UsePenTarget(map32, 4, 4);
    // The fields are top, left, bottom, right, so columns 1 and 2 remain; the right edge is
    // exclusive. The diagonal therefore loses both end pixels.
    const ToolboxRect clip{0, 1, 4, 3};
    ToolboxClipRect(&clip);
    ToolboxMoveTo(0, 0);
    ToolboxLineTo(3, 3);
    EXPECT_EQ(SetPixels(map32, 4), (std::vector<P>{{1, 1}, {2, 2}}));
    ResetAllProcessState();
}

TEST(ToolboxPenTest, PatternsAndWhatIsNotDrawn) {
    ResetAllProcessState();
    std::vector<uint16_t> map16;
    UsePenTarget(map16, 20, 1);
    ToolboxForeColor(0xFFFF, 0, 0);
    // The pattern byte is 0xF0: four pixels on, four off, repeating every eight. Over 20 pixels
    // that leaves 0 to 3, 8 to 11 and 16 to 19.
    ToolboxPenPattern(kToolboxGuidePattern2);
    ToolboxMoveTo(0, 0);
    ToolboxLineTo(19, 0);
    std::vector<uint16_t> dashed(20, 0);
    for (int i : {0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19}) dashed[static_cast<size_t>(i)] = 31 << 10;
    EXPECT_EQ(map16, dashed);
    // Solid patterns.
    for (const ToolboxPattern& solid : {kToolboxBlackPattern, kToolboxGuidePattern1}) {
        UsePenTarget(map16, 20, 1);
        ToolboxPenPattern(solid);
        ToolboxMoveTo(0, 0);
        ToolboxLineTo(19, 0);
        EXPECT_EQ(SetPixels(map16, 20).size(), 20u);
    }
    // An open region only records.
    UsePenTarget(map16, 20, 1);
    // The same move and line that filled the row above now leave the pixels alone and show up in
    // the region's bounds instead.
    ToolboxRegion* region = ToolboxNewRegion();
    ToolboxOpenRegion();
    ToolboxMoveTo(0, 0);
    ToolboxLineTo(19, 0);
    ToolboxCloseRegion(region);
    EXPECT_TRUE(SetPixels(map16, 20).empty());
    EXPECT_EQ(ToolboxRegionBounds(region).right, 19);
    ToolboxDisposeRegion(region);
    // Indexed maps and no map: nothing, no fault.
    std::vector<uint8_t> map8(20, 0);
    // The direct flag is not set, which marks the map as indexed, and the pen leaves its pixels
    // untouched.
    ToolboxPixelMap indexed;
    indexed.baseAddress = map8.data();
    indexed.rowBytes = kToolboxPixelMapFlag | 20;
    indexed.bounds = ToolboxRect{0, 0, 1, 20};
    indexed.pixelSize = 8;
    ToolboxSetPortPixelMap(&indexed);
    ToolboxLineTo(0, 0);
    EXPECT_EQ(map8, std::vector<uint8_t>(20, 0));
    ToolboxSetPortPixelMap(nullptr);
    ToolboxLineTo(19, 0);
    ResetAllProcessState();
}

TEST(ToolboxPenTest, PenCallsAreRecorded) {
    ResetAllProcessState();
    ToolboxForeColor(1, 2, 3);
    ToolboxPenPattern(kToolboxGuidePattern2);
    ToolboxMoveTo(5, 6);
    ToolboxLineTo(7, 8);
    const std::vector<ToolboxPenRecord>& calls = ToolboxPenCalls();
    // Three records for four calls: setting the colour makes no record of its own.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].call, ToolboxPenCall::kPattern);
    EXPECT_EQ(calls[1].call, ToolboxPenCall::kMove);
    EXPECT_EQ(calls[2].call, ToolboxPenCall::kLine);
    EXPECT_EQ(calls[2].h, 7);
    EXPECT_EQ(calls[2].v, 8);
    // A record holds the colour and pattern in force when the call was made, so a line can be
    // checked without looking at pixels.
    EXPECT_EQ(calls[2].fore[2], 3);
    EXPECT_EQ(calls[2].pattern, 0xF0);
    ToolboxClearPenCalls();
    EXPECT_TRUE(ToolboxPenCalls().empty());
    ResetAllProcessState();
}

}  // namespace
