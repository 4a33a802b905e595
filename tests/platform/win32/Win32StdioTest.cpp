/*
 * Checks that C stdio files can be opened by Windows path on a mapped temporary folder. The first
 * test covers successful opens, the second the refusals and the last-error code each one sets.
 * Win32MapFilePath is checked beside Win32Fopen, as it applies the same mode rules but hands back
 * the host path instead of a stream.
 */
#include "platform/win32/Win32Stdio.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32File.h"
#include "tests/platform/win32/Win32TestFolder.h"

namespace {

TEST(Win32StdioTest, OpensByWindowsPath) {
    Win32TestFolder folder;
    folder.MakeFile("Data/Model.OBJ", "v 1 2 3\n");
    // Components match in any case, and '/' separates as '\' does.
    std::FILE* f = Win32Fopen("t:\\data/model.obj", "rb");
    ASSERT_NE(f, nullptr);
    char text[16] = {};
    // Reading one byte less than the array keeps a final zero, so the text can be compared as a
    // string.
    EXPECT_EQ(std::fread(text, 1, sizeof text - 1, f), 8u);
    EXPECT_STREQ(text, "v 1 2 3\n");
    std::fclose(f);

    // A new file gets the caller's name.
    f = Win32Fopen("T:\\Data\\New.txt", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("x", f);
    std::fclose(f);
    EXPECT_EQ(folder.Read("Data/New.txt"), "x");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}

TEST(Win32StdioTest, RefusalsSetTheLastError) {
    Win32TestFolder folder;
    folder.MakeFolder("Dir");
    folder.MakeFile("ro.txt", "keep");
    ASSERT_TRUE(SetFileAttributesA("T:\\ro.txt", FILE_ATTRIBUTE_READONLY));
    struct Case {
        const char* path;
        const char* mode;
        uint32_t error;
    };
    // A missing file in an existing folder and a missing folder give different codes, even when
    // the mode would create the file.
    const Case cases[] = {
        {"T:\\missing.txt", "rb", ERROR_FILE_NOT_FOUND},
        {"T:\\no\\such\\file.txt", "wb", ERROR_PATH_NOT_FOUND},
        {"T:\\Dir", "rb", ERROR_ACCESS_DENIED},
        {"T:\\Dir", "wb", ERROR_ACCESS_DENIED},
        {"T:\\ro.txt", "wb", ERROR_ACCESS_DENIED},
        {"T:\\ro.txt", "ab", ERROR_ACCESS_DENIED},
        {"T:\\ro.txt", "r+b", ERROR_ACCESS_DENIED},
        {"\\\\server\\share\\x.txt", "rb", ERROR_INVALID_PARAMETER},
        {nullptr, "rb", ERROR_INVALID_PARAMETER},
        {"T:\\ro.txt", "", ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "(null)");
        SCOPED_TRACE(c.mode);
        // Cleared for each row, so that a code left by the row before cannot pass for this one.
        SetLastError(0);
        EXPECT_EQ(Win32Fopen(c.path, c.mode), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // The "wb" attempt must be refused before the file is truncated, or the contents would be
    // gone.
    EXPECT_EQ(folder.Read("ro.txt"), "keep");
    // Reading a read-only file is fine, and so is mapping it for reading.
    std::FILE* f = Win32Fopen("T:\\ro.txt", "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    std::string host;
    EXPECT_TRUE(Win32MapFilePath("T:\\RO.TXT", "rb", &host));
    // The host path carries the spelling on disk, "ro.txt", though the caller asked for "RO.TXT".
    EXPECT_EQ(host, folder.Host("ro.txt"));
    EXPECT_FALSE(Win32MapFilePath("T:\\ro.txt", "wb", &host));
}

}  // namespace
