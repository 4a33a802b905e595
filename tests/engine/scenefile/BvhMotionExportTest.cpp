// BVH motion export: the exact text of a small figure in the three modes,
// the rotation-order, frame-rate, frame and chain rules, a 10,000-part
// chain, round trips through the BVH import, and failures that leave the
// old file, the movie's frame and the chains as they were.
#include "engine/scenefile/BvhMotionExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/actors/BodyPartActor.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/figures/Camera.h"
#include "engine/figures/InkyChain.h"
#include "engine/figures/Light.h"
#include "engine/figures/Prop.h"
#include "engine/fileio/FileStreamTesting.h"
#include "engine/fileio/OpenStream.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scenefile/BvhFigureMotion.h"
#include "tests/engine/scenefile/BvhFigureTestSupport.h"
#include "tests/engine/scenefile/SceneFixtures.h"

namespace {

// A figure that records its chain switches.
class ChainLogFigure : public Figure {
public:
    using Figure::Figure;
    void TurnInkyChainOff(InkyChain* chain, bool keep, bool clamp, int32_t link) override {
        log.emplace_back("off");
        Figure::TurnInkyChainOff(chain, keep, clamp, link);
    }
    void TurnInkyChainOn(InkyChain* chain, bool keep) override {
        log.emplace_back("on");
        Figure::TurnInkyChainOn(chain, keep);
    }
    std::vector<std::string> log;
};

struct ExportPart {
    const char* name;
    const char* parent;  // null: the figure's root
    Vec3 origin;
    Vec3 end;
    const char* order;  // rotation channels in list order
};

class BvhMotionExportTest : public BvhSceneTest {
protected:
    void SetUp() override {
        BvhSceneTest::SetUp();
        scene_->rootActor = AddUniverseActor<BodyPartActor>(*scene_, "UNIVERSE");
        movie_ = scene_->movieInfo;
        ASSERT_EQ(CurrentMovieInfo(), movie_);
    }

    // A figure named name with a "BODY" root and parts, each with its
    // transform channels (rotations in the part's order), current.
    ChainLogFigure* MakeFigure(const char* name, const std::vector<ExportPart>& parts) {
        auto* figure = new ChainLogFigure(scene_.get(), nullptr);
        figure->Init(name);
        scene_->figures->Append(figure);
        Actor* root = AddPart(figure, "BODY");
        root->endPoint = {0.0f, 0.5f, 0.0f};
        for (const ExportPart& spec : parts) {
            Actor* parent = spec.parent ? figure->FindActorByInternalName(spec.parent) : root;
            BodyPartActor* part = AddPart(figure, spec.name);
            part->SetParent(parent, 0, 0, 0, nullptr, 0, 0);
            part->origin = spec.origin;
            part->endPoint = spec.end;
            part->CreateTransformChannels(spec.order);
        }
        scene_->currentFigure = figure;
        return figure;
    }

    // An actor of the scene's list under parent, its end point at y 0.5
    // (inside the figure's height range).
    template <class T>
    T* AddUnder(Actor* parent, const char* name) {
        T* actor = AddUniverseActor<T>(*scene_, name);
        if (parent) actor->SetParent(parent, 0, 0, 0, nullptr, 0, 0);
        actor->endPoint = {0.0f, 0.5f, 0.0f};
        return actor;
    }

    // The golden figure (y up, end points from 0.25 to 1, so the scale is
    // 72 / 0.75 = 96):
    //   BODY
    //     hip:1     origin (0, 0.5, 0)    end (0, 0.25, 0)  rotations z x y
    //       abdomen origin (0, 0.625, 0)  end (0, 0.75, 0)  rotations y x z
    //         chest origin (0, 0.75, 0)   end (0, 1, 0)     rotations x y z
    //       CAM (camera) with the part camChild
    //     LIGHT (light) with the prop lamp
    //     GROUND (prop) with the prop pebble
    // and at universe level the prop "big box". A three-frame movie at 24
    // frames per second, every frame keyed (SetKey).
    ChainLogFigure* MakeGoldenScene() {
        ChainLogFigure* figure = MakeFigure("Figure 1", {{"hip:1", nullptr, {0, 0.5f, 0}, {0, 0.25f, 0}, "zxy"},
                                                         {"abdomen", "hip:1", {0, 0.625f, 0}, {0, 0.75f, 0}, "yxz"},
                                                         {"chest", "abdomen", {0, 0.75f, 0}, {0, 1, 0}, "xyz"}});
        Actor* hip = figure->FindActorByInternalName("hip:1");
        Actor* cam = AddUnder<Camera>(hip, "CAM");
        Actor* camChild = AddPart(figure, "camChild");
        camChild->SetParent(cam, 0, 0, 0, nullptr, 0, 0);
        camChild->endPoint = {0.0f, 0.5f, 0.0f};
        AddUnder<Prop>(AddUnder<Light>(figure->rootActor, "LIGHT"), "lamp");
        AddUnder<Prop>(AddUnder<Prop>(figure->rootActor, "GROUND"), "pebble");
        AddUnder<Prop>(nullptr, "big box");
        movie_->SetFrameCount(3, 0, false);
        movie_->SetFramesPerSecond(24);
        return figure;
    }

