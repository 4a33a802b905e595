/*
 * Checks the folder side of the Win32 layer: temporary names, the module's file name, directory
 * searches, new folders and drives. Tests set up a host folder and reach it through Windows paths,
 * while the testing hooks fix values that would otherwise depend on the machine. Searches run from
 * FindFirstFileA through FindNextFileA to FindClose. Two tests repeat their tables under several
 * locales, because names and drive letters may fold ASCII case only.
 */
#include "platform/win32/Win32Folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32FolderTesting.h"
#include "tests/base/CaseLocale.h"
#include "tests/platform/win32/Win32TestFolder.h"

namespace {

TEST(Win32FolderTest, TempPathAndTempFileNames) {
    Win32TestFolder folder;
    folder.MakeFolder("Temp");
    Win32SetTempPath(folder.Win("Temp").c_str());
    char temp[MAX_PATH];
    uint32_t length = GetTempPathA(sizeof temp, temp);
    EXPECT_EQ(std::string(temp), folder.Win("Temp\\"));
    EXPECT_EQ(length, std::strlen(temp));
    char tiny[4] = "abc";
    // When the buffer is too small the result is the size needed, terminator included, so one more
    // than the length returned on success. The buffer keeps its old "abc".
    EXPECT_EQ(GetTempPathA(sizeof tiny, tiny), length + 1);
    EXPECT_STREQ(tiny, "abc");

    char first[MAX_PATH], second[MAX_PATH];
    uint32_t a = GetTempFileNameA(temp, "PBX", 0, first);  // prefix cut to three
    uint32_t b = GetTempFileNameA(temp, "PB", 0, second);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(std::string(first), std::string(second));
    char number[16];
    // The number returned is the one in the name, in capital hexadecimal without padding, so the
    // name can be rebuilt from it.
    std::snprintf(number, sizeof number, "%X", a);
    EXPECT_EQ(std::string(first), std::string(temp) + "PBX" + number + ".TMP");
    EXPECT_EQ(GetFileAttributesA(first), FILE_ATTRIBUTE_ARCHIVE);  // created, empty
    EXPECT_EQ(GetFileAttributesA(second), FILE_ATTRIBUTE_ARCHIVE);

    // With a number of its own only the name is made.
    char named[MAX_PATH];
    EXPECT_EQ(GetTempFileNameA(temp, "PB", 0x1A2B, named), 0x1A2Bu);
    EXPECT_EQ(std::string(named), std::string(temp) + "PB1A2B.TMP");
    EXPECT_EQ(GetFileAttributesA(named), INVALID_FILE_ATTRIBUTES);

    // 250 characters and the drive in front leave too little of MAX_PATH, which is 260, for the
    // file name. The length is refused before the missing folder matters.
    std::string longFolder = folder.Win(std::string(250, 'x'));
    EXPECT_EQ(GetTempFileNameA(longFolder.c_str(), "PB", 0, named), 0u);
    EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(GetTempFileNameA(folder.Win("missing").c_str(), "PB", 0, named), 0u);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(Win32FolderTest, ModuleFileNameIsSetAndCut) {
    Win32TestFolder folder;
    char buffer[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, buffer, sizeof buffer), 3u);
    EXPECT_EQ(buffer[1], ':');  // the executable, in Windows form
    Win32SetModuleFileName("C:\\Host\\host.exe");
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, sizeof buffer), 16u);
    EXPECT_STREQ(buffer, "C:\\Host\\host.exe");
    char small[8];
    // Eight bytes hold seven characters and the terminator, so the path is cut to "C:\Host". The
    // result is then the buffer size, not the length of the text, and the error tells the two
    // cases apart.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 8u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_STREQ(small, "C:\\Host");
}

