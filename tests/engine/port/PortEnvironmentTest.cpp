/*
 * Checks the one environment that belongs to the current port context: its reference count, the
 * facts about the host, the table of paths and the event callback. A startup registers with the
 * context and adds an environment reference, and a shutdown gives both back, so the tests follow
 * the two counts side by side. The path functions are static and find the environment through the
 * current context, so they fail until a startup has succeeded. Stored paths occupy global memory
 * blocks, which must all be returned once the last reference is gone.
 */
#include "engine/port/PortEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/ProcessState.h"
#include "engine/port/PortMemory.h"
#include "platform/win32/Win32DrawDibTesting.h"
#include "platform/win32/Win32Folder.h"
#include "platform/win32/Win32FolderTesting.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32MemoryTesting.h"
#include "platform/win32/Win32ScreenTesting.h"
#include "platform/win32/Win32SystemTesting.h"
#include "tests/engine/port/PortPlatformFixture.h"

namespace {

class PortEnvironmentTest : public PortPlatformTest {
protected:
    void SetUp() override {
        PortPlatformTest::SetUp();
        // Taken after the base fixture is set up, so blocks from that step aren't counted against
        // the test.
        blocksBefore_ = Win32GlobalBlockCount();
    }
    // Tests may leave several references open, so shutdown is repeated until the context is gone.
    // Only then can the block count be compared, because stored paths keep their blocks up to the
    // last release.
    void TearDown() override {
        while (GetCurrentPortContext()) PortEnvironmentShutdown();
        EXPECT_EQ(Win32GlobalBlockCount(), blocksBefore_) << "every path block was returned";
        ResetAllProcessState();
        PortPlatformTest::TearDown();
    }

    PortEnvironment* Environment() { return CurrentPortEnvironment(); }

    static PathSpec Path(const char* text) {
        PathSpec path;
        path.Assign(text);
        return path;
    }

    size_t blocksBefore_ = 0;
};

TEST_F(PortEnvironmentTest, NothingWorksWithoutAContext) {
    const PathSpec path = Path("C:\\a.txt");
    PathSpec destination;
    EXPECT_FALSE(PortEnvironmentCreate(0, 0, nullptr));
    EXPECT_FALSE(PortEnvironmentAddReference(0));
    EXPECT_FALSE(PortEnvironmentExists());
    EXPECT_FALSE(HasPortEnvironment());
    EXPECT_FALSE(PortEnvironment::AddPath(1, 1, &path));
    EXPECT_FALSE(PortEnvironment::RemovePath(1));
    EXPECT_EQ(PortEnvironment::GetPath(1), nullptr);
    EXPECT_FALSE(PortEnvironment::CopyPath(1, &destination));
    EXPECT_EQ(PortEnvironment::LastPath(), nullptr);
    // Id 0 is the answer for failure, so it can't serve as a usable id.
    EXPECT_EQ(PortEnvironment::FindFreeId(), 0u);
    // False here doesn't mean that paths are stored. Without an environment there is no table to
    // call empty.
    EXPECT_FALSE(PortEnvironment::IsPathTableEmpty());
    EXPECT_FALSE(PortEnvironmentDispatch(1, 1));
    EXPECT_FALSE(PortEnvironmentRelease());
    EXPECT_FALSE(PortEnvironmentShutdown());
}

TEST_F(PortEnvironmentTest, ReferencesShareOneEnvironmentFilledOnce) {
    // The host values must be set before the startup, since the first reference reads them.
    Win32SetProcessorCount(2);
    Win32SetScreenBitsPerPixel(16);
    ASSERT_TRUE(PortEnvironmentStartup(0, -1));
    PortEnvironment* first = Environment();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->referenceCount, 1u);
    EXPECT_EQ(first->osKind, kPortOSWindowsNT);
    EXPECT_EQ(first->processorCount, 2u);
    EXPECT_EQ(first->screenBitsPerPixel, 16u);
    EXPECT_NE(first->drawDib, nullptr);
    EXPECT_TRUE(PortEnvironment::IsPathTableEmpty()) << "owner 0 stores no path";

