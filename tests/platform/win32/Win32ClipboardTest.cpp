#include "platform/win32/Win32Clipboard.h"

#include <gtest/gtest.h>

#include "platform/win32/Win32ClipboardTesting.h"
#include "platform/win32/Win32MemoryTesting.h"
#include "tests/platform/win32/Win32UserFixture.h"

namespace {

using Win32ClipboardTest = Win32UserTest;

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
    EXPECT_EQ(Win32GlobalBlockCount(), blocksBefore + 1) << "the replaced block is freed";
    EXPECT_EQ(GetClipboardData(CF_TEXT), second);
    Win32SetClipboardRefusesData(true);
    HGLOBAL refused = GlobalAlloc(GHND, 8);
    EXPECT_EQ(SetClipboardData(CF_HDROP, refused), nullptr);
    GlobalFree(refused);
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(Win32GlobalBlockCount(), blocksBefore);
}

}  // namespace
