/*
 * Checks the resource-file calls by building files on disk, driving them through the Toolbox
 * functions and parsing the stored bytes again. The calls share process-wide state: the list of
 * open files, the current file, the last error and the live handles. An error check therefore has
 * to follow its call directly, before another call replaces the status. Two fixtures reset that
 * state around a test and compare handle counts, one using plain temporary paths and the other a
 * mapped drive letter. Ownership is the recurring theme: adding a resource gives its handle to the
 * file, while removing it gives the handle back to the caller.
 */
#include "base/ResourceFork.h"
#include "base/ProcessState.h"
#include "platform/toolbox/ResourceFileIo.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxStringList.h"
#include "tests/platform/toolbox/TempFolder.h"
#include "tests/platform/win32/Win32TestFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kTypeA = MakeFourCharCode("AAAA");
constexpr uint32_t kTypeB = MakeFourCharCode("BBBB");
// The byte-order test registers A and B but not this type, which makes it the control for data
// that must pass through unconverted.
constexpr uint32_t kTypeC = MakeFourCharCode("CCCC");

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The length comes from the handle because the block has no terminator. The handle must not be
// null, since it is dereferenced here.
std::string HandleText(ToolboxHandle h) { return std::string(*h, size_t(ToolboxGetHandleSize(h))); }

// The caller owns the result until a successful ToolboxAddResource. Empty text gives a handle of
// size zero, and a failed allocation is returned as null.
ToolboxHandle NewHandleWith(const std::string& text) {
    ToolboxHandle h = ToolboxNewHandle(int32_t(text.size()));
    if (h && !text.empty()) std::memcpy(*h, text.data(), text.size());
    return h;
}

// The name fields keep their defaults, so files built from these entries hold unnamed resources.
ResourceEntry Entry(uint32_t type, int16_t id, const std::string& data, uint8_t attributes = 0) {
    ResourceEntry e;
    e.type = type;
    e.id = id;
    e.data = Bytes(data);
    e.attributes = attributes;
    return e;
}

// Fixture for files in a temporary folder. It also acts as a leak check, because a test that
// leaves a plain handle behind fails in TearDown.
class ToolboxResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the count, so the baseline holds nothing that an earlier test
        // left in the process state.
        ResetAllProcessState();
        live_ = ToolboxLiveHandleCount();
    }
    void TearDown() override {
        // Files a test left open still own loaded handles. The reset has to drop those first, or
        // the count below would report them as leaks.
        ResetAllProcessState();
        EXPECT_EQ(ToolboxLiveHandleCount(), live_);  // no handle leaked
    }

    // Builds the file with the serializer instead of the Toolbox calls, so a test's starting file
    // does not depend on what it is testing. The check is an EXPECT because gtest's ASSERT macros
    // cannot be used in a function that returns a value.
    std::string WriteFile(const std::string& name, std::vector<ResourceEntry> entries) {
        ResourceFork fork;
        fork.entries = std::move(entries);
        std::vector<uint8_t> bytes;
        EXPECT_EQ(SerializeResourceFork(fork, bytes), ResourceForkStatus::Ok);
        const std::string path = folder_.Path(name);
        TempFolder::Write(path, bytes);
        return path;
    }

    // Parses the bytes on disk without touching the open-file list, so it shows what was really
    // stored even while the same file is open with changes in memory.
    static ResourceFork ReadFile(const std::string& path) {
        ResourceFork fork;
        EXPECT_EQ(ParseResourceFork(TempFolder::Read(path), fork), ResourceForkStatus::Ok);
        return fork;
    }

    // Success gives a reference of zero or more and makes the file current. Failure gives
    // kToolboxNoResourceFile.
    static int16_t Open(const std::string& path) { return ToolboxOpenResourceFile(LengthPrefixedName(path)); }

    TempFolder folder_;
    int32_t live_ = 0;
};

