/*
 * Checks splitting a path into drive, folder, name and extension, and joining such parts again,
 * with null and overlong input. Splitting keeps each delimiter with its part: the colon with the
 * drive, the last separator with the folder, the dot with the extension. Joining adds a delimiter
 * only where a part lacks it, so the paths tried come back unchanged. Splitting cuts parts that
 * are too long, while joining refuses a result that does not fit.
 */
#include "platform/crt/SplitPath.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SplitCase {
    const char* path;
    const char* drive;
    const char* dir;
    const char* fname;
    const char* ext;
};

TEST(SplitPathTest, SplitsIntoDriveFolderNameAndExtension) {
    // The last dot of the file name starts the extension, so "name.tar.gz" gives "name.tar" and
    // ".gz". A dot in a folder does not count: "\dir.d\file" has no extension.
    const SplitCase cases[] = {
        {"C:\\dir\\sub\\name.tar.gz", "C:", "\\dir\\sub\\", "name.tar", ".gz"},
        {"C:\\x\\y.obj", "C:", "\\x\\", "y", ".obj"},
        {"name.cr2", "", "", "name", ".cr2"},
        {"Runtime\\textures\\skin.tif", "", "Runtime\\textures\\", "skin", ".tif"},
        {"C:", "C:", "", "", ""},
        {"C:\\", "C:", "\\", "", ""},
        {"\\dir.d\\file", "", "\\dir.d\\", "file", ""},
        {"a/b\\c.txt", "", "a/b\\", "c", ".txt"},
        {".hidden", "", "", "", ".hidden"},
        {"trailing.", "", "", "trailing", "."},
        {"", "", "", "", ""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.path);
        char drive[kCrtMaxDrive], dir[kCrtMaxDir], fname[kCrtMaxFname], ext[kCrtMaxExt];
        CrtSplitPath(c.path, drive, dir, fname, ext);
        EXPECT_STREQ(drive, c.drive);
        EXPECT_STREQ(dir, c.dir);
        EXPECT_STREQ(fname, c.fname);
        EXPECT_STREQ(ext, c.ext);
    }
}

TEST(SplitPathTest, NullPathAndNullPartsAreAccepted) {
    // The "junk" shows that a null path still writes an empty name instead of leaving the buffer
    // alone. A null buffer means that the part is not wanted.
    char fname[kCrtMaxFname] = "junk";
    CrtSplitPath(nullptr, nullptr, nullptr, fname, nullptr);
    EXPECT_STREQ(fname, "");
    CrtSplitPath("C:\\a\\b.c", nullptr, nullptr, fname, nullptr);
    EXPECT_STREQ(fname, "b");
}

TEST(SplitPathTest, OverlongPartsAreCutToTheirBuffers) {
    std::string longName(600, 'n');
    std::string path = "C:\\" + std::string(400, 'd') + "\\" + longName + "." + std::string(300, 'e');
    char drive[kCrtMaxDrive], dir[kCrtMaxDir], fname[kCrtMaxFname], ext[kCrtMaxExt];
    CrtSplitPath(path.c_str(), drive, dir, fname, ext);
    // The limits count the terminating zero, so the longest text is one shorter. The cut is made
    // at the end, which is why the extension keeps its dot.
    EXPECT_EQ(std::string(dir).size(), kCrtMaxDir - 1);
    EXPECT_EQ(std::string(fname), std::string(kCrtMaxFname - 1, 'n'));
    EXPECT_EQ(std::string(ext).size(), kCrtMaxExt - 1);
    EXPECT_EQ(ext[0], '.');
}

struct MakeCase {
    const char* drive;
    const char* dir;
    const char* fname;
    const char* ext;
    const char* expected;
};

TEST(SplitPathTest, MakesPathsFromParts) {
    // In the second row "C", "\x" and "obj" gain a colon, a backslash and a dot. A folder that
    // ends in '/' gains nothing.
    const MakeCase cases[] = {
        {"C:", "\\x\\", "y", ".obj", "C:\\x\\y.obj"},
        {"C", "\\x", "y", "obj", "C:\\x\\y.obj"},
        {nullptr, "Runtime\\", "man", ".crz", "Runtime\\man.crz"},
        {"C:", "\\x\\", "y", nullptr, "C:\\x\\y"},
        {"", "", "name", "", "name"},
        {"D:", "a/b/", "c", ".d", "D:a/b/c.d"},
        {nullptr, nullptr, nullptr, nullptr, ""},
    };
    for (const MakeCase& c : cases) {
        SCOPED_TRACE(c.expected);
        char path[kCrtMaxPath];
        EXPECT_TRUE(CrtMakePath(path, sizeof path, c.drive, c.dir, c.fname, c.ext));
        EXPECT_STREQ(path, c.expected);
    }
}

TEST(SplitPathTest, SplitThenMakeGivesThePathBack) {
    const char* paths[] = {"C:\\dir\\sub\\name.tar.gz", "C:\\x\\y", "rel\\file.txt", "\\root.d\\f", "D:"};
    for (const char* p : paths) {
        SCOPED_TRACE(p);
        char drive[kCrtMaxDrive], dir[kCrtMaxDir], fname[kCrtMaxFname], ext[kCrtMaxExt], out[kCrtMaxPath];
        CrtSplitPath(p, drive, dir, fname, ext);
        ASSERT_TRUE(CrtMakePath(out, sizeof out, drive, dir, fname, ext));
        EXPECT_STREQ(out, p);
    }
}

TEST(SplitPathTest, MakeRefusesWhatDoesNotFit) {
    // Ten bytes hold nine characters and the zero. A second letter in the name makes ten
    // characters, which is refused, and the buffer is left empty instead of holding a cut path.
    char path[10];
    EXPECT_TRUE(CrtMakePath(path, sizeof path, "C:", "\\ab\\", "c", ".e"));  // 9 characters
    EXPECT_STREQ(path, "C:\\ab\\c.e");
    EXPECT_FALSE(CrtMakePath(path, sizeof path, "C:", "\\ab\\", "cd", ".e"));
    EXPECT_STREQ(path, "");
    // The separator and dot that the maker adds count too.
    EXPECT_TRUE(CrtMakePath(path, sizeof path, "C:", "\\ab", "c", "e"));
    EXPECT_FALSE(CrtMakePath(path, sizeof path, "C:", "\\ab", "cd", "e"));
    EXPECT_STREQ(path, "");
}

}  // namespace
