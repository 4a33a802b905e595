/*
 * Tests the joining of a folder, given by volume and id, with a file name into one path in a
 * caller's buffer. The path is delivered whole or not at all: on failure the result is false and
 * the buffer holds an empty string.
 */
#include "engine/port/FolderFilePath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/toolbox/ToolboxText.h"
#include "tests/engine/port/PortFilesFixture.h"

namespace {

using FolderFilePathTest = PortFilesTest;

TEST_F(FolderFilePathTest, JoinsOnlyWhatFitsWhole) {
    folder_.MakeFolder("Movies");
    unsigned char name[256];
    ToolboxCToLengthPrefixed(folder_.Win("Movies").c_str(), name);
    CatalogRecord record;
    record.name = name;
    ASSERT_EQ(ToolboxResolvePath(&record, 0), 0);
    const std::string folder = folder_.Win("Movies");  // "T:\Movies"
    const std::string full = folder + "\\clip.avi";

    struct Case {
        const char* label;
        int16_t volume;
        int32_t folderId;
        const char* name;
        size_t capacity;
        bool ok;
        std::string expected;
    };
    // The full path T:\Movies\clip.avi has 18 characters, so 19 bytes are just enough with the
    // closing zero and 18 are not. The root needs its own case because a second backslash would
    // otherwise be added.
    const Case cases[] = {
        {"a '\\' is put between", record.volume, record.folderId, "clip.avi", 260, true, full},
        {"exactly fits", record.volume, record.folderId, "clip.avi", full.size() + 1, true, full},
        {"one byte short: empty, not cut", record.volume, record.folderId, "clip.avi", full.size(), false, ""},
        {"the root ends in '\\' already", record.volume, kToolboxRootFolderId, "x.avi", 260, true, "T:\\x.avi"},
        {"an unknown folder", record.volume, 999999, "x.avi", 260, false, ""},
        {"no name", record.volume, record.folderId, nullptr, 260, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        char out[300];
        // The fill makes any write past the capacity visible. The largest capacity, 260, stays
        // below the 300 bytes of the buffer, so the byte checked after it exists.
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(MakeFolderFilePath(c.name, c.volume, c.folderId, out, c.capacity), c.ok);
        EXPECT_EQ(std::string(out), c.expected);
        EXPECT_EQ(out[c.capacity], 'x') << "nothing written past the capacity";
    }
    // With no buffer to write to, the call just returns false.
    EXPECT_FALSE(MakeFolderFilePath("x", record.volume, record.folderId, nullptr, 10));
}

}  // namespace
