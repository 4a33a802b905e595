/*
 * Runs PortFile and PortDrive against files in a temporary folder that the Win32 layer shows as
 * drive T:. A path goes from the folder's Win() form into a PathSpec, a PortFile is built on that
 * spec, and results are checked through the object and often again from outside, by the folder
 * helper or a direct Win32 call. A PortFile has to be open for reading, writing, seeking and
 * sizing, but closed for deleting and copying. The drive figures are values set in the Win32
 * layer, not those of a disk.
 */
#include "engine/port/PortFile.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/port/PortDrive.h"
#include "platform/win32/Win32FolderTesting.h"
#include "tests/engine/port/PortFilesFixture.h"

namespace {

using PortFileTest = PortFilesTest;

// PortFile and PortDrive take the address of a spec, so callers keep the result in a named local
// declared before the object that uses it.
PathSpec PathSpecOf(const std::string& path) {
    PathSpec spec;
    spec.Set(path.c_str());
    return spec;
}

TEST_F(PortFileTest, OpenModes) {
    struct Case {
        int32_t mode;
        bool exists;
        bool opens;
        bool canRead;
        bool canWrite;
    };
    // Modes 0, 1 and 3 need an existing file and give read, write and both; 2 and 4 also create a
    // missing one and give both. Values outside 0 to 4 are refused even when the file is there.
    const Case cases[] = {
        {0, true, true, true, false},   {0, false, false, false, false}, {1, true, true, false, true},
        {1, false, false, false, false}, {2, true, true, true, true},    {2, false, true, true, true},
        {3, true, true, true, true},    {3, false, false, false, false}, {4, true, true, true, true},
        {4, false, true, true, true},   {5, true, false, false, false},  {-1, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.exists ? ", present" : ", absent"));
        // Both spellings go, because on a host that tells case apart a leftover F.DAT would turn
        // an "absent" case into a present one.
        std::filesystem::remove(folder_.Host("f.dat"));
        std::filesystem::remove(folder_.Host("F.DAT"));  // made by an earlier case
        if (c.exists) folder_.MakeFile("f.dat", "old");
        // The file is made as f.dat but asked for as F.DAT, so the "present" cases also need a
        // lookup that ignores case.
        PathSpec spec = PathSpecOf(folder_.Win("F.DAT"));
        PortFile file(&spec);
        ASSERT_EQ(file.specValid, 1);
        EXPECT_EQ(file.Open(c.mode), c.opens);
        EXPECT_EQ(file.open, c.opens ? 1 : 0);
        if (c.opens) {
            uint32_t done = 0;
            char buffer[8];
            // Mode 2, and mode 4 on a missing file, leave an empty file here, so a read that finds
            // no bytes still has to succeed.
            EXPECT_EQ(file.Read(buffer, sizeof buffer, &done), c.canRead);
            EXPECT_TRUE(file.Seek(0, 0));
            EXPECT_EQ(file.Write("new", 3, &done), c.canWrite);
            if (c.canWrite) {
                EXPECT_TRUE(file.SetEndOfFile());
            }
        } else {
            EXPECT_EQ(file.handle, nullptr);
        }
        EXPECT_FALSE(file.Open(c.mode));  // a second open always fails
    }
}

