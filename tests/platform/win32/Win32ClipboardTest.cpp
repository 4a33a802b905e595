/*
 * Exercises the clipboard through its Win32 calls and uses counters from the testing headers to
 * see what it owns. One test follows the chain of viewers; the other two hand over global memory
 * blocks and bitmaps. Those two need the clipboard open before data is accepted, and compare
 * object counts to show when ownership passes and when a replaced or emptied object is destroyed.
 */
#include "platform/win32/Win32Clipboard.h"

#include <gtest/gtest.h>

#include "platform/win32/Win32ClipboardTesting.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32GdiTesting.h"
#include "platform/win32/Win32MemoryTesting.h"
#include "tests/platform/win32/Win32UserFixture.h"

namespace {

using Win32ClipboardTest = Win32UserTest;

// Turns small numbers into distinct handles; the chain test only compares them, so no window has
// to exist.
HWND Window(uintptr_t n) { return reinterpret_cast<HWND>(n); }

TEST_F(Win32ClipboardTest, ViewerChainNewestFirst) {
    EXPECT_EQ(SetClipboardViewer(Window(1)), nullptr) << "first viewer: no next";
    EXPECT_EQ(SetClipboardViewer(Window(2)), Window(1));
    EXPECT_EQ(Win32ClipboardViewers(), (std::vector<HWND>{Window(2), Window(1)}));
    EXPECT_TRUE(ChangeClipboardChain(Window(1), nullptr));
    EXPECT_FALSE(ChangeClipboardChain(Window(1), nullptr)) << "no longer in the chain";
    EXPECT_EQ(Win32ClipboardViewers(), std::vector<HWND>{Window(2)});
}

TEST_F(Win32ClipboardTest, DataBelongsToTheClipboard) {
    const size_t blocksBefore = Win32GlobalBlockCount();
    HGLOBAL first = GlobalAlloc(GHND, 16);
    EXPECT_EQ(SetClipboardData(CF_TEXT, first), nullptr) << "the clipboard is not open";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_EQ(SetClipboardData(CF_TEXT, first), first);
    HGLOBAL second = GlobalAlloc(GHND, 8);
    EXPECT_EQ(SetClipboardData(CF_TEXT, second), second);
    // Two blocks were allocated and both were handed over, so one above the start means the first
    // is gone.
    EXPECT_EQ(Win32GlobalBlockCount(), blocksBefore + 1) << "the replaced block is freed";
    EXPECT_EQ(GetClipboardData(CF_TEXT), second);
    Win32SetClipboardRefusesData(true);
    HGLOBAL refused = GlobalAlloc(GHND, 8);
    EXPECT_EQ(SetClipboardData(CF_HDROP, refused), nullptr);
    // A refused block still belongs to the caller. Without this call the final count would be one
    // too high.
    GlobalFree(refused);
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(Win32GlobalBlockCount(), blocksBefore);
}

TEST_F(Win32ClipboardTest, ABitmapIsFormatTwoAndBelongsToTheClipboard) {
    HDC screenLike = CreateCompatibleDC(nullptr);
    HBITMAP first = CreateCompatibleBitmap(screenLike, 3, 2);
    HBITMAP second = CreateCompatibleBitmap(screenLike, 4, 4);
    DeleteDC(screenLike);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(SetClipboardData(CF_BITMAP, first), nullptr) << "the clipboard is not open";
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The refusal leaves the bitmap with the caller, which is why it can still be handed over
    // below.
    EXPECT_EQ(SetClipboardData(CF_DIB, first), nullptr) << "a bitmap is format 2 only";
    HDC context = CreateCompatibleDC(nullptr);
    HGDIOBJ stock = SelectObject(context, second);
    EXPECT_EQ(SetClipboardData(CF_BITMAP, second), nullptr) << "selected into a DC";
    // Putting the stock bitmap back releases the second one, so the clipboard can take it later.
    SelectObject(context, stock);
    DeleteDC(context);
    ASSERT_EQ(SetClipboardData(CF_BITMAP, first), first);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_EQ(GetClipboardBitmap(), first);
    EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr) << "no global block";
    ASSERT_EQ(SetClipboardData(CF_BITMAP, second), second);
    EXPECT_EQ(Win32BitmapCount(), 1) << "the replaced bitmap is deleted";
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(Win32BitmapCount(), 0);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    ASSERT_TRUE(CloseClipboard());
}

}  // namespace
