/*
 * Exercises the off-screen pixel buffer that the renderer and the toolbox drawing calls share.
 * Create makes a world of a requested depth; BeginDrawing makes it the current port and, for a
 * buffer with a renderer, binds that renderer to its pixels until EndDrawing; LockPixels describes
 * the pixels in a descriptor until UnlockPixels. Many tests replace or remove the world in the
 * middle of such a pair and check that the port, the renderer and the descriptor follow. Memory
 * shortage is staged with a free figure of 0, and -1 ends it. The last test covers MaskPlane, a
 * byte plane with a pen.
 */
#include "render/preview/OffscreenWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "base/ProcessState.h"
#include "engine/figures/FiguresState.h"
#include "engine/port/DynArray.h"
#include "engine/scene/SceneState.h"
#include "platform/toolbox/ToolboxGraphicsTesting.h"
#include "platform/toolbox/ToolboxMemoryTesting.h"
#include "platform/win32/Win32Gdi.h"
#include "render/context/RenderContext.h"
#include "render/context/RenderState.h"

namespace {

// The reset runs on both sides because tests leave process-wide state behind, such as the
// out-of-memory flag raised by a refused depth.
class OffscreenWorldTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
};

// Writes the pixel at (x, y) of the world's pixel map (top row first).
void Put32(OffscreenWorld& b, int32_t x, int32_t y, uint32_t value) {
    // For 32-bit worlds only, as the 4 * x shows. The flag bits in rowBytes are masked off before
    // it is used as a row step.
    ToolboxPixelMap* map = ToolboxWorldPixelMap(b.world);
    auto* p = static_cast<uint8_t*>(map->baseAddress) + (map->rowBytes & kToolboxRowBytesMask) * y + 4 * x;
    std::memcpy(p, &value, 4);
}

// The renderer of a buffer drawing now is bound to a world of width x
// height: colour target, depth buffer and clip.
void ExpectBoundAt(const OffscreenWorld& b, int32_t width, int32_t height) {
    // An ASSERT in this helper leaves just the helper; the calling test goes on after the failure.
    ASSERT_NE(b.renderer, nullptr);
    EXPECT_EQ(CurrentRenderState().renderer, b.renderer);
    const ImageDescriptor* colour = b.renderer->GetColorTarget();
    EXPECT_EQ(colour->width, width);
    EXPECT_EQ(colour->height, height);
    const ImageDescriptor* depth = b.renderer->GetDepthTarget();
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->width, width);
    EXPECT_EQ(depth->height, height);
    // Four bytes a cell and no padding between rows.
    EXPECT_EQ(depth->pitch, width * 4);
    PortRect clip{};
    b.renderer->GetClipRect(&clip);
    EXPECT_EQ(clip, (PortRect{0, 0, width, height}));
}

