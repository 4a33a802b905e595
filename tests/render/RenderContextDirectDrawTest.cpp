// DirectDraw presentation, against the fake DirectDraw library
// (tests/render/ddraw) loaded from the path the render state names, and
// without a path (the GDI frame buffer and the failed flag).
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/Win32Path.h"
#include "platform/win32/Win32ScreenTesting.h"
#include "render/context/PixelFormat16.h"
#include "render/context/RenderContext.h"
#include "render/context/RenderState.h"
#include "render/image/DibImage.h"
#include "tests/render/RenderContextTestSupport.h"
#include "tests/render/ddraw/FakeDirectDraw.h"

namespace {

// Each test starts with a reset fake, the render state pointing at it and a fresh 64 x 48 window.
// Each ends by releasing the context and checking that no DirectDraw object outlived it, so a leak
// on a fallback path fails the test that caused it.
class RenderContextDirectDrawTest : public RenderContextFixture {
protected:
    void SetUp() override {
        RenderContextFixture::SetUp();
        // The fake's counters and injected results are shared by the whole process, so one test's
        // settings would otherwise reach the next.
        FakeDirectDrawReset();
        std::string path;
        // A failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(Win32HostToWinPath(VORIZ_FAKE_DIRECT_DRAW, &path));
        CurrentRenderState().directDrawLibrary = path;
        window = Window(64, 48);
    }
    void TearDown() override {
        // The context holds the surfaces and the clipper, so it has to go before the live objects
        // are counted. The pointer is then cleared so that the base TearDown does not see a
        // released context.
        if (context) context->Release();
        context = nullptr;
        EXPECT_EQ(FakeDirectDrawLiveObjects(), 0) << "every DirectDraw object was released";
        FakeDirectDrawReset();
        RenderContextFixture::TearDown();
    }
    // A frame on a back buffer of the given format.
    void DirectDrawFrame(uint32_t bits, uint32_t red, uint32_t green, uint32_t blue, int32_t width = 16,
                         int32_t height = 8) {
        // The fake must know the format before SetFrameBuffer creates the back buffer. The result
        // of that call is not returned, so tests ask IsDirectDraw() whether DirectDraw was taken.
        FakeDirectDraw().bitCount = bits;
        FakeDirectDraw().masks[0] = red;
        FakeDirectDraw().masks[1] = green;
        FakeDirectDraw().masks[2] = blue;
        // Only a 16-bit back buffer is requested as 16. A 24-bit one is still requested as 32, so
        // the mismatch comes from the surface and not from the request.
        context->SetFrameBuffer(width, height, int32_t(bits == 16 ? 16 : 32), window, true);
    }
    HWND window = nullptr;
};

// SetFrameBuffer succeeds even without DirectDraw: the caller gets a DIB and the failed flag
// records the fallback. Zero creates shows that the library was never reached.
TEST_F(RenderContextDirectDrawTest, WithoutALibraryPathTheFrameIsADib) {
    CurrentRenderState().directDrawLibrary.clear();
    ASSERT_TRUE(context->SetFrameBuffer(16, 8, 32, window, true));
    EXPECT_FALSE(context->IsDirectDraw());
    EXPECT_NE(context->GetFrameImage(), nullptr);
    EXPECT_EQ(context->present.directDrawFailed, 1);
    EXPECT_EQ(context->present.directDrawModule, nullptr);
    EXPECT_EQ(FakeDirectDraw().creates, 0);
}

// The failed flag stops a repeated request from trying DirectDraw again, and the same DIB stays in
// use. ReleaseFrameBuffer clears the flag, so the next frame buffer can try once more. A requested
// depth of 24 gives a 32-bit frame.
TEST_F(RenderContextDirectDrawTest, ATwentyFourBitScreenGivesGdiOnce) {
    Win32SetScreenBitsPerPixel(24);
    ASSERT_TRUE(context->SetFrameBuffer(640, 480, 24, window, true));
    EXPECT_FALSE(context->IsDirectDraw());
    EXPECT_EQ(context->present.directDrawFailed, 1);
    EXPECT_EQ(context->GetDepth(), 32);
    const DibImage* image = context->GetFrameImage();
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(context->SetFrameBuffer(640, 480, 24, window, true));
    EXPECT_EQ(context->GetFrameImage(), image) << "not tried again";
    EXPECT_EQ(FakeDirectDraw().creates, 0);
    context->ReleaseFrameBuffer();
    EXPECT_EQ(context->present.directDrawFailed, 0);
}

TEST_F(RenderContextDirectDrawTest, TheBackBufferBecomesTheColourTarget) {
    DirectDrawFrame(32, 0xFF0000, 0xFF00, 0xFF);
    ASSERT_TRUE(context->IsDirectDraw());
    EXPECT_EQ(context->GetFrameImage(), nullptr);
    EXPECT_EQ(context->present.directDrawFailed, 0);
    EXPECT_EQ(FakeDirectDraw().creates, 1);
    // Setting up takes one lock and gives it back at once. The colour target still has its pixel
    // pointer afterwards, as the checks below show.
    EXPECT_EQ(FakeDirectDraw().lockFlags, (std::vector<uint32_t>{DDLOCK_WAIT | DDLOCK_NOSYSLOCK}));
    EXPECT_EQ(FakeDirectDraw().unlocks, 1);
    EXPECT_FALSE(FakeDirectDrawLocked());
    const ImageDescriptor* target = context->GetColorTarget();
    EXPECT_EQ(target->width, 16);
    EXPECT_EQ(target->height, 8);
    EXPECT_EQ(target->depth, 32);
    EXPECT_TRUE(target->IsTopDown());
    ASSERT_NE(target->pixels, nullptr);
    // The rasterizer's clip rectangle follows the new frame, so drawing is limited to 16 x 8
    // without a separate call.
    EXPECT_EQ(context->drawers.flatRasterizer.clipRect, (PortRect{0, 0, 16, 8}));
    ASSERT_NE(context->present.clipper, nullptr);
    HWND bound = nullptr;
    EXPECT_EQ(context->present.clipper->GetHWnd(&bound), DD_OK);
    EXPECT_EQ(bound, window);
    // The same request keeps the back buffer.
    IDirectDrawSurface* backBuffer = context->present.backBuffer;
    // A rebuild here would replace the surface, so comparing the pointers shows that a repeated
    // request costs nothing.
    ASSERT_TRUE(context->SetFrameBuffer(16, 8, 32, window, true));
    EXPECT_EQ(context->present.backBuffer, backBuffer);

    // A colour fill, then a blit onto the window's part of the primary surface.
    context->SetBackgroundColor(1.0f, 0.0f, 0.0f);
    // Right and bottom are exclusive: pixel (2, 1) is filled and (6, 1) is not. The fill value
    // carries 0xFF in its top byte although the masks cover only the lower 24 bits.
    const PortRect rect{2, 1, 6, 4};
    context->ClearColor(&rect);
    EXPECT_EQ(FakeDirectDraw().fills, 1);
    EXPECT_EQ(FakeDirectDraw().lastFill, 0xFFFF0000u);
    EXPECT_EQ(FakeDirectDraw().lastFillRect.left, 2);
    EXPECT_EQ(FakeDirectDraw().lastFillRect.bottom, 4);
    EXPECT_EQ(PixelOf(*target, 2, 1), 0xFFFF0000u);
    EXPECT_EQ(PixelOf(*target, 6, 1), 0u);
    // The origin shifts the whole frame, so the red rectangle {2, 1, 6, 4} lands at {12, 21, 16,
    // 24} in the window.
    context->SetOutputOrigin(10, 20);
    ASSERT_TRUE(context->PresentToWindow(window, false));
    EXPECT_EQ(FakeDirectDraw().blits, 1);
    ExpectWindow(window, 64, 48, {{PortRect{12, 21, 16, 24}, 0xFF0000}});

    // Through a DC as well.
    ClearWindow(window, 64, 48);
    // The window was cleared first, so the red seen next can only come from this present.
    HDC dc = GetDC(window);
    ASSERT_TRUE(context->PresentToDC(dc));
    ReleaseDC(window, dc);
    ExpectWindow(window, 64, 48, {{PortRect{12, 21, 16, 24}, 0xFF0000}});
    // A present is refused while a lock is held, and the lock has to be given back before the
    // frame buffer is released below.
    ASSERT_TRUE(context->LockSurface());
    dc = GetDC(window);
    EXPECT_FALSE(context->PresentToDC(dc)) << "not while the surface is locked";
    ReleaseDC(window, dc);
    context->UnlockSurface();

    // Releasing the frame buffer keeps the object and the primary surface.
    context->ReleaseFrameBuffer();
    EXPECT_FALSE(context->IsDirectDraw());
    // What stays here is freed by the context's own Release, which the count in TearDown confirms.
    EXPECT_NE(context->present.primarySurface, nullptr);
    EXPECT_EQ(FakeDirectDrawBackBuffers(), 0);
}

// The flags are recorded in call order: first with DDLOCK_NOSYSLOCK, then DDLOCK_WAIT alone.
// DirectDraw stays in use because the second attempt succeeds.
TEST_F(RenderContextDirectDrawTest, AFailedNoSysLockLockRetriesWithWaitAlone) {
    FakeDirectDraw().failNoSysLock = true;
    DirectDrawFrame(32, 0xFF0000, 0xFF00, 0xFF);
    ASSERT_TRUE(context->IsDirectDraw());
    EXPECT_EQ(FakeDirectDraw().lockFlags, (std::vector<uint32_t>{DDLOCK_WAIT | DDLOCK_NOSYSLOCK, DDLOCK_WAIT}));
}

TEST_F(RenderContextDirectDrawTest, NestedLocksLockTheSurfaceOnce) {
    DirectDrawFrame(32, 0xFF0000, 0xFF00, 0xFF);
    ASSERT_TRUE(context->IsDirectDraw());
    // Setting up has already locked once, so the checks compare against these counts and not
    // against zero.
    const int32_t locks = FakeDirectDraw().locks, unlocks = FakeDirectDraw().unlocks;
    // LockFrame and LockSurface share one count. Only the step from 0 to 1 locks the surface and
    // only the step back to 0 unlocks it, whichever of the two unlock calls comes first.
    ASSERT_TRUE(context->LockFrame());
    ASSERT_TRUE(context->LockSurface());
    EXPECT_EQ(context->present.lockCount, 2);
    EXPECT_EQ(FakeDirectDraw().locks, locks + 1);
    EXPECT_TRUE(FakeDirectDrawLocked());
    context->UnlockSurface();
    EXPECT_TRUE(FakeDirectDrawLocked());
    context->UnlockFrame();
    EXPECT_FALSE(FakeDirectDrawLocked());
    EXPECT_EQ(FakeDirectDraw().unlocks, unlocks + 1);
    // One unlock too many leaves the count at 0. A count of -1 would make the next lock miss the
    // step that locks the surface.
    context->UnlockSurface();
    EXPECT_EQ(context->present.lockCount, 0);
    EXPECT_EQ(FakeDirectDraw().unlocks, unlocks + 1);
}

TEST_F(RenderContextDirectDrawTest, BackBufferPixelFormats) {
    // The code and greenShift columns are read only where directDraw is true. The reversed 5-5-5
    // case has the same bit count and green mask as the accepted one, so only the places of red
    // and blue tell them apart.
    struct Case {
        const char* label;
        uint32_t bits, red, green, blue;
        bool directDraw;
        int32_t code;
        uint32_t greenShift;
    };
    const Case cases[] = {
        {"5-6-5", 16, 0xF800, 0x07E0, 0x001F, true, kPixelFormat565, 6},
        {"5-5-5", 16, 0x7C00, 0x03E0, 0x001F, true, kPixelFormat555, 5},
        {"5-5-5 reversed", 16, 0x001F, 0x03E0, 0x7C00, false, 0, 0},
        {"24 bits", 24, 0xFF0000, 0xFF00, 0xFF, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Releasing clears the failed flag, without which a rejected case would keep the next one
        // from trying DirectDraw.
        context->ReleaseFrameBuffer();
        DirectDrawFrame(c.bits, c.red, c.green, c.blue);
        EXPECT_EQ(context->IsDirectDraw(), c.directDraw);
        EXPECT_EQ(context->present.directDrawFailed, c.directDraw ? 0 : 1);
        EXPECT_EQ(context->GetFrameImage() != nullptr, !c.directDraw) << "given up for a DIB";
        EXPECT_EQ(context->GetWidth(), 16);
        if (!c.directDraw) {
            // The rejected surface must be released as well, not just left unused behind the DIB.
            EXPECT_EQ(FakeDirectDrawBackBuffers(), 0);
            continue;
        }
        EXPECT_EQ(context->GetColorTarget()->pixelFormat, c.code);
        // The shift follows the width of the green field: 6 for mask 0x07E0, 5 for 0x03E0.
        EXPECT_EQ(Current16BitPixelFormat().greenShift, c.greenShift);
    }
    // A white fill on 5-6-5 is 0xFFFF.
    context->ReleaseFrameBuffer();
    DirectDrawFrame(16, 0xF800, 0x07E0, 0x001F);
    context->SetBackgroundColor(1.0f, 1.0f, 1.0f);
    context->ClearColor(nullptr);
    EXPECT_EQ(FakeDirectDraw().lastFill, 0xFFFFu);
}

TEST_F(RenderContextDirectDrawTest, AttachClipperWithoutAWindow) {
    // No frame buffer has been set yet, so there is nothing to attach a clipper to.
    EXPECT_FALSE(context->AttachClipper(window)) << "no primary surface";
    DirectDrawFrame(32, 0xFF0000, 0xFF00, 0xFF);
    ASSERT_NE(context->present.clipper, nullptr);
    // A null window is a valid request: it drops the present clipper and reports success. A later
    // call with a window makes a clipper again.
    EXPECT_TRUE(context->AttachClipper(nullptr));
    EXPECT_EQ(context->present.clipper, nullptr);
    EXPECT_TRUE(context->AttachClipper(window));
    EXPECT_NE(context->present.clipper, nullptr);
}

TEST_F(RenderContextDirectDrawTest, LostSurfacesAreRestoredBeforeAPresent) {
    DirectDrawFrame(32, 0xFF0000, 0xFF00, 0xFF);
    context->SetBackgroundColor(0.0f, 1.0f, 0.0f);
    context->ClearColor(nullptr);
    // In this first case a single restore is enough, and the green drawn before the loss still
    // reaches the window.
    FakeDirectDrawLoseSurfaces(true);
    ASSERT_TRUE(context->PresentToWindow(window, false));
    EXPECT_EQ(FakeDirectDraw().restores, 1);
    ExpectWindow(window, 64, 48, {{PortRect{0, 0, 16, 8}, 0x00FF00}});
    // A back buffer still lost at present time: no present this frame.
    FakeDirectDrawLoseSurfaces();
    EXPECT_FALSE(context->PresentToWindow(window, false));
    HDC dc = GetDC(window);
    EXPECT_FALSE(context->PresentToDC(dc));
    ReleaseDC(window, dc);
    // A lost surface only skips the present. DirectDraw is kept, unlike after a failed blit,
    // because the next lock can bring the surfaces back.
    EXPECT_TRUE(context->IsDirectDraw());
    ASSERT_TRUE(context->LockSurface());  // restores both
    context->UnlockSurface();
    // One restore from the first present plus the two made since.
    EXPECT_EQ(FakeDirectDraw().restores, 3);
    EXPECT_TRUE(context->PresentToWindow(window, false));
}

TEST_F(RenderContextDirectDrawTest, AFailedPresentBlitRebuildsADib) {
    // A size other than the default 16 x 8 shows that the DIB takes over the old frame's
    // dimensions.
    DirectDrawFrame(16, 0xF800, 0x07E0, 0x001F, 20, 10);
    ASSERT_TRUE(context->IsDirectDraw());
    FakeDirectDraw().blitResult = DDERR_GENERIC;
    // The present that hits the error reports failure, but it has already replaced the back buffer
    // with a DIB. The blit error stays set, so the success of the next present cannot come from
    // DirectDraw.
    EXPECT_FALSE(context->PresentToWindow(window, true));
    EXPECT_FALSE(context->IsDirectDraw());
    ASSERT_NE(context->GetFrameImage(), nullptr);
    EXPECT_EQ(context->GetFrameRect(), (PortRect{0, 0, 20, 10}));
    EXPECT_EQ(FakeDirectDrawBackBuffers(), 0);
    EXPECT_TRUE(context->PresentToWindow(window, true)) << "the DIB presents";
}

TEST_F(RenderContextDirectDrawTest, NoBackBufferDCGivesDirectDrawUp) {
    DirectDrawFrame(32, 0xFF0000, 0xFF00, 0xFF);
    // Set after the frame exists, so setting up succeeds and only the later request for a DC
    // fails. After the failed PresentToDC the context has moved to a DIB.
    FakeDirectDraw().getDCResult = DDERR_GENERIC;
    EXPECT_EQ(context->GetFrameDC(), nullptr);
    HDC dc = GetDC(window);
    EXPECT_FALSE(context->PresentToDC(dc));
    ReleaseDC(window, dc);
    EXPECT_FALSE(context->IsDirectDraw());
    EXPECT_NE(context->GetFrameImage(), nullptr);
}

TEST_F(RenderContextDirectDrawTest, FailedSetUpStepsFallBackToTheDib) {
    struct Case {
        const char* label;
        // A pointer to member lets each case make one step fail while the others keep the results
        // of a reset fake.
        DDRESULT FakeDirectDrawControl::*result;
    };
    const Case cases[] = {
        {"DirectDrawCreate", &FakeDirectDrawControl::createResult},
        {"SetCooperativeLevel", &FakeDirectDrawControl::cooperativeResult},
        {"primary surface", &FakeDirectDrawControl::primaryResult},
        {"back buffer", &FakeDirectDrawControl::backBufferResult},
        {"clipper", &FakeDirectDrawControl::clipperResult},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        context->ReleaseFrameBuffer();
        // ReleaseFrameBuffer keeps the DirectDraw object and the primary surface, so without this
        // call the create, cooperative level and primary surface steps would not run again.
        context->CloseDirectDraw();
        // Resetting after the close removes the previous case's injected error once its objects
        // are gone.
        FakeDirectDrawReset();
        FakeDirectDraw().*c.result = DDERR_GENERIC;
        ASSERT_TRUE(context->SetFrameBuffer(16, 8, 32, window, true));
        EXPECT_FALSE(context->IsDirectDraw());
        EXPECT_EQ(context->present.directDrawFailed, 1);
        EXPECT_NE(context->GetFrameImage(), nullptr);
        // Whichever step fails, no half-built back buffer may remain.
        EXPECT_EQ(FakeDirectDrawBackBuffers(), 0);
    }
}

}  // namespace