// Follows two resources through create, add, close and reopen: one named and written explicitly,
// the other empty, unnamed, with a negative id and never written.
TEST_F(ToolboxResourcesTest, AddedResourcesAreWrittenAndReadBack) {
    const std::string path = folder_.Path("new.rsr");
    ToolboxCreateResourceFile(LengthPrefixedName(path));
    ASSERT_EQ(ToolboxResourceError(), 0);
    const int16_t ref = Open(path);
    ASSERT_GE(ref, 0);
    EXPECT_EQ(ToolboxCurrentResourceFile(), ref);

    ToolboxHandle named = NewHandleWith("geometry");
    ToolboxAddResource(named, kTypeA, 13, LengthPrefixedName("ResourceGeom"));
    EXPECT_EQ(ToolboxResourceError(), 0);
    ToolboxWriteResource(named);
    EXPECT_EQ(ToolboxResourceError(), 0);
    // A zero-length resource must survive as a real entry. After reopening it is expected as a
    // handle of size 0, not as a null result.
    ToolboxHandle plain = NewHandleWith("");
    ToolboxAddResource(plain, kTypeB, -7, nullptr);
    ToolboxCloseResourceFile(ref);  // stores the unwritten one too, and disposes both handles
    EXPECT_EQ(ToolboxResourceError(), 0);
    EXPECT_FALSE(ToolboxIsHandle(named));
    EXPECT_EQ(ToolboxCurrentResourceFile(), kToolboxNoResourceFile);

    // The indexes below rely on the stored order matching the order of adding: type A with id 13
    // first, then type B with id -7.
    ResourceFork onDisk = ReadFile(path);
    ASSERT_EQ(onDisk.entries.size(), 2u);
    EXPECT_EQ(onDisk.entries[0].name, "ResourceGeom");
    EXPECT_TRUE(onDisk.entries[0].hasName);
    EXPECT_FALSE(onDisk.entries[1].hasName);
    EXPECT_EQ(onDisk.entries[1].id, -7);

    // The file was closed above, so these lookups must load from the disk and cannot be answered
    // by handles left in memory.
    ASSERT_GE(Open(path), 0);
    ToolboxHandle h = ToolboxGetResource(kTypeA, 13);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(HandleText(h), "geometry");
    EXPECT_EQ(ToolboxGetResource(kTypeA, 13), h);  // loaded once
    ToolboxReleaseResource(h);
    EXPECT_EQ(ToolboxResourceError(), 0);
    EXPECT_FALSE(ToolboxIsHandle(h));
    // This handle is left loaded on purpose of the open file, whose reset in TearDown has to
    // dispose it.
    ToolboxHandle again = ToolboxGetResourceInCurrentFile(kTypeB, -7);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ToolboxGetHandleSize(again), 0);
}

