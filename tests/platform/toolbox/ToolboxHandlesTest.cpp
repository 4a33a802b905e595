/*
 * Covers relocatable memory blocks reached through a handle, a pointer to the block's own pointer.
 * The tests follow a handle from creation through resizing and locking to disposal, and check what
 * each call returns for null, unknown or disposed handles. Resizing may move the block, so the
 * bytes must be read through the handle again afterwards; a lock forbids such a move. The
 * free-memory figure set by some tests is shared state that the fixture restores.
 */
#include "platform/toolbox/ToolboxHandles.h"
#include "platform/toolbox/ToolboxMemory.h"
#include "platform/toolbox/ToolboxMemoryTesting.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Compares the count of live handles with the count at the start rather than with zero, so handles
// held elsewhere in the process do not matter. Each test must dispose of what it creates, or the
// teardown fails it.
class ToolboxHandlesTest : public ::testing::Test {
protected:
    void SetUp() override { live_ = ToolboxLiveHandleCount(); }
    void TearDown() override {
        ToolboxSetFreeMemoryFigure(-1, 0);
        EXPECT_EQ(ToolboxLiveHandleCount(), live_);  // no handle leaked
    }
    int32_t live_ = 0;
};

TEST_F(ToolboxHandlesTest, NewHandleIsAZeroedBlockOfItsSize) {
    ToolboxHandle h = ToolboxNewHandle(10);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(*h, nullptr);
    EXPECT_TRUE(ToolboxIsHandle(h));
    EXPECT_EQ(ToolboxGetHandleSize(h), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ((*h)[i], 0);
    ToolboxDisposeHandle(h);
    EXPECT_FALSE(ToolboxIsHandle(h));

    // Size zero is valid and yields a real handle that needs disposal; a negative size yields
    // null.
    ToolboxHandle empty = ToolboxNewHandle(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(ToolboxGetHandleSize(empty), 0);
    ToolboxDisposeHandle(empty);
    EXPECT_EQ(ToolboxNewHandle(-1), nullptr);
}

TEST_F(ToolboxHandlesTest, ResizingKeepsBytesAndRespectsTheLock) {
    ToolboxHandle h = ToolboxNewHandle(4);
    std::memcpy(*h, "abcd", 4);

    EXPECT_EQ(ToolboxSetHandleSize(h, 2), 0);  // shrink in place
    EXPECT_EQ(ToolboxGetHandleSize(h), 2);
    // Bytes cut off by a shrink do not come back: "cd" has been replaced by zeros.
    EXPECT_EQ(ToolboxSetHandleSize(h, 4), 0);  // regrow within the block: new bytes are zero
    EXPECT_EQ(std::memcmp(*h, "ab\0\0", 4), 0);

    // Under a lock, growth that would move the block is refused and the address stays the same,
    // while shrinking in place goes through.
    ToolboxLockHandle(h);
    EXPECT_TRUE(ToolboxHandleIsLocked(h));
    char* before = *h;
    EXPECT_EQ(ToolboxSetHandleSize(h, 1000), kToolboxMemoryLocked);  // would move
    EXPECT_EQ(*h, before);
    EXPECT_EQ(ToolboxSetHandleSize(h, 3), 0);                       // shrinking is fine
    ToolboxUnlockHandle(h);
    EXPECT_FALSE(ToolboxHandleIsLocked(h));

    EXPECT_EQ(ToolboxSetHandleSize(h, 1000), 0);
    EXPECT_EQ(ToolboxGetHandleSize(h), 1000);
    // Once unlocked the block may move, but the three bytes it held go along and the added ones
    // are zero.
    EXPECT_EQ(std::memcmp(*h, "ab\0", 3), 0);
    EXPECT_EQ((*h)[999], 0);
    EXPECT_EQ(ToolboxSetHandleSize(h, -1), kToolboxMemoryFull);
    ToolboxDisposeHandle(h);
}

TEST_F(ToolboxHandlesTest, NullAndUnknownHandlesAreHarmless) {
    char* stray = nullptr;
    // A non-null address that was never handed out as a handle; calls must recognise it as
    // unknown.
    ToolboxHandle unknown = &stray;
    for (ToolboxHandle h : {ToolboxHandle(nullptr), unknown}) {
        EXPECT_FALSE(ToolboxIsHandle(h));
        EXPECT_EQ(ToolboxGetHandleSize(h), 0);
        EXPECT_EQ(ToolboxSetHandleSize(h, 8), kToolboxNilHandle);
        ToolboxLockHandle(h);
        EXPECT_FALSE(ToolboxHandleIsLocked(h));
        ToolboxUnlockHandle(h);
        ToolboxDisposeHandle(h);
    }
    ToolboxHandle h = ToolboxNewHandle(1);
    ToolboxDisposeHandle(h);
    ToolboxDisposeHandle(h);  // a second dispose does nothing
}

TEST_F(ToolboxHandlesTest, HeapFigureLimitsHandles) {
    ToolboxSetFreeMemoryFigure(100, 0);
    EXPECT_EQ(ToolboxNewHandle(200), nullptr);
    ToolboxHandle h = ToolboxNewHandle(50);
    ASSERT_NE(h, nullptr);
    // A failed resize leaves the old size, and the handle still needs disposal.
    EXPECT_EQ(ToolboxSetHandleSize(h, 200), kToolboxMemoryFull);
    EXPECT_EQ(ToolboxGetHandleSize(h), 50);
    ToolboxDisposeHandle(h);
}

TEST_F(ToolboxHandlesTest, CopyBytesAndHandleDone) {
    char bytes[8] = "abcdefg";
    // Source and destination overlap by two bytes. A plain forward copy would reread bytes it had
    // just written and give "abababg".
    ToolboxCopyBytes(bytes, bytes + 2, 4);
    EXPECT_STREQ(bytes, "ababcdg") << "overlapping ranges copy as if through a buffer";
    // A null end or a count of zero or less turns the copy into a no-op.
    ToolboxCopyBytes(bytes, nullptr, 4);
    ToolboxCopyBytes(nullptr, bytes, 4);
    ToolboxCopyBytes(bytes + 1, bytes, 0);
    ToolboxCopyBytes(bytes + 1, bytes, -5);
    EXPECT_STREQ(bytes, "ababcdg");

    ToolboxHandle h = ToolboxNewHandle(4);
    ToolboxLockHandle(h);
    // Clears the lock; disposing of the handle is still left to the caller.
    ToolboxHandleDone(h);
    EXPECT_FALSE(ToolboxHandleIsLocked(h));
    ToolboxHandleDone(nullptr);
    ToolboxDisposeHandle(h);
}

}  // namespace
