/*
 * Checks how GFile splits, finds, redirects and expands Windows paths, mostly through tables of
 * cases. Splitting works on the text alone, while the tests for existence, redirection and
 * expansion map drive T to a temporary host folder. Search folders, the current folder and the ask
 * function are process-wide state, so the tests that change them also put them back or reset them.
 */
#include "platform/host/GFile.h"

#include <gtest/gtest.h>

#include "platform/win32/Win32Path.h"
#include "tests/platform/host/HostTestFixture.h"

namespace {

// The separators between folder and name are dropped, even doubled ones, but a root keeps its own:
// "C:\\scene.pz3" gives "C:\\", whereas "C:scene.pz3" gives "C:", which means the drive's current
// folder.
TEST(GFileTest, NameAndDirectory) {
    struct Case {
        const char* label;
        const char* path;
        const char* name;
        const char* directory;
    };
    const Case cases[] = {
        {"plain", "C:\\Voriz\\Voriz.exe", "Voriz.exe", "C:\\Voriz"},
        {"deeper", "C:\\Program Files\\Voriz 4\\Runtime\\a.obj", "a.obj", "C:\\Program Files\\Voriz 4\\Runtime"},
        {"trailing separator", "C:\\Voriz\\", "", "C:\\Voriz"},
        {"no folder", "scene.pz3", "scene.pz3", ""},
        {"root", "C:\\scene.pz3", "scene.pz3", "C:\\"},
        {"drive only", "C:scene.pz3", "scene.pz3", "C:"},
        {"forward slashes", "D:/Scenes/walk.pz3", "walk.pz3", "D:/Scenes"},
        {"doubled separators", "C:\\Voriz\\\\Voriz.exe", "Voriz.exe", "C:\\Voriz"},
        {"root of a rootless path", "\\scene.pz3", "scene.pz3", "\\"},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        const GFile file(c.path);
        EXPECT_STREQ(file.get_name().str, c.name) << c.label;
        EXPECT_STREQ(file.get_directory().str, c.directory) << c.label;
    }
}

TEST(GFileTest, ExistsThroughThePathMapping) {
    HostResetStateForTesting();
    HostTestFolder folder('T');
    folder.Write("Voriz/Voriz.exe");
    folder.MakeFolder("Voriz/Runtime");

    EXPECT_TRUE(GFile("T:\\Voriz\\Voriz.exe").exists());
    // Names match without regard to case, as on Windows, even if the host's file system tells
    // cases apart.
    EXPECT_TRUE(GFile("t:\\VORIZ\\voriz.EXE").exists());
    EXPECT_TRUE(GFile("T:\\Voriz\\\\Voriz.exe").exists());
    EXPECT_FALSE(GFile("T:\\Voriz\\Runtime").exists());  // a folder
    EXPECT_FALSE(GFile("T:\\Voriz\\Missing.exe").exists());
    EXPECT_FALSE(GFile("").exists());
}

}  // namespace

namespace {

TEST(GFileTest, RedirectSearchesTheListedFolders) {
    HostResetStateForTesting();
    HostTestFolder folder('T');
    folder.Write("Moved/Scene.pz3");
    folder.Write("Later/Scene.pz3");
    folder.Write("Here/Kept.pz3");
    // Moved and Later both hold Scene.pz3, so the result shows that list order decides. Moved is
    // listed with a trailing separator, which must not be doubled in the result.
    HostSetSearchFolders({"T:\\Nowhere", "T:\\Moved\\", "T:\\Later"});

    struct Case {
        const char* label;
        const char* path;
        bool redirected;
        const char* result;
    };
    const Case cases[] = {
        {"moved: the first listed folder that has it", "T:\\Old\\Scene.pz3", true, "T:\\Moved\\Scene.pz3"},
        {"existing: stays", "T:\\Here\\Kept.pz3", false, "T:\\Here\\Kept.pz3"},
        {"found nowhere: stays", "T:\\Old\\Gone.pz3", false, "T:\\Old\\Gone.pz3"},
        {"empty", "", false, ""},
        {"a folder name only", "T:\\Old\\", false, "T:\\Old\\"},
    };
    // Both the answer and the path are checked: when redirect returns false, the path must be
    // unchanged.
    for (const Case& c : cases) {
        GFile file(c.path);
        EXPECT_EQ(file.redirect(), c.redirected) << c.label;
        EXPECT_STREQ(file.str, c.result) << c.label;
    }
    // The reset empties the folder list, so the path redirected above now stays put.
    HostResetStateForTesting();
    GFile file("T:\\Old\\Scene.pz3");
    EXPECT_FALSE(file.redirect()) << "no folders listed after a reset";
}

TEST(GFileTest, ExpandMakesAPathAbsoluteAgainstTheCurrentFolder) {
    HostResetStateForTesting();
    HostTestFolder folder('T');
    folder.MakeFolder("Work/Scenes");
    char previous[MAX_PATH];
    // The current folder belongs to the whole process, so it is kept here and restored at the end
    // for later tests.
    const uint32_t length = GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_GT(length, 0u);
    ASSERT_TRUE(SetCurrentDirectoryA("T:\\Work\\Scenes"));
    struct Case {
        const char* label;
        const char* path;
        const char* expanded;
    };
    // With T:\Work\Scenes current, "..\walk.pz3" climbs one level to T:\Work\walk.pz3. Going up
    // from a root stays at the root, and an empty path stays empty instead of becoming the current
    // folder.
    const Case cases[] = {
        {"relative", "walk.pz3", "T:\\Work\\Scenes\\walk.pz3"},
        {"relative with ..", "..\\walk.pz3", "T:\\Work\\walk.pz3"},
        {"from the root", "\\walk.pz3", "T:\\walk.pz3"},
        {"absolute with . and /", "D:/a/./b/../c.pz3", "D:\\a\\c.pz3"},
        {".. above the root", "T:\\..\\..\\c.pz3", "T:\\c.pz3"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        GFile file(c.path);
        file.expand();
        EXPECT_STREQ(file.str, c.expanded) << c.label;
    }
    ASSERT_TRUE(SetCurrentDirectoryA(previous));
}

TEST(GFileTest, AskFunctionIsInstalledByTheHost) {
    EXPECT_EQ(GObjectFilePlacement::s_AskFunction, nullptr);
    // The function gets the path by reference and replaces it in place; its return value tells
    // whether there was an answer.
    GObjectFilePlacement::s_AskFunction = [](GFile& path) {
        path = "C:\\Chosen.pz3";
        return true;
    };
    GFile file("C:\\Lost.pz3");
    EXPECT_TRUE(GObjectFilePlacement::s_AskFunction(file));
    EXPECT_STREQ(file.str, "C:\\Chosen.pz3");
    // Back to null, the state the first check of this test expects.
    GObjectFilePlacement::s_AskFunction = nullptr;
}

}  // namespace