// Creating must never destroy content. A missing or zero-length file becomes an empty resource
// file, while a file with any bytes in it stays as it was and reports a duplicate, whether or not
// those bytes are a resource file.
TEST_F(ToolboxResourcesTest, CreateLeavesExistingFilesAlone) {
    const std::string resourceFile = WriteFile("have.rsr", {Entry(kTypeA, 1, "x")});
    const std::string textFile = folder_.Path("notes.txt");
    TempFolder::Write(textFile, Bytes("not a resource file"));
    const std::string emptyFile = folder_.Path("empty.rsr");
    TempFolder::Write(emptyFile, {});

    struct Case {
        const char* label;
        std::string path;
        int16_t status;
        bool becomesEmptyResourceFile;
    } cases[] = {
        {"new file", folder_.Path("fresh.rsr"), 0, true},
        {"empty file", emptyFile, 0, true},
        {"resource file", resourceFile, kToolboxDuplicateFile, false},
        {"other file", textFile, kToolboxDuplicateFile, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Taken before the call, since the refused cases compare the file byte for byte with this
        // copy.
        const std::vector<uint8_t> before = TempFolder::Read(c.path);
        ToolboxCreateResourceFile(LengthPrefixedName(c.path));
        EXPECT_EQ(ToolboxResourceError(), c.status);
        if (c.becomesEmptyResourceFile)
            EXPECT_TRUE(ReadFile(c.path).entries.empty());
        else
            EXPECT_EQ(TempFolder::Read(c.path), before);
    }
    // A null name is reported as a file that was not found, not as a duplicate or an I/O error.
    ToolboxCreateResourceFile(nullptr);
    EXPECT_EQ(ToolboxResourceError(), kToolboxFileNotFound);
}

// A valid file is opened first so that every failed open has a current file to disturb. The check
// on ref in the loop shows that a failure leaves it current.
TEST_F(ToolboxResourcesTest, BrokenFilesDoNotOpen) {
    const std::string valid = WriteFile("valid.rsr", {Entry(kTypeA, 1, "abc")});
    const std::vector<uint8_t> validBytes = TempFolder::Read(valid);
    const int16_t ref = Open(valid);
    ASSERT_GE(ref, 0);

    // The two cuts come from a file that parses, so only the missing bytes can cause the refusal.
    // Dropping the last 3 bytes damages the map at the end, and keeping only the first 9 leaves an
    // incomplete header.
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        int16_t status;
    } cases[] = {
        {"empty file", {}, kToolboxMapReadError},
        {"text", Bytes("hello, this is not a resource file"), kToolboxMapReadError},
        {"cut inside the map", std::vector<uint8_t>(validBytes.begin(), validBytes.end() - 3), kToolboxMapReadError},
        {"cut inside the header", std::vector<uint8_t>(validBytes.begin(), validBytes.begin() + 9), kToolboxMapReadError},
    };
    // Numbers the paths broken0.rsr to broken3.rsr, so no case meets the file of another.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = folder_.Path("broken" + std::to_string(n++) + ".rsr");
        TempFolder::Write(path, c.bytes);
        EXPECT_EQ(Open(path), kToolboxNoResourceFile);
        EXPECT_EQ(ToolboxResourceError(), c.status);
        EXPECT_EQ(ToolboxCurrentResourceFile(), ref);
    }
    // A path with no file has its own status, apart from the one for a file that exists but cannot
    // be read as resources.
    EXPECT_EQ(Open(folder_.Path("missing.rsr")), kToolboxNoResourceFile);
    EXPECT_EQ(ToolboxResourceError(), kToolboxFileNotFound);
    EXPECT_EQ(ToolboxOpenResourceFile(nullptr), kToolboxNoResourceFile);
}

// The open order a, b, c makes the chain c, then b, then a. All three hold type A id 1 with
// different text, so the text tells which file answered. Only b holds type B id 2.
TEST_F(ToolboxResourcesTest, SearchStartsAtTheCurrentFileAndGoesToOlderFiles) {
    const int16_t a = Open(WriteFile("a.rsr", {Entry(kTypeA, 1, "from a")}));
    const int16_t b = Open(WriteFile("b.rsr", {Entry(kTypeA, 1, "from b"), Entry(kTypeB, 2, "only b")}));
    const int16_t c = Open(WriteFile("c.rsr", {Entry(kTypeA, 1, "from c")}));
    ASSERT_TRUE(a >= 0 && b >= 0 && c >= 0);

    // With c current, type B misses in c and is found in b. The current-only lookup stops after c
    // and finds nothing. With a current, the chain has only a in it, so b's resource is out of
    // reach.
    struct Case {
        int16_t current;
        uint32_t type;
        bool currentOnly;
        const char* expected;  // null: not found
    } cases[] = {
        {c, kTypeA, false, "from c"}, {c, kTypeB, false, "only b"}, {c, kTypeB, true, nullptr},
        {b, kTypeA, false, "from b"}, {b, kTypeB, true, "only b"},  {a, kTypeA, false, "from a"},
        {a, kTypeB, false, nullptr},  // newer files are not searched
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.current) + (k.currentOnly ? " current only" : " chain"));
        ToolboxUseResourceFile(k.current);
        // Matches the ids written above: type A is stored under 1 and type B under 2.
        const int16_t id = k.type == kTypeA ? 1 : 2;
        ToolboxHandle h = k.currentOnly ? ToolboxGetResourceInCurrentFile(k.type, id) : ToolboxGetResource(k.type, id);
        if (!k.expected) {
            EXPECT_EQ(h, nullptr);
            EXPECT_EQ(ToolboxResourceError(), kToolboxResourceNotFound);
            continue;
        }
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(ToolboxResourceError(), 0);
        EXPECT_EQ(HandleText(h), k.expected);
        // Without the release, a later case for the same resource would get the handle already
        // loaded. "only b" is fetched twice, once through the chain and once from b alone.
        ToolboxReleaseResource(h);
    }
}