    // Sets a channel of an actor of the current figure at frame and keys
    // the actor there.
    void SetKey(const char* part, const char* channel, int32_t frame, float value) {
        Actor* actor = scene_->currentFigure->FindActorByInternalName(part);
        ASSERT_NE(actor, nullptr) << part;
        Channel* c = actor->FindChannelByName(channel);
        ASSERT_NE(c, nullptr) << part << " " << channel;
        movie_->SetCurrentFrame(static_cast<float>(frame), 0, false);
        c->SetValue(value);
        actor->KeyChannelsAtCurrentFrame(false);
    }

    // Keys every channel that a frame of the golden animation sets, at
    // frames 0 to 2 (each frame keyed whole, so no value is interpolated):
    //   frame 1: hip:1 translated (0.25, 0.125, -0.5) and turned 90 degrees
    //            about y; abdomen turned 45 degrees about z; chest scaled 2
    //            along x;
    //   frame 2: abdomen turned 5 degrees about x; chest turned -30 degrees
    //            about z.
    void AnimateGolden() {
        struct Key {
            const char* part;
            const char* channel;
            float values[3];  // at frames 0, 1, 2
        };
        const Key keys[] = {
            {"hip:1", "xtran", {0, 0.25f, 0}}, {"hip:1", "ytran", {0, 0.125f, 0}}, {"hip:1", "ztran", {0, -0.5f, 0}},
            {"hip:1", "yrot", {0, 90, 0}},     {"abdomen", "zrot", {0, 90, 0}},    {"abdomen", "xrot", {0, 0, 5}},
            {"chest", "zrot", {0, 0, -90}},
        };
        for (int32_t frame = 0; frame < 3; ++frame)
            for (const Key& k : keys) SetKey(k.part, k.channel, frame, k.values[frame]);
        movie_->SetCurrentFrame(0, 0, false);
    }

    std::string Win(const std::string& name) const { return folder_.Win("Voriz\\" + name); }
    int32_t Export(const std::string& name, int32_t mode) {
        return ExportBvhMotion(scene_.get(), Win(name).c_str(), mode);
    }

    // The files in Voriz that a replacing stream leaves while it writes.
    std::vector<std::string> Temporaries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Host("Voriz"))) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 4 && name.substr(name.size() - 4) == ".TMP") names.push_back(name);
        }
        return names;
    }

    MovieInfo* movie_ = nullptr;
};

// A chain on the figure, switched on, so that engaging and releasing the
// chains shows in the figure's log.
void AddLegChain(Figure* figure, const char* a, const char* b) {
    InkyChain* chain = figure->GetInkyChain(figure->AddInkyChain());
    figure->AddActorToInkyChain(chain, figure->FindActorByInternalName(a), false);
    figure->AddActorToInkyChain(chain, figure->FindActorByInternalName(b), false);
    chain->SetOn(1);
}