TEST_F(PortFileTest, ContentsAfterEachMode) {
    struct Case {
        int32_t mode;
        bool exists;
        const char* after;
    };
    const Case cases[] = {
        {1, true, "newd"},  // write over the start, keep the rest
        {2, true, "new"},   // created afresh
        {3, true, "newd"},
        {4, false, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::filesystem::remove(folder_.Host("f.dat"));
        // The old text is one character longer than the new one: a kept tail shows as "newd", a
        // fresh file as "new".
        if (c.exists) folder_.MakeFile("f.dat", "oldd");
        {
            // The inner block ends the PortFile's life, and with it the open handle, before the
            // contents are read back from the host.
            PathSpec spec = PathSpecOf(folder_.Win("f.dat"));
            PortFile file(&spec);
            ASSERT_TRUE(file.Open(c.mode));
            uint32_t done = 0;
            ASSERT_TRUE(file.Write("new", 3, &done));
            EXPECT_EQ(done, 3u);
        }
        EXPECT_EQ(folder_.Read("f.dat"), c.after);
    }
}

TEST_F(PortFileTest, PositionSizeExtendAndFlush) {
    PathSpec spec = PathSpecOf(folder_.Win("data.bin"));
    PortFile file(&spec);
    // A nonzero start value makes the clearing by the failed GetSize visible.
    uint32_t value = 99;
    EXPECT_FALSE(file.GetSize(&value));
    EXPECT_EQ(value, 0u);  // cleared even when closed
    EXPECT_FALSE(file.Seek(0, 0));
    ASSERT_TRUE(file.Open(2));
    uint32_t done = 0;
    ASSERT_TRUE(file.Write("0123456789", 10, &done));
    EXPECT_TRUE(file.GetPosition(&value));
    EXPECT_EQ(value, 10u);
    // The second argument picks the origin: 0 the start, 1 the current position, 2 the end. Here
    // 10 - 3 gives 7, and the next seek 7 - 2 gives 5, so three bytes read from there are "567".
    EXPECT_TRUE(file.Seek(-3, 2));
    EXPECT_TRUE(file.GetPosition(&value));
    EXPECT_EQ(value, 7u);
    EXPECT_TRUE(file.Seek(-2, 1));
    char buffer[4] = {};
    ASSERT_TRUE(file.Read(buffer, 3, &done));
    EXPECT_EQ(std::string(buffer, done), "567");
    // A target before the start and an unknown origin are both refused.
    EXPECT_FALSE(file.Seek(-1, 0));
    EXPECT_FALSE(file.Seek(0, 7));
    // Growth counts from the end of the file, not from the position: the position is 8 after the
    // read, yet the size becomes 10 + 6 = 16.
    EXPECT_TRUE(file.Extend(6));
    EXPECT_TRUE(file.GetSize(&value));
    EXPECT_EQ(value, 16u);
    EXPECT_TRUE(file.Flush());
    EXPECT_FALSE(file.Read(buffer, 1, nullptr));
    EXPECT_FALSE(file.Read(nullptr, 1, &done));
}

TEST_F(PortFileTest, TemporaryFilesDeleteAndCopy) {
    PortFile temp;  // a new temporary file
    ASSERT_EQ(temp.specValid, 1);
    PathSpec where;
    ASSERT_TRUE(temp.GetPathSpec(&where));
    // rfind with start 0 can match only at the front, so this is a prefix test; the rest of the
    // name is left open.
    EXPECT_EQ(std::string(where.path).rfind("T:\\Temp\\PB", 0), 0u);
    EXPECT_TRUE(temp.Exists());

    folder_.MakeFile("src.txt", "payload");
    PathSpec source = PathSpecOf(folder_.Win("src.txt"));
    PathSpec target = PathSpecOf(folder_.Win("copy.txt"));
    PortFile file(&source);
    EXPECT_TRUE(file.CopyTo(&target));
    EXPECT_EQ(folder_.Read("copy.txt"), "payload");
    PortFile copy(&target);
    EXPECT_TRUE(copy.Delete());
    EXPECT_FALSE(copy.Exists());
    // Not while open.
    ASSERT_TRUE(file.Open(0));
    // Even an open for reading alone blocks both calls. copy.txt was deleted above, so an existing
    // target can't be the cause of the refusal.
    EXPECT_FALSE(file.Delete());
    EXPECT_FALSE(file.CopyTo(&target));
    EXPECT_TRUE(folder_.Exists("src.txt"));
}

TEST_F(PortFileTest, AttributeBytes) {
    folder_.MakeFile("a.txt");
    PathSpec spec = PathSpecOf(folder_.Win("a.txt"));
    PortFile file(&spec);
    struct Case {
        uint8_t set;
        uint32_t windows;
        uint8_t read;  // with bit 7 passed in
    };
    const Case cases[] = {
        {kPortAttributeArchive | kPortAttributeReadOnly, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY,
         0x80 | kPortAttributeArchive | kPortAttributeReadOnly},
        {kPortAttributeNormal, FILE_ATTRIBUTE_NORMAL, 0x80 | kPortAttributeNormal},
        {kPortAttributeArchive | kPortAttributeNormal, FILE_ATTRIBUTE_ARCHIVE, 0x80 | kPortAttributeArchive},
        {kPortAttributeHidden | kPortAttributeSystem | kPortAttributeTemporary,
         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY,
         0x80 | kPortAttributeHidden | kPortAttributeSystem | kPortAttributeTemporary},
    };
    // One file serves all cases, so each SetAttributes must replace the earlier attributes: the
    // read-only bit of the first case has to be gone in the second. Normal counts only when it
    // stands alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.set));
        ASSERT_TRUE(file.SetAttributes(c.set));
        EXPECT_EQ(GetFileAttributesA(spec.path), c.windows);
        // The preset bit 7 must survive, which shows that GetAttributes leaves that bit of the
        // caller's byte as it was.
        uint8_t bits = 0x80;
        ASSERT_TRUE(file.GetAttributes(&bits));
        EXPECT_EQ(bits, c.read);
    }
    uint8_t bits = 0;
    PathSpec folderSpec = PathSpecOf(folder_.Win("App"));
    PortFile folderFile(&folderSpec);
    ASSERT_TRUE(folderFile.GetAttributes(&bits));
    EXPECT_EQ(bits, kPortAttributeFolder);
}

