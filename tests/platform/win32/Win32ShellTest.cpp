#include "platform/win32/Win32Shell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32ShellTesting.h"
#include "tests/platform/win32/Win32UserFixture.h"

namespace {

using Win32ShellTest = Win32UserTest;

TEST_F(Win32ShellTest, DropsAnswerCountsLengthsAndCutNames) {
    const std::string longName(300, 'n');
    HDROP drop = Win32MakeDrop({"C:\\a.pz3", longName, "x"});
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(DragQueryFileA(drop, kWin32DropFileCount, nullptr, 0), 3u);
    EXPECT_EQ(DragQueryFileA(drop, 1, nullptr, 0), 300u) << "the full length, never cut";
    char buffer[8];
    EXPECT_EQ(DragQueryFileA(drop, 0, buffer, sizeof buffer), 7u);
    EXPECT_STREQ(buffer, "C:\\a.pz");
    EXPECT_EQ(DragQueryFileA(drop, 2, buffer, sizeof buffer), 1u);
    EXPECT_STREQ(buffer, "x");
    EXPECT_EQ(DragQueryFileA(drop, 3, buffer, sizeof buffer), 0u) << "no fourth name";
    DragFinish(drop);
    EXPECT_EQ(DragQueryFileA(nullptr, kWin32DropFileCount, nullptr, 0), 0u);
}

TEST_F(Win32ShellTest, MalformedDropsCountNoFilesAndStayInTheBlock) {
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        uint32_t count;
    };
    auto header = [](uint32_t offset, uint32_t wide) {
        std::vector<uint8_t> h(kWin32DropHeaderBytes, 0);
        std::memcpy(h.data(), &offset, 4);
        std::memcpy(h.data() + 16, &wide, 4);
        return h;
    };
    auto with = [](std::vector<uint8_t> h, const char* tail, size_t n) {
        h.insert(h.end(), tail, tail + n);
        return h;
    };
    const Case cases[] = {
        {"shorter than the header", std::vector<uint8_t>(10, 0), 0},
        {"offset inside the header", with(header(4, 0), "a\0\0", 3), 0},
        {"offset past the end", with(header(4000, 0), "a\0\0", 3), 0},
        {"wide names", with(header(20, 1), "a\0\0", 3), 0},
        {"name running into the end", with(header(20, 0), "abc", 3), 0},
        {"one name, no closing empty name", with(header(20, 0), "abc\0", 4), 1},
        {"two names", with(header(20, 0), "a\0b\0\0", 5), 2},
    };
    for (const Case& c : cases) {
        HGLOBAL block = GlobalAlloc(GHND, c.bytes.size());
        std::memcpy(GlobalLock(block), c.bytes.data(), c.bytes.size());
        GlobalUnlock(block);
        EXPECT_EQ(DragQueryFileA(block, kWin32DropFileCount, nullptr, 0), c.count) << c.label;
        DragFinish(block);
    }
}

TEST_F(Win32ShellTest, ShellAndHelpAreRecordedNotPerformed) {
    HWND window = reinterpret_cast<HWND>(uintptr_t{8});
    EXPECT_GT(reinterpret_cast<intptr_t>(ShellExecuteA(window, "open", "C:\\doc.pdf", nullptr, nullptr, 1)), 32);
    EXPECT_TRUE(WinHelpA(window, "VIZ.HLP", HELP_CONTEXT, 9550));
    const std::vector<Win32ShellCall> calls = Win32TakeShellCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, "ShellExecuteA");
    EXPECT_EQ(calls[0].operation, "open");
    EXPECT_EQ(calls[0].file, "C:\\doc.pdf");
    EXPECT_EQ(calls[0].show, 1);
    EXPECT_EQ(calls[1].function, "WinHelpA");
    EXPECT_EQ(calls[1].file, "VIZ.HLP");
    EXPECT_EQ(calls[1].command, HELP_CONTEXT);
    EXPECT_EQ(calls[1].data, 9550u);
    EXPECT_FALSE(Win32AcceptsDroppedFiles(window));
    DragAcceptFiles(window, true);
    EXPECT_TRUE(Win32AcceptsDroppedFiles(window));
    DragAcceptFiles(window, false);
    EXPECT_FALSE(Win32AcceptsDroppedFiles(window));
}

}  // namespace