    // A changed value makes a second reading visible: if the facts were filled again, the count
    // would become 4.
    Win32SetProcessorCount(4);
    ASSERT_TRUE(PortEnvironmentStartup(0, -1));
    EXPECT_EQ(Environment(), first);
    EXPECT_EQ(first->referenceCount, 2u);
    EXPECT_EQ(first->processorCount, 2u) << "only the first reference fills the facts";
    EXPECT_EQ(Win32OpenDrawDibCount(), 1) << "DrawDib is opened once";
    EXPECT_EQ(GetCurrentPortContext()->registrationCount, 2u);

    EXPECT_TRUE(PortEnvironmentShutdown());
    // One reference is left, so the pointer is still good here. After the next shutdown it must
    // not be used any more.
    EXPECT_EQ(first->referenceCount, 1u);
    EXPECT_EQ(Win32OpenDrawDibCount(), 1);
    EXPECT_TRUE(PortEnvironmentShutdown());
    EXPECT_EQ(Win32OpenDrawDibCount(), 0);
    EXPECT_EQ(GetCurrentPortContext(), nullptr);
    EXPECT_FALSE(PortEnvironmentShutdown()) << "nothing left to release";
}

TEST_F(PortEnvironmentTest, WithoutAScreenTheDepthIsZeroAndDrawDibIsOptional) {
    // A missing screen must not fail the startup. The depth becomes 0 and the DrawDib handle stays
    // null, so users of the handle have to check it.
    Win32SetScreenDCAvailable(false);
    ASSERT_TRUE(PortEnvironmentStartup(0, 0));
    EXPECT_EQ(Environment()->screenBitsPerPixel, 0u);
    EXPECT_EQ(Environment()->drawDib, nullptr);
}

TEST_F(PortEnvironmentTest, OperatingSystemKinds) {
    struct Case {
        uint32_t version;
        uint32_t kind;
    };
    // The top bit separates the NT line from the others, and the low byte is the major version.
    // 0x05650004 and 0xC0000A04 both have major version 4, but only the second has the top bit, so
    // it is Windows 95. 0x80000003 has the bit with major version 3, which makes it Win32s.
    const Case cases[] = {{0x05650004, kPortOSWindowsNT},
                          {0x0A280105, kPortOSWindowsNT},
                          {0x80000003, kPortOSWin32s},
                          {0xC0000A04, kPortOSWindows95}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version);
        Win32SetVersion(c.version);
        EXPECT_EQ(PortOSKind(), c.kind);
    }
}

TEST_F(PortEnvironmentTest, AnOwnersFirstStartStoresTheExecutablesPath) {
    Win32SetModuleFileName("C:\\Voriz\\Host.exe");
    ASSERT_TRUE(PortEnvironmentStartup(7, 0));
    // The same owner starts twice, which adds a reference but must not store the executable's path
    // again.
    ASSERT_TRUE(PortEnvironmentStartup(7, 0));
    PathSpec* executable = PortEnvironment::GetPath(kPortExecutablePathId);
    ASSERT_NE(executable, nullptr);
    EXPECT_STREQ(executable->Path(), "C:\\Voriz\\Host.exe");
    // The first path went into entry 0. Owner 0 in entry 1 shows that this entry is still free.
    EXPECT_EQ(Environment()->paths[1].owner, 0u) << "the second start adds nothing";
    EXPECT_EQ(PortEnvironment::LastPath(), executable);
    // Drops one of the two references, so the environment and its path remain.
    EXPECT_TRUE(PortEnvironmentRelease());
    EXPECT_NE(PortEnvironment::GetPath(kPortExecutablePathId), nullptr) << "kept until the last release";
}

