#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/figures/Light.h"
#include "engine/math/Geometry.h"
#include "engine/port/MessageSink.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/SceneState.h"
#include "tests/engine/math/GeometryTestSupport.h"
#include "tests/engine/scene/SceneBuilders.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

// Answers every question with a fixed button and records the notes.
class NotingSink : public AnsweringSink {
public:
    explicit NotingSink(int32_t button) : AnsweringSink(button) {}
    void Notify(int16_t listId, int16_t index) override { notes.push_back({listId, index}); }
    std::vector<std::pair<int16_t, int16_t>> notes;
};

float ValueOf(Actor* actor, int32_t kind) {
    float value = -1.0f;
    actor->FindChannelByKind(kind)->GetValue(&value);
    return value;
}

bool MadeStatic(Actor* actor, int32_t kind) {
    const Channel* c = actor->FindChannelByKind(kind);
    return c->keyTrack->IsStatic() && (c->flags & kChannelMadeStaticBySetup) != 0;
}

bool Keyed(Actor* actor, int32_t kind) {
    const Channel* c = actor->FindChannelByKind(kind);
    return !c->keyTrack->IsStatic() && (c->flags & kChannelMadeStaticBySetup) == 0;
}

// A scene of 30 frames at frame 10: "UNIVERSE", the props "box" and
// "box_2" that both show as "box", the prop "spare" (off), a light and the
// figure "Figure 1" (BODY, hip). hip's channels are keyed: 0 at frame 0
// and, at frame 10, xrot 30, xtran 0.5, scale 2, so they read that now.
class SceneSetupTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        scene_.movieInfo->SetFrameCount(30, 0, false);
        AddUniverseActor(scene_, "UNIVERSE");
        box_ = AddUniverseActor(scene_, "box");
        box2_ = AddUniverseActor(scene_, "box_2", "box");
        spare_ = AddUniverseActor(scene_, "spare");
        spare_->SetOn(false);
        light_ = AddUniverseActor<Light>(scene_, "light");
        figure_ = AddFigure(scene_, "Figure 1");
        body_ = AddPart(figure_, "BODY");
        hip_ = AddPart(figure_, "hip");
        hip_->CreateStandardChannels();
        for (auto [kind, value] : {std::pair{1, 30.0f}, std::pair{4, 0.5f}, std::pair{10, 2.0f}}) {
            Channel* c = hip_->FindChannelByKind(kind);
            c->SetValueAtFrame(kind == 10 ? 1.0f : 0.0f, 0);
            c->SetValueAtFrame(value, 10);
        }
        scene_.movieInfo->SetCurrentFrame(10.0f, 0, false);
        scene_.currentFigure = figure_;
        ASSERT_EQ(ValueOf(hip_, 1), 30.0f);
    }
    void TearDown() override {
        GetActorState().CurrentActor = nullptr;
        ModelTest::TearDown();
    }
    void ExpectEveryActorBack() {
        for (Actor* a : {box_, box2_, light_, body_, hip_}) EXPECT_TRUE(a->IsOn()) << a->internalName;
        EXPECT_FALSE(spare_->IsOn());
        for (int32_t kind : {1, 4, 10}) EXPECT_TRUE(Keyed(hip_, kind)) << kind;
        EXPECT_EQ(ValueOf(hip_, 1), 30.0f);
        EXPECT_EQ(ValueOf(hip_, 4), 0.5f);
        EXPECT_EQ(ValueOf(hip_, 10), 2.0f);
        EXPECT_EQ(GetSceneState().SetupRecordTable, nullptr);
        EXPECT_EQ(scene_.flags & kSceneFigureSetup, 0u);
        EXPECT_EQ(scene_.setupActor, nullptr);
        EXPECT_EQ(scene_.setupFigure, nullptr);
    }

    Scene scene_{nullptr, nullptr};
    Actor* box_ = nullptr;
    Actor* box2_ = nullptr;
    Actor* spare_ = nullptr;
    Actor* light_ = nullptr;
    Figure* figure_ = nullptr;
    Actor* body_ = nullptr;
    Actor* hip_ = nullptr;
};

// The reset pose: every keyed channel holds its value of the moment as a
// static one (keys kept), rotations and translations read 0, scales 1.
TEST_F(SceneSetupTest, TheResetPoseKeepsTheKeys) {
    Channel* other = hip_->FindChannelByKind(11);
    if (other) other->SetValue(0.75f);
    scene_.ResetFigurePose(figure_);
    EXPECT_EQ(scene_.setupFigure, figure_);
    for (int32_t kind = 1; kind <= 10; ++kind) {
        EXPECT_TRUE(MadeStatic(hip_, kind)) << kind;
        EXPECT_EQ(ValueOf(hip_, kind), kind >= 7 ? 1.0f : 0.0f) << kind;
    }
    if (other) {
        EXPECT_EQ(ValueOf(hip_, 11), 0.75f);
    }
    // The keys are there still.
    for (int32_t kind : {1, 4, 10}) hip_->FindChannelByKind(kind)->keyTrack->SetFlag0(false);
    EXPECT_EQ(ValueOf(hip_, 1), 30.0f);
    EXPECT_EQ(ValueOf(hip_, 10), 2.0f);
    scene_.ResetFigurePose(nullptr);
    EXPECT_EQ(scene_.setupFigure, nullptr);
}

