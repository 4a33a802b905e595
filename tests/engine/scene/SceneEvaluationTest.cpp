#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "engine/actors/ActorState.h"
#include "engine/math/Geometry.h"
#include "engine/port/DynArray.h"
#include "tests/engine/scene/PassDoubles.h"
#include "tests/engine/scene/SceneBuilders.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class SceneEvaluationTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        PassLog().clear();
    }
    void TearDown() override {
        OutOfMemoryFlag() = 0;
        ModelTest::TearDown();
    }
};

struct EvalScene {
    Scene scene{nullptr, nullptr};
    RecordingProp* ball;
    RecordingLight* light;
    RecordingFigure* first;
    RecordingFigure* second;
    RecordingPart *hip1, *chest1, *hip2;
    EvalScene() {
        ball = AddUniverseActor<RecordingProp>(scene, "ball");
        light = AddUniverseActor<RecordingLight>(scene, "light");
        first = Named(new RecordingFigure(&scene, nullptr), "F1");
        second = Named(new RecordingFigure(&scene, nullptr), "F2");
        first->figureType = 5;
        second->figureType = 6;
        scene.figures->Append(first);
        scene.figures->Append(second);
        hip1 = AddPart<RecordingPart>(first, "hip:1");
        chest1 = AddPart<RecordingPart>(first, "chest:1");
        hip2 = AddPart<RecordingPart>(second, "hip:2");
    }
};

TEST_F(SceneEvaluationTest, EvaluateOrderAndLights) {
    EvalScene s;
    GetSceneState().CurrentFigureType = 9;
    EXPECT_EQ(s.scene.Evaluate(nullptr, false, false, false), 0);
    EXPECT_EQ(PassLog(), (std::vector<std::string>{"ball:prepare", "hip:1:prepare", "chest:1:prepare", "F1:guides",
                                                   "hip:2:prepare", "F2:guides"}));
    EXPECT_EQ(s.hip1->figureTypes, (std::vector<int32_t>{5}));
    EXPECT_EQ(s.hip2->figureTypes, (std::vector<int32_t>{6}));
    EXPECT_EQ(GetSceneState().CurrentFigureType, 9);

    PassLog().clear();
    s.light->status = -9;
    s.hip2->status = 0;
    EXPECT_EQ(s.scene.Evaluate(nullptr, false, true, false), -9);
    EXPECT_EQ(PassLog().back(), "light:prepare");
}

TEST_F(SceneEvaluationTest, StopRulesAndFigureTypeRestored) {
    struct Case {
        const char* label;
        int failing;  // 0 ball, 1 chest:1
        std::vector<std::string> log;
    } const cases[] = {
        {"universe actor fails", 0, {"ball:prepare"}},
        {"figure actor fails", 1, {"ball:prepare", "hip:1:prepare", "chest:1:prepare"}},
    };
    for (const Case& c : cases) {
        EvalScene s;
        PassLog().clear();
        GetSceneState().CurrentFigureType = 2;
        (c.failing == 0 ? s.ball->status : s.chest1->status) = -3;
        EXPECT_EQ(s.scene.Evaluate(nullptr, false, true, false), -3) << c.label;
        EXPECT_EQ(PassLog(), c.log) << c.label;
        EXPECT_EQ(GetSceneState().CurrentFigureType, 2) << c.label;
    }
}

TEST_F(SceneEvaluationTest, OutOfMemoryHiddenFiguresAndOnlyLights) {
    {
        EvalScene s;
        OutOfMemoryFlag() = 1;
        EXPECT_EQ(s.scene.Evaluate(nullptr, false, true, false), kSceneOutOfMemory);
        EXPECT_TRUE(PassLog().empty());
        EXPECT_EQ(OutOfMemoryFlag(), 1);  // left set
        OutOfMemoryFlag() = 0;
    }
    {
        EvalScene s;
        PassLog().clear();
        s.first->SetDisplayOn(false);
        EXPECT_EQ(s.scene.Evaluate(nullptr, false, false, false), 0);
        EXPECT_EQ(PassLog(), (std::vector<std::string>{"ball:prepare", "hip:2:prepare", "F2:guides"}));
        PassLog().clear();
        s.scene.EmitPosedMeshes(false);
        EXPECT_EQ(PassLog(), (std::vector<std::string>{"ball:emit", "hip:2:emit", "F2:guides"}));
    }
    {
        Scene scene(nullptr, nullptr);
        PassLog().clear();
        AddUniverseActor<RecordingLight>(scene, "only");
        EXPECT_EQ(scene.Evaluate(nullptr, false, false, false), 0);
        EXPECT_TRUE(PassLog().empty());
        EXPECT_EQ(scene.Evaluate(nullptr, false, true, false), 0);
        EXPECT_EQ(PassLog(), (std::vector<std::string>{"only:prepare"}));
    }
}

