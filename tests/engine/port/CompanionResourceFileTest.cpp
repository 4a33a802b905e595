/*
 * Checks how the path of a data file leads to the .rsr resource file beside it, and when that file
 * may be opened. The fixture tests write resource files, register writable roots, and hand a
 * length-prefixed Windows path to OpenCompanionResourceFile. They then look at the returned
 * reference and at the toolbox's current resource file. The last test covers the plain string
 * step, CompanionResourcePath, without folders or roots.
 */
#include "engine/port/CompanionResourceFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/port/WritableRoots.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxText.h"
#include "tests/engine/port/PortFilesFixture.h"
#include "tests/engine/port/StringListFiles.h"

namespace {

using CompanionResourceFileTest = PortFilesTest;

TEST_F(CompanionResourceFileTest, CompanionReplacesTheExtension) {
    folder_.MakeFolder("Voriz/data.d");
    WriteResourceFile(folder_.Host("Voriz/data.d/figure.old.rsr"), {StringList(1, {"right"})});
    // A decoy: cutting "Voriz\data.d\PLAIN" at the last dot of the whole path would land in the
    // folder name and give Voriz\data.rsr.
    WriteResourceFile(folder_.Host("Voriz/data.rsr"), {StringList(1, {"wrong"})});
    WriteResourceFile(folder_.Host("Voriz/data.d/plain.rsr"), {StringList(1, {"plain"})});
    PortAddWritableRoot(folder_.Win("voriz").c_str());

    // Data paths as a scene written on Windows names them: any case.
    struct Case {
        std::string data;
        bool opens;
    };
    const Case cases[] = {
        {folder_.Win("VORIZ\\Data.D\\Figure.Old.obj"), true},
        {folder_.Win("Voriz\\data.d\\PLAIN"), true},
        {folder_.Win("Voriz\\data.d\\missing.obj"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        const int16_t before = ToolboxCurrentResourceFile();
        unsigned char path[256];
        ToolboxCToLengthPrefixed(c.data.c_str(), path);
        // The full 256 bytes are compared, so building the companion name inside the caller's
        // buffer would be caught.
        const std::vector<unsigned char> unchanged(path, path + 256);
        int16_t reference = OpenCompanionResourceFile(path);
        EXPECT_EQ(std::vector<unsigned char>(path, path + 256), unchanged);
        EXPECT_EQ(reference >= 0, c.opens);
        if (reference >= 0) {
            EXPECT_EQ(ToolboxCurrentResourceFile(), reference);
            ToolboxHandle list = ToolboxGetResourceInCurrentFile(MakeFourCharCode("STR#"), 1);
            ASSERT_NE(list, nullptr);
            // A STR# resource starts with a 16-bit count followed by length-prefixed strings, so
            // byte 2 is the first string's length and its text starts at byte 3.
            EXPECT_NE(std::string(*list + 3, static_cast<size_t>((*list)[2])), "wrong");
            ToolboxCloseResourceFile(reference);
        } else {
            EXPECT_EQ(ToolboxCurrentResourceFile(), before);
        }
    }
    EXPECT_FALSE(folder_.Exists("Voriz/data.d/missing.rsr"));  // opening creates nothing
}

TEST_F(CompanionResourceFileTest, CompanionsOutsideTheWritableFoldersAreRefused) {
    folder_.MakeFolder("Elsewhere");
    WriteResourceFile(folder_.Host("Elsewhere/geom.rsr"), {StringList(1, {"x"})});
    unsigned char path[256];
    ToolboxCToLengthPrefixed(folder_.Win("ELSEWHERE\\Geom.obj").c_str(), path);
    EXPECT_EQ(OpenCompanionResourceFile(path), -1);  // no writable folder yet
    PortAddWritableRoot(folder_.Win("Voriz").c_str());
    // A root that does not contain the file changes nothing; the folder of the file itself must
    // lie under one.
    EXPECT_EQ(OpenCompanionResourceFile(path), -1);
    PortAddWritableRoot(folder_.Win("elsewhere").c_str());
    int16_t reference = OpenCompanionResourceFile(path);
    EXPECT_GE(reference, 0);
    ToolboxCloseResourceFile(reference);
    // A companion name beyond 255 characters is refused.
    std::string longName(253, 'n');
    // 253 + 2 = 255 characters, the most a length byte can count. Swapping ".o" for ".rsr" would
    // need 257.
    longName += ".o";
    ToolboxCToLengthPrefixed(longName.c_str(), path);
    EXPECT_EQ(OpenCompanionResourceFile(path), -1);
    EXPECT_EQ(OpenCompanionResourceFile(nullptr), -1);
}

TEST(CompanionResourcePathTest, ExtensionIsReplacedOrAppended) {
    struct Case {
        const char* data;
        const char* companion;
    };
    // A dot counts as an extension only after the last separator, whether that is a backslash or a
    // colon. A bare trailing dot is an empty extension and is replaced, so "figure." does not
    // become "figure..rsr".
    const Case cases[] = {
        {"C:\\data\\figure.old.obj", "C:\\data\\figure.old.rsr"},
        {"C:\\data.d\\plain", "C:\\data.d\\plain.rsr"},
        {"Voriz:data:figure.obj", "Voriz:data:figure.rsr"},
        {"figure.", "figure.rsr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        char out[64];
        ASSERT_TRUE(CompanionResourcePath(c.data, out, sizeof out));
        EXPECT_STREQ(out, c.companion);
    }
    // "C:\figure.rsr" needs 13 characters and a terminator. When the result does not fit, the
    // output becomes an empty string, not a shortened path that might name another file.
    char small[8];
    EXPECT_FALSE(CompanionResourcePath("C:\\figure.obj", small, sizeof small));
    EXPECT_STREQ(small, "");
}

}  // namespace