// The golden scene in each mode, byte for byte.
//
// Mode 1 (scale 96, lowest height 0.25): the hip is the ROOT, with the zero
// offset and six channels; its rotations apply z, x, y, so they are named
// y, x, z (last applied first), the abdomen's (y, x, z) z, x, y and the
// chest's (x, y, z) z, y, x. Offsets: abdomen (0.625 - 0.5) * 96 = 12,
// chest (0.75 - 0.625) * 96 = 12, the chest's End Site (1 - 0.75) * 96 = 24.
// Frame lines: the hip's position ((xtran + 0) * 96, (ytran + 0.5 - 0.25) *
// 96, (ztran + 0) * 96), then the angles in CHANNELS order:
//   frame 0: 0, 24, 0, all angles 0;
//   frame 1: 0.25 * 96 = 24, 0.375 * 96 = 36, -0.5 * 96 = -48; hip y 90;
//            abdomen z 90;
//   frame 2: 0, 24, 0; abdomen x 5 (its second value); chest z -90 (its
//            first).
// The camera, the light and GROUND are left out with their children; the
// prop "big box" is outside the figure.
//
// Full transforms (the mode-2 blocks below, and mode 0 with the hip as
// ROOT): each joint writes its world matrix relative to its parent's, M,
// re-expressed as T(origin) M less the origin. A turn R of a part's
// channels is R in M (about the world origin, as the engine keeps it), so
// the translation written is origin R - origin:
//   hip, frame 1: R = 90 degrees about y, which keeps the origin (0, 0.5, 0)
//            in place: the translation is the channels' (0.25, 0.125, -0.5);
//   abdomen, frame 1: 90 degrees about z takes (0, 0.625, 0) to
//            (-0.625, 0, 0): translation (-0.625, -0.625, 0);
//   abdomen, frame 2: 5 degrees about x takes (0, 0.625, 0) to
//            (0, 0.625 cos 5, 0.625 sin 5) = (0, 0.62262, 0.054472):
//            translation (0, -0.0023783, 0.054472);
//   chest, frame 2: -90 degrees about z takes (0, 0.75, 0) to (0.75, 0, 0):
//            translation (0.75, -0.75, 0).
// Scales are 1 (the scale channels shape the mesh, not the transform).
// Mode 2 puts every joint below WORLD_ROOT (so all values use "%.5g"), keeps
// "hip:1" whole, writes "big box" as big_box and offsets at scale 1.
TEST_F(BvhMotionExportTest, GoldenFilesInTheThreeModes) {
    MakeGoldenScene();
    AnimateGolden();
    const std::string rotations =
        "HIERARCHY\n"
        "ROOT hip\n{\n"
        "\tOFFSET\t0.00  0.00  0.00 \n"
        "\tCHANNELS 6 Xposition Yposition Zposition Yrotation Xrotation Zrotation\n"
        "\tJOINT abdomen\n\t{\n"
        "\t\tOFFSET\t0.000000 12.000000 0.000000\n"
        "\t\tCHANNELS 3 Zrotation Xrotation Yrotation\n"
        "\t\tJOINT chest\n\t\t{\n"
        "\t\t\tOFFSET\t0.000000 12.000000 0.000000\n"
        "\t\t\tCHANNELS 3 Zrotation Yrotation Xrotation\n"
        "\t\t\tEnd Site\n\t\t\t{\n"
        "\t\t\t\tOFFSET 0.000000 24.000000 0.000000\n"
        "\t\t\t}\n"
        "\t\t}\n"
        "\t}\n"
        "}\n"
        "MOTION\n"
        "Frames:     3\n"
        "Frame Time: 0.041667\n"
        "0.000000 24.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 "
        "0.000000 \n"
        "24.000000 36.000000 -48.000000 90.000000 0.000000 0.000000 90.000000 0.000000 0.000000 0.000000 "
        "0.000000 0.000000 \n"
        "0.000000 24.000000 0.000000 0.000000 0.000000 0.000000 0.000000 5.000000 0.000000 -90.000000 0.000000 "
        "0.000000 \n";
    const std::string rest = "0 0 0 0 0 0 1 1 1 ";
    const std::string hip1 = "0.25 0.125 -0.5 90 0 0 1 1 1 ";
    const std::string abdomen1 = "-0.625 -0.625 0 90 0 0 1 1 1 ";
    const std::string abdomen2 = "0 -0.0023783 0.054472 0 5 0 1 1 1 ";
    const std::string chest2 = "0.75 -0.75 0 -90 0 0 1 1 1 ";
    const std::string scene =
        "HIERARCHY\n"
        "ROOT WORLD_ROOT\n{\n"
        "\tOFFSET\t0 0 0\n"
        "\tCHANNELS 3 Xposition Yposition Zposition\n"
        "\tJOINT BODY\n\t{\n"
        "\t\tOFFSET\t0.000000 0.000000 0.000000\n"
        "\t\tCHANNELS 9 Xposition Yposition Zposition Xrotation Yrotation Zrotation Xscale Yscale Zscale\n"
        "\t\tJOINT hip:1\n\t\t{\n"
        "\t\t\tOFFSET\t0.000000 0.500000 0.000000\n"
        "\t\t\tCHANNELS 9 Xposition Yposition Zposition Yrotation Xrotation Zrotation Xscale Yscale Zscale\n"
        "\t\t\tJOINT abdomen\n\t\t\t{\n"
        "\t\t\t\tOFFSET\t0.000000 0.125000 0.000000\n"
        "\t\t\t\tCHANNELS 9 Xposition Yposition Zposition Zrotation Xrotation Yrotation Xscale Yscale Zscale\n"
        "\t\t\t\tJOINT chest\n\t\t\t\t{\n"
        "\t\t\t\t\tOFFSET\t0.000000 0.125000 0.000000\n"
        "\t\t\t\t\tCHANNELS 9 Xposition Yposition Zposition Zrotation Yrotation Xrotation Xscale Yscale Zscale\n"
        "\t\t\t\t\tEnd Site\n\t\t\t\t\t{\n"
        "\t\t\t\t\t\tOFFSET 0.000000 0.250000 0.000000\n"
        "\t\t\t\t\t}\n"
        "\t\t\t\t}\n"
        "\t\t\t}\n"
        "\t\t}\n"
        "\t}\n"
        "\tJOINT big_box\n\t{\n"
        "\t\tOFFSET\t0.000000 0.000000 0.000000\n"
        "\t\tCHANNELS 9 Xposition Yposition Zposition Xrotation Yrotation Zrotation Xscale Yscale Zscale\n"
        "\t\tEnd Site\n\t\t{\n"
        "\t\t\tOFFSET 0.000000 0.500000 0.000000\n"
        "\t\t}\n"
        "\t}\n"
        "}\n"
        "MOTION\n"
        "Frames:     3\n"
        "Frame Time: 0.041667\n"
        "0 0 0 " +
        rest + rest + rest + rest + rest +
        "\n"
        "0 0 0 " +
        rest + hip1 + abdomen1 + rest + rest +
        "\n"
        "0 0 0 " +
        rest + rest + abdomen2 + chest2 + rest + "\n";
    const std::string full =
        "HIERARCHY\n"
        "ROOT hip\n{\n"
        "\tOFFSET\t0.00  0.00  0.00 \n"
        "\tCHANNELS 9 Xposition Yposition Zposition Yrotation Xrotation Zrotation Xscale Yscale Zscale\n"
        "\tJOINT abdomen\n\t{\n"
        "\t\tOFFSET\t0.000000 12.000000 0.000000\n"
        "\t\tCHANNELS 9 Xposition Yposition Zposition Zrotation Xrotation Yrotation Xscale Yscale Zscale\n"
        "\t\tJOINT chest\n\t\t{\n"
        "\t\t\tOFFSET\t0.000000 12.000000 0.000000\n"
        "\t\t\tCHANNELS 9 Xposition Yposition Zposition Zrotation Yrotation Xrotation Xscale Yscale Zscale\n"
        "\t\t\tEnd Site\n\t\t\t{\n"
        "\t\t\t\tOFFSET 0.000000 24.000000 0.000000\n"
        "\t\t\t}\n"
        "\t\t}\n"
        "\t}\n"
        "}\n"
        "MOTION\n"
        "Frames:     3\n"
        "Frame Time: 0.041667\n"
        "0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 1.000000 1.000000 1.000000 " +
        rest + rest +
        "\n"
        "0.250000 0.125000 -0.500000 90.000000 0.000000 0.000000 1.000000 1.000000 1.000000 " +
        abdomen1 + rest +
        "\n"
        "0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 1.000000 1.000000 1.000000 " +
        abdomen2 + chest2 + "\n";
    const struct {
        const char* label;
        int32_t mode;
        const std::string& text;
    } cases[] = {
        {"rotations only", kBvhExportRotations, rotations},
        {"whole scene", kBvhExportScene, scene},
        {"full transforms", kBvhExportFullTransforms, full},
        {"full transforms, any other mode", 7, full},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(Export("golden.bvh", c.mode), kBvhExportOk);
        EXPECT_EQ(Read("Voriz/golden.bvh"), c.text);
        EXPECT_TRUE(Temporaries().empty());
    }
}

