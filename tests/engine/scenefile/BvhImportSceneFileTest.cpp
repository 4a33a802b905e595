// A BVH capture imported onto a figure read from a scene file.
#include <gtest/gtest.h>

#include <string>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/figures/Figure.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scenefile/BvhFigureMotion.h"
#include "tests/engine/scenefile/BvhFigureTestSupport.h"

namespace {

class BvhImportSceneFileTest : public BvhSceneTest {
protected:
    void SetUp() override {
        BvhSceneTest::SetUp();
        scene_->rootActor = AddUniverseActor<BodyPartActor>(*scene_, "UNIVERSE");
    }
};

// bvh_example.bvh (75 frames) onto the figure at frame 0 of a 30-frame
// movie: the movie grows to 75 frames, and the eleven parts that joints
// drive get a key at every frame from 0 to 74; the others keep their one
// key.
//
// The hip at frame 10. Its joint Hips has the channels Xposition Yposition
// Zposition Xrotation Zrotation Yrotation; each rotation channel multiplies
// the rotation built so far from the left, so R = Ry Rz Rx. The hip takes no
// alignment and has no parent joint, so its transform is R with the three
// positions as translation. The hip's channels are listed y, z, x: its
// rotation order composes Ry Rz Rx as well, so decomposing R gives back the
// file's angles, all three small: line 11 of the frames reads
//   -0.611500 -11.225000 36.540800 1.140100 3.972300 -4.007200
// so xrot = 1.1401, zrot = 3.9723, yrot = -4.0072.
// Its translation: the figure's end points span 0 to 1.75 and the motion's
// rest end points -1.20342 to 8.36694 (pinned by the reader's tests), so
// s = 1.75 / 9.57036 = 0.182856; with the hip's origin (0.1, 1, 0.2):
//   xtran = -0.6115 s - 0.1 = -0.211817
//   ytran = (-11.225 - 1.20342) s = -2.272614
//   ztran = 36.5408 s - 0.2 = 6.481713
TEST_F(BvhImportSceneFileTest, CaptureKeysEveryMappedPart) {
    ASSERT_EQ(ReadText(BvhFigureScene()), 0);
    Figure* figure = scene_->currentFigure;
    ASSERT_NE(figure, nullptr);
    Actor* hip = figure->FindActorByInternalName("hip");
    ASSERT_NE(hip, nullptr);
    int32_t order[3] = {};
    hip->GetRotationOrder(order, nullptr, nullptr, nullptr);
    ASSERT_EQ(order[0], 1);
    ASSERT_EQ(order[1], 2);
    ASSERT_EQ(order[2], 0);

    StreamPtr stream = OpenBvh(BvhFixtureText("bvh_example.bvh"));
    ASSERT_NE(stream, nullptr);
    sink_.texts.clear();
    ASSERT_EQ(ImportBvhMotion(scene_.get(), stream.get(), new BvhMotion, 0, 1, false), kBvhReadOk);
    EXPECT_EQ(scene_->movieInfo->GetFrameCount(), 75);
    EXPECT_EQ(scene_->movieInfo->GetCurrentFrame(), 0.0f);
    EXPECT_EQ(sink_.texts.size(), 13u);  // the unmapped joints

    const char* mapped[] = {"hip",    "neck",   "head",  "rShldr", "rHand", "lShldr",
                            "lHand",  "rThigh", "rFoot", "lThigh", "lFoot"};
    const char* unmapped[] = {"abdomen", "chest", "lCollar", "rCollar", "lForeArm", "rForeArm",
                              "lShin",   "rShin", "lToe",    "rToe"};
    for (const char* name : mapped) {
        Actor* part = figure->FindActorByInternalName(name);
        ASSERT_NE(part, nullptr) << name;
        for (const char* channel : {"xrot", "yrot", "zrot"})
            EXPECT_EQ(part->FindChannelByName(channel)->keyTrack->KeyCount(), 75) << name << " " << channel;
    }
    for (const char* name : unmapped)
        EXPECT_EQ(figure->FindActorByInternalName(name)->FindChannelByName("yrot")->keyTrack->KeyCount(), 1) << name;

    auto at10 = [&](const char* channel) { return hip->FindChannelByName(channel)->keyTrack->ValueAt(10.0f); };
    EXPECT_NEAR(at10("xrot"), 1.1401f, 0.01f);
    EXPECT_NEAR(at10("zrot"), 3.9723f, 0.01f);
    EXPECT_NEAR(at10("yrot"), -4.0072f, 0.01f);
    EXPECT_NEAR(at10("xtran"), -0.211817f, 1e-4f);
    EXPECT_NEAR(at10("ytran"), -2.272614f, 1e-4f);
    EXPECT_NEAR(at10("ztran"), 6.481713f, 1e-4f);
}

// A capture as other programs write it: End Sites whose offset line reads
// "offset", and frame words that are not wholly numbers. Joints Hips (at
// the origin), LeftHip (1, 0, 0) and RightHip (-1, 0, 0), each leg with an
// End Site 4 below it. One frame:
//   0 0 0 0 0 12.5deg | 0 0 20abc | 0 0 -30
// Each word is read as atof reads it, so the hip turns 12.5 degrees about y,
// the left thigh 20 and the right thigh -30 (each joint's channels are
// Zrotation Xrotation Yrotation; only y turns). The End Sites keep the legs
// under the hips, so the motion's rest end points span y -4 (the feet) to
// 0 (the hips' end, RightHip's offset): s = 1.75 / 4 = 0.4375, and the hip,
// at translation 0, takes ytran = (0 + -4) s = -1.75 and
// xtran = 0 s - 0.1 = -0.1. The thighs take no alignment: their bones point
// down as the parts do.
TEST_F(BvhImportSceneFileTest, CaptureWithLowerCaseOffsetsAndWordyValues) {
    ASSERT_EQ(ReadText(BvhFigureScene()), 0);
    Figure* figure = scene_->currentFigure;
    ASSERT_NE(figure, nullptr);
    const std::string endSite = "\t\tEnd Site\n\t\t{\n\t\t\toffset 0 -4 0\n\t\t}\n";
    const std::string text =
        "HIERARCHY\nROOT Hips\n{\n\tOFFSET 0 0 0\n"
        "\tCHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
        "\tJOINT LeftHip\n\t{\n\t\tOFFSET 1 0 0\n\t\tCHANNELS 3 Zrotation Xrotation Yrotation\n" +
        endSite + "\t}\n\tJOINT RightHip\n\t{\n\t\tOFFSET -1 0 0\n\t\tCHANNELS 3 Zrotation Xrotation Yrotation\n" +
        endSite + "\t}\n}\nMOTION\nFrames: 1\nFrame Time: 0.033333\n0 0 0 0 0 12.5deg 0 0 20abc 0 0 -30\n";
    StreamPtr stream = OpenBvh(text);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(ImportBvhMotion(scene_.get(), stream.get(), new BvhMotion, 0, 1, true), kBvhReadOk);
    auto at0 = [&](const char* part, const char* channel) {
        return figure->FindActorByInternalName(part)->FindChannelByName(channel)->keyTrack->ValueAt(0.0f);
    };
    EXPECT_NEAR(at0("hip", "yrot"), 12.5f, 0.01f);
    EXPECT_NEAR(at0("hip", "xrot"), 0.0f, 0.01f);
    EXPECT_NEAR(at0("lThigh", "yrot"), 20.0f, 0.01f);
    EXPECT_NEAR(at0("rThigh", "yrot"), -30.0f, 0.01f);
    EXPECT_NEAR(at0("hip", "ytran"), -1.75f, 1e-4f);
    EXPECT_NEAR(at0("hip", "xtran"), -0.1f, 1e-4f);
}

}  // namespace