TEST_F(PortFileTest, ObjectsLiveInPortBlocks) {
    PathSpec spec = PathSpecOf(folder_.Win("heap.txt"));
    PortFile* file = new PortFile(&spec);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Open(2));
    delete file;  // closes the file
    EXPECT_TRUE(folder_.Exists("heap.txt"));
    // Share mode 0 asks for sole use, so this open would fail if the deleted object had left its
    // handle open.
    HANDLE again = CreateFileA(spec.path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);  // no handle left that shuts it out
    CloseHandle(again);
}

TEST_F(PortFileTest, DriveKinds) {
    PathSpec spec = PathSpecOf(folder_.Win("x.txt"));
    PortDrive drive(&spec);
    ASSERT_EQ(drive.valid, 1);
    EXPECT_STREQ(drive.root, "T:\\");
    struct Case {
        int32_t type;
        bool result;
        int32_t kind;
    };
    const Case cases[] = {
        {DRIVE_UNKNOWN, false, kDriveKindUnknown}, {DRIVE_NO_ROOT_DIR, false, kDriveKindUnknown},
        {DRIVE_REMOVABLE, true, kDriveKindRemovable}, {DRIVE_FIXED, true, kDriveKindFixed},
        {DRIVE_REMOTE, true, kDriveKindRemote}, {DRIVE_CDROM, true, kDriveKindCdRom},
        {DRIVE_RAMDISK, true, kDriveKindRamDisk}, {9, true, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Win32SetDriveType('T', c.type);
        // The preset 77 tells "not written" from "written": type 9 succeeds and leaves it, while
        // the two failing types overwrite it with the unknown kind.
        int32_t kind = 77;
        EXPECT_EQ(drive.GetKind(&kind), c.result);
        EXPECT_EQ(kind, c.kind);
    }
    // The figures are sectors per cluster, bytes per sector, free clusters and total clusters.
    // Used space is the difference, 3000 - 1000 = 2000 clusters of 4096 bytes.
    Win32SetDiskFigures('T', 8, 512, 1000, 3000);
    uint32_t bytes = 0;
    ASSERT_TRUE(drive.GetFreeBytes(&bytes));
    EXPECT_EQ(bytes, 1000u * 512 * 8);
    ASSERT_TRUE(drive.GetUsedBytes(&bytes));
    EXPECT_EQ(bytes, 2000u * 512 * 8);
    ASSERT_TRUE(drive.GetTotalBytes(&bytes));
    EXPECT_EQ(bytes, 3000u * 512 * 8);
    Win32SetDiskFigures('T', 64, 512, 200000, 400000);  // 26 GB: the count wraps at 32 bits
    ASSERT_TRUE(drive.GetTotalBytes(&bytes));
    // 400000 clusters of 32768 bytes make 13,107,200,000, which leaves 222,298,112 after the wrap.
    EXPECT_EQ(bytes, static_cast<uint32_t>(400000ull * 512 * 64));
    // A path without a drive gives no root to ask about, so the object reports itself invalid.
    PathSpec relative = PathSpecOf("rel\\x.txt");
    PortDrive none(&relative);
    EXPECT_EQ(none.valid, 0);
}

}  // namespace