// Begin shows the figure alone with its set-up prop: the other props go
// off (a light stays), every keyed channel is static; end brings back every
// on-state and key. Both props shown as "box" come back on (each is found
// by its own internal name), "spare" stays off. A second begin while set
// up changes nothing, so the true on-states still come back.
TEST_F(SceneSetupTest, EndingTheSetupBringsBackOnStatesAndKeys) {
    for (int begins : {1, 2}) {
        SCOPED_TRACE(begins);
        for (int i = 0; i < begins; ++i) EXPECT_EQ(scene_.BeginFigureSetup(), 0);
        Actor* prop = scene_.setupActor;
        ASSERT_NE(prop, nullptr);
        EXPECT_EQ(scene_.setupFigure, figure_);
        EXPECT_NE(scene_.flags & kSceneFigureSetup, 0u);
        ASSERT_NE(GetSceneState().SetupRecordTable, nullptr);
        EXPECT_EQ(GetSceneState().SetupRecordTable->count, static_cast<uint32_t>(scene_.CountActors()));
        for (Actor* a : {box_, box2_, spare_}) EXPECT_FALSE(a->IsOn()) << a->internalName;
        for (Actor* a : {light_, body_, hip_, prop}) EXPECT_TRUE(a->IsOn()) << a->internalName;
        EXPECT_TRUE(MadeStatic(hip_, 1));
        EXPECT_EQ(ValueOf(hip_, 1), 0.0f);

        EXPECT_EQ(scene_.EndFigureSetup(true), 0);
        ExpectEveryActorBack();
    }
}

// The figure refuses to finish (the set-up prop keeps a polygon of no body
// part and the question is cancelled): 2, and the set-up goes on as it was.
TEST_F(SceneSetupTest, AFigureThatRefusesKeepsTheSetup) {
    ASSERT_EQ(scene_.BeginFigureSetup(), 0);
    Actor* prop = scene_.setupActor;
    ASSERT_NE(prop, nullptr);
    Geometry* mesh = NewDefaultGeometry();
    AddVertices(mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    AddPolygon(mesh, {0, 1, 2});
    prop->SetGeometry(mesh, nullptr, true);

    AnsweringSink cancel(2);
    SetMessageSink(&cancel);
    EXPECT_EQ(scene_.EndFigureSetup(false), 2);
    RemoveMessageSink();
    EXPECT_NE(scene_.flags & kSceneFigureSetup, 0u);
    EXPECT_EQ(scene_.setupActor, prop);
    EXPECT_EQ(scene_.setupFigure, figure_);
    EXPECT_NE(GetSceneState().SetupRecordTable, nullptr);
    EXPECT_FALSE(box_->IsOn());
    EXPECT_TRUE(MadeStatic(hip_, 1));

    EXPECT_EQ(scene_.EndFigureSetup(true), 0);
    ExpectEveryActorBack();
}

// A current prop of no figure becomes the set-up actor (a note when it has
// a geometry switch); without a set-up figure a new figure is made, rooted
// at a "BODY" body part under "UNIVERSE", which is the anchor.
TEST_F(SceneSetupTest, ALonePropIsSetUpOnANewFigure) {
    NotingSink sink(1);
    SetMessageSink(&sink);
    GetActorState().CurrentActor = box_;
    const int32_t figures = scene_.figures->Count();
    ASSERT_EQ(scene_.BeginFigureSetup(), 0);
    EXPECT_EQ(scene_.setupActor, box_);
    EXPECT_TRUE(sink.notes.empty());
    ASSERT_EQ(scene_.figures->Count(), figures + 1);
    Figure* made = scene_.currentFigure;
    ASSERT_NE(made, figure_);
    EXPECT_EQ(scene_.setupFigure, made);
    Actor* root = made->rootActor;
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->internalName, "BODY");
    EXPECT_EQ(root->GetTypeCode(), kBodyPartCode);
    EXPECT_EQ(root->figure, made);
    EXPECT_TRUE(root->IsOn());
    EXPECT_EQ(root->endPoint.y, 0.2f);
    ASSERT_NE(root->parent, nullptr);
    EXPECT_STREQ(root->parent->internalName, "UNIVERSE");
    EXPECT_EQ(scene_.setupAnchor, root);
    EXPECT_TRUE(box_->IsOn());
    EXPECT_FALSE(box2_->IsOn());
    EXPECT_FALSE(hip_->IsOn());  // a body part of another figure
    RemoveMessageSink();
}