// The files are empty because only the order of opening matters here. The test walks the current
// file through a failed switch, a reopen and closes at different places in the list.
TEST_F(ToolboxResourcesTest, CurrentFileFollowsOpenCloseAndUse) {
    const std::string pathA = WriteFile("a.rsr", {});
    const int16_t a = Open(pathA);
    const int16_t b = Open(WriteFile("b.rsr", {}));
    const int16_t c = Open(WriteFile("c.rsr", {}));
    EXPECT_EQ(ToolboxCurrentResourceFile(), c);
    // The checks below identify a file by its reference alone, which proves something only if the
    // three differ.
    EXPECT_TRUE(a != b && b != c && a != c);

    ToolboxUseResourceFile(12345);  // unknown: nothing changes
    EXPECT_EQ(ToolboxResourceError(), kToolboxResourceFileNotFound);
    EXPECT_EQ(ToolboxCurrentResourceFile(), c);

    EXPECT_EQ(Open(pathA), a);  // already open: same reference, made current
    EXPECT_EQ(ToolboxCurrentResourceFile(), a);
    // The reopen moved the current file to a. It goes back to c so that the next close hits a file
    // that is not current.
    ToolboxUseResourceFile(c);

    ToolboxCloseResourceFile(b);  // not current
    EXPECT_EQ(ToolboxCurrentResourceFile(), c);
    ToolboxCloseResourceFile(c);  // current: the file opened before it takes over
    EXPECT_EQ(ToolboxCurrentResourceFile(), a);
    const int16_t d = Open(WriteFile("d.rsr", {}));
    // The open files are now a and then d. Making a current sets up the case where the closed file
    // has nothing older to fall back on.
    ToolboxUseResourceFile(a);
    ToolboxCloseResourceFile(a);  // the oldest: the newest left takes over
    EXPECT_EQ(ToolboxCurrentResourceFile(), d);
    ToolboxCloseResourceFile(d);
    EXPECT_EQ(ToolboxCurrentResourceFile(), kToolboxNoResourceFile);
    // A closed reference is no longer known, so closing it again reports an error instead of
    // touching another file.
    ToolboxCloseResourceFile(d);
    EXPECT_EQ(ToolboxResourceError(), kToolboxResourceFileNotFound);
    EXPECT_EQ(ToolboxGetResource(kTypeA, 1), nullptr);
}

// Removal happens in two steps: the entry leaves the open file at once, but the disk keeps it
// until the update. The protected entry must come through both unchanged.
TEST_F(ToolboxResourcesTest, RemovedResourcesLeaveTheFileOnUpdate) {
    const std::string path = WriteFile("r.rsr", {Entry(kTypeA, 1, "one"), Entry(kTypeA, 2, "two"),
                                                 Entry(kTypeB, 3, "kept", kResourceProtected)});
    const int16_t ref = Open(path);
    ToolboxHandle two = ToolboxGetResource(kTypeA, 2);
    ASSERT_NE(two, nullptr);
    ToolboxRemoveResource(two);
    EXPECT_EQ(ToolboxResourceError(), 0);
    EXPECT_TRUE(ToolboxIsHandle(two));  // now a plain handle of the caller
    EXPECT_EQ(HandleText(two), "two");
    // A removed handle is not a resource any more, so releasing it is refused and leaves it alive.
    // The dispose below is what frees it; without that, the count in TearDown would be one too
    // high.
    ToolboxReleaseResource(two);
    EXPECT_EQ(ToolboxResourceError(), kToolboxResourceNotFound);
    ToolboxDisposeHandle(two);
    EXPECT_EQ(ToolboxGetResource(kTypeA, 2), nullptr);

    // The protected attribute blocks removal. A null handle is refused with the same status.
    ToolboxHandle kept = ToolboxGetResource(kTypeB, 3);
    ToolboxRemoveResource(kept);
    EXPECT_EQ(ToolboxResourceError(), kToolboxRemoveResourceFailed);
    ToolboxRemoveResource(nullptr);
    EXPECT_EQ(ToolboxResourceError(), kToolboxRemoveResourceFailed);

    EXPECT_EQ(ReadFile(path).entries.size(), 3u);  // nothing written before the update
    ToolboxUpdateResourceFile(ref);
    EXPECT_EQ(ToolboxResourceError(), 0);
    // Three entries less the removed id 2 leaves ids 1 and 3, in their former order and with the
    // protection still stored.
    ResourceFork onDisk = ReadFile(path);
    ASSERT_EQ(onDisk.entries.size(), 2u);
    EXPECT_EQ(onDisk.entries[0].id, 1);
    EXPECT_EQ(onDisk.entries[1].id, 3);
    EXPECT_EQ(onDisk.entries[1].attributes, kResourceProtected);
    EXPECT_TRUE(ToolboxIsHandle(kept));  // updating keeps loaded resources
    ToolboxUpdateResourceFile(999);
    EXPECT_EQ(ToolboxResourceError(), kToolboxResourceFileNotFound);
}