TEST_F(PortEnvironmentTest, PathTableKeepsEntriesPacked) {
    ASSERT_TRUE(PortEnvironmentStartup(0, 0));
    const PathSpec a = Path("C:\\a.txt");
    const PathSpec b = Path("D:\\dir\\b.obj");
    EXPECT_TRUE(PortEnvironment::IsPathTableEmpty());
    EXPECT_EQ(PortEnvironment::FindFreeId(), kPortFirstFreePathId);
    EXPECT_TRUE(PortEnvironment::AddPath(1, 25100, &a));
    EXPECT_FALSE(PortEnvironment::AddPath(1, 25100, &b)) << "same owner and id";
    // An entry is unique by owner and id together, but lookup goes by id alone. With two owners
    // under 25100, GetPath finds the one that was added first.
    EXPECT_TRUE(PortEnvironment::AddPath(2, 25100, &b)) << "same id, another owner";
    EXPECT_FALSE(PortEnvironment::AddPath(0, 5, &a)) << "owner 0 marks free entries";
    EXPECT_FALSE(PortEnvironment::AddPath(1, 5, nullptr));
    // 25100 is the first id that FindFreeId hands out, so once it is taken the answer is 25101.
    EXPECT_EQ(PortEnvironment::FindFreeId(), kPortFirstFreePathId + 1);
    EXPECT_STREQ(PortEnvironment::GetPath(25100)->Path(), "C:\\a.txt") << "the first entry with the id";

    // Removal goes by id alone too and takes the first match, here owner 1's. The path of owner 2
    // then moves from entry 1 to entry 0, so an entry's index is no lasting handle to a path.
    EXPECT_TRUE(PortEnvironment::RemovePath(25100));
    EXPECT_STREQ(PortEnvironment::GetPath(25100)->Path(), "D:\\dir\\b.obj");
    EXPECT_EQ(Environment()->paths[0].owner, 2u) << "later entries move down";
    EXPECT_EQ(PortEnvironment::LastPath(), PortEnvironment::GetPath(25100)) << "one path left";

    PathSpec destination;
    // Set to a value that differs from the stored path's, so that an overwrite by CopyPath would
    // show.
    destination.valid = 0;
    EXPECT_TRUE(PortEnvironment::CopyPath(25100, &destination));
    EXPECT_STREQ(destination.Path(), "D:\\dir\\b.obj");
    EXPECT_EQ(destination.valid, 0) << "the valid byte is the caller's";
    EXPECT_FALSE(PortEnvironment::CopyPath(99, &destination));
    EXPECT_FALSE(PortEnvironment::CopyPath(25100, nullptr));
    EXPECT_FALSE(PortEnvironment::RemovePath(99));
    EXPECT_TRUE(PortEnvironment::RemovePath(25100));
    EXPECT_TRUE(PortEnvironment::IsPathTableEmpty());
}

TEST_F(PortEnvironmentTest, EmptyAndOverlongPathsAreStored) {
    ASSERT_TRUE(PortEnvironmentStartup(0, 0));
    const PathSpec empty = Path("");
    EXPECT_TRUE(PortEnvironment::AddPath(1, 1, &empty));
    ASSERT_NE(PortEnvironment::GetPath(1), nullptr);
    EXPECT_STREQ(PortEnvironment::GetPath(1)->Path(), "");
    EXPECT_EQ(PortEnvironment::GetPath(1)->valid, 1) << "an empty path is a path";

    PathSpec overlong;
    std::memset(overlong.path, 'a', sizeof overlong.path);  // no room left for the NUL
    // The path is accepted but stored as an empty string with valid 0. A true result therefore
    // doesn't promise a usable path. The valid byte separates this case from the really empty path
    // above, which has 1.
    EXPECT_TRUE(PortEnvironment::AddPath(1, 2, &overlong));
    ASSERT_NE(PortEnvironment::GetPath(2), nullptr);
    EXPECT_STREQ(PortEnvironment::GetPath(2)->Path(), "");
    EXPECT_EQ(PortEnvironment::GetPath(2)->valid, 0);
}

