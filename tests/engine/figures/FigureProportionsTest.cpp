// Height presets, the proportion and pose records, and keeping the feet on
// their height.
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/figures/FigureProportions.h"
#include "engine/names/LocalizedNamesTesting.h"
#include "engine/names/NamesState.h"
#include "engine/scene/SceneState.h"
#include "tests/engine/figures/FigureTestSupport.h"

namespace {

constexpr const char* kScaleChannels[5] = {"scale", "xScale", "yScale", "zScale", "taper"};
constexpr float kSentinel = 7.0f;

// A figure of the twenty standard parts, each with the transform channels
// and a taper, the chest with "BreastSize"; every value and initial value
// starts at kSentinel, so that a preset has to write each one.
class StandardFigureTest : public FigureModelTest {
protected:
    void SetUp() override {
        FigureModelTest::SetUp();
        figure_ = NewFigure("Figure 1", &owner_);
        body_ = NewRoot(figure_);
        Part(body_);
        for (const char* name : kPresetParts) {
            if (skipLeftCollar_ && std::strcmp(name, "lCollar") == 0) continue;
            Part(NewPart(figure_, name, body_));
        }
        AddChannelTo(Find("chest"), kValueParmChannelCode, "BreastSize", 0, kSentinel)->SetInitValue(kSentinel);
        owner_.figureMessages.clear();
    }
    void Part(Actor* a) {
        a->CreateTransformChannels(nullptr);
        AddChannelTo(a, 0x8001A, "taper", 0, 0.0f);
        for (int32_t i = 1; i <= a->channels->Count(); ++i) {
            auto* c = static_cast<Channel*>(a->channels->GetAt(i));
            c->SetValue(kSentinel);
            c->SetInitValue(kSentinel);
        }
    }
    Actor* Find(const char* name) const { return figure_->FindActorByDisplayName(name); }
    Channel* ChannelOf(const char* part, const char* channel) const {
        Actor* a = Find(part);
        return a ? a->FindChannelByName(channel) : nullptr;
    }
    float Value(const char* part, const char* channel) const { return ChannelOf(part, channel)->value; }