// Shows that an update stores only what was passed to ToolboxWriteResource. Both resources are
// changed in memory, but just the first one is written.
TEST_F(ToolboxResourcesTest, OnlyWrittenChangesReachTheDisk) {
    const std::string path = WriteFile("w.rsr", {Entry(kTypeA, 1, "old"), Entry(kTypeA, 2, "same")});
    const int16_t ref = Open(path);
    ToolboxHandle changed = ToolboxGetResource(kTypeA, 1);
    // "old" has 3 bytes and "fresh" has 5, so the block must grow before the copy or it would run
    // past the end. The address is read through the handle again afterwards, because resizing may
    // move the block.
    ASSERT_EQ(ToolboxSetHandleSize(changed, 5), 0);
    std::memcpy(*changed, "fresh", 5);
    ToolboxWriteResource(changed);
    ToolboxHandle scribbled = ToolboxGetResource(kTypeA, 2);
    (*scribbled)[0] = 'X';  // never written: not stored
    ToolboxUpdateResourceFile(ref);
    ResourceFork onDisk = ReadFile(path);
    EXPECT_EQ(onDisk.entries[0].data, Bytes("fresh"));
    EXPECT_EQ(onDisk.entries[1].data, Bytes("same"));

    // A handle that was never added belongs to no file. Writing it is refused, and the caller
    // still has to dispose it.
    ToolboxHandle plain = NewHandleWith("x");
    ToolboxWriteResource(plain);
    EXPECT_EQ(ToolboxResourceError(), kToolboxResourceNotFound);
    ToolboxDisposeHandle(plain);
}

// Adding is a promise to store the bytes, even if the handle goes away before any write. Both ways
// of losing the handle are tried, and the close must still put the contents on disk.
TEST_F(ToolboxResourcesTest, ReleasingOrDisposingAnAddedResourceKeepsItsBytes) {
    const std::string path = WriteFile("k.rsr", {});
    const int16_t ref = Open(path);
    ToolboxHandle released = NewHandleWith("released");
    ToolboxAddResource(released, kTypeA, 1, nullptr);
    ToolboxReleaseResource(released);
    EXPECT_EQ(ToolboxResourceError(), 0);
    ToolboxHandle disposed = NewHandleWith("disposed");
    ToolboxAddResource(disposed, kTypeA, 2, nullptr);
    // The plain dispose call is used on a handle the file owns. Its bytes have to be kept before
    // the memory goes, just as for a release.
    ToolboxDisposeHandle(disposed);
    EXPECT_FALSE(ToolboxIsHandle(disposed));
    ToolboxCloseResourceFile(ref);

    ResourceFork onDisk = ReadFile(path);
    ASSERT_EQ(onDisk.entries.size(), 2u);
    EXPECT_EQ(onDisk.entries[0].data, Bytes("released"));
    EXPECT_EQ(onDisk.entries[1].data, Bytes("disposed"));
}

