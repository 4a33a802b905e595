/*
 * Checks how a file name is paired with its plain or compressed twin, and how that twin is deleted
 * from disk. CompressedTwinExtension only rewrites the name; RemoveCompressedTwin resolves it
 * against the engine's current folder, checks it against the writable roots and then removes the
 * file. It answers 0 also when there is nothing to remove, and kTwinRefused when the target is not
 * allowed. The removal tests register their own roots, because the fixture sets up files and a
 * current folder but no root.
 */
#include "engine/port/CompressedTwin.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/port/FileSpec.h"
#include "engine/port/WritableRoots.h"
#include "tests/engine/port/PortFilesFixture.h"

namespace {

using CompressedTwinTest = PortFilesTest;

TEST_F(CompressedTwinTest, TwinNamesBothWays) {
    struct Case {
        const char* name;
        const char* twin;
    };
    // A leading colon marks a relative path, which comes out with backslashes even when the
    // extension stays. Extensions match by exact case, so "CR2" is left alone. A name without a
    // twin is returned unchanged apart from that conversion, and the call still succeeds.
    const Case cases[] = {
        {":Runtime:libraries:character:man.cr2", "Runtime\\libraries\\character\\man.crz"},
        {":Runtime:libraries:character:man.crz", "Runtime\\libraries\\character\\man.cr2"},
        {":Runtime:libraries:character:man.CR2", "Runtime\\libraries\\character\\man.CR2"},
        {"pose.pz2", "pose.p2z"},
        {"pose.p2z", "pose.pz2"},
        {"cam.cm2", "cam.cmz"},
        {"cam.cmz", "cam.cm2"},
        {"light.lt2", "light.ltz"},
        {"light.ltz", "light.lt2"},
        {"face.fc2", "face.fcz"},
        {"face.fcz", "face.fc2"},
        {"hand.hd2", "hand.hdz"},
        {"hand.hdz", "hand.hd2"},
        {"prop.pp2", "prop.ppz"},
        {"prop.ppz", "prop.pp2"},
        {"hair.hr2", "hair.hrz"},
        {"hair.hrz", "hair.hr2"},
        {"C:\\g\\ball.obj", "C:\\g\\ball.obz"},
        {"C:\\g\\ball.obz", "C:\\g\\ball.obj"},
        {"scene.pz3", "scene.pz3"},
        {"noext", "noext"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char out[512];
        ASSERT_TRUE(CompressedTwinExtension(c.name, out, sizeof out));
        EXPECT_STREQ(out, c.twin);
    }
    // "Runtime\man.crz" takes 15 characters and a terminator, so it cannot fit; the output is
    // emptied instead of cut short.
    char small[8];
    EXPECT_FALSE(CompressedTwinExtension(":Runtime:man.cr2", small, sizeof small));
    EXPECT_STREQ(small, "");
}

// Supplies a plain and compressed pair, man.cr2 and man.crz, plus caps.CR2, whose upper-case
// extension has no twin.
class RemoveTwinTest : public PortFilesTest {
protected:
    void SetUp() override {
        PortFilesTest::SetUp();
        folder_.MakeFile("Voriz/Runtime/libraries/character/man.cr2", "plain");
        folder_.MakeFile("Voriz/Runtime/libraries/character/man.crz", "gz");
        folder_.MakeFile("Voriz/Runtime/libraries/character/caps.CR2", "caps");
        // The engine current folder is the Voriz folder.
        FileSpec spec;
        std::string voriz = folder_.Win("Voriz");
        ASSERT_EQ(spec.SetFolderFromPath(voriz.data()), 0);
        // Relative names such as ":Runtime:..." are resolved from here, so without this step the
        // removals would not reach the files made above.
        SetEngineCurrentFolder(spec.volume, spec.folderId);
    }
    bool Has(const char* name) const {
        return folder_.Exists(std::string("Voriz/Runtime/libraries/character/") + name);
    }
};

TEST_F(RemoveTwinTest, RemovesTheTwinInsideTheWritableFolder) {
    // The root is given in another case than the folder on disk, since Windows paths compare
    // without regard to case.
    PortAddWritableRoot(folder_.Win("VORIZ").c_str());
    EXPECT_EQ(RemoveCompressedTwin(":Runtime:libraries:character:man.cr2"), 0);
    EXPECT_TRUE(Has("man.cr2"));
    EXPECT_FALSE(Has("man.crz"));
    // The other way round, and a twin that is already gone.
    folder_.MakeFile("Voriz/Runtime/libraries/character/man.crz", "gz");
    EXPECT_EQ(RemoveCompressedTwin(":Runtime:libraries:character:man.crz"), 0);
    EXPECT_FALSE(Has("man.cr2"));
    EXPECT_TRUE(Has("man.crz"));
    // The twin went in the call before, so this one finds nothing to delete and still reports
    // success.
    EXPECT_EQ(RemoveCompressedTwin(":Runtime:libraries:character:man.crz"), 0);
    EXPECT_TRUE(Has("man.crz"));
}

// The ':' name and its converted backslash form differ as text but mean the same file. Taking any
// difference between name and twin as proof of a second file would therefore delete the one just
// saved.
TEST_F(RemoveTwinTest, NeverRemovesTheFileJustWritten) {
    PortAddWritableRoot(folder_.Win("Voriz").c_str());
    // Neither in ':' form nor as a Windows path: "CR2" has no twin.
    EXPECT_EQ(RemoveCompressedTwin(":Runtime:libraries:character:caps.CR2"), 0);
    EXPECT_TRUE(Has("caps.CR2"));
    EXPECT_EQ(RemoveCompressedTwin("Runtime\\libraries\\character\\caps.CR2"), 0);
    EXPECT_TRUE(Has("caps.CR2"));
    EXPECT_EQ(RemoveCompressedTwin(folder_.Win("Voriz\\Runtime\\libraries\\character\\caps.CR2").c_str()), 0);
    EXPECT_TRUE(Has("caps.CR2"));
    EXPECT_TRUE(Has("man.cr2"));
    EXPECT_TRUE(Has("man.crz"));
}

TEST_F(RemoveTwinTest, RefusesOutsideTheWritableFolders) {
    EXPECT_EQ(RemoveCompressedTwin(":Runtime:libraries:character:man.cr2"), kTwinRefused);  // none set
    EXPECT_TRUE(Has("man.crz"));
    // "character" begins with "char", so a bare text comparison would accept this root. The match
    // has to end at a folder boundary.
    PortAddWritableRoot(folder_.Win("Voriz\\Runtime\\libraries\\char").c_str());  // a prefix, not a parent
    EXPECT_EQ(RemoveCompressedTwin(":Runtime:libraries:character:man.cr2"), kTwinRefused);
    EXPECT_TRUE(Has("man.crz"));
    // A name that climbs out of the current folder.
    folder_.MakeFile("Elsewhere/victim.crz", "keep");
    PortClearWritableRoots();
    PortAddWritableRoot(folder_.Win("Voriz").c_str());
    // The name starts in Voriz, which is writable, but ".." leads to its sibling Elsewhere. The
    // climb has to be resolved before the root check, or the victim would count as inside.
    EXPECT_EQ(RemoveCompressedTwin("..\\Elsewhere\\victim.cr2"), kTwinRefused);
    EXPECT_TRUE(folder_.Exists("Elsewhere/victim.crz"));
    // A twin whose name cannot be held whole is refused.
    std::string longName = ":" + std::string(252, 'l') + ".cr2";
    // The name has 1 + 252 + 4 = 257 characters, and 256 without its colon, one more than a length
    // byte can count.
    EXPECT_EQ(RemoveCompressedTwin(longName.c_str()), kTwinRefused);
}

}  // namespace