TEST_F(PortEnvironmentTest, TableHolds256PathsAndAFailedAllocationChangesNothing) {
    ASSERT_TRUE(PortEnvironmentStartup(0, 0));
    const PathSpec path = Path("C:\\p");
    // Ids equal to the entry's index plus 1 fill the table exactly, so the next add finds no free
    // entry.
    for (uint32_t id = 1; id <= kPortPathTableSize; ++id) ASSERT_TRUE(PortEnvironment::AddPath(1, id, &path)) << id;
    EXPECT_FALSE(PortEnvironment::AddPath(1, 1000, &path)) << "full";
    EXPECT_TRUE(PortEnvironment::RemovePath(1));
    // Removing entry 0 moves the other 255 down by one. Without the clearing, the last entry would
    // remain as a second copy of id 256, and the table would still look full.
    EXPECT_EQ(Environment()->paths[kPortPathTableSize - 1].id, 0u) << "the last entry is cleared";
    EXPECT_EQ(PortEnvironment::LastPath(), PortEnvironment::GetPath(kPortPathTableSize));
    // Only one allocation fails. The same owner and id must be accepted on the retry below, which
    // would be refused as a duplicate if the failed attempt had left an entry behind.
    Win32FailGlobalAllocations(1);
    EXPECT_FALSE(PortEnvironment::AddPath(1, 1000, &path));
    EXPECT_EQ(PortEnvironment::GetPath(1000), nullptr);
    EXPECT_TRUE(PortEnvironment::AddPath(1, 1000, &path));
}

int gCalls = 0;
int32_t gFirst = 0;
int32_t gSecond = 0;
bool gNestedResult = true;
void EventCallback(int32_t first, int32_t second) {
    ++gCalls;
    gFirst = first;
    gSecond = second;
    // Dispatches again from inside the callback. If this weren't refused, the callback would call
    // itself without end. The result starts as true, so false proves the refusal.
    gNestedResult = PortEnvironmentDispatch(first, second);
}

TEST_F(PortEnvironmentTest, DispatchCallsTheCallbackOnceAtATime) {
    ASSERT_TRUE(PortEnvironmentStartupWithSettings(0, 0, 0, nullptr, nullptr, EventCallback, nullptr));
    gCalls = 0;
    EXPECT_FALSE(PortEnvironmentDispatch(1, 0)) << "second 0";
    EXPECT_TRUE(PortEnvironmentDispatch(3, 4));
    // It also shows that the dispatch with second 0 never reached the callback, since the count
    // started at 0.
    EXPECT_EQ(gCalls, 1) << "the nested dispatch was refused";
    EXPECT_FALSE(gNestedResult);
    EXPECT_EQ(gFirst, 3);
    EXPECT_EQ(gSecond, 4);
    EXPECT_TRUE(PortEnvironmentDispatch(5, 6)) << "the busy flag is cleared again";
    EXPECT_EQ(gCalls, 2);
}

TEST_F(PortEnvironmentTest, StartVariantsAndAttachedContexts) {
    ASSERT_TRUE(PortEnvironmentStartupWithSettings(0, 0, 5000, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(GetCurrentPortContext()->budget, 5000);
    EXPECT_EQ(Environment()->eventCallback, nullptr);
    const PortContextSettings settings{9000, nullptr, nullptr, nullptr};
    // The 9000 is dropped without an error, because the context was already set up with 5000.
    ASSERT_TRUE(PortEnvironmentStartupWithContextSettings(&settings, 0));
    EXPECT_EQ(GetCurrentPortContext()->budget, 5000) << "only the first registrant sets the context";
    EXPECT_EQ(Environment()->referenceCount, 2u);
    ASSERT_TRUE(PortEnvironmentAddReference(0));
    EXPECT_EQ(Environment()->referenceCount, 3u);
    EXPECT_EQ(GetCurrentPortContext()->registrationCount, 2u) << "adding a reference registers nothing";

    PortContext* context = GetCurrentPortContext();
    // Attaching raises both counts. Environment references and context registrations go 1 and 1, 2
    // and 2, 3 and 2, then 4 and 3. The release and the shutdown below together take off two
    // references and one registration, which leaves 2 and 2.
    EXPECT_TRUE(PortEnvironmentAttachContext(context));
    EXPECT_EQ(Environment()->referenceCount, 4u);
    EXPECT_EQ(context->registrationCount, 3u);

    EXPECT_TRUE(PortEnvironmentRelease());
    EXPECT_TRUE(PortEnvironmentShutdownAll());
    EXPECT_EQ(Environment()->referenceCount, 2u);
    EXPECT_EQ(context->registrationCount, 2u);
}

}  // namespace