// Each case gives the requested depth, the depth the world ends up with, and whether a colour
// table and a renderer come with it.
TEST_F(OffscreenWorldTest, RequestedDepths) {
    struct Case {
        const char* label;
        int16_t requested;
        int16_t depth;
        bool table;
        bool renderer;
    };
    const Case cases[] = {
        {"72: 8-bit grey", 72, 8, true, false},
        {"-1: 32 bits and a renderer", -1, 32, false, true},
        {"0: the main screen's", 0, ToolboxMainDevice()->pixelMap->pixelSize, false, false},
        {"16", 16, 16, false, false},
        {"24", 24, 24, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OffscreenWorld b;
        b.Create(20, 10, 1, c.requested);
        ASSERT_TRUE(b.HasWorld());
        EXPECT_EQ(b.GetDepth(), c.depth);
        ToolboxPixelMap* map = ToolboxWorldPixelMap(b.world);
        EXPECT_EQ(map->colorTable != nullptr, c.table);
        // The table pointer is read only where one is expected, since the other worlds have none.
        if (c.table) {
            EXPECT_EQ(map->colorTable->id, kToolboxGreyTableId);
        }
        EXPECT_EQ(b.renderer != nullptr, c.renderer);
        EXPECT_EQ(b.GetTransferMode(), 0);
        ToolboxRect bounds;
        b.GetBounds(&bounds);
        EXPECT_EQ(bounds.right, 20);
        EXPECT_EQ(bounds.bottom, 10);
        EXPECT_EQ(ToolboxCurrentPort(), nullptr) << "the port of before is current again";
        b.Dispose();
        EXPECT_FALSE(b.HasWorld());
    }
    OffscreenWorld refused;
    // The refusal raises the out-of-memory flag too, although memory is not short here.
    refused.Create(20, 10, 1, 7);  // no such depth
    EXPECT_FALSE(refused.HasWorld());
    EXPECT_EQ(OutOfMemoryFlag(), 1);
}

// Begin and end put the port back, while locks do not add up: two locks are undone by one unlock.
TEST_F(OffscreenWorldTest, DrawingAndLockPairs) {
    OffscreenWorld b;
    b.Create(8, 4, 1, 32);
    b.EndDrawing();  // without a begin: nothing
    EXPECT_EQ(b.drawingLevel, 0);
    void* before = ToolboxCurrentPort();
    b.BeginDrawing();
    EXPECT_EQ(ToolboxCurrentPort(), b.world);
    EXPECT_EQ(b.drawingLevel, 1);
    b.EndDrawing();
    EXPECT_EQ(ToolboxCurrentPort(), before);

    b.LockPixels();
    ImageDescriptor* first = b.LockedPixels();
    ASSERT_NE(first, nullptr);
    b.LockPixels();
    EXPECT_EQ(b.LockedPixels(), first) << "a second lock keeps the first descriptor";
    // A DIB-section world is described bottom-up.
    EXPECT_FALSE(first->IsTopDown());
    EXPECT_EQ(first->rowStep, -first->pitch);
    // With four rows, the first row of the picture is the last in memory, three pitches on, and
    // each further row steps back by one pitch.
    EXPECT_EQ(first->firstRow, first->pixels + 3 * first->pitch);
    b.UnlockPixels();
    // One unlock after two locks is enough to drop the descriptor.
    EXPECT_EQ(b.LockedPixels(), nullptr);

    OffscreenWorld grey;
    grey.Create(8, 4, 1, 72);
    grey.LockPixels();
    ASSERT_NE(grey.LockedPixels(), nullptr);
    EXPECT_TRUE(grey.LockedPixels()->IsTopDown()) << "any other world top-down";
}

// A failed lock makes the buffer update its world and lock once more. The pixel written beforehand
// shows that the update does not lose the picture.
TEST_F(OffscreenWorldTest, ALockThatFailsUpdatesTheWorldAndTriesOnce) {
    OffscreenWorld b;
    b.Create(8, 4, 1, 32);
    Put32(b, 1, 1, 0x00ABCDEFu);
    const ToolboxGraphicsLog before = ToolboxGraphicsCalls();
    // Just the next lock fails, so the retry succeeds.
    ToolboxFailPixelLocks(1);
    b.LockPixels();
    const ToolboxGraphicsLog after = ToolboxGraphicsCalls();
    EXPECT_EQ(after.updates - before.updates, 1);
    // The failed lock and the retry both count.
    EXPECT_EQ(after.locks - before.locks, 2);
    ASSERT_NE(b.LockedPixels(), nullptr);
    uint16_t rgb[3];
    b.GetPixel(1, 1, rgb);
    EXPECT_EQ(rgb[0], 0xAB) << "the update kept the pixels";
}

// The render state and the scene state each hold a pointer to the bound renderer. They have to be
// set and cleared together, also when the buffer is disposed before EndDrawing.
TEST_F(OffscreenWorldTest, BindingTheRenderer) {
    OffscreenWorld b;
    b.Create(16, 8, 1, -1);
    ASSERT_NE(b.renderer, nullptr);
    b.BeginDrawing();
    EXPECT_EQ(CurrentRenderState().renderer, b.renderer);
    EXPECT_EQ(GetSceneState().GlobalRenderer, b.renderer) << "the model's view of it goes along";
    EXPECT_EQ(b.renderer->GetColorTarget()->width, 16);
    b.EndDrawing();
    EXPECT_EQ(CurrentRenderState().renderer, nullptr);
    EXPECT_EQ(GetSceneState().GlobalRenderer, nullptr);
    b.BeginDrawing();
    // There is no EndDrawing before this, so Dispose itself must unbind the renderer it is about
    // to take away.
    b.Dispose();
    EXPECT_EQ(CurrentRenderState().renderer, nullptr) << "disposed while drawing";
    EXPECT_EQ(GetSceneState().GlobalRenderer, nullptr);
    // A disposed buffer can be created again, and gets a renderer again.
    b.Create(16, 8, 1, -1);
    ASSERT_NE(b.renderer, nullptr);

    struct Skip {
        const char* label;
        uint8_t* flag;
    };
    // Either flag keeps the renderer from being bound, but drawing still begins: the level rises
    // to 1 and needs its EndDrawing.
    const Skip skips[] = {{"custom display mode", &GetSceneState().options.customRenderedDisplay},
                          {"depth-map pass", &GetFiguresState().inDepthPass}};
    for (const Skip& s : skips) {
        SCOPED_TRACE(s.label);
        *s.flag = 1;
        b.BeginDrawing();
        EXPECT_EQ(CurrentRenderState().renderer, nullptr);
        EXPECT_EQ(b.drawingLevel, 1);
        b.EndDrawing();
        *s.flag = 0;
    }
}

// The depth buffer is matched to the world at each binding, not just at the first.
TEST_F(OffscreenWorldTest, BindingMakesADepthBufferOfTheWorldsSize) {
    OffscreenWorld b;
    b.Create(16, 8, 1, -1);
    b.BeginDrawing();
    ExpectBoundAt(b, 16, 8);
    b.EndDrawing();

    // Bound again after a resize: the depth buffer follows the world.
    ASSERT_EQ(b.Resize(24, 4), 0);
    // The new world needs 96 cells where the old one had 128. A buffer kept because it is large
    // enough would still have the wrong pitch, 64 bytes instead of 96.
    b.BeginDrawing();
    ExpectBoundAt(b, 24, 4);
    b.EndDrawing();
}

// Recreate must clear by filling every cell, even when the renderer is set to clear by moving its
// depth base.
TEST_F(OffscreenWorldTest, RecreateClearsTheWholeDepthBuffer) {
    OffscreenWorld b;
    b.Create(8, 8, 1, -1);
    ASSERT_NE(b.renderer, nullptr);
    b.BeginDrawing();
    const ImageDescriptor* depthTarget = b.renderer->GetDepthTarget();
    ASSERT_NE(depthTarget, nullptr);
    // The cells can be walked as one run of 8 x 8 = 64, as the rows have no padding.
    const size_t cells = size_t(depthTarget->width) * size_t(depthTarget->height);
    auto* depths = reinterpret_cast<int32_t*>(depthTarget->pixels);
    // A pattern unlike the base, so that a cell the clear missed stands out.
    std::fill_n(depths, cells, 0x5A5A5A5A);
    // The four bytes all differ, so a fill that repeats a single byte could not produce this
    // value.
    constexpr int32_t kBase = 0x01020304;
    b.renderer->SetDepthBase(kBase);
    b.renderer->SetIntOption(1, 0);  // clears would only advance the base
    b.depth = 16;                    // so that Recreate remakes the world at 32 bits
    EXPECT_EQ(b.Recreate(), 0);
    EXPECT_EQ(b.renderer->GetIntOption(1), 0) << "the exact-clear option is put back";
    EXPECT_EQ(b.renderer->GetDepthBase(), kBase) << "an exact clear fills, it does not advance the base";
    size_t filled = 0;
    // The pointer was taken before Recreate. The world keeps its size, and the test counts on the
    // depth memory staying where it is.
    for (size_t i = 0; i < cells; ++i) filled += depths[i] == kBase;
    EXPECT_EQ(filled, cells) << "the one clear filled the whole depth buffer";
    b.EndDrawing();
}

// Resizing between begin and end replaces the pixels under a bound renderer, whose targets must
// move to the new ones at once.
TEST_F(OffscreenWorldTest, ARendererBoundAcrossAResizeDrawsIntoTheNewPixels) {
    OffscreenWorld b;
    b.Create(8, 8, 1, -1);
    ASSERT_NE(b.renderer, nullptr);
    b.BeginDrawing();
    ASSERT_EQ(b.Resize(12, 6), 0);
    DIBSECTION dib;
    // The address is asked of the DIB section itself, so the comparison does not depend on what
    // the buffer says about its pixels.
    ASSERT_EQ(GetBitmapInfo(ToolboxWorldPixelMap(b.world), &dib), 0);
    EXPECT_EQ(b.renderer->GetColorTarget()->pixels, dib.dsBm.bmBits) << "not the disposed world's pixels";
    ExpectBoundAt(b, 12, 6);
    b.renderer->SetBackgroundColor(1.0f, 0.0f, 0.0f);
    b.renderer->ClearColor(nullptr);
    uint16_t rgb[3];
    // The far corner of the 12 x 6 world; column 11 did not exist in the old 8 x 8 one.
    ASSERT_EQ(b.GetPixel(11, 5, rgb), 1);
    EXPECT_EQ(rgb[0], 255) << "a clear reaches the world";
    b.EndDrawing();
    EXPECT_EQ(CurrentRenderState().renderer, nullptr);
}

// When no pixels can be had, BeginDrawing must undo its own steps: level, port and lock are as
// before, and no EndDrawing is due.
TEST_F(OffscreenWorldTest, RendererWithoutPixelsLeavesThePortAsItWas) {
    OffscreenWorld b;
    b.Create(16, 8, 1, -1);
    ASSERT_NE(b.renderer, nullptr);
    ToolboxPixelMap* map = ToolboxWorldPixelMap(b.world);
    void* bits = map->baseAddress;
    auto* bitmap = map->bitmap;
    map->bitmap = nullptr;  // no DIB section to ask, and no base address
    map->baseAddress = nullptr;
    ToolboxSetFreeMemoryFigure(0, 0);  // and the update cannot remake them
    b.BeginDrawing();
    ToolboxSetFreeMemoryFigure(-1, 0);
    EXPECT_EQ(b.drawingLevel, 0);
    EXPECT_EQ(ToolboxCurrentPort(), nullptr) << "the saved port is current again";
    EXPECT_FALSE(map->locked);
    EXPECT_EQ(CurrentRenderState().renderer, nullptr);
    // The world gets its own memory and bitmap back before the buffer is destroyed and releases
    // them.
    map->baseAddress = bits;
    map->bitmap = bitmap;
}

TEST_F(OffscreenWorldTest, CopiesBothWaysAndScaling) {
    OffscreenWorld big, small;
    big.Create(4, 4, 1, 32);
    small.Create(2, 2, 1, 32);
    // The value names its place: the row is the high hex digit and the column the low one.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) Put32(big, x, y, uint32_t(0x10 * y + x));
    ToolboxRect from, to;
    big.GetBounds(&from);
    small.GetBounds(&to);
    small.BeginDrawing();
    // The copy goes into whichever port is current, which is why it stands between the small
    // world's begin and end.
    big.CopyToPort(&from, &to, nullptr);
    small.EndDrawing();
    uint16_t rgb[3];
    small.GetPixel(1, 1, rgb);
    // Halving maps (1, 1) to (2, 2) of the big world, whose value is 0x22.
    EXPECT_EQ(rgb[2], 0x22) << "every second pixel";
    // And back: the small world's picture enlarged into the big one.
    big.BeginDrawing();
    small.CopyFromPort(&from, &to, nullptr);  // the current port's (big's) pixels into small
    big.EndDrawing();
    small.GetPixel(1, 0, rgb);
    // This pixel comes from (2, 0) of the big world, so it holds 0x02.
    EXPECT_EQ(rgb[2], 0x02);
    uint16_t fore[3];
    ToolboxGetForeColor(fore);
    EXPECT_EQ(fore[0], 0) << "colours restored";
}

// Whatever the world's depth, the temporary and the copy pixel maps are 32-bit. RestorePort has to
// put the world's own map back.
TEST_F(OffscreenWorldTest, TemporaryAndCopyPixelMapsFromEveryDepth) {
    for (const int16_t requested : {int16_t{72}, int16_t{16}, int16_t{24}, int16_t{32}}) {
        SCOPED_TRACE(requested);
        OffscreenWorld b;
        b.Create(3, 2, 1, requested);
        ToolboxPixelMap* own = ToolboxWorldPixelMap(b.world);
        b.InstallTemporaryPixMap();
        ASSERT_NE(b.temporaryPixMap, nullptr);
        EXPECT_EQ(ToolboxWorldPixelMap(b.world), b.temporaryPixMap);
        EXPECT_EQ(b.temporaryPixMap->pixelSize, 32);
        // Three pixels of four bytes, with the pixel map flag set beside the count.
        EXPECT_EQ(b.temporaryPixMap->rowBytes, 12 | kToolboxPixelMapFlag);
        // While a temporary map is installed no second one is made: the copy map is the same
        // pointer, and RestorePort clears it along with the temporary.
        b.MakeCopyPixMap(nullptr, nullptr, nullptr);
        EXPECT_EQ(b.copyPixMap, b.temporaryPixMap);
        b.RestorePort();
        EXPECT_EQ(ToolboxWorldPixelMap(b.world), own);
        EXPECT_EQ(b.copyPixMap, nullptr);
        ToolboxRect bounds;
        b.GetBounds(&bounds);
        // With no temporary map installed, a separate copy map is made, which DisposeCopyPixMap
        // then drops.
        b.MakeCopyPixMap(&bounds, &bounds, nullptr);
        ASSERT_NE(b.copyPixMap, nullptr);
        EXPECT_EQ(b.copyPixMap->componentCount, 4);
        b.DisposeCopyPixMap();
        EXPECT_EQ(b.copyPixMap, nullptr);
    }
}

// At four bytes a pixel, 8191 columns take 32764 bytes a row. 8192 would take 32768, the first
// count that needs a sixteenth bit.
TEST_F(OffscreenWorldTest, PixelMapsWiderThan8191AreRefused) {
    OffscreenWorld b;
    b.Create(8, 1, 1, 8);  // a narrow world whose width then claims 8192
    ASSERT_TRUE(b.HasWorld());
    b.width = 8192;
    ToolboxPixelMap* own = ToolboxWorldPixelMap(b.world);
    b.InstallTemporaryPixMap();
    // A refusal leaves the world with its own pixel map, so nothing has to be restored.
    EXPECT_EQ(b.temporaryPixMap, nullptr);
    EXPECT_EQ(ToolboxWorldPixelMap(b.world), own);
    b.MakeCopyPixMap(nullptr, nullptr, nullptr);
    EXPECT_EQ(b.copyPixMap, nullptr);
    b.width = 8191;
    b.InstallTemporaryPixMap();
    ASSERT_NE(b.temporaryPixMap, nullptr);
    EXPECT_EQ(b.temporaryPixMap->rowBytes & kToolboxRowBytesMask, 8191 * 4);
    b.RestorePort();
    // The field goes back to the world's real width before the buffer is destroyed.
    b.width = 8;
}

TEST_F(OffscreenWorldTest, GetPixelStepsByThePixelSize) {
    struct Case {
        int16_t requested;
        uint16_t expected[3];
    };
    // (2, 1) holds pure red; its neighbours are zero.
    const Case cases[] = {{32, {255, 0, 0}}, {24, {255, 0, 0}}, {16, {255, 0, 0}}, {72, {76, 76, 76}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        OffscreenWorld b;
        b.Create(4, 2, 1, c.requested);
        ToolboxPixelMap* map = ToolboxWorldPixelMap(b.world);
        ToolboxPixelMap red = *map;
        uint32_t pixel = 0xFFFF0000u;
        // A one-pixel source on the stack. ToolboxCopyPixels converts it to the target's depth, so
        // the test need not know each format.
        ToolboxPixelMap source{};
        source.baseAddress = &pixel;
        source.rowBytes = 4 | kToolboxPixelMapFlag;
        source.bounds = ToolboxRect{0, 0, 1, 1};
        source.pixelSize = 32;
        // A ToolboxRect runs top, left, bottom, right, so {1, 2, 2, 3} is the single pixel at x =
        // 2, y = 1.
        const ToolboxRect one{0, 0, 1, 1}, at{1, 2, 2, 3};
        ToolboxCopyPixels(&source, map, &one, &at, 0, nullptr);
        uint16_t rgb[3];
        EXPECT_EQ(b.GetPixel(2, 1, rgb), 1);
        EXPECT_EQ(rgb[0], c.expected[0]);
        EXPECT_EQ(rgb[1], c.expected[1]);
        EXPECT_EQ(b.GetPixel(3, 1, rgb), 1);
        EXPECT_EQ(rgb[0], 0) << "the next pixel is not read into this one";
        // Column 4 lies just outside a width of 4: the call returns 0 and the colour reads 65535.
        EXPECT_EQ(b.GetPixel(4, 0, rgb), 0);
        EXPECT_EQ(rgb[0], 65535);
        (void)red;
    }
}

// Depth and size changes replace the world. If the new one is refused, the old one stays along
// with the fields that describe it.
TEST_F(OffscreenWorldTest, RecreateAndResizeAgainstFreeMemory) {
    OffscreenWorld b;
    b.Create(16, 16, 1, 16);
    ASSERT_EQ(b.GetDepth(), 16);
    EXPECT_EQ(b.SetDepth(32), 0);
    EXPECT_EQ(b.GetDepth(), 32);
    EXPECT_EQ(b.Resize(32, 8), 0);
    ToolboxRect bounds;
    b.GetBounds(&bounds);
    EXPECT_EQ(bounds.right, 32);
    EXPECT_EQ(bounds.bottom, 8);

    // Refused: the held world keeps its depth, width and height.
    ToolboxSetFreeMemoryFigure(0, 0);
    EXPECT_EQ(b.SetDepth(8), -1);
    EXPECT_EQ(b.GetDepth(), 32);
    // Width and height must still be 32 x 8 after this. Fields left at 300 would claim pixels that
    // the held world does not have.
    EXPECT_EQ(b.Resize(300, 300), -1);
    EXPECT_EQ(b.width, 32);
    EXPECT_EQ(b.height, 8);
    EXPECT_EQ(b.GetDepth(), 32);
    ToolboxSetFreeMemoryFigure(-1, 0);

    OffscreenWorld rendered;
    rendered.Create(8, 8, 1, -1);
    // This returns 0, as a success does, although the depth stays at 32; the caller has to ask
    // GetDepth.
    EXPECT_EQ(rendered.SetDepth(16), 0);
    EXPECT_EQ(rendered.GetDepth(), 32) << "a buffer with a renderer keeps its depth";
}

// Whoever holds a descriptor keeps a valid pointer through a change of depth, but its contents are
// rewritten. A pixel address taken from it earlier must be fetched again.
TEST_F(OffscreenWorldTest, AHeldDescriptorIsDescribedAgainOverTheNewPixels) {
    OffscreenWorld b;
    b.Create(4, 3, 1, 16);
    b.LockPixels();
    ImageDescriptor* held = b.LockedPixels();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->depth, 16);
    ASSERT_EQ(b.SetDepth(32), 0);
    ASSERT_EQ(b.LockedPixels(), held) << "the descriptor is kept";
    ToolboxPixelMap* map = ToolboxWorldPixelMap(b.world);
    EXPECT_TRUE(map->locked) << "and so is the lock";
    DIBSECTION dib;
    ASSERT_EQ(GetBitmapInfo(map, &dib), 0);
    EXPECT_EQ(held->pixels, dib.dsBm.bmBits) << "over the new world's pixels, not the freed ones";
    EXPECT_EQ(held->depth, 32);
    EXPECT_EQ(held->bytesPerPixel, 4);
    // Four columns of four bytes.
    EXPECT_EQ(held->pitch, 16);
    EXPECT_FALSE(held->IsTopDown());
    // A pixel written through the descriptor is the world's. The pixel map
    // reads the DIB's memory first row first, which the bottom-up
    // descriptor calls its last row.
    const uint32_t green = 0x0000FF00u;
    // Row 2 is the last of three in the descriptor and the first in memory, so GetPixel finds it
    // at (1, 0).
    std::memcpy(held->PixelAddress(1, 2), &green, 4);
    uint16_t rgb[3];
    ASSERT_EQ(b.GetPixel(1, 0, rgb), 1);
    EXPECT_EQ(rgb[1], 255);
    EXPECT_EQ(rgb[0], 0);
    b.UnlockPixels();
    EXPECT_FALSE(ToolboxWorldPixelMap(b.world)->locked);
}

// Dispose has to end in the same empty state whichever step came last, with no renderer bound and
// no port current.
TEST_F(OffscreenWorldTest, DisposeFromEveryState) {
    struct Case {
        const char* label;
        // A plain function pointer is enough, because none of the lambdas below captures anything.
        void (*into)(OffscreenWorld&);
    };
    const Case cases[] = {
        {"never created", [](OffscreenWorld&) {}},
        {"created", [](OffscreenWorld& b) { b.Create(4, 4, 1, 32); }},
        {"drawing", [](OffscreenWorld& b) { b.Create(4, 4, 1, -1), b.BeginDrawing(); }},
        {"locked", [](OffscreenWorld& b) { b.Create(4, 4, 1, 32), b.LockPixels(); }},
        {"temporary pixel map", [](OffscreenWorld& b) { b.Create(4, 4, 1, 16), b.InstallTemporaryPixMap(); }},
        {"copy pixel map",
         [](OffscreenWorld& b) { b.Create(4, 4, 1, 16), b.MakeCopyPixMap(nullptr, nullptr, nullptr); }},
        {"failed create", [](OffscreenWorld& b) { b.Create(0, 4, 1, 32); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OffscreenWorld b;
        c.into(b);
        b.Dispose();
        EXPECT_FALSE(b.HasWorld());
        EXPECT_EQ(b.LockedPixels(), nullptr);
        EXPECT_EQ(b.renderer, nullptr);
        EXPECT_EQ(CurrentRenderState().renderer, nullptr);
        EXPECT_EQ(ToolboxCurrentPort(), nullptr);
        b.Dispose();  // twice is harmless
    }
}

TEST_F(OffscreenWorldTest, MaskPlaneLines) {
    MaskPlane m;
    // Top, left, bottom, right again: 4 rows of 8 columns, which is the 32 bytes counted below.
    m.Init(ToolboxRect{0, 0, 4, 8});
    ASSERT_NE(m.bytes, nullptr);
    EXPECT_EQ(m.width, 8);
    EXPECT_EQ(m.height, 4);
    // The pen's x is one less than the x passed in, while y is taken as given.
    m.MoveTo(1, 0);
    EXPECT_EQ(m.penX, 0);
    EXPECT_EQ(m.penY, 0);
    m.LineTo(1, 0);
    int32_t set = 0;
    for (int32_t i = 0; i < 32; ++i) set += m.bytes[i] != 0;
    EXPECT_EQ(set, 1) << "a line to the pen's own position sets one byte";
    m.Init(ToolboxRect{0, 0, 4, 8});
    m.MoveTo(1, 0);
    m.LineTo(5, 2);
    struct Point {
        int32_t x, y;
    };
    // The line runs from (0, 0) to (4, 2) with one byte per column. Halves round up: y is 0.5 at
    // column 1 and becomes 1, and 1.5 at column 3 becomes 2.
    for (const Point p : {Point{0, 0}, Point{1, 1}, Point{2, 1}, Point{3, 2}, Point{4, 2}})
        EXPECT_EQ(m.At(p.x, p.y), 255) << p.x << "," << p.y;
    set = 0;
    for (int32_t i = 0; i < 32; ++i) set += m.bytes[i] != 0;
    // The count rules out extra bytes beside the five checked above.
    EXPECT_EQ(set, 5);
    EXPECT_EQ(m.penX, 4);
    EXPECT_EQ(m.penY, 2);
    // Far outside: held to the plane.
    m.MoveTo(-5, -5);
    // The pen stops at the last column and row, 7 and 3, so the line writes nothing outside the 32
    // bytes.
    m.LineTo(1000, 1000);
    EXPECT_EQ(m.penX, 7);
    EXPECT_EQ(m.penY, 3);
    m.Free();
    m.LineTo(2, 2);  // no bytes: nothing
    EXPECT_EQ(m.bytes, nullptr);
}

}  // namespace
