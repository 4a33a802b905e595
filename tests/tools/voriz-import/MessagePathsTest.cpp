#include "tools/voriz-import/MessagePaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host/HostProgram.h"
#include "tests/base/CaseLocale.h"
#include "tests/tools/voriz-import/ProgramTestSupport.h"

namespace vorizimport {
namespace {

namespace fs = std::filesystem;

// Paths of the engine's messages become host paths; the words around them,
// and paths that are not the engine's or cannot be mapped, stay.
TEST(MessagePathsTest, EnginePathsInMessagesBecomeHostPaths) {
    const testing::ScratchFolder folder;
    const std::string voriz = (folder / "Voriz").string();
    fs::create_directories(folder / "Voriz" / "Runtime" / "Geometries" / "Props");
    fs::create_directories(folder / "Program Files" / "Voriz");
    ASSERT_TRUE(HostSetDriveRoot('T', folder.path().c_str()));
    const std::string root = folder.path().string();
    struct Case {
        const char* label;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"a resource path", "The resource file :Runtime:geometries:props:ball.obj could not be opened.",
         "The resource file " + voriz + "/Runtime/Geometries/Props/ball.obj could not be opened."},
        {"a drive path", "The file T:\\Voriz\\runtime\\Libraries\\loop.cr2 could not be opened.",
         "The file " + voriz + "/Runtime/Libraries/loop.cr2 could not be opened."},
        {"a drive without a root", "The file Q:\\no-such-voriz-folder\\a.cr2 could not be opened.",
         "The file /no-such-voriz-folder/a.cr2 could not be opened."},
        {"spaces in folder names", "The file T:\\program files\\voriz\\Missing Folder\\a.obj could not be opened.",
         "The file " + root + "/Program Files/Voriz/Missing Folder/a.obj could not be opened."},
        {"a space in the file name", "The file T:\\Voriz\\my ball.obj could not be opened.",
         "The file " + voriz + "/my ball.obj could not be opened."},
        {"a quoted path", "Can't open Voriz file 't:/voriz/a b.pz3': -1",
         "Can't open Voriz file '" + voriz + "/a b.pz3': -1"},
        {"ending a sentence", "Read :Runtime:a.obj.", "Read " + voriz + "/Runtime/a.obj."},
        {"in brackets, two paths", "(T:\\Voriz\\a.obj) and (:Runtime:b.obj)",
         "(" + voriz + "/a.obj) and (" + voriz + "/Runtime/b.obj)"},
        {"a host path stays", "Can't open Voriz file '/tmp/x.pz3': -1", "Can't open Voriz file '/tmp/x.pz3': -1"},
        {"colons of the text stay", "Can't create Voriz Universe: -1", "Can't create Voriz Universe: -1"},
        {"a colon inside a word stays", "la:\\b and x:y", "la:\\b and x:y"},
        {"a UNC path stays", "The file \\\\server\\a.obj could not be opened.",
         "The file \\\\server\\a.obj could not be opened."},
        {"a bare drive stays", "Drive C: is full", "Drive C: is full"},
        {"nothing", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(WithHostPaths(c.text, voriz), c.expected);
    }
    // Without the Voriz folder a resource path cannot be mapped: it stays.
    EXPECT_EQ(WithHostPaths("The resource file :Runtime:a.obj could not be opened.", ""),
              "The resource file :Runtime:a.obj could not be opened.");
    HostSetDriveRoot('T', nullptr);
}

// A drive path starts with an ASCII letter alone, whatever locale the
// process has set: "\xC4:\\" is no drive path, under a Latin-1 or a Turkish
// locale too, and does not swallow the drive path that follows it.
TEST(MessagePathsTest, ADrivePathStartsWithAnASCIILetter) {
    const testing::ScratchFolder folder;
    const std::string voriz = (folder / "Voriz").string();
    fs::create_directories(folder / "Voriz" / "Runtime");
    ASSERT_TRUE(HostSetDriveRoot('I', folder.path().c_str()));
    struct Case {
        const char* label;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"a small drive letter", "i:\\voriz\\runtime\\a.obj", voriz + "/Runtime/a.obj"},
        {"a Latin-1 letter", "\xC4:\\x i:\\Voriz\\a.obj", "\xC4:\\x " + voriz + "/a.obj"},
    };
    ForEachCaseLocale([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            EXPECT_EQ(WithHostPaths(c.text, voriz), c.expected);
        }
    });
    HostSetDriveRoot('I', nullptr);
}

// A hostile message: a long run of path starts and words costs its length.
TEST(MessagePathsTest, LongMessagesStayWhole) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += ":a:b C:\\x 'q ";
    const std::string mapped = WithHostPaths(text, "/voriz");
    EXPECT_EQ(mapped.find(":a:b"), std::string::npos);
    EXPECT_NE(mapped.find("/voriz/a/b /x 'q"), std::string::npos);
}

}  // namespace
}  // namespace vorizimport