// Looks for order as well as matches: Sub.cr2 comes last because case is ignored, and the folder
// is listed among the files. The pattern *.* also finds noext, which has no dot.
TEST(Win32FolderTest, FindListsMatchingEntriesSortedIgnoringCase) {
    Win32TestFolder folder;
    folder.MakeFile("lib/b.cr2", "12345");
    folder.MakeFile("lib/A.CR2");
    folder.MakeFile("lib/c.pz2");
    folder.MakeFile("lib/noext");
    folder.MakeFolder("lib/Sub.cr2");
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"lib\\*", {"A.CR2", "b.cr2", "c.pz2", "noext", "Sub.cr2"}},
        {"lib\\*.*", {"A.CR2", "b.cr2", "c.pz2", "noext", "Sub.cr2"}},
        {"LIB\\*.cr2", {"A.CR2", "b.cr2", "Sub.cr2"}},
        {"lib\\?.pz2", {"c.pz2"}},
        {"lib\\B.CR2", {"b.cr2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(folder.Win(c.pattern).c_str(), &data);
        ASSERT_NE(find, INVALID_HANDLE_VALUE);
        std::vector<std::string> names;
        do {
            names.push_back(data.cFileName);
            if (names.back() == "b.cr2") {
                EXPECT_EQ(data.nFileSizeLow, 5u);
            }
            if (names.back() == "Sub.cr2") {
                EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
            }
        } while (FindNextFileA(find, &data));
        // Has to be read before FindClose, which may change it; this value tells the normal end of
        // a search from a failure.
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(find));
        EXPECT_EQ(names, c.names);
    }
    WIN32_FIND_DATAA data;
    // A folder without a match and a missing folder both give an invalid handle, so only the last
    // error separates them.
    EXPECT_EQ(FindFirstFileA(folder.Win("lib\\*.obj").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFileA(folder.Win("nolib\\*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

// Patterns match, and names sort, ignoring ASCII case alone, whatever
// locale the process has set: under a Turkish one "I" is no capital of
// "i" (tolower('I') is '\xFD', which sorts after 'j'), and an I with a dot
// ('\xDD') folds to "i"; under a Latin-1 one "\xC4" folds to "\xE4".
TEST(Win32FolderTest, FindIgnoresASCIICaseAloneInAnyLocale) {
    Win32TestFolder folder;
    // Made once, before the locales are tried, so that the same files are searched under each of
    // them.
    for (const char* name : {"Jet.txt", "INDEX.TXT", "alpha.txt", "skin.tif", "i.obj", "\xE4.obj"})
        folder.MakeFile(std::string("lib/") + name);
    struct Case {
        const char* pattern;
        std::vector<std::string> names;  // none: nothing matches
    };
    const Case cases[] = {
        {"lib\\*.txt", {"alpha.txt", "INDEX.TXT", "Jet.txt"}},
        {"lib\\*.TIF", {"skin.tif"}},
        {"lib\\I*", {"i.obj", "INDEX.TXT"}},
        {"lib\\\xDD.obj", {}},
        {"lib\\\xC4.obj", {}},
        {"lib\\\xE4.OBJ", {"\xE4.obj"}},
    };
    ForEachCaseLocale([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.pattern);
            WIN32_FIND_DATAA data;
            HANDLE find = FindFirstFileA(folder.Win(c.pattern).c_str(), &data);
            std::vector<std::string> names;
            // A row without names lands here and compares two empty lists; a row that expected
            // names fails at that comparison.
            if (find == INVALID_HANDLE_VALUE) {
                EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
            } else {
                do {
                    names.push_back(data.cFileName);
                } while (FindNextFileA(find, &data));
                EXPECT_TRUE(FindClose(find));
            }
            EXPECT_EQ(names, c.names);
        }
    });
}

// Only the last folder of a path is made, so a\b fails while a is missing. New and NEW count as
// the same name.
TEST(Win32FolderTest, CreateDirectory) {
    Win32TestFolder folder;
    EXPECT_TRUE(CreateDirectoryA(folder.Win("New").c_str(), nullptr));
    EXPECT_EQ(GetFileAttributesA(folder.Win("new").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(CreateDirectoryA(folder.Win("NEW").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryA(folder.Win("a\\b").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(Win32FolderTest, DriveTypesAndSpace) {
    Win32TestFolder folder;
    EXPECT_EQ(GetDriveTypeA("T:\\"), DRIVE_FIXED);
    // A root needs its backslash; the bare letter and colon are not accepted as one.
    EXPECT_EQ(GetDriveTypeA("T:"), DRIVE_NO_ROOT_DIR);
    Win32SetDriveRoot('M', (folder.Host() + "/missing").c_str());
    EXPECT_EQ(GetDriveTypeA("M:\\"), DRIVE_NO_ROOT_DIR);
    // A type set by hand wins over the missing root folder, and the letter is found in either
    // case.
    Win32SetDriveType('M', DRIVE_CDROM);
    EXPECT_EQ(GetDriveTypeA("m:\\"), DRIVE_CDROM);

    uint32_t spc = 0, bps = 0, freeClusters = 0, total = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA("T:\\", &spc, &bps, &freeClusters, &total));
    EXPECT_EQ(bps, 512u);
    // These figures come from the host's disk and vary, so only limits are checked until fixed
    // ones are set below.
    EXPECT_GE(spc, 1u);
    EXPECT_LE(freeClusters, total);
    Win32SetDiskFigures('T', 8, 512, 100, 1000);
    ASSERT_TRUE(GetDiskFreeSpaceA("T:\\", &spc, &bps, &freeClusters, &total));
    EXPECT_EQ(spc, 8u);
    EXPECT_EQ(freeClusters, 100u);
    EXPECT_EQ(total, 1000u);
    // Space is reported for a root only; a folder below it is refused.
    EXPECT_FALSE(GetDiskFreeSpaceA("T:\\dir", &spc, &bps, &freeClusters, &total));
}

// A drive letter is ASCII alone, whatever locale the process has set: under
// a Turkish one toupper('i') is no 'I', and toupper('\xFD'), a dotless i,
// is.
TEST(Win32FolderTest, DriveLettersAreASCIIAloneInAnyLocale) {
    Win32TestFolder folder;
    struct Case {
        const char* label;
        char set;  // the letter the figures are set for
        const char* root;
        uint32_t type;
        bool figures;  // GetDiskFreeSpaceA reads the figures set
    };
    const Case cases[] = {
        {"set small, asked capital", 'i', "I:\\", DRIVE_CDROM, true},
        {"set capital, asked small", 'I', "i:\\", DRIVE_CDROM, true},
        {"a dotless i is no drive", 'I', "\xFD:\\", DRIVE_NO_ROOT_DIR, false},
        {"an I with a dot is no drive", 'I', "\xDD:\\", DRIVE_NO_ROOT_DIR, false},
    };
    ForEachCaseLocale([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            // Clears what the previous row or locale set for this letter. Otherwise a setting that
            // landed under a wrong letter could go unnoticed, answered by the values left over
            // from before.
            Win32SetDriveType('I', -1);
            Win32SetDiskFigures('I', -1, -1, -1, -1);
            Win32SetDriveType(c.set, DRIVE_CDROM);
            Win32SetDiskFigures(c.set, 8, 512, 100, 1000);
            EXPECT_EQ(GetDriveTypeA(c.root), c.type);
            uint32_t spc = 0, bps = 0, freeClusters = 0, total = 0;
            EXPECT_EQ(GetDiskFreeSpaceA(c.root, &spc, &bps, &freeClusters, &total), c.figures);
            if (c.figures) {
                EXPECT_EQ(total, 1000u);
            }
        }
    });
}

}  // namespace