TEST_F(SceneEvaluationTest, EmitPosedMeshesVisitsEveryActorAndReportsTheFirstFailure) {
    EvalScene s;
    s.chest1->emitStatus = -4;
    s.hip2->emitStatus = -7;
    GetSceneState().CurrentFigureType = 1;
    EXPECT_EQ(s.scene.EmitPosedMeshes(true), -4);
    EXPECT_EQ(PassLog(), (std::vector<std::string>{"ball:emit", "hip:1:emit", "chest:1:emit", "F1:guides", "hip:2:emit",
                                                   "F2:guides", "light:emit"}));
    EXPECT_EQ(s.hip2->figureTypes, (std::vector<int32_t>{6}));
    EXPECT_EQ(GetSceneState().CurrentFigureType, 1);
    PassLog().clear();
    s.chest1->emitStatus = 0;
    s.hip2->emitStatus = 0;
    EXPECT_EQ(s.scene.EmitPosedMeshes(false), 0);
    EXPECT_EQ(PassLog().size(), 6u);
}

TEST_F(SceneEvaluationTest, DepthRangeAndBounds) {
    {
        Scene empty(nullptr, nullptr);
        EXPECT_EQ(empty.Evaluate(nullptr, true, false, false), 0);
        EXPECT_EQ(GetSceneState().SceneDepthNearest, FLT_MAX);
        EXPECT_EQ(GetSceneState().SceneDepthFarthest, -FLT_MAX);
        empty.ComputeBounds();
        EXPECT_EQ(GetSceneState().SceneBounds.minX, 1e24f);
        EXPECT_EQ(GetSceneState().SceneBounds.maxX, -1e24f);
    }
    EvalScene s;
    s.scene.ComputeBounds();  // actors without meshes add nothing
    EXPECT_EQ(GetSceneState().SceneBounds.minY, 1e24f);
    EXPECT_EQ(GetSceneState().SceneBounds.maxY, -1e24f);
    const Vec3 corners[3] = {{0, 0, 0}, {1, 2, 0}, {0, 1, 3}};
    for (Actor* actor : {static_cast<Actor*>(s.hip2), static_cast<Actor*>(s.ball)}) {
        Geometry* mesh = NewGeometry(32);
        AddPolygonWithVertices(mesh, corners, 0, 3, 0, nullptr);
        ASSERT_EQ(actor->SetGeometry(mesh, nullptr, false), 0);  // the actor owns it
    }
    MatTranslate(10, 0, 0, s.ball->vertexWorldMatrix);
    s.scene.ComputeBounds();
    EXPECT_EQ(GetSceneState().SceneBounds.minX, 0.0f);
    EXPECT_EQ(GetSceneState().SceneBounds.maxX, 11.0f);
    EXPECT_EQ(GetSceneState().SceneBounds.maxZ, 3.0f);
    s.second->SetDisplayOn(false);  // hidden figures add nothing
    s.scene.ComputeBounds();
    EXPECT_EQ(GetSceneState().SceneBounds.minX, 10.0f);
    s.second->SetDisplayOn(true);

    s.ball->depthNear = 4.0f;
    s.ball->depthFar = 9.0f;
    s.hip2->depthNear = 2.0f;
    s.hip2->depthFar = 5.0f;
    EXPECT_EQ(s.scene.Evaluate(nullptr, true, false, false), 0);
    EXPECT_EQ(GetSceneState().SceneDepthNearest, 0.0f);  // hip:1 reports 0 / 0
    EXPECT_EQ(GetSceneState().SceneDepthFarthest, 9.0f);
    s.scene.ComputeDepthRange(nullptr);
    EXPECT_EQ(GetSceneState().SceneDepthNearest, 0.0f);
    EXPECT_EQ(GetSceneState().SceneDepthFarthest, 9.0f);
}

TEST_F(SceneEvaluationTest, RunActorUpdatePassesHasFourStages) {
    EvalScene s;
    Actor* universe = Named(new RecordingPart(&s.scene, nullptr), "UNIVERSE");
    s.scene.rootActor = universe;
    RunActorUpdatePasses(&s.scene);
    std::vector<std::string> ballLog;
    for (const std::string& e : PassLog())
        if (e.rfind("ball:", 0) == 0) ballLog.push_back(e.substr(5));
    EXPECT_EQ(ballLog, (std::vector<std::string>{"begin@0", "anchors@1", "derivative@1", "apply@1", "rk4@1",
                                                 "anchors@2", "derivative@2", "apply@2", "rk4@2", "anchors@3",
                                                 "derivative@3", "apply@3", "rk4@3", "anchors@4", "derivative@4",
                                                 "apply@4", "rk4@4", "points@4", "commit@4"}));
    EXPECT_EQ(PassLog().back(), "UNIVERSE:propagate");
    // Each operation finishes over both sets before the next starts.
    s.scene.currentFigure = s.first;
    GetActorState().CurrentActor = s.chest1;
    GetSceneState().DraggedChainActor = s.hip1;
    PassLog().clear();
    RunActorUpdatePasses(&s.scene);
    EXPECT_EQ(PassLog()[0], "hip:1:link@4");
    EXPECT_EQ(PassLog()[1], "ball:begin@4");
    EXPECT_EQ(PassLog()[3], "hip:1:begin@4");  // after the universe-level ball and light
    EXPECT_EQ(PassLog().back(), "hip:1:propagate");
    GetActorState().CurrentActor = nullptr;
    GetSceneState().DraggedChainActor = nullptr;
    delete universe;
}

}  // namespace