    RecordingOwner owner_;
    Figure* figure_ = nullptr;
    Actor* body_ = nullptr;
    bool skipLeftCollar_ = false;
};

const char* ChannelName(PresetChannel c) {
    switch (c) {
        case PresetChannel::YTran: return "ytran";
        case PresetChannel::Scale: return "scale";
        case PresetChannel::XScale: return "xScale";
        case PresetChannel::YScale: return "yScale";
        case PresetChannel::ZScale: return "zScale";
        case PresetChannel::BreastSize: return "BreastSize";
    }
    return "";
}

// Each channel a preset writes, with the value the table's rows give it:
// the listed ones from their column, the rest neutral (1; "ytran",
// "BreastSize" and every taper 0).
struct Expected {
    std::string part;
    std::string channel;
    float value;
};

std::vector<Expected> ExpectedValues(int32_t column) {
    std::vector<Expected> out;
    auto listed = [column](const char* part, PresetChannel channel, float neutral) {
        for (const HeightPresetRow& row : kHeightPresetRows)
            for (const char* p : row.parts)
                if (p && std::strcmp(p, part) == 0 && row.channel == channel)
                    return column < 0 ? neutral : row.values[column];
        return neutral;
    };
    out.push_back({"BODY", "ytran", listed("BODY", PresetChannel::YTran, 0.0f)});
    for (PresetChannel c : {PresetChannel::Scale, PresetChannel::XScale, PresetChannel::YScale, PresetChannel::ZScale})
        out.push_back({"BODY", ChannelName(c), listed("BODY", c, 1.0f)});
    out.push_back({"chest", "BreastSize", listed("chest", PresetChannel::BreastSize, 0.0f)});
    for (const char* part : kPresetParts) {
        for (PresetChannel c :
             {PresetChannel::Scale, PresetChannel::XScale, PresetChannel::YScale, PresetChannel::ZScale})
            out.push_back({part, ChannelName(c), listed(part, c, 1.0f)});
        out.push_back({part, "taper", 0.0f});
    }
    return out;
}

TEST_F(StandardFigureTest, EveryPresetSetsItsColumnAsValuesAndInitialValues) {
    struct Case {
        int32_t id;
        int32_t column;  // -1: neutral
        float canonType;
    };
    // Applied one after another: each preset rewrites every channel. The
    // neutral id keeps the canonType of the preset before it.
    const Case cases[] = {{1152, 0, 4.0f}, {1153, 1, 5.0f}, {1154, 2, 6.0f}, {1155, 3, 7.0f}, {1148, 4, 7.5f},
                          {1151, -1, 7.5f}, {1149, 5, 8.0f}, {1150, 6, 8.5f}, {1156, 7, 9.0f}, {1147, -1, 9.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(figure_->ApplyHeightPreset(c.id));
        EXPECT_EQ(figure_->canonType, c.canonType);
        for (const Expected& e : ExpectedValues(c.column)) {
            const Channel* ch = ChannelOf(e.part.c_str(), e.channel.c_str());
            ASSERT_NE(ch, nullptr) << e.part << " " << e.channel;
            EXPECT_EQ(ch->value, e.value) << e.part << " " << e.channel;
            EXPECT_EQ(ch->initValue, e.value) << e.part << " " << e.channel;
        }
    }
    EXPECT_EQ(owner_.figureMessages.size(), std::size(cases));  // 1288 each time
    EXPECT_EQ(owner_.figureMessages.back().second, 1288);
}

TEST_F(StandardFigureTest, PresetsByHand) {
    // 1149: canonType 8, the BODY 0.01 down, the forearms 1.14 deep and
    // every other scale 1.
    figure_->ApplyHeightPreset(1149);
    EXPECT_EQ(figure_->canonType, 8.0f);
    EXPECT_EQ(Value("BODY", "ytran"), -0.01f);
    EXPECT_EQ(Value("lForeArm", "zScale"), 1.14f);
    EXPECT_EQ(Value("rForeArm", "zScale"), 1.14f);
    EXPECT_EQ(Value("lForeArm", "yScale"), 1.0f);
    EXPECT_EQ(Value("head", "scale"), 1.0f);
    EXPECT_EQ(Value("chest", "BreastSize"), 0.0f);
    EXPECT_EQ(Value("lFoot", "taper"), 0.0f);
    // 1152, four heads: a large head on a small body.
    figure_->ApplyHeightPreset(1152);
    EXPECT_EQ(figure_->canonType, 4.0f);
    EXPECT_EQ(Value("BODY", "scale"), 0.35f);
    EXPECT_EQ(Value("head", "scale"), 1.75f);
    EXPECT_EQ(Value("rCollar", "xScale"), 1.0545f);
    EXPECT_EQ(Value("chest", "BreastSize"), -1.6f);
    EXPECT_EQ(Value("hip", "zScale"), 1.39f);
}

TEST_F(StandardFigureTest, PresetIdsFollowTheHeight) {
    const std::pair<float, int32_t> cases[] = {{4.0f, 1152}, {5.0f, 1153}, {6.0f, 1154}, {7.0f, 1155},
                                               {7.5f, 1148}, {8.0f, 1149}, {8.5f, 1150}, {9.0f, 1156},
                                               {3.0f, 1156}, {7.25f, 1156}, {0.0f, 1156}};
    for (const auto& [height, id] : cases) {
        figure_->canonType = height;
        EXPECT_EQ(figure_->HeightPresetId(), id) << height;
    }
}

TEST_F(FigureModelTest, PartsAreFoundByTheirLocalisedNamesAndTheCollarsAsWritten) {
    NamesStateScope names;
    SetLocalizedNameForTesting(1024, 2, "Kopf");
    SetLocalizedNameForTesting(1024, 19, "Schulter links");
    Figure* f = NewFigure("Figure 1");
    Actor* root = NewRoot(f);
    Actor* kopf = NewPart(f, "Kopf", root);
    Actor* head = NewPart(f, "head", root);  // the file form is not a display name here
    Actor* collar = NewPart(f, "lCollar", root);
    for (Actor* a : {kopf, head, collar}) a->CreateTransformChannels(nullptr);
    head->FindChannelByName("scale")->SetValue(3.0f);
    f->ApplyHeightPreset(1152);
    EXPECT_EQ(kopf->FindChannelByName("scale")->value, 1.75f);
    EXPECT_EQ(head->FindChannelByName("scale")->value, 3.0f);
    EXPECT_EQ(collar->FindChannelByName("xScale")->value, 1.0545f);
}

class NoLeftCollarTest : public StandardFigureTest {
protected:
    void SetUp() override {
        skipLeftCollar_ = true;
        StandardFigureTest::SetUp();
    }
};

TEST_F(NoLeftCollarTest, ThePresetStillReachesTheOtherParts) {
    ASSERT_EQ(Find("lCollar"), nullptr);
    figure_->ApplyHeightPreset(1153);
    EXPECT_EQ(Value("rCollar", "yScale"), 0.89f);
    EXPECT_EQ(Value("abdomen", "xScale"), 1.13f);
    EXPECT_EQ(Value("rFoot", "zScale"), 0.84f);
}

TEST_F(StandardFigureTest, ProportionsAndPosesGoOutAndComeBack) {
    ProportionRecord in;
    for (int32_t k = 0; k < kRecordPartCount; ++k) {
        in.parts[k] = {1.0f + 0.01f * static_cast<float>(k), 1.1f, 0.9f - 0.01f * static_cast<float>(k), 1.05f};
        in.tapers[k] = 0.02f * static_cast<float>(k);
    }
    in.body = {1.2f, 1.3f, 1.4f, 0.95f};
    figure_->ApplyProportions(in);
    EXPECT_EQ(Value("lThigh", "xScale"), in.parts[5].xScale);  // record order
    EXPECT_EQ(ChannelOf("lThigh", "xScale")->initValue, kSentinel);  // values only
    ProportionRecord out;
    out.bodyYTran = 99.0f;
    figure_->ReadProportions(out);
    EXPECT_EQ(out.bodyYTran, kSentinel);
    EXPECT_EQ(out.body.xScale, 1.2f);
    EXPECT_EQ(out.body.scale, 0.95f);
    for (int32_t k = 0; k < kRecordPartCount; ++k) {
        SCOPED_TRACE(kRecordParts[k]);
        EXPECT_EQ(out.parts[k].xScale, in.parts[k].xScale);
        EXPECT_EQ(out.parts[k].yScale, in.parts[k].yScale);
        EXPECT_EQ(out.parts[k].zScale, in.parts[k].zScale);
        EXPECT_EQ(out.parts[k].scale, in.parts[k].scale);
        EXPECT_EQ(out.tapers[k], in.tapers[k]);
    }
    EXPECT_EQ(owner_.figureMessages.back().second, 1072);

    PoseRecord pose;
    for (int32_t k = 0; k < kRecordPartCount; ++k)
        pose.parts[k] = {static_cast<float>(k), -static_cast<float>(k), 0.5f * static_cast<float>(k)};
    pose.body = {10.0f, 20.0f, 30.0f};
    pose.bodyXTran = 0.1f;
    pose.bodyYTran = 0.2f;
    pose.bodyZTran = 0.3f;
    GetSceneState().SceneUpdateHold = 1;
    figure_->ApplyPose(pose);
    EXPECT_EQ(GetSceneState().SceneUpdateHold, 0);
    EXPECT_EQ(Find("rShin")->FindChannelByKind(kKindRotateX + 1)->value, -8.0f);
    figure_->figureIdA = 41;
    figure_->figureIdB = 42;
    PoseRecord back;
    figure_->ReadPose(back);
    for (int32_t k = 0; k < kRecordPartCount; ++k) {
        EXPECT_EQ(back.parts[k].x, pose.parts[k].x) << kRecordParts[k];
        EXPECT_EQ(back.parts[k].y, pose.parts[k].y) << kRecordParts[k];
        EXPECT_EQ(back.parts[k].z, pose.parts[k].z) << kRecordParts[k];
    }
    EXPECT_EQ(back.body.z, 30.0f);
    EXPECT_EQ(back.bodyYTran, 0.2f);
    EXPECT_EQ(back.figureIdA, 41);
    EXPECT_EQ(back.figureIdB, 42);
}

TEST_F(StandardFigureTest, RecordsNeedABodyAndAMovie) {
    ProportionRecord proportions;
    proportions.parts[0].scale = 2.0f;
    PoseRecord pose;
    pose.parts[0].x = 5.0f;
    pose.bodyXTran = 3.0f;
    // Without a movie: nothing.
    MovieInfo* movie = scene_->movieInfo;
    scene_->movieInfo = nullptr;
    MovieInfo* current = GetSceneState().CurrentMovieInfo;
    GetSceneState().CurrentMovieInfo = nullptr;
    figure_->ApplyProportions(proportions);
    figure_->ApplyPose(pose);
    scene_->movieInfo = movie;
    GetSceneState().CurrentMovieInfo = current;
    EXPECT_EQ(Value("head", "scale"), kSentinel);
    EXPECT_EQ(Find("head")->FindChannelByKind(kKindRotateX)->value, kSentinel);

    // Without a "BODY": nothing applied; a pose is still read, without the
    // BODY's part of it.
    RecordingOwner otherOwner;
    Figure* headOnly = NewFigure("Figure 2", &otherOwner);
    Actor* head = NewPart(headOnly, "head", nullptr);
    Part(head);
    headOnly->ApplyProportions(proportions);
    headOnly->ApplyPose(pose);
    EXPECT_EQ(head->FindChannelByName("scale")->value, kSentinel);
    EXPECT_EQ(head->FindChannelByKind(kKindRotateX)->value, kSentinel);
    EXPECT_TRUE(otherOwner.figureMessages.empty());
    EXPECT_TRUE(owner_.figureMessages.empty());
    PoseRecord read;
    read.bodyXTran = -1.0f;
    read.body.x = -1.0f;
    headOnly->figureIdA = 5;
    headOnly->ReadPose(read);
    EXPECT_EQ(read.parts[0].x, kSentinel);
    EXPECT_EQ(read.parts[1].x, 0.0f);  // no neck: left as it was
    EXPECT_EQ(read.bodyXTran, -1.0f);
    EXPECT_EQ(read.body.x, -1.0f);
    EXPECT_EQ(read.figureIdA, 5);
}

// BODY - hip - lThigh - lShin - lFoot, standing on y = 0: the hip joint at
// y 1, the thigh reaching to 0.5, the shin to 0.05, the foot's sole at 0.
class StandingFigureTest : public FigureModelTest {
protected:
    void SetUp() override {
        FigureModelTest::SetUp();
        figure_ = NewFigure("Figure 1");
        body_ = NewRoot(figure_);
        hip_ = Leg("hip", body_, 1.0f, 1.2f);
        thigh_ = Leg("lThigh", hip_, 1.0f, 0.5f);
        shin_ = Leg("lShin", thigh_, 0.5f, 0.05f);
        foot_ = Leg("lFoot", shin_, 0.05f, 0.0f);
        body_->UpdateHierarchy();
    }
    // A part with its joint at y = top and a mesh from top to bottom.
    Actor* Leg(const char* name, Actor* parent, float top, float bottom) {
        Actor* a = NewPart(figure_, name, parent, {0, top, 0}, {0, bottom, 0});
        a->CreateTransformChannels(nullptr);
        a->CreateOriginChannels(Vec3{0, top, 0});
        EXPECT_EQ(a->SetGeometry(PointMesh({{0, top, 0}, {0, bottom, 0.1f}}), nullptr, false), 0);
        return a;
    }
    float Lowest() {
        float y = 0.0f;
        figure_->LowestPoint(&y);
        return y;
    }
    Figure* figure_ = nullptr;
    Actor* body_ = nullptr;
    Actor* hip_ = nullptr;
    Actor* thigh_ = nullptr;
    Actor* shin_ = nullptr;
    Actor* foot_ = nullptr;
};

TEST_F(StandingFigureTest, LongerLegsKeepTheFeetOnTheGround) {
    ASSERT_NEAR(Lowest(), 0.0f, 1e-6f);
    // Thigh and shin twice as long, each about its own joint: the thigh
    // reaches from 1 to 0, the shin's joint comes down to 0 and the shin
    // reaches 0.9 below it, the foot's joint to -0.9 and its sole to -0.95.
    // The hip, the child of BODY, rises by 0.95.
    ProportionRecord record;
    record.parts[5].yScale = 2.0f;  // lThigh
    record.parts[7].yScale = 2.0f;  // lShin
    figure_->ApplyProportions(record);
    EXPECT_NEAR(Lowest(), 0.0f, 1e-5f);
    float lift = 0.0f;
    hip_->GetChannelValueByName("ytran", &lift);
    EXPECT_NEAR(lift, 0.95f, 1e-5f);
    EXPECT_NEAR(WorldPoint(shin_->origin, shin_->vertexWorldMatrix).y, 0.95f, 1e-5f);
}

TEST_F(StandingFigureTest, AParentWithoutAnInverseLeavesItsChildUnmoved) {
    // The BODY flattened to nothing in y: no matrix takes the offset into
    // its space.
    body_->worldMatrix[5] = 0.0f;
    figure_->MoveLowestPointTo(1.0f);
    float t[3] = {-1, -1, -1};
    hip_->GetChannelValueByName("xtran", &t[0]);
    hip_->GetChannelValueByName("ytran", &t[1]);
    hip_->GetChannelValueByName("ztran", &t[2]);
    EXPECT_EQ(t[0], 0.0f);
    EXPECT_EQ(t[1], 0.0f);
    EXPECT_EQ(t[2], 0.0f);
    // Restored, the same call lifts the hip by the whole offset.
    body_->worldMatrix[5] = 1.0f;
    figure_->MoveLowestPointTo(1.0f);
    hip_->GetChannelValueByName("ytran", &t[1]);
    EXPECT_NEAR(t[1], 1.0f, 1e-6f);
    EXPECT_NEAR(Lowest(), 1.0f, 1e-5f);
}

}  // namespace
