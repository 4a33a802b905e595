/*
 * Exercises the path string routines with literal inputs and, where the answer depends on the
 * disk, with files made through the fixture's folder_. Tables of cases run in loops, and
 * SCOPED_TRACE names the failing row. Outputs go to deliberately small buffers, so the expected
 * texts also fix what happens at the limits: relative paths and composed paths are refused, while
 * names and copies are cut and still terminated.
 */
#include "engine/port/PathRoutines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/engine/port/PortFilesFixture.h"

namespace {

using PathRoutinesTest = PortFilesTest;

// MakeRelativePath looks at the disk as well as the text. A base that is a file stands for its
// folder, and a base that does not exist is refused, so the files made here are part of the cases.
TEST_F(PathRoutinesTest, RelativePathsEndAtFolderBoundaries) {
    folder_.MakeFile("a/b/c/d.txt");
    folder_.MakeFile("a/bc/d.txt");
    folder_.MakeFile("a/b/scene.pz3");
    // A null relative marks a row that must fail; the loop then leaves the buffer's content
    // unchecked.
    struct Case {
        const char* label;
        std::string path;
        std::string base;
        bool result;
        const char* relative;
    };
    const Case cases[] = {
        {"folder base", folder_.Win("a\\b\\c\\d.txt"), folder_.Win("a\\b"), true, "c\\d.txt"},
        {"folder base with separator", folder_.Win("a\\b\\c\\d.txt"), folder_.Win("a\\b\\"), true, "c\\d.txt"},
        {"file base: its folder", folder_.Win("a\\b\\c\\d.txt"), folder_.Win("a\\b\\scene.pz3"), true, "c\\d.txt"},
        {"name that only starts like the base", folder_.Win("a\\bc\\d.txt"), folder_.Win("a\\b"), false, nullptr},
        {"outside the base", folder_.Win("x\\d.txt"), folder_.Win("a\\b"), false, nullptr},
        {"the base itself", folder_.Win("a\\b"), folder_.Win("a\\b"), false, nullptr},
        {"missing base", folder_.Win("a\\b\\c\\d.txt"), folder_.Win("a\\none"), false, nullptr},
        {"overlong path", folder_.Win("a\\b\\") + std::string(1100, 'p'), folder_.Win("a\\b"), false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        char out[64] = "untouched";
        EXPECT_EQ(MakeRelativePath(c.path.c_str(), c.base.c_str(), out, sizeof out), c.result);
        if (c.relative) {
            EXPECT_STREQ(out, c.relative);
        }
    }
    // The answer "c\d.txt" has 7 characters and needs 8 bytes, so a 4-byte buffer makes the call
    // fail instead of cutting the path.
    char tiny[4];
    EXPECT_FALSE(
        MakeRelativePath(folder_.Win("a\\b\\c\\d.txt").c_str(), folder_.Win("a\\b").c_str(), tiny, sizeof tiny));
}

TEST_F(PathRoutinesTest, ComposeAndSplitExtensions) {
    struct Case {
        const char* path;
        const char* extension;
        const char* composed;
    };
    // The path is rewritten in place. A null extension removes the last one, and a given
    // extension, written without its dot, replaces it or is added where there is none. In
    // "man.tar.cr2" just ".cr2" is exchanged.
    const Case cases[] = {
        {"C:\\x\\y.obj", nullptr, "C:\\x\\y"},
        {"C:\\x\\y.obj", "obz", "C:\\x\\y.obz"},
        {"Runtime\\man.tar.cr2", "crz", "Runtime\\man.tar.crz"},
        {"noext", "rsr", "noext.rsr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char buffer[64];
        std::strcpy(buffer, c.path);
        ASSERT_TRUE(ComposePath(buffer, sizeof buffer, c.extension));
        EXPECT_STREQ(buffer, c.composed);
    }
    // The old text takes 11 of the 12 bytes with its terminator. "C:\x\y.longer" would need 14, so
    // the call fails and the buffer must still hold the old path.
    char small[12] = "C:\\x\\y.obj";
    EXPECT_FALSE(ComposePath(small, sizeof small, "longer"));
    EXPECT_STREQ(small, "C:\\x\\y.obj");

    // The rows reuse Case: composed holds the expected extension and the extension field plays no
    // part. The text after the last dot of the whole path is taken, even when that dot stands in a
    // folder name, hence "d\file". Without a dot the "junk" is replaced by an empty string.
    const Case extensions[] = {
        {"man.cr2", nullptr, "cr2"},
        {"a.b.c", nullptr, "c"},
        {"none", nullptr, ""},
        {"C:\\dir.d\\file", nullptr, "d\\file"},
    };
    for (const Case& c : extensions) {
        SCOPED_TRACE(c.path);
        char out[16] = "junk";
        SplitExtension(c.path, out, sizeof out);
        EXPECT_STREQ(out, c.composed);
    }
}

TEST_F(PathRoutinesTest, BaseAndFileNames) {
    struct Case {
        const char* path;
        const char* base;
    };
    // The base name runs from the last separator to the last dot after it, so the dot in "dir.d"
    // does not count and ".hidden" leaves nothing.
    const Case cases[] = {
        {"C:\\dir\\name.tar.gz", "name.tar"},
        {"C:\\dir.d\\file", "file"},
        {"plain", "plain"},
        {"C:\\dir\\.hidden", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char out[32];
        EXPECT_EQ(GetBaseName(c.path, out, sizeof out), 0);
        EXPECT_STREQ(out, c.base);
    }
    char out[8];
    EXPECT_EQ(GetBaseName(nullptr, out, sizeof out), -1);
    EXPECT_EQ(GetBaseName("C:\\x\\averyverylongname.txt", out, sizeof out), 0);
    EXPECT_STREQ(out, "averyve");  // cut to the buffer
    // The length byte 0x0f counts the 15 characters that follow. The literal is in two pieces
    // because 'C' is a hex digit: written as one, it would be read into the \x escape.
    unsigned char pascal[] =
        "\x0f"
        "C:\\d\\figure.cr2";
    EXPECT_EQ(GetBaseNameOfLengthPrefixed(pascal, out, sizeof out), 0);
    EXPECT_STREQ(out, "figure");

    // "file.txt" has 8 characters; with the terminator 7 fit, so the last 't' is lost.
    char name[8];
    GetPathFileName("C:\\dir\\file.txt", name, sizeof name);
    EXPECT_STREQ(name, "file.tx");
    GetPathFileName("file", name, sizeof name);
    EXPECT_STREQ(name, "file");
    char copy[6];
    CopyPathString("C:\\abcdef", copy, sizeof copy);
    EXPECT_STREQ(copy, "C:\\ab");
}

TEST_F(PathRoutinesTest, ExistenceAndAccess) {
    folder_.MakeFile("f.txt");
    // The file was made as "f.txt"; asking for "F.TXT" shows that the lookup ignores case.
    const std::string file = folder_.Win("F.TXT");
    EXPECT_TRUE(PathExists(file.c_str()));
    EXPECT_TRUE(PathExists(folder_.Win("App").c_str()));
    EXPECT_FALSE(PathExists(folder_.Win("none").c_str()));
    EXPECT_FALSE(PathExists(nullptr));
    EXPECT_TRUE(PathAccessible(file.c_str(), 0));
    EXPECT_TRUE(PathAccessible(file.c_str(), 1));
    EXPECT_TRUE(PathAccessible(file.c_str(), 2));
    EXPECT_FALSE(PathAccessible(file.c_str(), 3));
    // The read-only attribute separates the modes: 0 and 2 are now refused, and 1 still succeeds.
    // Mode 3 was refused even before.
    ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(PathAccessible(file.c_str(), 0));
    EXPECT_TRUE(PathAccessible(file.c_str(), 1));
    EXPECT_FALSE(PathAccessible(file.c_str(), 2));
}

}  // namespace
