/*
 * Checks dropped-file lists, the shell and help calls, and the per-window flag for accepting
 * drops. Drops come either from Win32MakeDrop or from hand-built memory blocks, are queried with
 * DragQueryFileA and end with DragFinish. Much of the work goes into the reading position that is
 * kept between queries, which must speed up reading in order without ever changing an answer.
 * Shell calls start no program; they leave records that the test takes and inspects.
 */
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
    // Eight bytes hold seven characters and the terminator, so the eight-character "C:\a.pz3"
    // loses its last one, and the answer is the 7 characters copied, not the full length.
    EXPECT_EQ(DragQueryFileA(drop, 0, buffer, sizeof buffer), 7u);
    EXPECT_STREQ(buffer, "C:\\a.pz");
    EXPECT_EQ(DragQueryFileA(drop, 2, buffer, sizeof buffer), 1u);
    EXPECT_STREQ(buffer, "x");
    EXPECT_EQ(DragQueryFileA(drop, 3, buffer, sizeof buffer), 0u) << "no fourth name";
    DragFinish(drop);
    EXPECT_EQ(DragQueryFileA(nullptr, kWin32DropFileCount, nullptr, 0), 0u);
}

// Names read in order resume where the last query stopped; any other order,
// another drop or a new block in the same place starts from the first name.
TEST_F(Win32ShellTest, DropNamesReadInAnyOrderAndAcrossDrops) {
    HDROP first = Win32MakeDrop({"a0", "a1", "a2", "a3"});
    HDROP second = Win32MakeDrop({"b0", "b1"});
    struct Query {
        const char* label;
        HDROP drop;
        uint32_t index;
        const char* name;  // "" for none
    };
    // The order of the rows matters, as each query starts from the position the one before it
    // left: repeats, skips, steps back, a switch of drop and an index past the end.
    const Query queries[] = {
        {"in order", first, 0, "a0"},      {"same again", first, 0, "a0"}, {"next", first, 1, "a1"},
        {"skip one", first, 3, "a3"},      {"back", first, 2, "a2"},       {"other drop", second, 1, "b1"},
        {"first drop again", first, 1, "a1"}, {"past the end", first, 4, ""}, {"after the end", first, 0, "a0"},
    };
    for (const Query& q : queries) {
        char name[8] = {};
        EXPECT_EQ(DragQueryFileA(q.drop, q.index, name, sizeof name), std::strlen(q.name)) << q.label;
        EXPECT_STREQ(name, q.name) << q.label;
        // The count is asked between name queries, so it must neither upset nor be upset by the
        // remembered position.
        EXPECT_EQ(DragQueryFileA(q.drop, kWin32DropFileCount, nullptr, 0), q.drop == first ? 4u : 2u) << q.label;
    }
    char name[8] = {};
    // Leaves the remembered position at the last name of the first drop just before it is freed. A
    // position that outlived its block would then give a wrong name for the next drop.
    ASSERT_EQ(DragQueryFileA(first, 3, name, sizeof name), 2u);
    DragFinish(first);
    DragFinish(second);
    // A new drop may get the freed block's handle; it is read as itself.
    HDROP next = Win32MakeDrop({"c0", "c1", "c2", "c3", "c4"});
    EXPECT_EQ(DragQueryFileA(next, 3, name, sizeof name), 2u);
    EXPECT_STREQ(name, "c3");
    DragFinish(next);
}

// Guards the cost as well as the answers: starting from the first name for every index would pass
// about 20 billion names in one sweep (200000 squared, halved), while resuming passes each name
// about once.
TEST_F(Win32ShellTest, EveryNameOfALargeDropReadsInOrder) {
    constexpr uint32_t kNames = 200000;
    std::vector<std::string> names;
    names.reserve(kNames);
    for (uint32_t i = 0; i < kNames; ++i) names.push_back("C:\\" + std::to_string(i) + ".pz3");
    HDROP drop = Win32MakeDrop(names);
    ASSERT_NE(drop, nullptr);
    ASSERT_EQ(DragQueryFileA(drop, kWin32DropFileCount, nullptr, 0), kNames);
    uint32_t matching = 0;
    for (uint32_t i = 0; i < kNames; ++i) {
        // The longest name, such as "C:\199999.pz3", has 13 characters, so nothing is cut here.
        char name[32] = {};
        const uint32_t length = DragQueryFileA(drop, i, nullptr, 0);
        DragQueryFileA(drop, i, name, sizeof name);
        // Counting matches gives one check at the end instead of up to 200000 failure messages.
        if (length == names[i].size() && names[i] == name) ++matching;
    }
    EXPECT_EQ(matching, kNames);
    DragFinish(drop);
}

TEST_F(Win32ShellTest, MalformedDropsCountNoFilesAndStayInTheBlock) {
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        uint32_t count;
    };
    // Builds a drop header by hand: the offset of the names goes at byte 0, the wide-character
    // flag at byte 16, and the rest stays zero.
    auto header = [](uint32_t offset, uint32_t wide) {
        std::vector<uint8_t> h(kWin32DropHeaderBytes, 0);
        std::memcpy(h.data(), &offset, 4);
        std::memcpy(h.data() + 16, &wide, 4);
        return h;
    };
    // The length is passed in because the tails contain zero bytes, where strlen would stop early.
    auto with = [](std::vector<uint8_t> h, const char* tail, size_t n) {
        h.insert(h.end(), tail, tail + n);
        return h;
    };
    // A name counts only if its terminator lies inside the block: "abc" with 3 bytes gives 0,
    // "abc" with its zero gives 1, even without the closing empty name. The lengths leave out the
    // zero the compiler adds to each literal.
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
        // The block is requested at exactly the size of the bytes, so the end of the data is also
        // the end of what may be read.
        HGLOBAL block = GlobalAlloc(GHND, c.bytes.size());
        std::memcpy(GlobalLock(block), c.bytes.data(), c.bytes.size());
        GlobalUnlock(block);
        EXPECT_EQ(DragQueryFileA(block, kWin32DropFileCount, nullptr, 0), c.count) << c.label;
        DragFinish(block);
    }
}

TEST_F(Win32ShellTest, ShellAndHelpAreRecordedNotPerformed) {
    HWND window = reinterpret_cast<HWND>(uintptr_t{8});
    // ShellExecute reports success with a value above 32; lower values are error codes.
    EXPECT_GT(reinterpret_cast<intptr_t>(ShellExecuteA(window, "open", "C:\\doc.pdf", nullptr, nullptr, 1)), 32);
    EXPECT_TRUE(WinHelpA(window, "VIZ.HLP", HELP_CONTEXT, 9550));
    // The records come back in call order, which the indexes below rely on.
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
