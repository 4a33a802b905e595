/*
 * Checks an actor that follows a zone channel and shows one of that channel's sphere matrices.
 * Following a channel hangs the mirror actor below the channel's actor and switches it on, while
 * SetFromMatrix poses it and remembers the address of the matrix. UpdateFromSource later takes the
 * matrix over into ownMatrix, but needs the channel, the matrix and the channel's actor. Since the
 * mirror actor holds plain pointers into the channel, the tests also check that they are cleared
 * when the channel goes. The rest covers when it is drawn, and that it writes nothing to a stream.
 */
#include <gtest/gtest.h>

#include "engine/channels/ZoneChannel.h"
#include "engine/figures/Prop.h"
#include "engine/math/Geometry.h"
#include "tests/engine/actors/ActorMeshTestSupport.h"
#include "tests/engine/channels/TextCaptureStream.h"
#include "tests/engine/figures/FigureTestSupport.h"

namespace {

// A mirror actor of the scene's list and a body part owning a joint channel
// (not listed: the tests destroy it themselves).
class MirrorActorTest : public FigureModelTest {
protected:
    // The mirror actor goes into the scene's list, whereas owner_ stays outside it and belongs to
    // the fixture. AddChannel hands the zone channel to owner_, which deletes it along with
    // itself.
    void SetUp() override {
        FigureModelTest::SetUp();
        mirror_ = static_cast<MirrorActor*>(CreateObjectByType(kMirrorActorCode, scene_.get(), nullptr));
        scene_->actors->Append(mirror_);
        owner_ = new Actor(kBodyPartCode, scene_.get(), nullptr);
        zone_ = static_cast<ZoneChannel*>(CreateObjectByType(kJointChannelCode, scene_.get(), nullptr));
        zone_->InitZone(nullptr, "jointX", 1, 30, owner_, 0);
        owner_->AddChannel(zone_, 1);
    }
    void TearDown() override {
        // Runs before the base class's TearDown, because owner_ was built on the scene. A test
        // that has already deleted the actor sets the pointer to null, which makes this a no-op.
        delete owner_;
        FigureModelTest::TearDown();
    }