// The frame time: one over the frame rate, and 1/30 (six decimals) for a
// rate that is not positive.
TEST_F(BvhMotionExportTest, FrameTimeLine) {
    MakeGoldenScene();
    const struct {
        int32_t rate;
        const char* line;
    } cases[] = {{0, "Frame Time: 0.033333\n"},  {-24, "Frame Time: 0.033333\n"}, {30, "Frame Time: 0.033333\n"},
                 {24, "Frame Time: 0.041667\n"}, {1, "Frame Time: 1.000000\n"},   {7, "Frame Time: 0.142857\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        movie_->framesPerSecond = c.rate;
        ASSERT_EQ(Export("rate.bvh", kBvhExportRotations), kBvhExportOk);
        EXPECT_NE(Read("Voriz/rate.bvh").find(std::string("Frames:     3\n") + c.line), std::string::npos);
    }
}

// After the export the movie is at the frame it was at, truncated; the
// chain, on before the export, was engaged (switched off) for it and
// released after it, which leaves it off; every frame of the movie holds a
// key afterwards.
TEST_F(BvhMotionExportTest, FrameChainsAndKeysAroundTheExport) {
    ChainLogFigure* figure = MakeGoldenScene();
    AddLegChain(figure, "abdomen", "chest");
    SetKey("hip:1", "xrot", 2, 30.0f);
    Channel* xrot = figure->FindActorByInternalName("hip:1")->FindChannelByName("xrot");
    ASSERT_EQ(xrot->keyTrack->KeyCount(), 2);  // frames 0 and 2
    const struct {
        const char* label;
        int32_t mode;
        float frame;
        float after;
        std::vector<std::string> log;
    } cases[] = {
        {"rotations", kBvhExportRotations, 1.75f, 1.0f, {"off", "on"}},
        {"full transforms", kBvhExportFullTransforms, 2.5f, 2.0f, {"off", "on"}},
        {"scene", kBvhExportScene, 0.25f, 0.0f, {"off", "on"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        figure->log.clear();
        figure->GetInkyChain(0)->SetOn(1);
        movie_->SetCurrentFrame(c.frame, 0, false);
        ASSERT_EQ(Export("frame.bvh", c.mode), kBvhExportOk);
        EXPECT_EQ(movie_->GetCurrentFrame(), c.after);
        EXPECT_EQ(figure->log, c.log);
        EXPECT_FALSE(figure->GetInkyChain(0)->IsOn());
    }
    // Baked: frame 1 holds a key as well.
    EXPECT_EQ(xrot->keyTrack->KeyCount(), 3);
}

// An actor whose rotations apply y, x, z names them z, x, y and writes its
// angles in that order (mode 1, a joint below the ROOT).
TEST_F(BvhMotionExportTest, RotationOrderYxz) {
    MakeFigure("Figure 1",
               {{"hip", nullptr, {0, 1, 0}, {0, 2, 0}, "xyz"}, {"arm", "hip", {0, 2, 0}, {0, 3, 0}, "yxz"}});
    movie_->SetFrameCount(1, 0, false);
    SetKey("arm", "xrot", 0, 1.0f);
    SetKey("arm", "yrot", 0, 2.0f);
    SetKey("arm", "zrot", 0, 3.0f);
    ASSERT_EQ(Export("order.bvh", kBvhExportRotations), kBvhExportOk);
    const std::string text = Read("Voriz/order.bvh");
    EXPECT_NE(text.find("\t\tCHANNELS 3 Zrotation Xrotation Yrotation\n"), std::string::npos) << text;
    // End points at y 2 and 3: scale 72 / (3 - 2), lowest 2. The hip at
    // (0, (0 + 1 - 2) * 72, 0), angles 0; then the arm's z, x, y.
    EXPECT_NE(text.find("\n0.000000 -72.000000 0.000000 0.000000 0.000000 0.000000 3.000000 1.000000 2.000000 \n"),
              std::string::npos)
        << text;
}

// Which actors become joints, and the names of the other modes.
TEST(BvhExportNames, ExportedActorsAndSuffixes) {
    const struct {
        TypeCode code;
        const char* name;
        bool exported;
    } actors[] = {
        {kBodyPartCode, "hip", true},   {kPropCode, "box", true},         {kCameraCode, "CAM", false},
        {kLightCode, "LIGHT", false},   {kCurvePropCode, "curve", false}, {kPropCode, "GROUND", false},
        {kPropCode, "GROUND:2", false}, {kPropCode, "GROUNDS", true},     {kBodyPartCode, "ground", true},
    };
    for (const auto& a : actors) {
        SCOPED_TRACE(a.name);
        Actor actor(a.code, nullptr, nullptr);
        Named(&actor, a.name);
        EXPECT_EQ(IsBvhExportedActor(&actor), a.exported);
    }
    EXPECT_FALSE(IsBvhExportedActor(nullptr));

    const struct {
        const char* name;
        size_t size;
        const char* cut;
    } names[] = {{"hip:1", 32, "hip"},   {"left hand:2:3", 32, "left hand:2"},
                 {"chest", 32, "chest"}, {":1", 32, ""},
                 {"abcdef:1", 4, "abc"}, {"ab:cdef", 4, "ab"}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        char buffer[32];
        std::memset(buffer, 'x', sizeof buffer);
        CopyNameWithoutSuffix(n.name, buffer, n.size);
        EXPECT_STREQ(buffer, n.cut);
    }
}

// A chain of 10,000 parts is written whole with a stack of its own; the
// indentation stops growing at kBvhExportMaxIndent tabs.
TEST_F(BvhMotionExportTest, TenThousandPartChain) {
    constexpr int32_t kParts = 10000;
    std::vector<ExportPart> parts;
    std::vector<std::string> names;
    names.reserve(kParts);
    for (int32_t i = 0; i < kParts; ++i) names.push_back("p" + std::to_string(i));
    for (int32_t i = 0; i < kParts; ++i)
        parts.push_back({names[static_cast<size_t>(i)].c_str(),
                         i ? names[static_cast<size_t>(i - 1)].c_str() : nullptr,
                         {0, 0, 0},
                         {0, 1, 0},
                         "xyz"});
    MakeFigure("Figure 1", parts);
    movie_->SetFrameCount(2, 0, false);
    SetKey("p9999", "zrot", 1, 90.0f);
    for (const int32_t mode : {kBvhExportRotations, kBvhExportFullTransforms}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(Export("deep.bvh", mode), kBvhExportOk);
        const std::string text = Read("Voriz/deep.bvh");
        const std::string deepest = std::string(kBvhExportMaxIndent, '\t') + "JOINT p9999\n";
        EXPECT_NE(text.find("\n" + deepest), std::string::npos);
        EXPECT_EQ(text.find("\n\t" + deepest), std::string::npos);
        // Every block closes: one "}" line per joint and one per End Site.
        size_t closes = 0;
        for (size_t at = text.find("}\n"); at != std::string::npos; at = text.find("}\n", at + 1)) ++closes;
        EXPECT_EQ(closes, static_cast<size_t>(kParts + 1));
        // The last frame line ends with the deepest joint's values.
        const std::string tail =
            mode == kBvhExportRotations ? " 90.000000 0.000000 0.000000 \n" : " 0 0 0 90 0 0 1 1 1 \n";
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    }
}

// Without a current figure nothing is opened or written (the scene mode
// needs none); outside the writable folders nothing is made.
TEST_F(BvhMotionExportTest, RefusalsWriteNothing) {
    MakeGoldenScene();
    const std::string old = "old motion\n";
    PutVoriz("keep.bvh", old);
    folder_.MakeFolder("Elsewhere");
    scene_->currentFigure = nullptr;
    const struct {
        const char* label;
        int32_t mode;
        std::string path;
        int32_t status;
    } cases[] = {
        {"no current figure, rotations", kBvhExportRotations, Win("keep.bvh"), kBvhExportNoFigure},
        {"no current figure, full transforms", kBvhExportFullTransforms, Win("keep.bvh"), kBvhExportNoFigure},
        {"outside the writable folders", kBvhExportScene, folder_.Win("Elsewhere\\out.bvh"), kBvhExportNotOpened},
        {"a folder", kBvhExportScene, folder_.Win("Voriz"), kBvhExportNotOpened},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        movie_->SetCurrentFrame(2, 0, false);
        EXPECT_EQ(ExportBvhMotion(scene_.get(), c.path.c_str(), c.mode), c.status);
        EXPECT_EQ(Read("Voriz/keep.bvh"), old);
        EXPECT_TRUE(Temporaries().empty());
        EXPECT_TRUE(std::filesystem::is_empty(folder_.Host("Elsewhere")));
        EXPECT_EQ(movie_->GetCurrentFrame(), 2.0f);
    }
    EXPECT_EQ(ExportBvhMotion(nullptr, Win("keep.bvh").c_str(), kBvhExportScene), kBvhExportNoFigure);
    EXPECT_EQ(ExportBvhMotion(scene_.get(), nullptr, kBvhExportScene), kBvhExportNotOpened);
    EXPECT_EQ(ExportBvhMotionToStream(scene_.get(), nullptr, kBvhExportScene), kBvhExportNotOpened);
    // The scene mode exports without a current figure.
    EXPECT_EQ(ExportBvhMotion(scene_.get(), Win("keep.bvh").c_str(), kBvhExportScene), kBvhExportOk);
    EXPECT_EQ(Read("Voriz/keep.bvh").substr(0, 26), "HIERARCHY\nROOT WORLD_ROOT\n");
}

// An output that fails after N bytes: an error, the old file as it was, no
// temporary file, and the frame and the chains put back.
TEST_F(BvhMotionExportTest, FailingWritesLeaveEverythingAsItWas) {
    ChainLogFigure* figure = MakeGoldenScene();
    AddLegChain(figure, "abdomen", "chest");
    AnimateGolden();
    ASSERT_EQ(Export("whole.bvh", kBvhExportRotations), kBvhExportOk);
    const auto size = static_cast<int64_t>(Read("Voriz/whole.bvh").size());
    const int64_t motion = static_cast<int64_t>(Read("Voriz/whole.bvh").find("MOTION"));
    const struct {
        const char* label;
        int64_t failAfter;
    } cases[] = {{"nothing written", 0},
                 {"in the hierarchy", 20},
                 {"at the motion header", motion + 3},
                 {"in the frame lines", size - 40},
                 {"the last byte", size - 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string old = "old motion\n";
        PutVoriz("out.bvh", old);
        figure->log.clear();
        figure->GetInkyChain(0)->SetOn(1);
        movie_->SetCurrentFrame(1.5f, 0, false);
        std::unique_ptr<FileStream> stream(OpenStream(Win("out.bvh").c_str(), kStreamWrite, 0));
        ASSERT_NE(stream, nullptr);
        FailWritesAfter(*stream, c.failAfter);
        EXPECT_EQ(ExportBvhMotionToStream(scene_.get(), stream.get(), kBvhExportRotations), kBvhExportWriteFailed);
        EXPECT_FALSE(stream->Close());
        stream.reset();
        EXPECT_EQ(Read("Voriz/out.bvh"), old);
        EXPECT_TRUE(Temporaries().empty());
        EXPECT_EQ(movie_->GetCurrentFrame(), 1.0f);
        EXPECT_EQ(figure->log, (std::vector<std::string>{"off", "on"}));
    }
    // With every byte allowed the stream's close puts the file in place.
    std::unique_ptr<FileStream> stream(OpenStream(Win("out.bvh").c_str(), kStreamWrite, 0));
    ASSERT_NE(stream, nullptr);
    FailWritesAfter(*stream, size);
    EXPECT_EQ(ExportBvhMotionToStream(scene_.get(), stream.get(), kBvhExportRotations), kBvhExportOk);
    stream.reset();
    EXPECT_EQ(Read("Voriz/out.bvh"), Read("Voriz/whole.bvh"));
}

// The standard parts (BvhFigureTestSupport.h), their rotations in one of
// the six orders each.
std::vector<ExportPart> StandardExportParts() {
    static const char* const kOrders[] = {"xyz", "yzx", "zxy", "yxz", "xzy", "zyx"};
    std::vector<ExportPart> parts;
    for (size_t i = 0; i < StandardBvhParts().size(); ++i) {
        const BvhPartSpec& p = StandardBvhParts()[i];
        parts.push_back({p.name, p.parent, p.origin, p.end, kOrders[i % 6]});
    }
    return parts;
}

// The rotation channel of axis (0 x, 1 y, 2 z) of a part.
Channel* RotationOf(Figure* figure, const char* part, int32_t axis) {
    static const char* const kNames[] = {"xrot", "yrot", "zrot"};
    Actor* actor = figure->FindActorByInternalName(part);
    return actor ? actor->FindChannelByName(kNames[axis]) : nullptr;
}

// Imports the BVH file Voriz/name onto the current figure from frame 0.
int32_t ImportFile(Scene* scene, const std::string& windowsPath, int32_t scaleMode) {
    std::unique_ptr<FileStream> stream(OpenStream(windowsPath.c_str(), kStreamRead, 0));
    if (!stream) return -1;
    return ImportBvhMotion(scene, stream.get(), new BvhMotion, 0, scaleMode, true);
}

// A figure animated over 30 frames (every part turned about all three axes
// by 2 to 25 degrees, each in its own rotation order), exported with
// rotations only and imported onto a copy of itself as raw transforms,
// gives back every rotation at every frame. Rotations are built from the
// engine's sine table on the way out of the figure and again in the reader:
// three turns composed come back within a fiftieth of a degree (a wrong
// order or sign is off by degrees).
TEST_F(BvhMotionExportTest, RotationsComeBackThroughTheImport) {
    constexpr float kRoundTripTolerance = 0.02f;
    Figure* source = MakeFigure("Figure 1", StandardExportParts());
    movie_->SetFrameCount(30, 0, false);
    // Between 2 and 25 degrees, negative about y: the decomposition takes
    // turns whose sine is below 0.005 (about 0.29 degrees) as none.
    auto angle = [](size_t part, int32_t axis, int32_t frame) {
        const float wave =
            std::sin(0.2f * static_cast<float>(frame) + static_cast<float>(part) + 2.0f * static_cast<float>(axis));
        return (axis == 1 ? -1.0f : 1.0f) * (13.5f + 11.5f * wave);
    };
    static const char* const kNames[] = {"xrot", "yrot", "zrot"};
    for (int32_t f = 0; f < 30; ++f)
        for (size_t k = 0; k < StandardBvhParts().size(); ++k)
            for (int32_t axis = 0; axis < 3; ++axis)
                SetKey(StandardBvhParts()[k].name, kNames[axis], f, angle(k, axis, f));
    movie_->SetCurrentFrame(0, 0, false);
    ASSERT_EQ(Export("round.bvh", kBvhExportRotations), kBvhExportOk);

    Figure* copy = MakeFigure("Figure 2", StandardExportParts());
    ASSERT_EQ(ImportFile(scene_.get(), Win("round.bvh"), kBvhScaleModeRaw), kBvhReadOk);
    ASSERT_EQ(movie_->GetFrameCount(), 30);
    for (const BvhPartSpec& part : StandardBvhParts()) {
        for (int32_t axis = 0; axis < 3; ++axis) {
            Channel* from = RotationOf(source, part.name, axis);
            Channel* to = RotationOf(copy, part.name, axis);
            ASSERT_NE(from, nullptr);
            ASSERT_NE(to, nullptr);
            for (int32_t f = 0; f < 30; ++f) {
                SCOPED_TRACE(std::string(part.name) + " " + kNames[axis] + " frame " + std::to_string(f));
                EXPECT_NEAR(to->keyTrack->ValueAt(static_cast<float>(f)),
                            from->keyTrack->ValueAt(static_cast<float>(f)), kRoundTripTolerance);
            }
        }
    }
}

// bvh_example.bvh (75 frames) imported onto the figure and exported again:
// the file reads back with a joint for every part, among them every part
// that a joint of the capture drives, 75 frames, and at each frame the
// parts' rotation values in the order of their CHANNELS lines.
TEST_F(BvhMotionExportTest, CaptureImportedAndExportedReadsBack) {
    Figure* figure = MakeFigure("Figure 1", StandardExportParts());
    movie_->SetFrameCount(30, 0, false);
    const std::string capture = PutVoriz("capture.bvh", BvhFixtureText("bvh_example.bvh"));
    ASSERT_EQ(ImportFile(scene_.get(), capture, 1), kBvhReadOk);
    ASSERT_EQ(movie_->GetFrameCount(), 75);

    std::vector<std::string> mapped;
    {
        BvhMotion motion;
        StreamPtr stream = OpenBvh(BvhFixtureText("bvh_example.bvh"));
        ASSERT_EQ(motion.Read(stream.get()), kBvhReadOk);
        motion.MapJointsToFigure(figure, true);
        for (const BvhJoint* j = motion.firstJoint; j; j = j->next)
            if (j->mappedActor) mapped.emplace_back(j->mappedActor->internalName);
    }
    ASSERT_GE(mapped.size(), 10u);

    ASSERT_EQ(Export("again.bvh", kBvhExportRotations), kBvhExportOk);
    BvhMotion back;
    StreamPtr stream = OpenBvh(Read("Voriz/again.bvh"));
    ASSERT_EQ(back.Read(stream.get()), kBvhReadOk);
    EXPECT_EQ(back.frameCount, 75);
    std::vector<std::string> joints;
    for (const BvhJoint* j = back.firstJoint; j; j = j->next) joints.emplace_back(j->name);
    EXPECT_EQ(joints.size(), StandardBvhParts().size());
    for (const std::string& name : mapped)
        EXPECT_NE(std::find(joints.begin(), joints.end(), name), joints.end()) << name;

    for (const BvhJoint* j = back.firstJoint; j; j = j->next) {
        for (int32_t i = 0; i < j->channelCount; ++i) {
            const BvhChannel& channel = j->Channel(i);
            if (channel.kind < kBvhXrotation || channel.kind > kBvhZrotation) continue;
            Channel* part = RotationOf(figure, j->name, channel.kind - kBvhXrotation);
            ASSERT_NE(part, nullptr) << j->name;
            for (int32_t f : {0, 10, 74}) {
                SCOPED_TRACE(std::string(j->name) + " frame " + std::to_string(f));
                EXPECT_NEAR(back.FrameValue(f, channel.column), part->keyTrack->ValueAt(static_cast<float>(f)), 1e-5f);
            }
        }
    }
}

// End to end: a figure read from a scene file, exported with rotations
// only. The hip's channels are listed z, x, y and the chest's y, x, z, each
// with a key at frame 0; one frame at 30 frames per second.
//   End points 0.25 (hip) and 1 (chest): scale 72 / 0.75 = 96, lowest 0.25.
//   Rotation names, last applied first: hip y x z, chest z x y.
//   Chest offset (0.75 - 0.5) * 96 = 24; its End Site (1 - 0.75) * 96 = 24.
//   Hip position: (0.25 + 0) * 96 = 24, (0.125 + 0.5 - 0.25) * 96 = 36,
//   (0 + 0) * 96 = 0; angles y 20, x 10, z 30. Chest: z 0, x 0, y -5.
TEST_F(BvhMotionExportTest, FigureReadFromASceneFile) {
    const std::string text = BvhExportFigureScene();
    ASSERT_EQ(ReadText(text), 0);
    ASSERT_NE(scene_->currentFigure, nullptr);
    ASSERT_EQ(Export("scene.bvh", kBvhExportRotations), kBvhExportOk);
    EXPECT_EQ(Read("Voriz/scene.bvh"),
              "HIERARCHY\n"
              "ROOT hip\n{\n"
              "\tOFFSET\t0.00  0.00  0.00 \n"
              "\tCHANNELS 6 Xposition Yposition Zposition Yrotation Xrotation Zrotation\n"
              "\tJOINT chest\n\t{\n"
              "\t\tOFFSET\t0.000000 24.000000 0.000000\n"
              "\t\tCHANNELS 3 Zrotation Xrotation Yrotation\n"
              "\t\tEnd Site\n\t\t{\n"
              "\t\t\tOFFSET 0.000000 24.000000 0.000000\n"
              "\t\t}\n"
              "\t}\n"
              "}\n"
              "MOTION\n"
              "Frames:     1\n"
              "Frame Time: 0.033333\n"
              "24.000000 36.000000 0.000000 20.000000 10.000000 30.000000 0.000000 0.000000 -5.000000 \n");
}

}  // namespace
