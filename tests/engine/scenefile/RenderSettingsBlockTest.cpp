/*
 * Google Test cases that feed short scene texts containing a renderDefaults block to the reader
 * and check what ends up in memory. Most tests build the text with ReadRender, require a result of
 * 0, then look at the shared records behind Settings(), GetSceneState() and GetFileIoState().
 * Those records outlive a single read, so tests that read repeatedly put known values in the
 * fields first.
 */
#include "engine/scenefile/RenderSettingsBlock.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/fileio/FileIoState.h"
#include "tests/engine/scenefile/SceneFileTestSupport.h"

namespace {

class RenderSettingsBlockTest : public SceneFileTest {
protected:
    // Wraps the body in the file's outer braces and the block's own; the newline added after the
    // body ends its last keyword line, so callers leave it off.
    int32_t ReadRender(const std::string& body) { return ReadText("{\nrenderDefaults\n\t{\n" + body + "\n\t}\n}\n"); }
    RenderSettings& Settings() { return GetRenderSettings(); }
};

TEST_F(RenderSettingsBlockTest, RecordStartsWithItsEndWordsClearAndOneRenderOver) {
    const RenderSettings fresh;
    EXPECT_EQ(fresh.firstWord, 0u);
    EXPECT_EQ(fresh.lastWord, 0u);
    // A sum of 1 means one flag is set and the other two are clear, without fixing which one is
    // the default.
    EXPECT_EQ(fresh.renderOverBlack + fresh.renderOverColor + fresh.renderOverPicture, 1);
}

TEST_F(RenderSettingsBlockTest, EachKeywordSetsItsValue) {
    // The fractions used here are exact in binary, so the float results can be compared with
    // EXPECT_EQ.
    ASSERT_EQ(ReadRender("Kd 0.25\nKs 0.75\nNs 12.5\ntextureStrength 0.5\nbumpStrength 2\nantialiasing 1\n"
                         "useTexture 0\nuseBump 0\ncastShadows 0\ntoNewWindow 1\nnewWinWidth 800\n"
                         "newWinHeight 600\nnewWinDPI 96.5"),
              0);
    const RenderSettings& r = Settings();
    EXPECT_EQ(r.GetKd(), 0.25f);
    EXPECT_EQ(r.GetKs(), 0.75f);
    EXPECT_EQ(r.GetNs(), 12.5f);
    EXPECT_EQ(r.GetTextureStrength(), 0.5f);
    EXPECT_EQ(r.GetBumpStrength(), 2.0f);
    EXPECT_EQ(r.GetAntialiasing(), 1);
    EXPECT_EQ(r.useTexture, 0);
    EXPECT_EQ(r.useBump, 0);
    EXPECT_EQ(r.castShadows, 0);
    EXPECT_EQ(r.toNewWindow, 1);
    const SceneState& s = GetSceneState();
    EXPECT_EQ(s.RenderWindowWidth, 800);  // both members of each pair
    EXPECT_EQ(s.RenderBaseWidth, 800);
    EXPECT_EQ(s.RenderWindowHeight, 600);
    EXPECT_EQ(s.RenderBaseHeight, 600);
    // 96.5 * 65536 = 6324224, so the half survives as 32768 in the low 16 bits.
    EXPECT_EQ(GetFileIoState().NewWindowResolution, 96 * 65536 + 32768);  // 16.16 fixed point
}

TEST_F(RenderSettingsBlockTest, SwitchValuesKeepTheirLowByte) {
    struct Case {
        const char* line;
        uint8_t RenderSettings::*field;
        uint8_t expected;
    };
    // 258 is 0x102 and leaves 2, 513 is 0x201 and leaves 1, and -1 leaves 255.
    const Case cases[] = {
        {"antialiasing 256", &RenderSettings::antialiasing, 0},  // low byte 0: off
        {"antialiasing 2", &RenderSettings::antialiasing, 1},    // on is stored as 1
        {"useTexture 2", &RenderSettings::useTexture, 2},        // stored as given
        {"useBump 258", &RenderSettings::useBump, 2},
        {"castShadows 513", &RenderSettings::castShadows, 1},
        {"toNewWindow -1", &RenderSettings::toNewWindow, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // No row expects 77, so a keyword that stored nothing would fail the check.
        Settings().*c.field = 77;
        ASSERT_EQ(ReadRender(c.line), 0);
        EXPECT_EQ(Settings().*c.field, c.expected);
    }
}

TEST_F(RenderSettingsBlockTest, RenderOverWords) {
    struct Case {
        const char* line;
        uint8_t black, color, picture;
    };
    const Case cases[] = {
        {"renderOver black", 1, 0, 0},
        {"renderOver bgpic", 0, 0, 1},
        {"renderOver Black", 0, 1, 0},  // exact words only
        {"renderOver color", 0, 1, 0},
        {"renderOver", 0, 0, 0},        // no word: all three cleared
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // With all three flags set beforehand, each row also proves that the flags it expects as 0
        // were cleared.
        Settings().renderOverBlack = Settings().renderOverColor = Settings().renderOverPicture = 1;
        ASSERT_EQ(ReadRender(std::string(c.line) + "\nKd 0.125"), 0);
        EXPECT_EQ(Settings().renderOverBlack, c.black);
        EXPECT_EQ(Settings().renderOverColor, c.color);
        EXPECT_EQ(Settings().renderOverPicture, c.picture);
        EXPECT_EQ(Settings().GetKd(), 0.125f) << "the next line is still read as a keyword";
        // Moves Kd off 0.125 so the next pass cannot succeed on the value left by this one.
        Settings().SetKd(0.8f);
    }
}

TEST_F(RenderSettingsBlockTest, UnreadableValuesChangeNothing) {
    // A copy, not a reference, because Settings() refers to the live record that the read could
    // change.
    const RenderSettings before = Settings();
    const int32_t width = GetSceneState().RenderWindowWidth;
    ASSERT_EQ(ReadRender("Kd x\nantialiasing y\nnewWinWidth z\nnewWinDPI -"), 0);
    EXPECT_EQ(Settings().GetKd(), before.GetKd());
    EXPECT_EQ(Settings().GetAntialiasing(), before.GetAntialiasing());
    EXPECT_EQ(GetSceneState().RenderWindowWidth, width);
}

TEST_F(RenderSettingsBlockTest, KeptSceneSettingsPassOverTheWholeBlock) {
    GetFileIoState().KeepSceneSettings = 1;
    // The nested braces matter: a skip that stopped at the first closing brace would end after Ks
    // and go on to read useTexture 9 and the block's own brace as outer content.
    ASSERT_EQ(ReadText("{\nrenderDefaults\n\t{\nKd 0.1\nnested\n{\nKs 0.2\n}\nuseTexture 9\n\t}\n"
                       "setGeomHandlerOffset 1 2 3\n}\n"),
              0);
    GetFileIoState().KeepSceneSettings = 0;
    // Comparing with a newly built record relies on the live settings still holding their defaults
    // when this test begins.
    EXPECT_EQ(Settings().GetKd(), RenderSettings().GetKd());
    EXPECT_EQ(Settings().GetKs(), RenderSettings().GetKs());
    EXPECT_EQ(Settings().useTexture, RenderSettings().useTexture);
    EXPECT_EQ(GetFileIoState().decodeOffset.z, 3.0f) << "reading goes on after the block";
}

TEST_F(RenderSettingsBlockTest, SettingsCarryOverToTheNextFile) {
    ASSERT_EQ(ReadRender("Ns 33"), 0);
    // The second text has no renderDefaults block, so Ns stays 33 only if starting another file
    // does not reset the settings.
    ASSERT_EQ(ReadText("{\nversion\n{\nnumber 4.2\n}\n}\n", "other.pz3"), 0);
    EXPECT_EQ(Settings().GetNs(), 33.0f);
}

}  // namespace
