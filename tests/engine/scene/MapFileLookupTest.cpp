// The map-file rule as the renderer applies it: in the engine current
// folder, with what the rule leaves relative taken there too
// (EngineMapFile). The rule against a Voriz folder as a universe is given it
// is tested through the host's map files (tests/host/VorizSceneInterfaceTest).
#include "engine/scene/MapFileLookup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/port/FileSpec.h"
#include "engine/port/PathRoutines.h"
#include "platform/toolbox/ToolboxCatalog.h"
#include "platform/win32/Win32Path.h"
#include "tests/engine/port/PortFilesFixture.h"

namespace {

class MapFileLookupTest : public PortFilesTest {
protected:
    void SetUp() override {
        PortFilesTest::SetUp();
        for (const char* file : {"Voriz/Runtime/textures/Skin.tif", "Voriz/Runtime/textures/C/Hat.bmp",
                                 "Voriz/C/Hat.bmp", "Voriz/maps/Wood.tif", "Voriz/ab", "Work/ab", "Work/Skin.tif"})
            folder_.MakeFile(file, "x");
        // The working folder holds files of the names looked for: never
        // taken.
        ASSERT_TRUE(SetCurrentDirectoryA(folder_.Win("Work").c_str()));
    }
    // The engine current folder becomes T:\Voriz.
    void EnterVorizFolder() {
        int16_t volume = 0;
        const int32_t folderId = ToolboxResolveFolderPath(folder_.Win("Voriz").c_str(), &volume);
        ASSERT_NE(folderId, 0);
        SetEngineCurrentFolder(volume, folderId);
    }
};

TEST_F(MapFileLookupTest, TheEngineLooksInItsCurrentFolder) {
    EnterVorizFolder();
    struct Case {
        const char* label;
        std::string name;
        bool made;
        std::string path;
    };
    const Case cases[] = {
        {"under the textures folder", "Runtime\\textures\\Skin.tif", true, "T:\\Voriz\\Runtime\\textures\\Skin.tif"},
        {"a plain name, found under the textures folder", "Skin.tif", true, "T:\\Voriz\\Runtime\\textures\\Skin.tif"},
        {"below the Voriz folder itself", "maps\\Wood.tif", true, "T:\\Voriz\\maps\\Wood.tif"},
        {"missing: the textures folder's path", "Gone.tif", true, "T:\\Voriz\\Runtime\\textures\\Gone.tif"},
        {"a scene's C:name, under the textures folder first", "C\\Hat.bmp", true,
         "T:\\Voriz\\Runtime\\textures\\C\\Hat.bmp"},
        {"a short name, in the Voriz folder", "ab", true, "T:\\Voriz\\ab"},
        {"a full Windows path stays", "D:\\maps\\skin.tif", true, "D:\\maps\\skin.tif"},
        {"an empty name", "", false, ""},
        // The folder, a separator and the name: 8 + 1 + 505 characters.
        {"a name no folder's path fits", std::string(505, 'n'), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        char path[kDualPathBytes];
        EXPECT_EQ(EngineMapFile(c.name.c_str(), path), c.made);
        EXPECT_EQ(std::string(path), c.path);
    }
    char path[kDualPathBytes];
    EXPECT_FALSE(EngineMapFile(nullptr, path));
    EXPECT_STREQ(path, "");
}

// An engine without a current folder has no Voriz folder: a name taken in
// one is not made (the working folder is no stand-in); a full path is.
TEST_F(MapFileLookupTest, WithoutACurrentFolderOnlyAFullPathIsMade) {
    SetEngineCurrentFolder(0, 0);
    char path[kDualPathBytes];
    for (const char* name : {"Skin.tif", "ab", "Runtime\\textures\\Skin.tif"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(EngineMapFile(name, path));
        EXPECT_STREQ(path, "");
    }
    EXPECT_TRUE(EngineMapFile("T:\\Voriz\\ab", path));
    EXPECT_STREQ(path, "T:\\Voriz\\ab");
}

// A missing map costs the disk one look at each place the rule tries, however
// often the rule comes to the same place: the map folders the list leaves
// empty all stand for the textures folder, and a name that holds it is the
// Voriz folder's own path too. Counted in folder listings, which each look
// at a missing file costs.
TEST_F(MapFileLookupTest, AMissingMapIsLookedForOnceAtEachPlace) {
    EnterVorizFolder();
    struct Case {
        const char* label;
        const char* name;
        std::vector<std::string> places;
    };
    const Case cases[] = {
        {"a plain name: the textures folder, then the Voriz folder", "Gone.tif",
         {"T:\\Voriz\\Runtime\\textures\\Gone.tif", "T:\\Voriz\\Gone.tif"}},
        {"a name that holds the textures folder: one place", "Runtime\\textures\\Gone.tif",
         {"T:\\Voriz\\Runtime\\textures\\Gone.tif"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const uint64_t before = Win32FolderListings();
        for (const std::string& place : c.places) EXPECT_FALSE(PathExists(place.c_str()));
        const uint64_t each = Win32FolderListings() - before;
        ASSERT_GT(each, 0u);
        char path[kDualPathBytes];
        const uint64_t start = Win32FolderListings();
        EXPECT_TRUE(EngineMapFile(c.name, path));
        EXPECT_EQ(Win32FolderListings() - start, each);
        EXPECT_EQ(std::string(path), c.places.front());
    }
}

}  // namespace
