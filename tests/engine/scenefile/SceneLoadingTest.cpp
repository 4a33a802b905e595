// Loading figure and prop files into a scene through the scene reader: the
// fixture figure Stick.cr2 (tests/data/scene) and small prop files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/figures/Camera.h"
#include "engine/figures/Figure.h"
#include "engine/fileio/FileIoState.h"
#include "engine/math/MaterialRecord.h"
#include "engine/port/DynArray.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/MovieInfo.h"
#include "platform/toolbox/ToolboxMemoryTesting.h"
#include "tests/engine/scenefile/SceneFileTestData.h"

namespace {

int readMessages = 0;

constexpr const char* kStickFile = ":Runtime:Libraries:Character:Mini:Stick.cr2";

// A scene of 30 frames at frame 12 with "UNIVERSE" and the prop "old_3".
const char* const kBaseScene =
    "{\n"
    "movieInfo\n\t{\n\tnumFrames 30\n\tcurrentFrame 12\n\t}\n"
    "actor UNIVERSE\n\t{\n\ton\n\t}\n"
    "prop old_3\n\t{\n\tstorageOffset 0 0 0\n\tobjFileGeom 0 0 :Runtime:Geometries:Mini:Ball.obj\n\t}\n"
    "prop old_3\n\t{\n\tname old_3\n\ton\n\tparent UNIVERSE\n\t}\n"
    "doc\n\t{\n\taddActor UNIVERSE\n\taddActor old_3\n\t}\n"
    "}\n";

class SceneLoadingTest : public SceneDataTest {
protected:
    void SetUp() override {
        SceneDataTest::SetUp();
        PortLists lists = SceneReaderLists();
        std::vector<std::string> names(12);
        names[11] = " ";  // entry 12: between an imported prop's name and its number
        lists[1026] = names;
        UseLists(lists);
        ASSERT_EQ(ReadText(kBaseScene, "base.pz3"), 0);
        ASSERT_EQ(scene_->movieInfo->GetCurrentFrame(), 12.0f);
        owner_.sceneMessages.clear();
    }
    void TearDown() override {
        ToolboxSetFreeMemoryFigure(-1, 0);
        SceneDataTest::TearDown();
    }
    Figure* OnlyFigure() const {
        return scene_->figures->Count() == 1 ? static_cast<Figure*>(scene_->figures->GetAt(1)) : nullptr;
    }
    static bool Keyed(const Actor* actor, int32_t kind) {
        const Channel* c = actor->FindChannelByKind(kind);
        return c && c->keyTrack && !c->keyTrack->IsStatic();
    }
};

// The figure file read as it is: Stick with hip (root, default pick) and
// chest, its channels keyed as the file gives them. The movie goes back to
// frame 12 and the reader to idle (0x21); 1094 after the read, 1072 twice at
// the end (after the load and after the figure's post-read hook).
TEST_F(SceneLoadingTest, AFigureFileAddsTheFigureAndPutsTheFrameBack) {
    GetSceneState().EditInProgressFlag = 0;
    ASSERT_EQ(scene_->LoadFigureFile(kStickFile, false, 1), 0);
    Figure* figure = OnlyFigure();
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(scene_->currentFigure, figure);
    Actor* hip = figure->FindActorByInternalName("hip");
    Actor* chest = figure->FindActorByInternalName("chest");
    ASSERT_NE(hip, nullptr);
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(figure->rootActor, hip);
    EXPECT_EQ(chest->parent, hip);
    EXPECT_NE(hip->geometry, nullptr);
    for (int32_t kind = 1; kind <= 6; ++kind) EXPECT_TRUE(Keyed(hip, kind)) << kind;
    EXPECT_EQ(scene_->movieInfo->GetCurrentFrame(), 12.0f);
    EXPECT_EQ(GetFileIoState().SceneFileOptions, kReaderOptionsIdle);
    EXPECT_EQ(GetSceneState().EditInProgressFlag, 0);
    std::vector<int32_t> messages = owner_.SceneMessageNumbers();
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(std::vector<int32_t>(messages.end() - 3, messages.end()), (std::vector<int32_t>{1094, 1072, 1072}));
}

// With the set-up flag the figure comes without meshes (reader bit
// 0x10000000), in its reset pose: every keyed channel static at 0 (no
// scales in the file). The set-up prop, a universe-level prop with its own
// "skin" record (KsColor red 1), joins the figure first in its list, below
// the root, with the figure's skin settings copied into its own record
// (the file's KsColor 0.2) and custom materials cleared.
TEST_F(SceneLoadingTest, TheSetupLoadPosesTheFigureAndTakesTheSetupProp) {
    Actor* prop = scene_->FindActorByName("old_3");
    ASSERT_NE(prop, nullptr);
    prop->flags |= kActorCustomMaterial;
    MaterialRecord* skin = CreateMaterialRecord();
    CopyFixedText(skin->name, "skin");
    skin->next = prop->materials;
    prop->materials = skin;
    ASSERT_EQ(skin->KsColor[0], 1.0f);
    scene_->SetSetupActor(prop);

    ASSERT_EQ(scene_->LoadFigureFile(kStickFile, true, 1), 0);
    Figure* figure = OnlyFigure();
    ASSERT_NE(figure, nullptr);
    Actor* hip = figure->FindActorByInternalName("hip");
    ASSERT_NE(hip, nullptr);
    EXPECT_EQ(hip->geometry, nullptr);
    EXPECT_EQ(scene_->setupFigure, figure);
    for (int32_t kind = 1; kind <= 6; ++kind) {
        const Channel* c = hip->FindChannelByKind(kind);
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->keyTrack->IsStatic()) << kind;
        float value = -1.0f;
        const_cast<Channel*>(c)->GetValue(&value);
        EXPECT_EQ(value, 0.0f) << kind;
    }
    EXPECT_EQ(prop->parent, hip);
    EXPECT_EQ(prop->figure, figure);
    EXPECT_EQ(figure->actors->GetAt(1), prop);
    EXPECT_EQ(prop->flags & kActorCustomMaterial, 0u);
    EXPECT_EQ(skin->KsColor[0], 0.2f);
    EXPECT_EQ(scene_->movieInfo->GetCurrentFrame(), 12.0f);
    EXPECT_EQ(GetFileIoState().SceneFileOptions, kReaderOptionsIdle);
}

