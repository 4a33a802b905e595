/*
 * Runs small scene texts holding an illustrationParms block through the scene reader and compares
 * the scene's sketch settings with expected values. The fixture wraps a test's lines in the block
 * and puts a setGeomHandlerOffset line behind it, so a decodeOffset.z of 7 shows that reading went
 * on past the closing brace. Some settings belong to the scene as a whole, others to one of three
 * stroke sets, and the tests pin down which of these a line reaches.
 */
#include "engine/scenefile/SketchSettingsBlock.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/fileio/FileIoState.h"
#include "engine/scene/SketchSettings.h"
#include "tests/engine/scenefile/SceneFileTestSupport.h"

namespace {

class SketchSettingsBlockTest : public SceneFileTest {
protected:
    // Builds a complete scene text around the body. The third number of the line after the block,
    // 7, lands in decodeOffset.z. The result is the reader's status, 0 on success.
    int32_t ReadSketch(const std::string& body) {
        return ReadText("{\nillustrationParms\n\t{\n" + body + "\n\t}\nsetGeomHandlerOffset 0 0 7\n}\n");
    }
    // Dereferences without a check, so it must not be called once a test has set sketchSettings to
    // null.
    SketchSettings& Sketch() { return *scene_->sketchSettings; }
};

TEST_F(SketchSettingsBlockTest, TopLevelKeywords) {
    // 257 is 0x101, so a field that keeps the low byte ends as 1, while 300 and -4 go into fields
    // that keep the whole integer.
    ASSERT_EQ(ReadSketch("combineGradient 1\nthresholdGradient 0\ncombineColor 257\noverBlack 1\nautoDensity 2\n"
                         "normalSegCutOff 300\nbgStyle -4\nuseUVspace 1\nautoSpacing 0.5\ncolorBlend 0.25\n"
                         "liteFactor1 2\nliteFactor2 3\nliteFactor3 4.5"),
              0);
    const SketchSettings& s = Sketch();
    EXPECT_EQ(s.combineGradient, 1);
    EXPECT_EQ(s.thresholdGradient, 0);
    EXPECT_EQ(s.combineColor, 1);  // low byte
    EXPECT_EQ(s.overBlack, 1);
    EXPECT_EQ(s.autoDensity, 2);
    EXPECT_EQ(s.normalSegCutOff, 300);  // integers are kept whole
    EXPECT_EQ(s.bgStyle, -4);
    EXPECT_EQ(s.useUVspace, 1);
    EXPECT_EQ(s.autoSpacing, 0.5f);
    EXPECT_EQ(s.colorBlend, 0.25f);
    EXPECT_EQ(s.liteFactor1, 2.0f);
    EXPECT_EQ(s.liteFactor2, 3.0f);
    EXPECT_EQ(s.liteFactor3, 4.5f);
    EXPECT_EQ(GetFileIoState().decodeOffset.z, 7.0f);
}

TEST_F(SketchSettingsBlockTest, StrokeKeywordsFillOnlyTheirSet) {
    const SketchSettings defaults;
    ASSERT_EQ(ReadSketch("edgeStrokeParms\n{\nlineLength 300\ndensity 0.5\nminRadius 0.02\nmaxRadius 0.9\n"
                         "lineRandomness 0.1\nstrokeHeadLength 0.3\nstrokeTailLength 0.35\ncolorRandom 0.4\n"
                         "crossHatch 0.6\nopacity 0.5\ntotalNormCutOff 100\ncolorSegCutOff 5\n"
                         "britenessSegCutOff 80\nbritenessLoSegCutOff 50\ncoloredLines 1\nbrushStyle 3\n}"),
              0);
    const StrokeSettings& e = Sketch().edge;
    EXPECT_EQ(e.lineLength, 300);
    EXPECT_EQ(e.density, 0.5f);
    EXPECT_EQ(e.minRadius, 0.02f);
    EXPECT_EQ(e.maxRadius, 0.9f);
    EXPECT_EQ(e.lineRandomness, 0.1f);
    EXPECT_EQ(e.strokeHeadLength, 0.3f);
    EXPECT_EQ(e.strokeTailLength, 0.35f);
    EXPECT_EQ(e.colorRandom, 0.4f);
    EXPECT_EQ(e.crossHatch, 0.6f);
    EXPECT_EQ(e.opacity, 0.5f);
    EXPECT_EQ(e.totalNormCutOff, 100);
    EXPECT_EQ(e.colorSegCutOff, 5);
    EXPECT_EQ(e.britenessSegCutOff, 80);
    EXPECT_EQ(e.britenessLoSegCutOff, 50);
    EXPECT_EQ(e.coloredLines, 1);
    EXPECT_EQ(e.brushStyle, 3);
    EXPECT_EQ(Sketch().foreground.lineLength, defaults.foreground.lineLength);
    EXPECT_EQ(Sketch().background.lineLength, defaults.background.lineLength);
    EXPECT_EQ(Sketch().foreground.opacity, defaults.foreground.opacity);
}

TEST_F(SketchSettingsBlockTest, EachStrokeBlockNamesItsSet) {
    struct Case {
        const char* keyword;
        StrokeSettings SketchSettings::*set;
    };
    const Case cases[] = {
        {"fgStrokeParms", &SketchSettings::foreground},
        {"bgStrokeParms", &SketchSettings::background},
        {"edgeStrokeParms", &SketchSettings::edge},
    };
    for (const Case& c : cases) {
        // The settings are reset for each case; otherwise the 42 stored by the case before would
        // still sit in its set and break the comparison below.
        SCOPED_TRACE(c.keyword);
        *scene_->sketchSettings = SketchSettings();
        ASSERT_EQ(ReadSketch(std::string(c.keyword) + "\n{\nbrushStyle 42\n}"), 0);
        // Both sides are booleans: 42 must be in the named set and absent from the other two.
        for (const Case& other : cases) EXPECT_EQ((Sketch().*other.set).brushStyle == 42, other.set == c.set);
    }
}

TEST_F(SketchSettingsBlockTest, TopLevelColoredLinesSetsAllThreeAndAStrokeBlockOverridesItsOwn) {
    // Order matters: the top-level line writes 1 to the three sets, then the later block writes 0
    // to its own.
    ASSERT_EQ(ReadSketch("coloredLines 1\nbgStrokeParms\n{\ncoloredLines 0\n}"), 0);
    EXPECT_EQ(Sketch().foreground.coloredLines, 1);
    EXPECT_EQ(Sketch().edge.coloredLines, 1);
    EXPECT_EQ(Sketch().background.coloredLines, 0);
}

TEST_F(SketchSettingsBlockTest, UnreadableNumbersLeaveTheirFields) {
    const SketchSettings defaults;
    // A value that does not parse is no error: the status is still 0 and the field keeps what it
    // had, at the top level and inside a stroke block alike.
    ASSERT_EQ(ReadSketch("autoSpacing x\nbgStyle y\nfgStrokeParms\n{\ndensity z\nlineLength w\n}"), 0);
    EXPECT_EQ(Sketch().autoSpacing, defaults.autoSpacing);
    EXPECT_EQ(Sketch().bgStyle, defaults.bgStyle);
    EXPECT_EQ(Sketch().foreground.density, defaults.foreground.density);
    EXPECT_EQ(Sketch().foreground.lineLength, defaults.foreground.lineLength);
}

TEST_F(SketchSettingsBlockTest, KeptSceneSettingsChangeNothing) {
    // The flag lives in the file I/O state, not in the scene, so it is put back to 0 once the text
    // is read.
    GetFileIoState().KeepSceneSettings = 1;
    ASSERT_EQ(ReadSketch("thresholdGradient 0\nbgStyle 3\nedgeStrokeParms\n{\nlineLength 300\n}"), 0);
    GetFileIoState().KeepSceneSettings = 0;
    const SketchSettings defaults;
    EXPECT_EQ(Sketch().thresholdGradient, defaults.thresholdGradient);
    EXPECT_EQ(Sketch().bgStyle, defaults.bgStyle);
    EXPECT_EQ(Sketch().edge.lineLength, defaults.edge.lineLength);
    EXPECT_EQ(GetFileIoState().decodeOffset.z, 7.0f) << "reading goes on after the block";
}

TEST_F(SketchSettingsBlockTest, SceneWithoutSketchSettingsReadsOn) {
    // The pointer is cleared after the delete so that nothing reaches the freed object. The
    // block's lines must then be consumed with nowhere to store them.
    delete scene_->sketchSettings;
    scene_->sketchSettings = nullptr;
    ASSERT_EQ(ReadSketch("bgStyle 3\nautoSpacing 2\nfgStrokeParms\n{\nlineLength 300\n}"), 0);
    EXPECT_EQ(GetFileIoState().decodeOffset.z, 7.0f);
}

}  // namespace