    MirrorActor* mirror_ = nullptr;
    Actor* owner_ = nullptr;
    ZoneChannel* zone_ = nullptr;
};

TEST_F(MirrorActorTest, FollowingAChannelHangsBelowItsActor) {
    EXPECT_EQ(mirror_->owner, nullptr);  // made without an owner
    // Switched off first, so that the checks can tell whether SetMirrored(nullptr) turns the actor
    // on.
    mirror_->SetOn(false);
    mirror_->SetMirrored(nullptr);  // nothing to follow: parent and state stay
    EXPECT_EQ(mirror_->followedChannel, nullptr);
    EXPECT_EQ(mirror_->parent, universe_);
    EXPECT_FALSE(mirror_->IsOn());

    mirror_->SetMirrored(zone_);
    EXPECT_EQ(mirror_->followedChannel, zone_);
    EXPECT_EQ(mirror_->parent, owner_);
    EXPECT_TRUE(mirror_->IsOn());

    mirror_->SetOn(false);
    // Letting go clears followedChannel alone. The actor stays below the last channel's owner and
    // does not return to the universe.
    mirror_->SetMirrored(nullptr);
    EXPECT_EQ(mirror_->followedChannel, nullptr);
    EXPECT_EQ(mirror_->parent, owner_);
    EXPECT_FALSE(mirror_->IsOn());
}

TEST_F(MirrorActorTest, AChannelThatGoesIsForgotten) {
    mirror_->SetMirrored(zone_);
    // Stores the address of a matrix inside the channel, which would dangle after the deletion
    // below if it were not reset.
    mirror_->SetFromMatrix(zone_->outerMatSphere);
    delete owner_;  // and its channels
    owner_ = nullptr;
    EXPECT_EQ(mirror_->followedChannel, nullptr);
    EXPECT_EQ(mirror_->sourceMatrix, nullptr);
    EXPECT_FALSE(mirror_->IsShown());
}

TEST_F(MirrorActorTest, ShownOnlyWhileOnAndTheChannelUsesItsSpheres) {
    struct Case {
        const char* label;
        bool follow;
        bool on;
        uint8_t useSphereMats;
        bool shown;
    } cases[] = {
        {"no channel", false, true, 1, false},
        {"off", true, false, 1, false},
        {"spheres unused", true, true, 0, false},
        {"on, spheres used", true, true, 1, true},
    };
    for (const Case& c : cases) {
        mirror_->SetMirrored(c.follow ? zone_ : nullptr);
        // Has to come after SetMirrored, because following a channel switches the actor on and
        // would undo the "off" case.
        mirror_->SetOn(c.on);
        zone_->useSphereMats = c.useSphereMats;
        EXPECT_EQ(mirror_->IsShown(), c.shown) << c.label;
    }
}

TEST_F(MirrorActorTest, PosingByAMirroringMatrixGivesPositiveScales) {
    mirror_->CreateStandardChannels();
    // x mirrored and scaled by 2, y by 3, z by 4, then moved by (1, 2, 3).
    Matrix4 m = Translation(1, 2, 3);
    // Slots 0, 5 and 10 hold the x, y and z scales. The single negative one makes the matrix
    // mirroring, and the channels must then hold the sizes 2, 3 and 4 without the sign.
    m[0] = -2.0f;
    m[5] = 3.0f;
    m[10] = 4.0f;
    mirror_->SetFromMatrix(m);
    // The address is kept, not just the content, so a matrix passed here has to live as long as
    // the actor may read it.
    EXPECT_EQ(mirror_->sourceMatrix, &m);
    auto value = [&](int32_t kind) { return mirror_->FindChannelByKind(kind)->value; };
    EXPECT_EQ(value(10), 1.0f);  // propagating scale
    EXPECT_NEAR(value(7), 2.0f, 1e-5f);
    EXPECT_NEAR(value(8), 3.0f, 1e-5f);
    EXPECT_NEAR(value(9), 4.0f, 1e-5f);
    EXPECT_NEAR(value(4), 1.0f, 1e-5f);
    EXPECT_NEAR(value(5), 2.0f, 1e-5f);
    EXPECT_NEAR(value(6), 3.0f, 1e-5f);

    // An unmirrored matrix poses the actor exactly: its world matrix below
    // "UNIVERSE" is the matrix.
    const Matrix4 plain = Product(Scaling(0.5f), Translation(4, 5, 6));
    // An origin away from zero shows that the pose comes out exact even then. Its y of 2 is what
    // must turn up in fileOrigin.
    mirror_->originCopy = Vec3{1, 2, 3};
    mirror_->SetFromMatrix(plain);
    EXPECT_TRUE(MatricesNear(mirror_->vertexWorldMatrix, plain));
    // The joint points are saved, the values taken as initial values.
    EXPECT_EQ(mirror_->fileOrigin.y, 2.0f);
    EXPECT_NEAR(mirror_->FindChannelByKind(4)->initValue, 4.0f, 1e-5f);
}

TEST_F(MirrorActorTest, UpdateFromSourceNeedsChannelMatrixAndActor) {
    const Matrix4 identity = Scaling(1.0f);
    // The fields are set directly instead of through SetMirrored, so that one requirement at a
    // time can be missing. While one is, ownMatrix must remain the identity.
    mirror_->sourceMatrix = &zone_->innerMatSphere;
    mirror_->UpdateFromSource();  // no channel
    EXPECT_TRUE(MatricesNear(mirror_->ownMatrix, identity, 0.0f));

    mirror_->followedChannel = zone_;
    zone_->zoneActor = nullptr;
    mirror_->UpdateFromSource();  // no channel actor
    EXPECT_TRUE(MatricesNear(mirror_->ownMatrix, identity, 0.0f));

    zone_->zoneActor = owner_;
    // Cleared by hand, so the 1 expected below can only come from this update.
    mirror_->updatePending = 0;
    mirror_->UpdateFromSource();
    EXPECT_TRUE(MatricesNear(mirror_->ownMatrix, zone_->innerMatSphere, 0.0f));
    EXPECT_EQ(mirror_->updatePending, 1);
}

TEST_F(MirrorActorTest, TheWorldUpdateKeepsGeometryTimesLocal) {
    mirror_->localMatrix = Translation(1, 2, 3);
    mirror_->geometryMatrix = Scaling(2.0f);
    mirror_->updatePending = 0;
    mirror_->UpdateWorldTransform();
    // Scaling comes before the local translation: the point (1, 0, 0) becomes (2, 0, 0) and then
    // (3, 2, 3). The geometry scale is part of ownMatrix but not of worldMatrix.
    EXPECT_TRUE(MatricesNear(mirror_->ownMatrix, Product(Scaling(2.0f), Translation(1, 2, 3))));
    EXPECT_TRUE(MatricesNear(mirror_->worldMatrix, Translation(1, 2, 3)));  // below "UNIVERSE"
    EXPECT_EQ(mirror_->updatePending, 1);
}

TEST_F(MirrorActorTest, DrawingStopsWhileHelperPropsAreHidden) {
    struct Case {
        const char* label;
        void (*set)(Scene&);
        bool drawn;
    } cases[] = {
        {"custom-rendered display", [](Scene& s) { s.display.customRenderedDisplay = 1; }, false},
        {"first prop-hiding byte", [](Scene& s) { s.propHiding[0] = 1; }, false},
        {"second prop-hiding byte", [](Scene& s) { s.propHiding[1] = 1; }, false},
        {"guide props hidden", [](Scene& s) { s.flags |= kSceneGuidePropsHidden; }, false},
        {"none", [](Scene&) {}, true},
    };
    for (const Case& c : cases) {
        // Clears what the previous case set, so each condition is tested alone.
        scene_->display.customRenderedDisplay = 0;
        scene_->propHiding[0] = scene_->propHiding[1] = 0;
        scene_->flags &= ~kSceneGuidePropsHidden;
        c.set(*scene_);
        // The depth pass of an actor without mesh reports the empty range.
        float nearest = 7.0f, farthest = 7.0f;
        // The return value is 0 whether the actor is drawn or not, so the range tells the cases
        // apart: a hidden actor leaves nearest at its preset 7, a drawn one without a mesh sets it
        // to 100000.
        EXPECT_EQ(mirror_->PrepareDraw(nullptr, true, false, &nearest, &farthest), 0) << c.label;
        EXPECT_EQ(nearest, c.drawn ? 100000.0f : 7.0f) << c.label;
    }
}

TEST_F(MirrorActorTest, NeverWrittenAndNeverMoved) {
    RecordingTextSink sink;
    SetMessageSink(&sink);
    TextCaptureStream stream;
    EXPECT_EQ(mirror_->Write(&stream), 0);
    EXPECT_EQ(mirror_->WriteRib(&stream), 0);
    EXPECT_TRUE(stream.text.empty());
    EXPECT_EQ(stream.writes, 0);
    EXPECT_TRUE(sink.texts.empty());  // not reported as unbuilt
    EXPECT_FALSE(mirror_->CanTranslate());

    // The tracking box is a copy of the mesh whatever the sizes.
    mirror_->geometry = MakeSquare(2, 0, 0);
    mirror_->BuildBoxGeometry(9, 9, 9, 0, 0, 0);
    ASSERT_NE(mirror_->trackingBox, nullptr);
    EXPECT_EQ(mirror_->trackingBox->vertexCount, 4);
    EXPECT_EQ(mirror_->trackingBox->vertices[0].x, 2.0f);
    mirror_->BuildBoxGeometry(0, 0, 0, 0, 0, 0);  // again: the old box is freed
    EXPECT_EQ(mirror_->GetPlainDisplayMode(), mirror_->GetDisplayMode(false));
}

}  // namespace