// A refused add must change nothing: the file keeps its resource, and the caller keeps its handle.
TEST_F(ToolboxResourcesTest, AddResourceRefusals) {
    ToolboxHandle orphan = NewHandleWith("o");
    ToolboxAddResource(orphan, kTypeA, 1, nullptr);  // no file open
    EXPECT_EQ(ToolboxResourceError(), kToolboxAddResourceFailed);

    // The reference is not kept, because opening already makes the file current and the reset in
    // TearDown closes it.
    Open(WriteFile("add.rsr", {Entry(kTypeA, 1, "there")}));
    ToolboxHandle loaded = ToolboxGetResource(kTypeA, 1);
    // Each row breaks one rule. The second uses a free type and id, so only the handle's existing
    // owner can cause the refusal; the third uses a free handle, so only the clash with type A id
    // 1 can.
    struct Case {
        const char* label;
        ToolboxHandle handle;
        uint32_t type;
        int16_t id;
    } cases[] = {
        {"null handle", nullptr, kTypeB, 5},
        {"already a resource", loaded, kTypeB, 6},
        {"type and id taken", orphan, kTypeA, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ToolboxAddResource(c.handle, c.type, c.id, nullptr);
        EXPECT_EQ(ToolboxResourceError(), kToolboxAddResourceFailed);
    }
    EXPECT_EQ(HandleText(ToolboxGetResource(kTypeA, 1)), "there");
    // All adds of this handle were refused, so it never passed to the file and must be disposed
    // here.
    ToolboxDisposeHandle(orphan);
}

// Records the arguments of the last callback call. The -1 values stand for "not called yet", and
// refuse makes the callback report failure.
struct CallbackLog {
    int32_t calls = 0;
    int32_t direction = -1;
    int32_t typeIndex = -1;
    int32_t size = -1;
    bool refuse = false;
};
// Global because the callback receives no context pointer through which a test could hand in its
// own log. The test must reset it before use.
CallbackLog gLog;

// Stands in for the port's byte-order conversion: reverses the whole block.
int32_t ReverseCallback(int32_t direction, int32_t typeIndex, int32_t size, void* data) {
    // Counted before the refusal is looked at, so a refused call shows up in the log as well.
    ++gLog.calls;
    gLog.direction = direction;
    gLog.typeIndex = typeIndex;
    gLog.size = size;
    // Returning 0 reports failure and leaves the data unreversed. Returning 1 reports that the
    // block was converted in place.
    if (gLog.refuse) return 0;
    auto* p = static_cast<char*>(data);
    std::reverse(p, p + size);
    return 1;
}

// Reversal makes each conversion visible: one pass turns "abc" into "cba" and a second restores
// it. The call count shows that no conversion is skipped or done twice.
TEST_F(ToolboxResourcesTest, ByteOrderCallbackRunsOnLoadAndStore) {
    gLog = CallbackLog{};
    // The callback gets a position in this array, not the type code: 0 for type A and 1 for type
    // B.
    const uint32_t types[] = {kTypeA, kTypeB};
    ToolboxSetByteOrderCallback(ReverseCallback, types, 2);
    const std::string path = WriteFile("bo.rsr", {Entry(kTypeB, 1, "abc"), Entry(kTypeC, 1, "xyz")});
    const int16_t ref = Open(path);

    ToolboxHandle b = ToolboxGetResource(kTypeB, 1);
    EXPECT_EQ(HandleText(b), "cba");
    EXPECT_EQ(gLog.calls, 1);
    EXPECT_EQ(gLog.direction, kByteOrderToMemory);
    EXPECT_EQ(gLog.typeIndex, 1);
    EXPECT_EQ(gLog.size, 3);
    EXPECT_EQ(HandleText(ToolboxGetResource(kTypeC, 1)), "xyz");  // not registered
    EXPECT_EQ(gLog.calls, 1);

    // Storing must convert a copy. The callback reverses its block in place and is called only
    // once here, yet the handle still reads "12" afterwards.
    ToolboxHandle a = NewHandleWith("12");
    ToolboxAddResource(a, kTypeA, 9, nullptr);
    ToolboxWriteResource(a);
    EXPECT_EQ(gLog.calls, 2);
    EXPECT_EQ(gLog.direction, kByteOrderToFile);
    EXPECT_EQ(gLog.typeIndex, 0);
    EXPECT_EQ(HandleText(a), "12");  // the handle keeps memory order

    // From here the callback fails. Releasing b has to work all the same, since unchanged data
    // needs no conversion; loading it again and writing a both need one and report a data error.
    gLog.refuse = true;
    ToolboxReleaseResource(b);  // unchanged: released without a store
    EXPECT_EQ(ToolboxGetResource(kTypeB, 1), nullptr);
    EXPECT_EQ(ToolboxResourceError(), kToolboxResourceDataError);
    ToolboxWriteResource(a);
    EXPECT_EQ(ToolboxResourceError(), kToolboxResourceDataError);
    // Lifted before the close, so that closing the file runs with a working callback.
    gLog.refuse = false;

    ToolboxCloseResourceFile(ref);
    ResourceFork onDisk = ReadFile(path);
    // The added resource comes last, at index 2, and holds "12" reversed, which is "21". The type
    // B entry is still "abc", as neither the failed load nor the release altered it.
    ASSERT_EQ(onDisk.entries.size(), 3u);
    EXPECT_EQ(onDisk.entries[0].data, Bytes("abc"));
    EXPECT_EQ(onDisk.entries[2].data, Bytes("21"));
    ToolboxSetByteOrderCallback(nullptr, nullptr, 0);
}

TEST_F(ToolboxResourcesTest, FailedWriteReportsAnError) {
    const std::string path = WriteFile("gone.rsr", {Entry(kTypeA, 1, "a")});
    const int16_t ref = Open(path);
    ToolboxHandle h = NewHandleWith("b");
    ToolboxAddResource(h, kTypeA, 2, nullptr);
    // The whole folder is removed, not just the file, so the update cannot simply create the file
    // again.
    std::filesystem::remove_all(std::filesystem::path(folder_.Host("gone.rsr")).parent_path());
    ToolboxUpdateResourceFile(ref);
    EXPECT_EQ(ToolboxResourceError(), kToolboxResourceIoError);
    ToolboxCloseResourceFile(ref);  // still closes
    EXPECT_EQ(ToolboxCurrentResourceFile(), kToolboxNoResourceFile);
    // The handle is disposed even though its bytes could not be stored. Closing gives up the data
    // rather than keeping the file or its memory.
    EXPECT_FALSE(ToolboxIsHandle(h));
}

// Resource files named on a mapped drive: every file call goes through the
// drive's host folder.
class ToolboxMappedResourceFileTest : public ::testing::Test {
protected:
    // The test folder resets all process state when it is made.
    void SetUp() override {
        live_ = ToolboxLiveHandleCount();
        // Made through the host side, so the folder exists before any call uses a path on the
        // mapped drive.
        folder_.MakeFolder("Voriz");
    }
    void TearDown() override {
        ResetAllProcessState();
        EXPECT_EQ(ToolboxLiveHandleCount(), live_);
    }

    // Maps drive T to a host folder. As a member it exists before SetUp runs, so the handle count
    // there is taken after its reset.
    Win32TestFolder folder_{'T'};
    int32_t live_ = 0;
};

// Uses one file under several spellings and checks through the host folder that they all reach it.
TEST_F(ToolboxMappedResourceFileTest, FilesLandInTheMappedFolder) {
    ToolboxCreateResourceFile(LengthPrefixedName("T:\\Voriz\\figure.rsr"));
    ASSERT_EQ(ToolboxResourceError(), 0);
    EXPECT_TRUE(folder_.Exists("Voriz/figure.rsr"));
    // On a POSIX host, backslashes and colons are ordinary characters in a file name. A path that
    // skipped the mapping would create a file with this literal name in the current folder.
    EXPECT_FALSE(std::filesystem::exists("T:\\Voriz\\figure.rsr"));  // nothing in the current folder
    EXPECT_FALSE(std::filesystem::exists("T:"));

    const int16_t ref = ToolboxOpenResourceFile(LengthPrefixedName("t:\\VORIZ\\Figure.RSR"));
    ASSERT_GE(ref, 0);
    // Case and the ".." step are both resolved before the comparison with the open files, so this
    // gives the existing reference instead of opening the file twice.
    EXPECT_EQ(ToolboxOpenResourceFile(LengthPrefixedName("T:\\voriz\\..\\Voriz\\FIGURE.rsr")), ref);
    // No variable is needed for the handle: the file owns it after the add, and the close disposes
    // it.
    ToolboxAddResource(NewHandleWith("mesh"), kTypeA, 7, nullptr);
    ToolboxCloseResourceFile(ref);
    ASSERT_EQ(ToolboxResourceError(), 0);

    ResourceFork onDisk;
    // Kept for two uses: parsed now, and compared with the file after the refused create below.
    const std::string bytes = folder_.Read("Voriz/figure.rsr");
    ASSERT_EQ(ParseResourceFork(Bytes(bytes), onDisk), ResourceForkStatus::Ok);
    ASSERT_EQ(onDisk.entries.size(), 1u);
    EXPECT_EQ(onDisk.entries[0].data, Bytes("mesh"));
    // A second create leaves the file with a resource alone.
    ToolboxCreateResourceFile(LengthPrefixedName("T:\\VORIZ\\FIGURE.RSR"));
    EXPECT_EQ(ToolboxResourceError(), kToolboxDuplicateFile);
    EXPECT_EQ(folder_.Read("Voriz/figure.rsr"), bytes);
}

TEST_F(ToolboxMappedResourceFileTest, FileOverTheLimitHasItsOwnStatus) {
    // Sparse: the size is checked before anything is read.
    const std::string host = folder_.Host("Voriz/huge.rsr");
    folder_.MakeFile("Voriz/huge.rsr");
    // One byte over the limit, the smallest size that must be refused.
    ASSERT_EQ(::truncate(host.c_str(), off_t(kResourceMaxFileBytes + 1)), 0);
    EXPECT_EQ(ToolboxOpenResourceFile(LengthPrefixedName("T:\\Voriz\\HUGE.rsr")), kToolboxNoResourceFile);
    EXPECT_EQ(ToolboxResourceError(), kToolboxFileTooLarge);
    // Opening by host path bypasses the drive mapping but has to apply the same limit and status.
    EXPECT_EQ(ToolboxSetPortResourceFileAtHostPath(host.c_str()), kToolboxNoResourceFile);
    EXPECT_EQ(ToolboxResourceError(), kToolboxFileTooLarge);
    ASSERT_EQ(::truncate(host.c_str(), 0), 0);  // nothing left to remove
}

TEST_F(ToolboxMappedResourceFileTest, FifoIsNotFoundAndNeverBlocks) {
    // Opening a FIFO for reading normally waits until a writer appears, and none does here. The
    // open must recognise that this is not a regular file.
    ASSERT_EQ(::mkfifo(folder_.Host("Voriz/pipe.rsr").c_str(), 0600), 0);
    ::alarm(20);  // a blocking open ends the program instead of hanging it
    EXPECT_EQ(ToolboxOpenResourceFile(LengthPrefixedName("T:\\Voriz\\Pipe.rsr")), kToolboxNoResourceFile);
    EXPECT_EQ(ToolboxResourceError(), kToolboxFileNotFound);
    // Something already has this name, but it is neither a missing file nor an ordinary one, so
    // creating fails with an I/O error instead of the duplicate status.
    ToolboxCreateResourceFile(LengthPrefixedName("T:\\Voriz\\Pipe.rsr"));
    EXPECT_EQ(ToolboxResourceError(), kToolboxResourceIoError);
    ::alarm(0);
    struct stat st;
    ASSERT_EQ(::stat(folder_.Host("Voriz/pipe.rsr").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));  // left alone
}

}  // namespace
