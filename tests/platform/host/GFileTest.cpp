#include "platform/host/GFile.h"

#include <gtest/gtest.h>

#include "tests/platform/host/HostTestFixture.h"

namespace {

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
    EXPECT_TRUE(GFile("t:\\VORIZ\\voriz.EXE").exists());
    EXPECT_TRUE(GFile("T:\\Voriz\\\\Voriz.exe").exists());
    EXPECT_FALSE(GFile("T:\\Voriz\\Runtime").exists());  // a folder
    EXPECT_FALSE(GFile("T:\\Voriz\\Missing.exe").exists());
    EXPECT_FALSE(GFile("").exists());
}

}  // namespace
