/*
 * Covers the conversion between colon-separated engine paths and Windows paths, the length rule
 * for file names and the joining of paths to a folder. The converters return 0 on success, -1 for
 * a null argument and -2 when the result does not fit. They may write over their own source, which
 * the round-trip test relies on.
 */
#include "engine/port/MacPath.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/port/PortStateTesting.h"

namespace {

struct PathCase {
    std::string from;
    std::string to;
};

TEST(MacPathTest, EnginePathsBecomeWindowsPaths) {
    // One leading and one final ':' are dropped, and the others become '\\', except the colon of a
    // drive. "::parent:file" therefore loses its first colon and keeps the second as a leading
    // backslash.
    const PathCase cases[] = {
        {":Runtime:textures:skin.tif", "Runtime\\textures\\skin.tif"},
        {"Runtime:", "Runtime"},
        {"Runtime:geometries:", "Runtime\\geometries"},
        {"C:\\Voriz\\Runtime", "C:\\Voriz\\Runtime"},
        {"C:\\Voriz:Runtime:x.obj", "C:\\Voriz\\Runtime\\x.obj"},
        {"::parent:file", "\\parent\\file"},
        {":", ""},
        {"", ""},
        {"plain.obj", "plain.obj"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.from);
        char out[kMacPathWorkBytes];
        ASSERT_EQ(MacPathToWinPath(c.from.c_str(), out, sizeof out), 0);
        EXPECT_EQ(std::string(out), c.to);
    }
}

TEST(MacPathTest, WindowsPathsBecomeEnginePaths) {
    // A relative path gains a leading ':', while a leading '\\' is dropped without one. Drive
    // paths pass unchanged, and an empty path becomes a lone ':'.
    const PathCase cases[] = {
        {"Runtime\\textures", ":Runtime:textures"},
        {"\\Runtime\\textures", "Runtime:textures"},
        {"C:\\Voriz\\Runtime", "C:\\Voriz\\Runtime"},
        {"name.obj", ":name.obj"},
        {"", ":"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.from);
        char out[kMacPathWorkBytes];
        ASSERT_EQ(WinPathToMacPath(c.from.c_str(), out, sizeof out), 0);
        EXPECT_EQ(std::string(out), c.to);
    }
}

// The round trip holds for paths that begin with ':' and do not end with one. "Runtime:" would
// come back as ":Runtime".
TEST(MacPathTest, ConversionsWorkInPlaceAndRoundTrip) {
    char buffer[kMacPathWorkBytes] = ":Runtime:libraries:character:man.cr2";
    ASSERT_EQ(MacPathToWinPath(buffer, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "Runtime\\libraries\\character\\man.cr2");
    ASSERT_EQ(WinPathToMacPath(buffer, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, ":Runtime:libraries:character:man.cr2");
    char drive[kMacPathWorkBytes] = "C:\\x";
    EXPECT_EQ(WinPathToMacPath(drive, drive, sizeof drive), 0);
    EXPECT_STREQ(drive, "C:\\x");
}

TEST(MacPathTest, LongPathsAtTheLimits) {
    // 511 characters are taken whole; a longer source is cut to 511.
    std::string longest = ":" + std::string(509, 'a') + ":b";  // 512 characters
    char out[kMacPathWorkBytes];
    ASSERT_EQ(MacPathToWinPath(longest.substr(0, 511).c_str(), out, sizeof out), 0);
    EXPECT_EQ(std::string(out), std::string(509, 'a'));  // a final ':' goes
    ASSERT_EQ(MacPathToWinPath(longest.c_str(), out, sizeof out), 0);
    EXPECT_EQ(std::string(out), std::string(509, 'a'));  // cut before "b"

    // A result that does not fit is refused, not cut.
    std::string path = ":Runtime:" + std::string(300, 'g') + ".obj";
    // Starts with text so that the empty string checked below must have been written by the
    // refused call.
    char small[256] = "junk";
    EXPECT_EQ(MacPathToWinPath(path.c_str(), small, sizeof small), -2);
    EXPECT_STREQ(small, "");
    // 255 characters and the terminator fill the 256 bytes exactly.
    std::string exact = ":" + std::string(255, 'e');  // 255 characters once converted
    ASSERT_EQ(MacPathToWinPath(exact.c_str(), small, sizeof small), 0);
    EXPECT_EQ(std::string(small), std::string(255, 'e'));
    // The added colon makes 256 characters, and with the terminator 257 bytes, one too many.
    // Taking one 'w' away makes it fit.
    std::string win(255, 'w');  // gains a leading ':'
    EXPECT_EQ(WinPathToMacPath(win.c_str(), small, sizeof small), -2);
    EXPECT_EQ(WinPathToMacPath(win.substr(1).c_str(), small, sizeof small), 0);
    EXPECT_EQ(std::string(small), ":" + std::string(254, 'w'));

    EXPECT_EQ(MacPathToWinPath(nullptr, out, sizeof out), -1);
    EXPECT_EQ(WinPathToMacPath("x", nullptr, 10), -1);
}

TEST(MacPathTest, FileNamesOfAtMost31Characters) {
    struct NameCase {
        std::string path;
        int32_t valid;
    };
    // Only the part after the last ':' is measured, so a folder name of 40 characters does no
    // harm, and a path ending in ':' has an empty name, which passes.
    const NameCase cases[] = {
        {std::string(31, 'n'), 1},
        {std::string(32, 'n'), 0},
        {":Runtime:" + std::string(31, 'n'), 1},
        {":" + std::string(40, 'f') + ":short", 1},
        {":Runtime:" + std::string(32, 'n'), 0},
        {":Runtime:", 1},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsValidMacFileName(c.path.c_str()), c.valid);
    }
    EXPECT_EQ(IsValidMacFileName(nullptr), 0);
}

TEST(MacPathTest, FolderRelativePaths) {
    PortStateScope port;  // no engine current folder
    char out[32];
    struct Case {
        const char* path;
        size_t capacity;
        bool made;
        const char* expected;
    } const cases[] = {
        {"C:\\dir\\a.obj", sizeof out, true, "C:\\dir\\a.obj"},
        {"\\root\\a.obj", sizeof out, true, "\\root\\a.obj"},
        {"C:\\dir\\a.obj", 5, false, ""},
        {"Runtime\\a.obj", sizeof out, false, ""},  // relative without a current folder
    };
    // out is shared by the cases, so the third one must clear the path that the second left
    // behind. Its 12 characters and terminator cannot fit in 5 bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FolderRelativeWinPath(0, 0, c.path, out, c.capacity), c.made);
        EXPECT_STREQ(out, c.expected);
    }
    EXPECT_FALSE(FolderRelativeWinPath(0, 0, nullptr, out, sizeof out));
}

}  // namespace