// A read that fails adds nothing, answers 1 and still leaves the reader
// idle and the movie at frame 12; the only message is the final 1072.
TEST_F(SceneLoadingTest, AFailedFigureReadPutsTheOptionsAndFrameBack) {
    GetSceneState().EditInProgressFlag = 1;
    EXPECT_EQ(scene_->LoadFigureFile(":Runtime:Libraries:Character:Mini:Missing.cr2", false, 1), 1);
    EXPECT_EQ(scene_->figures->Count(), 0);
    EXPECT_EQ(scene_->movieInfo->GetCurrentFrame(), 12.0f);
    EXPECT_EQ(GetFileIoState().SceneFileOptions, kReaderOptionsIdle);
    EXPECT_EQ(GetSceneState().EditInProgressFlag, 1);
    EXPECT_EQ(owner_.SceneMessageNumbers(), std::vector<int32_t>{1072});
}

// A read that ran out of memory loses its figure; the flag is cleared by
// either free-memory measure: the free bytes above 1,024,000, or the
// largest block (free plus purgeable) above 307,200.
TEST_F(SceneLoadingTest, AFigureReadOutOfMemoryLosesTheFigure) {
    struct Case {
        const char* label;
        int32_t freeBytes, purgeable;
        uint8_t flagAfter;
    };
    const Case cases[] = {
        {"plenty free", 1024001, 0, 0},
        {"exactly the free limit, a large block", 1024000, 0, 0},
        {"a block above the second limit", 300000, 7201, 0},
        {"neither measure", 300000, 7200, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The flag is raised after the reader's own check, with its last
        // message (the figure block sends 1038 first): a flag the reader
        // sees makes the read fail.
        readMessages = 0;
        owner_.onSceneMessage = [](int32_t message) {
            if (message == 1038 && ++readMessages == 2) OutOfMemoryFlag() = 1;
        };
        ToolboxSetFreeMemoryFigure(c.freeBytes, c.purgeable);
        EXPECT_EQ(scene_->LoadFigureFile(kStickFile, false, 1), 0);
        owner_.onSceneMessage = nullptr;
        ToolboxSetFreeMemoryFigure(-1, 0);
        EXPECT_EQ(scene_->figures->Count(), 0);
        EXPECT_EQ(scene_->currentFigure, nullptr);
        EXPECT_EQ(OutOfMemoryFlag(), c.flagAfter);
        EXPECT_EQ(scene_->movieInfo->GetCurrentFrame(), 12.0f);
        OutOfMemoryFlag() = 0;
    }
}

// A prop file whose doc block lists a camera before its prop. The camera
// goes to the end of the list and the prop after "old_3", so the list reads
// UNIVERSE, old_3, ball_7, CAM_2. Only ball_7 was added and is a prop: it
// becomes "ball 1" (bare name "ball", entry 12 " ", then 1) with internal
// name "ball", custom materials on; old_3 and the camera keep their names.
TEST_F(SceneLoadingTest, AnImportedPropIsRenamedAndNothingElse) {
    PutVoriz("Runtime/Libraries/Props/ball.pp2",
             "{\n"
             "camera CAM_2\n\t{\n\tname CAM_2\n\ton\n\tparent UNIVERSE\n\t}\n"
             "prop ball_7\n\t{\n\tstorageOffset 0 0 0\n\tobjFileGeom 0 0 :Runtime:Geometries:Mini:Ball.obj\n\t}\n"
             "prop ball_7\n\t{\n\tname ball_7\n\ton\n\tparent UNIVERSE\n\t}\n"
             "doc\n\t{\n\taddCamera CAM_2\n\taddActor ball_7\n\t}\n"
             "}\n");
    ASSERT_EQ(scene_->ImportPropFile(":Runtime:Libraries:Props:ball.pp2", 1), 0);
    ASSERT_EQ(scene_->actors->Count(), 4);
    auto at = [this](int32_t i) { return static_cast<Actor*>(scene_->actors->GetAt(i)); };
    EXPECT_STREQ(at(2)->internalName, "old_3");
    EXPECT_STREQ(at(2)->displayName, "old_3");
    EXPECT_STREQ(at(3)->displayName, "ball 1");
    EXPECT_STREQ(at(3)->internalName, "ball");
    EXPECT_NE(at(3)->flags & kActorCustomMaterial, 0u);
    EXPECT_EQ(at(4)->GetTypeCode(), kCameraCode);
    EXPECT_STREQ(at(4)->internalName, "CAM_2");
    EXPECT_STREQ(at(4)->displayName, "CAM_2");
    EXPECT_EQ(scene_->FindActorByName("ball"), at(3));
    EXPECT_EQ(owner_.SceneMessageNumbers().back(), 1038);

    // A long name is cut to its field: 31 characters, the number lost.
    const std::string longName(31, 'p');
    PutVoriz("Runtime/Libraries/Props/long.pp2",
             "{\nprop " + longName + "\n\t{\n\tstorageOffset 0 0 0\n\t}\n" + "prop " + longName + "\n\t{\n\tname " +
                 longName + "\n\ton\n\tparent UNIVERSE\n\t}\n" + "doc\n\t{\n\taddActor " + longName + "\n\t}\n}\n");
    ASSERT_EQ(scene_->ImportPropFile(":Runtime:Libraries:Props:long.pp2", 1), 0);
    Actor* cut = scene_->FindActorByName(longName.c_str());
    ASSERT_NE(cut, nullptr);
    EXPECT_STREQ(cut->displayName, longName.c_str());

    // A missing file answers 1 and renames nothing.
    EXPECT_EQ(scene_->ImportPropFile(":Runtime:Libraries:Props:none.pp2", 1), 1);
    EXPECT_STREQ(at(2)->displayName, "old_3");
}

}  // namespace
