/*
 * Runs a scene's collision pass over three mesh props and checks which collision scene is picked,
 * who takes part in it and how contacts feed back into evaluation. The fixture makes its own scene
 * the current one, and the tests set the collision switches before calling CollideActors or
 * Evaluate. Slot 1 of collisionScenes tests boxes, slot 2 tests meshes, and slot 0 points to
 * whichever of the two was chosen last. The recording props write to a shared pass log, from which
 * the number of evaluation cycles is counted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/scene/CollisionScene.h"
#include "tests/engine/scene/CollisionTestScenes.h"
#include "tests/engine/scene/PassDoubles.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class SceneCollisionTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        // The log outlives a single test, so entries left by an earlier one would be counted by
        // Prepared.
        PassLog().clear();
        GetSceneState().CurrentScene = &scene_;
        // The grid and the crossing quad touch in five triangle pairs
        // (CollisionTestScenes.h); the far prop touches nothing.
        grid = AddMeshProp<RecordingProp>(scene_, "grid", MakeGrid(2));
        quad = AddMeshProp<RecordingProp>(scene_, "quad", MakeCrossingQuad());
        far = AddMeshProp<RecordingProp>(scene_, "far", MakeSquare(50.0f));
    }
    void TearDown() override {
        // scene_ is a member and is destroyed after TearDown, so the global state must let go of
        // it here.
        GetSceneState().CurrentScene = nullptr;
        ModelTest::TearDown();
    }
    // Counts entries that equal the name plus ":prepare"; a prop logs one per cycle, so two cycles
    // give 2.
    int32_t Prepared(const char* name) const {
        return static_cast<int32_t>(std::count(PassLog().begin(), PassLog().end(), std::string(name) + ":prepare"));
    }

    Scene scene_{nullptr, nullptr};
    RecordingProp* grid = nullptr;
    RecordingProp* quad = nullptr;
    RecordingProp* far = nullptr;
};

TEST_F(SceneCollisionTest, TheBoxOrMeshSceneIsChosenByTheOptionsAndPlayback) {
    EXPECT_EQ(scene_.CollideActors(), 0);  // collision off: nothing is built
    EXPECT_EQ(scene_.collisionScenes[0], nullptr);
    EXPECT_EQ(scene_.collisionScenes[2], nullptr);

    scene_.collisionOn = 1;
    struct Case {
        const char* label;
        uint8_t boxesAlways;
        int32_t playing;
        uint8_t fastTracking;
        int32_t chosen;  // 1 box scene, 2 mesh scene
    };
    const Case cases[] = {
        {"plain", 0, 0, 1, 2},
        {"boxes always", 1, 0, 0, 1},
        {"playing, fast tracking", 0, 1, 1, 1},
        {"playing, no fast tracking", 0, 1, 0, 2},
        {"fast tracking, not playing", 0, 0, 1, 2},
    };
    SceneState& state = GetSceneState();
    // Boxes are chosen when boxesAlways is set, or when playback and fast tracking are both on;
    // either of those two alone still gives meshes.
    for (const Case& c : cases) {
        state.options.boxesAlways = c.boxesAlways;
        state.options.fastTracking = c.fastTracking;
        state.PlaybackRunning = c.playing;
        EXPECT_EQ(scene_.CollideActors(), 0) << c.label;
        ASSERT_NE(scene_.collisionScenes[c.chosen], nullptr) << c.label;
        EXPECT_EQ(scene_.collisionScenes[0], scene_.collisionScenes[c.chosen]) << c.label;
        EXPECT_EQ(scene_.collisionScenes[0]->useTrackingBoxes, c.chosen == 1 ? 1 : 0) << c.label;
        EXPECT_EQ(scene_.collisionScenes[0]->objectCount, 3) << c.label;
    }
    state.PlaybackRunning = 0;
    state.options.boxesAlways = 0;
    // The box scene tests the boxes: the far prop's box meets nothing, the
    // two crossing props' boxes meet.
    EXPECT_TRUE(scene_.collisionScenes[1]->world.candidatePairs.Contains(0, 1));
    // Indices follow the order of adding: grid 0, quad 1, far 2. A null list for 2 means that far
    // has no candidate pair.
    EXPECT_EQ(scene_.collisionScenes[1]->world.candidatePairs.ListOf(2), nullptr);
    EXPECT_EQ(scene_.collisionScenes[2]->report->count, 5);
    EXPECT_EQ(scene_.CollisionContactCount(), 5);
}

TEST_F(SceneCollisionTest, ScenesAreBuiltOnceFromTheShownPropsAndFigures) {
    // Hidden before the first pass, so it gets no index and far moves up from 2 to 1.
    quad->flags |= kActorHidden;
    Actor* universe = AddMeshProp(scene_, "UNIVERSE", MakeSquare());
    Figure* figure = AddFigure(scene_, "Figure 1");
    BodyPartActor* hip = AddPart(figure, "hip");
    BodyPartActor* thigh = AddPart(figure, "thigh");
    hip->SetGeometry(MakeSquare(20.0f), nullptr, true);
    thigh->SetGeometry(MakeSquare(20.5f), nullptr, true);
    // This parent link is what makes hip (2) and thigh (3) an excluded pair.
    thigh->SetParent(hip, 0, 0, 0, nullptr, 0, 0);
    scene_.collisionOn = 1;
    ASSERT_EQ(scene_.CollideActors(), 0);
    CollisionScene* meshes = scene_.collisionScenes[2];
    ASSERT_NE(meshes, nullptr);
    EXPECT_EQ(meshes->FindActor(quad), -1);
    EXPECT_EQ(meshes->FindActor(universe), -1);
    EXPECT_EQ(meshes->FindActor(grid), 0);
    EXPECT_EQ(meshes->FindActor(far), 1);
    EXPECT_EQ(meshes->FindActor(hip), 2);
    EXPECT_TRUE(meshes->excludedPairs.Contains(2, 3));  // neighbours

    // Later additions are not seen.
    quad->flags &= ~kActorHidden;
    // Neither the prop shown again nor this new one enters the scene, because its members are
    // fixed when it is built.
    Actor* late = AddMeshProp(scene_, "late", MakeSquare());
    ASSERT_EQ(scene_.CollideActors(), 0);
    EXPECT_EQ(scene_.collisionScenes[2], meshes);
    EXPECT_EQ(meshes->FindActor(late), -1);
    EXPECT_EQ(meshes->FindActor(quad), -1);
    EXPECT_EQ(scene_.CollisionContactCount(), 0);
}

TEST_F(SceneCollisionTest, ContactsMakeTheEvaluationRunASecondCycle) {
    struct Case {
        const char* label;
        uint8_t collisionOn;
        uint8_t collisionStop;
        bool apart;
        int32_t cycles;
    };
    const Case cases[] = {
        {"contacts", 1, 0, false, 2},
        {"collision off", 0, 0, false, 1},
        {"collision stopped", 1, 1, false, 1},
        {"apart", 1, 0, true, 1},
    };
    for (const Case& c : cases) {
        // Without this, a case would reuse the collision scene built by the case before it.
        scene_.FreeCollisionScenes();
        PassLog().clear();
        scene_.collisionOn = c.collisionOn;
        scene_.collisionStop = c.collisionStop;
        MoveTo(quad, c.apart ? 10.0f : 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(scene_.Evaluate(nullptr, false, false, true), 0) << c.label;
        EXPECT_EQ(Prepared("grid"), c.cycles) << c.label;
        // far touches nothing, yet it is prepared again too: the second cycle covers the whole
        // scene, not just the touching props.
        EXPECT_EQ(Prepared("far"), c.cycles) << c.label;
    }
    // Without the collision pass asked for, one cycle.
    PassLog().clear();
    scene_.collisionStop = 0;
    MoveTo(quad, 0.0f, 0.0f, 0.0f);
    // The last argument asks for the collision pass; the same touching layout gave two cycles with
    // it.
    EXPECT_EQ(scene_.Evaluate(nullptr, false, false, false), 0);
    EXPECT_EQ(Prepared("grid"), 1);
}

TEST_F(SceneCollisionTest, FreeCollisionScenesDeletesBothAndUnlinksTheActors) {
    scene_.collisionOn = 1;
    ASSERT_EQ(scene_.CollideActors(), 0);
    GetSceneState().options.boxesAlways = 1;
    // With the option changed, the second call builds the box scene beside the mesh scene, so both
    // exist before the release.
    ASSERT_EQ(scene_.CollideActors(), 0);
    GetSceneState().options.boxesAlways = 0;
    ASSERT_NE(scene_.collisionScenes[1], nullptr);
    ASSERT_NE(scene_.collisionScenes[2], nullptr);
    // Each of the two collision scenes holds one reference to the prop.
    EXPECT_EQ(grid->References()->Count(), 2);
    scene_.FreeCollisionScenes();
    // Slot 0 must be cleared as well, since it only points to one of the deleted scenes.
    for (CollisionScene* s : scene_.collisionScenes) EXPECT_EQ(s, nullptr);
    EXPECT_EQ(grid->References()->Count(), 0);
    EXPECT_EQ(scene_.CollisionContactCount(), 0);
    // The scene's end deletes scenes that are still there.
    ASSERT_EQ(scene_.CollideActors(), 0);
}

}  // namespace