TEST_F(SceneSetupTest, AGeometrySwitchOnTheLonePropRaisesTheNote) {
    NotingSink sink(1);
    SetMessageSink(&sink);
    auto* geometrySwitch = static_cast<Channel*>(CreateObjectByType(kValueParmChannelCode, &scene_, nullptr));
    ASSERT_NE(geometrySwitch, nullptr);
    geometrySwitch->Init("geomSwitch", 1, Actor::kGeomSwitchKind, box_, 0);
    box_->AddChannel(geometrySwitch, 0);
    GetActorState().CurrentActor = box_;
    scene_.BeginFigureSetup();
    EXPECT_EQ(sink.notes, (std::vector<std::pair<int16_t, int16_t>>{{3035, 11}}));
    RemoveMessageSink();
    scene_.EndFigureSetup(true);
}

// The anchor follows the current actor inside the set-up figure, else the
// set-up figure's root; without a current actor the root, else the set-up
// actor; with neither it is left alone.
TEST_F(SceneSetupTest, TheAnchorRules) {
    Actor* other = AddUniverseActor(scene_, "other");
    Actor* kept = AddUniverseActor(scene_, "kept");
    struct Case {
        const char* label;
        Actor* current;
        bool setupFigure;
        Actor* setupActor;
        Actor* anchor;
    };
    const Case cases[] = {
        {"current in the set-up figure", hip_, true, nullptr, hip_},
        {"current elsewhere: the root", other, true, nullptr, body_},
        {"current, no set-up figure: none", other, false, box_, nullptr},
        {"no current: the root", nullptr, true, box_, body_},
        {"no current, no figure: the set-up actor", nullptr, false, box_, box_},
        {"nothing: left alone", nullptr, false, nullptr, kept},
    };
    for (const Case& c : cases) {
        scene_.setupFigure = c.setupFigure ? figure_ : nullptr;
        scene_.SetSetupActor(c.setupActor);
        scene_.SetSetupFigureAnchor(kept);
        GetActorState().CurrentActor = c.current;
        scene_.UpdateSetupFigureAnchor();
        EXPECT_EQ(scene_.setupAnchor, c.anchor) << c.label;
    }
    scene_.setupFigure = nullptr;
    scene_.SetSetupActor(nullptr);
}

// Many props of one display name: each comes back by its own record, and
// the end costs no lookup per record over the whole list.
TEST_F(SceneSetupTest, ManyPropsOfOneDisplayNameAllComeBack) {
    constexpr int kProps = 20000;
    std::vector<Actor*> props;
    props.reserve(kProps);
    for (int i = 0; i < kProps; ++i) {
        const std::string name = "crate_" + std::to_string(i);
        // Listed through the scene, so that its name index follows.
        props.push_back(Named(new Prop(kPropCode, &scene_, nullptr), name.c_str(), "crate"));
        scene_.AddActorLast(props.back(), 1, false);
        if (i % 3 == 0) props.back()->SetOn(false);
    }
    ASSERT_EQ(scene_.BeginFigureSetup(), 0);
    EXPECT_FALSE(props[1]->IsOn());
    ASSERT_EQ(scene_.EndFigureSetup(true), 0);
    int wrong = 0;
    for (int i = 0; i < kProps; ++i) wrong += props[static_cast<size_t>(i)]->IsOn() != (i % 3 != 0);
    EXPECT_EQ(wrong, 0);
    ExpectEveryActorBack();
}

TEST(FigureTypeTableTest, EveryRowAndTheDefault) {
    const int32_t rows[][3] = {
        {1313, 1329, 3800000}, {1314, 1330, 1500000}, {1315, 1331, 3350000}, {1316, 1332, 1500000},
        {1317, 1333, 3800000}, {1318, 1334, 1500000}, {1319, 1335, 3600000}, {1320, 1336, 1500000},
        {1321, 1337, 4100000}, {1322, 1338, 1500000}, {1323, 1339, 4000000}, {1324, 1340, 1600000},
        {1325, 1341, 3100000}, {1326, 1342, 1600000}, {1327, 1343, 3300000}, {1328, 1344, 1600000},
        {1104, 1128, 1000000}, {1078, 1120, 1300000}, {1217, 1218, 1400000}, {1077, 1121, 3900000},
        {1102, 1122, 1000000}, {1080, 1123, 1300000}, {1079, 1124, 3900000}, {1103, 1125, 1000000},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(FigureTypeTableValue(row[0]), row[2]) << row[0];
        EXPECT_EQ(FigureTypeTableValue(row[1]), row[2]) << row[1];
    }
    EXPECT_EQ(FigureTypeTableValue(1125), 1000000);
    for (int32_t id : {1, 0, -1, 1312, 1345, 1126}) EXPECT_EQ(FigureTypeTableValue(id), 4000000) << id;
}

TEST_F(SceneSetupTest, FigureCallbacksCountShownFigures) {
    Figure* hidden = AddFigure(scene_, "Figure 2");
    hidden->SetDisplayOn(false);
    figure_->SetDisplayOn(true);
    int32_t shown = 0;
    scene_.figures->ForEachArg(FigureCountIfShown, &shown);
    EXPECT_EQ(shown, 1);
    int32_t counter = 5;
    FigureClearIfHidden(figure_, &counter);
    EXPECT_EQ(counter, 5);
    FigureClearIfHidden(hidden, &counter);
    EXPECT_EQ(counter, 0);
}

}  // namespace
