// The render context's frame buffer: creation, zoom, the depth buffer and
// its advancing base, clears, the depth visibility test and presentation
// through GDI, read back from window surfaces.
#include <gtest/gtest.h>

#include <vector>

#include "base/ProcessState.h"
#include "engine/port/PortContext.h"
#include "engine/port/PortEnvironment.h"
#include "platform/win32/Win32GdiTesting.h"
#include "platform/win32/Win32ScreenTesting.h"
#include "platform/win32/Win32Window.h"
#include "render/context/PixelFormat16.h"
#include "render/context/RenderContext.h"
#include "render/context/RenderState.h"
#include "render/image/DibImage.h"
#include "tests/render/RenderContextTestSupport.h"
#include "tests/render/RenderTestSupport.h"

namespace {

// Adds nothing to the shared fixture. The name only groups the tests.
class RenderContextFrameTest : public RenderContextFixture {};

TEST_F(RenderContextFrameTest, FrameBuffersTakeTheirSizeAndDepth) {
    // The screen's layout has to be set before the frame is created, because a 16-bit frame takes
    // its pixel format from it.
    Win32SetScreenBitsPerPixel(16);
    Win32SetScreen16BitLayout(5, 6, 5);
    // A size below 2 is raised to 2 in each direction, so 1 x 1 becomes 2 x 2.
    ASSERT_TRUE(context->SetFrameBuffer(1, 1, 16, nullptr, false));
    EXPECT_EQ(context->GetWidth(), 2);
    EXPECT_EQ(context->GetHeight(), 2);
    EXPECT_EQ(context->GetDepth(), 16);
    EXPECT_EQ(context->GetColorTarget()->pixelFormat, kPixelFormat565);
    // The current 16-bit format is shared state outside the context, and creating the frame
    // updates it together with the colour target.
    EXPECT_EQ(Current16BitPixelFormat().greenShift, 6u);
    ASSERT_NE(context->GetFrameImage(), nullptr);
    EXPECT_FALSE(context->GetFrameImage()->topDown) << "bottom-up";

    Win32SetScreenBitsPerPixel(32);
    ASSERT_TRUE(context->SetFrameBuffer(640, 480, 24, nullptr, false));
    // 24 is accepted as a request but stored as 32 bits per pixel.
    EXPECT_EQ(context->GetDepth(), 32);
    EXPECT_EQ(context->GetFrameRect(), (PortRect{0, 0, 640, 480}));
    const DibImage* first = context->GetFrameImage();
    ASSERT_TRUE(context->SetFrameBuffer(640, 480, 24, nullptr, false));
    EXPECT_EQ(context->GetFrameImage(), first) << "the same request keeps the image";
    // Zero and negative sizes take the same minimum as 1 and are not refused.
    ASSERT_TRUE(context->SetFrameBuffer(0, -5, 0, nullptr, false));
    EXPECT_EQ(context->GetFrameRect(), (PortRect{0, 0, 2, 2})) << "depth 0: the screen's; sizes at least 2";
    EXPECT_EQ(context->GetDepth(), 32);

    context->ReleaseFrameBuffer();
    EXPECT_EQ(context->GetFrameImage(), nullptr);
    // GetColorTarget still returns a descriptor after the release, so callers must look at its
    // valid field and not at the pointer.
    EXPECT_EQ(context->GetColorTarget()->valid, 0);
    EXPECT_FALSE(context->SetUseDrawDib(true)) << "no frame image";
    EXPECT_FALSE(context->PresentToDC(nullptr));
}

TEST_F(RenderContextFrameTest, ZoomTwoHalvesTheWindowRectangles) {
    context->SetViewportZoom(2.0f);
    EXPECT_EQ(context->GetViewportZoom(), 1.0f) << "no frame buffer: ignored";
    ASSERT_TRUE(context->SetFrameBuffer(400, 300, 32, nullptr, false));
    // Zero and negative factors leave the previous zoom in place.
    for (float refused : {0.0f, -2.0f}) {
        context->SetViewportZoom(refused);
        EXPECT_EQ(context->GetViewportZoom(), 1.0f) << refused;
    }
    context->SetViewportZoom(2.0f);
    EXPECT_EQ(context->GetViewportZoom(), 2.0f);
    // Callers speak in window units while the context stores frame pixels: 100 times zoom 2 is
    // 200. GetClipRect divides again, so the caller gets back what it set.
    context->SetClipRect(0, 0, 100, 100);
    EXPECT_EQ(context->buffers.clipRect, (PortRect{0, 0, 200, 200}));
    PortRect clip;
    context->GetClipRect(&clip);
    EXPECT_EQ(clip, (PortRect{0, 0, 100, 100}));

    // The frame's left 100 columns red, the rest blue: shown halved, the
    // window gets 50 red and 50 blue columns of 100 rows.
    HWND window = Window(160, 120);
    context->SetBackgroundColor(0.0f, 0.0f, 1.0f);
    context->ClearColor(nullptr);
    context->SetBackgroundColor(1.0f, 0.0f, 0.0f);
    // Zoomed, this is {0, 0, 100, 300}, which is taller than the 300-row frame shows through the
    // clip rectangle of 200 x 200 pixels. Halved, that clip gives the 100 x 100 area expected in
    // the window, with the colour change at column 50.
    const PortRect leftHalf{0, 0, 50, 150};  // window units, zoomed to frame pixels
    context->ClearColor(&leftHalf);
    ASSERT_TRUE(context->PresentToWindow(window, false));
    // PresentToWindow takes a DC for itself and has to give it back. The count would show one left
    // open.
    EXPECT_EQ(Win32OpenDCCount(), 0);
    ExpectWindow(window, 160, 120, {{PortRect{0, 0, 50, 100}, 0xFF0000}, {PortRect{50, 0, 100, 100}, 0x0000FF}});
}

// A larger stored value is nearer. Raising the base by 1 << 27 per clear therefore puts older
// pixels behind new ones without writing memory, as long as the depths of a frame stay within that
// step.
TEST_F(RenderContextFrameTest, DepthBaseCyclesAndExactClearsFill) {
    ASSERT_TRUE(context->SetFrameBuffer(8, 4, 32, nullptr, false));
    ASSERT_TRUE(context->CreateDepthBuffer());
    ASSERT_NE(context->GetDepthBufferBlock(), nullptr);
    EXPECT_EQ(context->GetDepthTarget()->width, 8);
    int32_t* depth = context->buffers.depthPixels;
    ASSERT_EQ(depth, context->GetDepthBufferBlock());
    // Distinct values, none of them a multiple of 1 << 27, show whether a clear wrote to the
    // buffer. The last pixel holds 1031.
    for (int32_t i = 0; i < 32; ++i) depth[i] = 1000 + i;
    for (int32_t frame = 1; frame <= 8; ++frame) {
        context->ClearDepth(nullptr);
        // Seven clears reach 7 << 27. The eighth returns to 0, and old pixels would then look
        // nearer than new ones, so this clear has to fill the buffer.
        const int32_t expected = frame == 8 ? 0 : frame << 27;
        EXPECT_EQ(context->GetDepthBase(), expected) << frame;
        // Both rasterizers hold their own copy of the base. If one were missed, lines and faces
        // would be compared on different scales.
        EXPECT_EQ(context->drawers.flatRasterizer.depthBias, expected) << frame;
        EXPECT_EQ(context->drawers.lineRasterizer.depthOffset, expected) << frame;
        EXPECT_EQ(depth[31], frame == 8 ? 0 : 1031) << "only the wrap touches the memory";
    }

    // Exact clears fill with the base; a rectangle covering the frame advances.
    context->SetIntOption(kOptionExactDepthClear, 1);
    // The partial clear below writes this base without advancing it, since the next clear arrives
    // at 5 + (1 << 27).
    context->SetDepthBase(5);
    // The bottom of 9 lies past the 4 rows and is cut to the frame, so columns 1 and 2 of rows 1
    // to 3 are written.
    const PortRect part{1, 1, 3, 9};
    context->ClearDepth(&part);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(depth[y * 8 + x], x >= 1 && x < 3 && y >= 1 ? 5 : 0) << x << "," << y;
    // A rectangle reaching beyond all edges counts as covering the frame, so it takes the
    // advancing path even with exact clears on. The memory is left alone: depth[5] is still 0
    // further down.
    const PortRect whole{-1, -1, 20, 20};
    context->ClearDepth(&whole);
    EXPECT_EQ(context->GetDepthBase(), 5 + (1 << 27));
    // Only columns 6 and 7 are inside the clip, so depth[7] receives the base and depth[5] does
    // not.
    context->SetClipRect(6, 0, 8, 4);
    context->ClearDepth(nullptr);
    EXPECT_EQ(depth[7], 5 + (1 << 27)) << "no rectangle: the clip rectangle";
    EXPECT_EQ(depth[5], 0);

    // Under zoom 2 an exact clear covers frame pixels, as the colour clear does.
    context->SetClipRectFrom(nullptr);
    context->SetViewportZoom(2.0f);
    // Under zoom 2 this clip covers the full 8 x 4 frame, so it does not cut the next clear.
    context->SetClipRect(0, 0, 4, 2);
    context->SetDepthBase(9);
    // One window unit is 2 x 2 frame pixels, at indices 0, 1, 8 and 9 in rows of 8. Index 2 is the
    // next column and index 16 the next row, and both must stay 0.
    const PortRect corner{0, 0, 1, 1};
    context->ClearDepth(&corner);
    EXPECT_EQ(depth[0], 9);
    EXPECT_EQ(depth[9], 9);
    EXPECT_EQ(depth[2], 0);
    EXPECT_EQ(depth[16], 0);

    context->ReleaseDepthBuffer();
    EXPECT_EQ(context->GetDepthTarget(), nullptr);
    EXPECT_EQ(context->GetDepthBufferBlock(), nullptr);
    // Without a depth buffer the call has to return quietly, since callers may clear each frame
    // regardless.
    context->ClearDepth(nullptr);  // nothing to clear
}

// The background as a pixel of each layout. A full channel fills its whole
// field, so white is 0xFFFF everywhere.
TEST_F(RenderContextFrameTest, ClearColorWritesTheBackgroundInEveryLayout) {
    // The code column matters only at depth 16. Grey shows each field's rounding: 0.5 gives 16 in
    // a 5-bit field and 32 in a 6-bit one, so 5-6-5 grey is 16 << 11 | 32 << 5 | 16 = 0x8410. The
    // 5-5-5 white is 0x7FFF because its top bit belongs to no field.
    struct Case {
        const char* label;
        int32_t depth, code;
        float r, g, b;
        uint32_t pixel;
    };
    const Case cases[] = {
        {"32 grey", 32, 0, 0.5f, 0.5f, 0.5f, 0xFF808080},
        {"32 red", 32, 0, 1, 0, 0, 0xFFFF0000},
        {"32 white", 32, 0, 1, 1, 1, 0xFFFFFFFF},
        {"555 grey", 16, kPixelFormat555, 0.5f, 0.5f, 0.5f, 0x4210},
        {"555 red", 16, kPixelFormat555, 1, 0, 0, 0x7C00},
        {"555 white", 16, kPixelFormat555, 1, 1, 1, 0x7FFF},
        {"565 grey", 16, kPixelFormat565, 0.5f, 0.5f, 0.5f, 0x8410},
        {"565 green", 16, kPixelFormat565, 0, 1, 0, 0x07E0},
        {"565 white", 16, kPixelFormat565, 1, 1, 1, 0xFFFF},
        {"556 grey", 16, kPixelFormat556, 0.5f, 0.5f, 0.5f, 0x8420},
        {"556 red", 16, kPixelFormat556, 1, 0, 0, 0xF800},
        {"556 blue", 16, kPixelFormat556, 0, 0, 1, 0x003F},
        {"556 white", 16, kPixelFormat556, 1, 1, 1, 0xFFFF},
        {"655 grey", 16, kPixelFormat655, 0.5f, 0.5f, 0.5f, 0x8210},
        {"655 red", 16, kPixelFormat655, 1, 0, 0, 0xFC00},
        {"655 white", 16, kPixelFormat655, 1, 1, 1, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A target set directly needs no frame buffer, which lets layouts be tested whatever the
        // screen's format is.
        ImageDescriptor target = Target(5, 3, c.depth, c.code);
        context->SetColorTarget(&target);
        context->SetBackgroundColor(c.r, c.g, c.b);
        // Column 0, column 4 and row 0 stay outside, so a fill that runs over on the left, right
        // or top changes a pixel expected to be 0.
        const PortRect rect{1, 1, 4, 3};
        context->ClearColor(&rect);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x)
                EXPECT_EQ(PixelOf(target, x, y), x >= 1 && x < 4 && y >= 1 ? c.pixel : 0u) << x << "," << y;
    }
}

// A pure red background on 5-6-5 once set green's low bit (0xF820).
TEST_F(RenderContextFrameTest, PureRedClearOn565LeavesGreenEmpty) {
    ImageDescriptor target = Target(2, 2, 16, kPixelFormat565);
    context->SetColorTarget(&target);
    context->SetBackgroundColor(1.0f, 0.0f, 0.0f);
    context->ClearColor(nullptr);
    EXPECT_EQ(PixelOf(target, 1, 1), 0xF800u);
}

TEST_F(RenderContextFrameTest, ClearColorOfOtherDepthsZeroesAndAlwaysCounts) {
    ImageDescriptor target = Target(4, 2, 24);
    // A filler other than zero is needed because the clear itself writes zeros.
    std::fill(pixels.begin(), pixels.end(), uint8_t{0x77});
    context->SetColorTarget(&target);
    const uint32_t before = context->buffers.frameCounter;
    // At three bytes per pixel, pixels 1 and 2 of the first row are bytes 3 to 8. Bytes 0 and 9
    // are the nearest pixels on each side and keep the filler.
    const PortRect rect{1, 0, 3, 1};
    context->ClearColor(&rect);
    EXPECT_EQ(context->buffers.frameCounter, before + 1);
    EXPECT_EQ(pixels[0], 0x77);
    EXPECT_EQ(pixels[3], 0);
    EXPECT_EQ(pixels[8], 0);
    EXPECT_EQ(pixels[9], 0x77);
    // Nothing of this rectangle is on the target, yet the frame counter advances, so it counts
    // calls and not pixels written.
    const PortRect outside{10, 10, 20, 20};
    context->ClearColor(&outside);
    EXPECT_EQ(context->buffers.frameCounter, before + 2);
}

TEST_F(RenderContextFrameTest, IsRectVisibleScansCoarseToFine) {
    // Covers columns 2 to 9 and all 16 rows of the frame set up below.
    const PortRect rect{2, 0, 10, 16};
    EXPECT_EQ(context->IsRectVisible(&rect, 1.0f, 1, 0), 0) << "no frame: an empty rectangle";
    ASSERT_TRUE(context->SetFrameBuffer(16, 16, 32, nullptr, false));
    EXPECT_EQ(context->IsRectVisible(&rect, 1.0f, 1, 0), 1) << "no depth buffer";
    ASSERT_TRUE(context->CreateDepthBuffer());
    int32_t* depth = context->buffers.depthPixels;
    // Everything stored nearer (2.0) than the tested depth (1.0).
    std::fill_n(depth, 256, 2 << 27);
    EXPECT_EQ(context->IsRectVisible(&rect, 1.0f, 1, 0), 0);
    // With the test off, the stored depths do not matter and a rectangle on the frame counts as
    // visible.
    EXPECT_EQ(context->IsRectVisible(&rect, 1.0f, 0, 0), 1) << "test 0";
    EXPECT_EQ(context->IsRectVisible(&rect, 3.0f, 1, 6), 1) << "nearer than all";
    const PortRect empty{4, 4, 4, 8};
    // An empty rectangle is not visible even with the test off, so emptiness is decided first.
    EXPECT_EQ(context->IsRectVisible(&empty, 3.0f, 0, 0), 0);

    // One farther pixel on row `row`: found at the levels that visit it.
    struct Case {
        int32_t row;
        // The results match a scan of every (1 << level)th row: row 4 is found up to level 2, row
        // 8 up to level 3, and from level 4 on only row 0 of these 16 is seen. A coarse level can
        // therefore miss a visible pixel.
        int32_t levels[8];  // expected for levels -1 to 6
    };
    const Case cases[] = {
        {0, {1, 1, 1, 1, 1, 1, 1, 1}},  // the top row: every level
        {4, {1, 1, 1, 1, 0, 0, 0, 0}},
        {8, {1, 1, 1, 1, 1, 0, 0, 0}},
        {5, {1, 1, 0, 0, 0, 0, 0, 0}},  // odd: level 0 (and below, scanned as 0)
    };
    for (const Case& c : cases) {
        std::fill_n(depth, 256, 2 << 27);
        // Column 9 is the last one inside the rectangle, so a scan stopping one column early would
        // miss it. Zero is farther than the tested 1.0.
        depth[c.row * 16 + 9] = 0;
        for (int32_t level = -1; level <= 6; ++level)
            EXPECT_EQ(context->IsRectVisible(&rect, 1.0f, 1, level), c.levels[level + 1])
                << "row " << c.row << " level " << level;
        // Above level 6 the answer is 0 even for a farther pixel in row 0, which the lower levels
        // find.
        EXPECT_EQ(context->IsRectVisible(&rect, 1.0f, 1, 7), 0) << "level 7";
    }
    // The depth base is added to the tested depth.
    std::fill_n(depth, 256, 2 << 27);
    // The tested depth becomes 0.5 + 2.0 = 2.5, nearer than the stored 2.0. Without the base, 0.5
    // would be hidden.
    context->SetDepthBase(2 << 27);
    EXPECT_EQ(context->IsRectVisible(&rect, 0.5f, 1, 0), 1);
    context->SetDepthBase(0);
    context->SetDepthBufferEnabled(0);
    EXPECT_EQ(context->IsRectVisible(&rect, 1.0f, 1, 0), 1) << "depth buffering off";
    ImageDescriptor noPixels;
    // A target with a size but no pixels gives the separate answer 2, so callers must not treat
    // the result as a plain yes or no.
    noPixels.Init(nullptr, 64, 16, 16, 32, 32, 4, 1, 0);
    context->SetColorTarget(&noPixels);
    EXPECT_EQ(context->IsRectVisible(&rect, 1.0f, 1, 0), 2) << "no colour pixels";
}

TEST_F(RenderContextFrameTest, PresentToWindowCentredAndAtTheOrigin) {
    HWND window = Window(64, 48);
    ASSERT_TRUE(context->SetFrameBuffer(16, 8, 32, nullptr, false));
    context->SetBackgroundColor(0.0f, 1.0f, 0.0f);
    context->ClearColor(nullptr);
    // Centred: (-8 + 32, -4 + 24).
    ASSERT_TRUE(context->PresentToWindow(window, true));
    ExpectWindow(window, 64, 48, {{PortRect{24, 20, 40, 28}, 0x00FF00}});
    ClearWindow(window, 64, 48);
    // The origin applies to the uncentred present: a 16 x 8 frame at (5, 3) ends at (21, 11).
    context->SetOutputOrigin(5, 3);
    ASSERT_TRUE(context->PresentToWindow(window, false));
    ExpectWindow(window, 64, 48, {{PortRect{5, 3, 21, 11}, 0x00FF00}});
    ClearWindow(window, 64, 48);
    context->SetOutputOrigin(0, 0);

    // Zoom 2: a 32 x 16 frame shows as 16 x 8, centred by that size.
    ASSERT_TRUE(context->SetFrameBuffer(32, 16, 32, nullptr, false));
    // The zoom is set after the frame buffer because it is ignored without one.
    context->SetViewportZoom(2.0f);
    context->SetBackgroundColor(0.0f, 0.0f, 1.0f);
    context->ClearColor(nullptr);
    ASSERT_TRUE(context->PresentToWindow(window, true));
    ExpectWindow(window, 64, 48, {{PortRect{24, 20, 40, 28}, 0x0000FF}});
    EXPECT_EQ(Win32OpenDCCount(), 0);

    // An empty clip rectangle presents nothing and gives the DC back.
    ClearWindow(window, 64, 48);
    // Presenting nothing still counts as success, and this early way out must also release the DC
    // it took.
    context->SetClipRect(3, 3, 3, 3);
    EXPECT_TRUE(context->PresentToWindow(window, true));
    EXPECT_EQ(Win32OpenDCCount(), 0);
    ExpectWindow(window, 64, 48, {});
}

TEST_F(RenderContextFrameTest, PresentToDCCopiesTheClipRectangleAtTheOrigin) {
    HWND window = Window(32, 32);
    ASSERT_TRUE(context->SetFrameBuffer(8, 8, 32, nullptr, false));
    context->SetBackgroundColor(1.0f, 0.0f, 0.0f);
    context->ClearColor(nullptr);
    // The clip rectangle keeps its place within the frame: {2, 2, 6, 5} moved by (10, 20) is {12,
    // 22, 16, 25}. It is not shifted up to the origin itself.
    context->SetClipRect(2, 2, 6, 5);
    context->SetOutputOrigin(10, 20);
    HDC dc = GetDC(window);
    ASSERT_TRUE(context->PresentToDC(dc));
    // The DC belongs to the caller here, so the test releases it and then checks that PresentToDC
    // left no other one open.
    ReleaseDC(window, dc);
    ExpectWindow(window, 32, 32, {{PortRect{12, 22, 16, 25}, 0xFF0000}});
    EXPECT_EQ(Win32OpenDCCount(), 0);
}

TEST_F(RenderContextFrameTest, DrawDibModeAndSixteenBitFramesThroughGdi) {
    HWND window = Window(16, 16);
    // The DrawDib part runs with the port context and environment in place. They are released in
    // reverse order at the end, after the frame buffer.
    ASSERT_TRUE(PortContextSetup(0, nullptr, nullptr, nullptr));
    ASSERT_TRUE(PortEnvironmentCreate(0, 1, nullptr));
    ASSERT_TRUE(context->SetFrameBuffer(4, 4, 32, nullptr, false));
    EXPECT_FALSE(context->UsesDrawDib());
    ASSERT_TRUE(context->SetUseDrawDib(true));
    EXPECT_TRUE(context->UsesDrawDib()) << "a bottom-up frame can use DrawDib";
    context->SetBackgroundColor(0.0f, 1.0f, 1.0f);
    context->ClearColor(nullptr);
    ASSERT_TRUE(context->PresentToWindow(window, false));
    ExpectWindow(window, 16, 16, {{PortRect{0, 0, 4, 4}, 0x00FFFF}});
    ClearWindow(window, 16, 16);

    // A 16-bit frame is always drawn through GDI.
    Win32SetScreenBitsPerPixel(16);
    Win32SetScreen16BitLayout(5, 6, 5);
    ASSERT_TRUE(context->SetFrameBuffer(4, 4, 16, nullptr, false));
    // The request is accepted for a 16-bit frame, but UsesDrawDib() still answers false, so the
    // return value does not tell which path draws.
    ASSERT_TRUE(context->SetUseDrawDib(true));
    context->SetBackgroundColor(1.0f, 1.0f, 1.0f);
    context->ClearColor(nullptr);
    ASSERT_TRUE(context->PresentToWindow(window, false));
    EXPECT_FALSE(context->UsesDrawDib());
    // 0xFFFF widened field by field: 31 << 3, 63 << 2, 31 << 3.
    ExpectWindow(window, 16, 16, {{PortRect{0, 0, 4, 4}, 0xF8FCF8}});
    EXPECT_EQ(Win32OpenDCCount(), 0);
    context->ReleaseFrameBuffer();
    PortEnvironmentRelease();
    PortContextRelease();
}

TEST_F(RenderContextFrameTest, TheFrameDCIsCounted) {
    // An unmatched release must not push the count below zero, or the count of 2 checked below
    // would come out wrong.
    context->ReleaseFrameDC();  // none outstanding: nothing
    EXPECT_EQ(context->GetFrameDC(), nullptr) << "no frame";
    ASSERT_TRUE(context->SetFrameBuffer(4, 4, 32, nullptr, false));
    HDC first = context->GetFrameDC();
    ASSERT_NE(first, nullptr);
    // A second request hands out the same DC and only raises the count, so each GetFrameDC needs
    // its own ReleaseFrameDC.
    EXPECT_EQ(context->GetFrameDC(), first);
    EXPECT_EQ(context->present.frameDCCount, 2);
    context->ReleaseFrameDC();
    // One holder is left, so the image must still be locked. Its lock ends only with the last
    // release.
    EXPECT_EQ(context->GetFrameImage()->dcLockCount, 1);
    context->ReleaseFrameDC();
    EXPECT_EQ(context->present.frameDCCount, 0);
    EXPECT_EQ(context->GetFrameImage()->dcLockCount, 0);
    // A DC still held goes with the frame buffer.
    ASSERT_NE(context->GetFrameDC(), nullptr);
    // Releasing the frame drops the outstanding DC along with its count, so a holder must not use
    // the DC after this.
    context->ReleaseFrameBuffer();
    EXPECT_EQ(context->present.frameDCCount, 0);
    EXPECT_EQ(context->present.frameDC, nullptr);
}

}  // namespace
