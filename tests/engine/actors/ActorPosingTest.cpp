/*
 * Checks how actors are posed from outside their channels: placed on world points, set from a
 * matrix, turned by a drag, dropped to a height, or baked into a parent. Posable gives an actor a
 * full set of transform channels, and the tests set these or the matrices, call one operation and
 * read back channels, matrices or vertices. Channel values reach the world matrices through
 * UpdateHierarchy, so it runs between setting a channel and asking for world points. Where a test
 * writes a matrix by hand it skips that call, which would replace the matrix.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/actors/ActorKinds.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/ChannelClasses.h"
#include "engine/channels/KeyTrack.h"
#include "engine/channels/ZoneChannel.h"
#include "engine/figures/DeformerProps.h"
#include "engine/figures/Props.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/GeometryCache.h"
#include "engine/math/Geometry.h"
#include "engine/math/MatrixRotation.h"
#include "tests/engine/actors/ActorTestSupport.h"
#include "tests/engine/math/GeometryTestSupport.h"

namespace {

constexpr TypeCode kPosingTestRotations[3] = {kRotateXChannelCode, kRotateYChannelCode, kRotateZChannelCode};

Matrix4 ScaledOnX(float s) {
    Matrix4 m;
    MatScale(s, 1.0f, 1.0f, m);
    return m;
}

class PosingTest : public ActorModelTest {
protected:
    // An actor with rotations (x, y, z), translations and scales.
    Actor* Posable(const char* name, TypeCode code = kBodyPartCode) {
        // The tests find channels by these kind numbers: 1 to 3 are the rotations about x, y and
        // z, 4 to 6 the translations, 7 to 9 the scales per axis and 10 the overall scale. Scales
        // start at 1 and the others at 0, so a new actor is at rest.
        Actor* a = NewActor(name, code);
        for (int32_t k = 0; k < 3; ++k) AddChannelTo(a, kPosingTestRotations[k], "r", 1 + k, 0.0f);
        for (int32_t k = 0; k < 3; ++k)
            AddChannelTo(a, kTranslateXChannelCode + static_cast<uint32_t>(k), "t", 4 + k, 0.0f);
        // Adding k to the code for x relies on the codes for y and z following it directly; the
        // translations above do the same.
        for (int32_t k = 0; k < 3; ++k) AddChannelTo(a, kScaleXChannelCode + static_cast<uint32_t>(k), "s", 7 + k, 1.0f);
        AddChannelTo(a, kScaleChannelCode, "scale", 10, 1.0f);
        return a;
    }
    // The channel is used without a null check, so the actor must have one of this kind, as those
    // made by Posable do for 1 to 10.
    static float Value(const Actor* a, int32_t kindNumber) {
        float v = 0.0f;
        a->FindChannelByKind(kindNumber)->GetValue(&v);
        return v;
    }
    static Vec3 Times(const Vec3& p, const Matrix4& m) {
        Vec3 out;
        MatTransformPoints(&p, &out, 1, m);
        return out;
    }
    static void ExpectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-4f) {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
        EXPECT_NEAR(a.z, b.z, tolerance);
    }
};

TEST_F(PosingTest, MoveToPointsOnTheCurrentPointsChangesNothing) {
    Actor* parent = Posable("chest");
    // The parent is turned and moved, so its space differs from the world. An operation that mixed
    // up the two would change the child's channels.
    parent->FindChannelByKind(3)->SetValue(30.0f);
    parent->FindChannelByKind(4)->SetValue(2.0f);
    parent->UpdateHierarchy();
    struct Case {
        const char* label;
        float angles[3];
        Vec3 move;
    };
    const Case cases[] = {
        {"at rest", {0, 0, 0}, {0, 0, 0}},
        {"bent and moved", {20, -35, 10}, {0.1f, 0.2f, 0.3f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Actor* a = Posable("neck");
        a->SetParent(parent, 0, 0, 0, nullptr, 0, 0);
        a->origin = Vec3{0, 0, 0};
        a->endPoint = Vec3{0, 1, 0};
        for (int32_t k = 0; k < 3; ++k) {
            a->FindChannelByKind(1 + k)->SetValue(c.angles[k]);
            a->FindChannelByKind(4 + k)->SetValue(Vec3Component(c.move, k));
        }
        a->UpdateHierarchy();
        // The joint's present world points are stored in the fields MoveToPoints reads when it is
        // given no points. Asking for the place the actor already has must give back the same
        // angles and moves.
        a->GetWorldJointPoints(&a->worldOrigin, &a->worldEndPoint, &a->worldUpPoint);
        a->MoveToPoints(true, false, nullptr, nullptr);
        for (int32_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(Value(a, 1 + k), c.angles[k], 0.05f) << k;
            EXPECT_NEAR(Value(a, 4 + k), Vec3Component(c.move, k), 1e-5f) << k;
        }
        // At rest the result must be exactly zero, not merely near it, so that repeated calls
        // cannot build up small values in the channels.
        if (c.angles[0] == 0.0f) {
            for (int32_t k = 1; k <= 6; ++k) EXPECT_EQ(Value(a, k), 0.0f) << k;
        }
    }
}

TEST_F(PosingTest, MoveToPointsOnBodyWithoutTranslationTurnsNothing) {
    Actor* body = Posable("BODY:1");
    body->endPoint = Vec3{0, 1, 0};
    // The points ask for a bone along x although the actor's own runs along y, and they lie away
    // from the origin. Rotations and translations must all stay at 0 even so.
    body->worldOrigin = Vec3{5, 5, 5};
    body->worldEndPoint = Vec3{9, 5, 5};
    body->worldUpPoint = Vec3{5, 9, 5};
    body->MoveToPoints(false, false, nullptr, nullptr);
    for (int32_t k = 1; k <= 6; ++k) EXPECT_EQ(Value(body, k), 0.0f) << k;
}

// The origin and the end point land on the given world points; the given
// points come back in the parent's space.
TEST_F(PosingTest, MoveToPointsLandsOnGivenPoints) {
    Actor* parent = Posable("chest");
    parent->FindChannelByKind(4)->SetValue(5.0f);
    parent->UpdateHierarchy();
    Actor* a = Posable("neck");
    a->SetParent(parent, 0, 0, 0, nullptr, 0, 0);
    a->endPoint = Vec3{0, 1, 0};
    a->UpdateHierarchy();
    a->GetWorldJointPoints(&a->worldOrigin, &a->worldEndPoint, &a->worldUpPoint);
    // The parent stands at x = 5, so the world point (6, 2, 3) comes back as (1, 2, 3). The end
    // lies 2 away on z but the bone is 1 long, so its end lands at z = 4, not 5.
    Vec3 o{6, 2, 3};
    Vec3 e{6, 2, 5};
    // This has to follow GetWorldJointPoints, which fills all three world points and would
    // overwrite it.
    a->worldUpPoint = Vec3{6, 1, 4};  // up toward -y
    a->MoveToPoints(true, false, &o, &e);
    ExpectNear(o, Vec3{1, 2, 3});
    Vec3 wo, we, wu;
    a->GetWorldJointPoints(&wo, &we, &wu);
    ExpectNear(wo, Vec3{6, 2, 3});
    ExpectNear(we, Vec3{6, 2, 4});  // the bone keeps its length along the new direction
    EXPECT_NEAR(wu.x, 6.0f, 1e-4f);
    EXPECT_LT(wu.y, 2.0f);
}

// With applyToMatrices only the matrices move; without a parent the
// parent's space is the world.
TEST_F(PosingTest, MoveToPointsOnMatricesWithoutParent) {
    Actor* a = Posable("prop", kPropCode);
    a->SetParent(nullptr, 0, 0, 0, nullptr, 0, 0);
    a->endPoint = Vec3{1, 0, 0};
    a->UpdateHierarchy();
    a->GetWorldJointPoints(&a->worldOrigin, &a->worldEndPoint, &a->worldUpPoint);
    a->worldUpPoint = Vec3{0.5f, 0.0f, 0.15f};
    Vec3 o{0, 0, 2};
    // The bone runs along x with length 1 and is asked to point along y from (0, 0, 2). Its end
    // (1, 0, 0) therefore goes to (0, 1, 2), short of the given y = 3, and the channels stay at 0.
    Vec3 e{0, 3, 2};
    a->MoveToPoints(true, true, &o, &e);
    ExpectNear(Times(Vec3{0, 0, 0}, a->worldMatrix), Vec3{0, 0, 2});
    ExpectNear(Times(Vec3{1, 0, 0}, a->worldMatrix), Vec3{0, 1, 2});
    ExpectNear(Times(Vec3{1, 0, 0}, a->vertexWorldMatrix), Vec3{0, 1, 2});
    for (int32_t k = 1; k <= 6; ++k) EXPECT_EQ(Value(a, k), 0.0f) << k;
}

TEST_F(PosingTest, SetTransformFromMatrix) {
    struct Case {
        const char* label;
        Matrix4 world;
        float scale[3];
        float angles[3];
        Vec3 move;
    };
    const Case cases[] = {
        {"scaled 2 on x", ScaledOnX(2.0f), {2, 1, 1}, {0, 0, 0}, {0, 0, 0}},
        {"turned and moved", Product(QuarterTurn('z'), Translation(1, 2, 3)), {1, 1, 1}, {0, 0, 90}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Actor* a = Posable("thing");
        // Both matrices get the same value, as for an actor whose parent's space is the world. The
        // call has to split it into scale, rotation and move: a quarter turn about z followed by a
        // shift gives 90 degrees on z and (1, 2, 3).
        a->worldMatrix = a->localMatrix = c.world;
        Matrix4 identity;
        MatIdentity(identity);
        a->SetTransformFromMatrix(identity, identity, 1);
        for (int32_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(Value(a, 7 + k), c.scale[k], 1e-5f) << k;
            EXPECT_NEAR(Value(a, 1 + k), c.angles[k], 1e-3f) << k;
            EXPECT_NEAR(Value(a, 4 + k), Vec3Component(c.move, k), 1e-4f) << k;
        }
        // The scale goes to the channels of the single axes. The overall scale stays at 1, or the
        // size would be applied twice.
        EXPECT_EQ(Value(a, 10), 1.0f);
    }
}

class DragTest : public PosingTest {
protected:
    void SetUp() override {
        PosingTest::SetUp();
        arm_ = Posable("lForeArm");
        arm_->endPoint = Vec3{1, 0, 0};
        arm_->UpdateHierarchy();
    }
    // A drag changes the pose, so the hierarchy is updated before the bone's end is carried to the
    // world.
    Vec3 WorldEnd() {
        arm_->UpdateHierarchy();
        return Times(Vec3{1, 0, 0}, arm_->worldMatrix);
    }
    Actor* arm_ = nullptr;
};

// A drag across the bone on screen bends it by half the angle toward the
// dragged point.
TEST_F(DragTest, AcrossTheBoneBends) {
    // The bone's end at (1, 0) dragged by (0, 1) points to (1, 1), which is 45 degrees from the
    // bone. Half of that is the 22.5 expected below.
    arm_->RotateByDrag(0, 1, 0, 0);
    const Vec3 end = WorldEnd();
    EXPECT_NEAR(std::atan2(end.y, end.x), 22.5 * kDegToRad, 1e-4);
    EXPECT_NEAR(end.z, 0.0f, 1e-5f);
}

// A drag along the bone turns by twist x -0.025 radians about the axis
// across the bone and the view, which is kept.
TEST_F(DragTest, AlongTheBoneTwists) {
    arm_->RotateByDrag(1, 0, 0, 10);
    const Vec3 axis = GetActorState().LastTwistAxis;
    ExpectNear(axis, Vec3{0, -1, 0});
    const Vec3 end = WorldEnd();
    EXPECT_NEAR(end.y, 0.0f, 1e-5f);
    // A twist of 10 gives 10 x -0.025 = -0.25 radians. About -y this equals +0.25 about +y, so the
    // end goes to about (0.969, 0, -0.247), and acos of x gives the 0.25 back.
    EXPECT_NEAR(std::acos(end.x), 0.25, 1e-4);
    // A turn by -0.25 about -y (right-handed) carries x toward -z.
    EXPECT_LT(end.z, 0.0f);
}

TEST_F(PosingTest, DropToHeight) {
    Actor* a = Posable("ball", kPropCode);
    a->geometry = NewCube();
    // The cube's lowest point is at y = 0 in its own space, so the translation equals the height
    // of its underside. The drop takes it from 3 to 0.5.
    a->FindChannelByKind(5)->SetValue(3.0f);
    a->UpdateHierarchy();
    a->DropToHeight(0.5f);
    EXPECT_NEAR(Value(a, 5), 0.5f, 1e-5f);
    float lo[3], hi[3], c[3];
    a->GetBounds(&lo[0], &lo[1], &lo[2], &hi[0], &hi[1], &hi[2], &c[0], &c[1], &c[2]);
    EXPECT_NEAR(lo[1], 0.5f, 1e-5f);
}

// A prop baked into its parent: the vertices in the parent's space, the
// transform channels reset at every key, the parent's joint set-up and zone
// channels copied.
TEST_F(PosingTest, BakeIntoParent) {
    Actor* parent = Posable("chest");
    parent->origin = Vec3{0, 1, 0};
    parent->endPoint = Vec3{0, 2, 0};
    auto* zone = static_cast<JointChannel*>(CreateObjectByType(kJointChannelCode, scene_.get(), nullptr));
    zone->InitJoint(nullptr, "jointz", 1, 32, parent, 1, nullptr, nullptr, 270, 180, 90, 0, 0, 0.1f);
    // The zone's centre differs from the parent's origin, 1.25 against 1, so the checks can tell
    // them apart: the prop's origin takes the parent's 1, while its originCopy takes the centre's
    // 1.25.
    zone->center = Vec3{0, 1.25f, 0};
    parent->AddChannel(zone, 1);
    parent->vertexWorldMatrix = Translation(0, 2, 0);

    Actor* prop = Posable("shirt", kPropCode);
    prop->geometry = NewCube();
    // The rotation and scale are left in the channels without an update, so the vertices must be
    // baked by the matrices below and not by these values. They are here to be reset to 0 and 1.
    prop->FindChannelByKind(1)->SetValue(45.0f);
    prop->FindChannelByKind(7)->SetValue(3.0f);
    prop->vertexWorldMatrix = Translation(1, 0, 0);
    ASSERT_EQ(prop->BakeIntoParent(parent), 0);
    // Vertex 6 is (1, 1, 1). The prop's matrix takes it to (2, 1, 1), and the inverse of the
    // parent's shift by 2 on y makes it (2, -1, 1).
    ExpectNear(prop->geometry->vertices[6], Vec3{2, -1, 1});
    EXPECT_TRUE(MatricesNear(prop->vertexWorldMatrix, Translation(0, 0, 0)));
    EXPECT_EQ(Value(prop, 1), 0.0f);
    EXPECT_EQ(Value(prop, 7), 1.0f);
    EXPECT_EQ(prop->FindChannelByKind(1)->keyTrack->KeyCount(), 1);
    EXPECT_EQ(prop->origin.y, 1.0f);
    EXPECT_EQ(prop->endPoint.y, 2.0f);
    auto* copy = static_cast<ZoneChannel*>(prop->FindChannelByName("jointz"));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, zone);
    EXPECT_EQ(copy->ownerActor, prop);
    EXPECT_EQ(copy->center.y, 1.25f);
    EXPECT_EQ(prop->originCopy.y, 1.25f);
}

TEST_F(PosingTest, BakeIntoParentRefusals) {
    Actor* parent = Posable("chest");
    Actor* part = Posable("neck");
    part->geometry = NewCube();
    Actor* bare = Posable("empty", kPropCode);
    Actor* prop = Posable("hat", kPropCode);
    prop->geometry = NewCube();
    const struct {
        const char* label;
        Actor* actor;
        Actor* parent;
    } cases[] = {
        {"not a prop", part, parent},
        {"a prop without mesh", bare, parent},
        {"no parent", prop, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A refusal must come before anything is copied from the parent, so the number of channels
        // has to stay the same.
        const int32_t before = c.actor->channels->Count();
        EXPECT_EQ(c.actor->BakeIntoParent(c.parent), -1);
        EXPECT_EQ(c.actor->channels->Count(), before);
    }
    EXPECT_EQ(prop->geometry->vertices[6].x, 1.0f);
}

// A mesh the geometry cache holds stays as it is for its other users; the
// prop bakes its own copy.
TEST_F(PosingTest, BakeIntoParentLeavesTheCachedMeshAlone) {
    GeometryCache cache;
    Geometry* shared = NewCube();
    ASSERT_TRUE(cache.AddFileEntry(shared, "cube", 0, 0, "C:\\cube.obj"));  // another user's reference
    GetFileIoState().geometryCache = &cache;
    Actor* parent = Posable("chest");
    Actor* prop = Posable("box", kPropCode);
    // This lookup adds the prop's reference to the one AddFileEntry made, giving two. Baking swaps
    // the shared mesh for a copy and gives one back, which leaves 1.
    prop->geometry = cache.FindOrLoad("cube", 0, 0, false, true, "C:\\cube.obj", 0, 0);
    ASSERT_EQ(prop->geometry, shared);
    prop->vertexWorldMatrix = Translation(0, 3, 0);
    ASSERT_EQ(prop->BakeIntoParent(parent), 0);
    EXPECT_NE(prop->geometry, shared);
    EXPECT_EQ(shared->vertices[6].y, 1.0f);
    EXPECT_EQ(prop->geometry->vertices[6].y, 4.0f);
    EXPECT_EQ(cache.EntryAt(1)->referenceCount, 1) << "the prop's reference traded for its copy";
    // The prop goes while the cache is still alive and published. The parent has no mesh from it,
    // so the scene itself can stay for the fixture to destroy.
    scene_->actors->Remove(prop);
    delete prop;  // frees its own copy, leaves the cache's
    GetFileIoState().geometryCache = nullptr;
}

TEST_F(PosingTest, BakeIntoParentSharesTheParentsDeformers) {
    Actor* parent = Posable("chest");
    auto* magnet = static_cast<DeformerProp*>(CreateObjectByType(kMagnetDeformerPropCode, scene_.get(), nullptr));
    magnet->InitDeformer();
    scene_->actors->Append(magnet);
    auto* channel = static_cast<DeformerPropChannel*>(CreateObjectByType(kDeformerPropChannelCode, scene_.get(), nullptr));
    channel->Init("magnet", 1, 0, parent, 0);
    channel->SetDeformerProp(magnet);
    parent->AddChannel(channel, 0);
    Actor* prop = Posable("shirt", kPropCode);
    prop->geometry = NewCube();
    ASSERT_EQ(prop->BakeIntoParent(parent), 0);
    EXPECT_EQ(prop->geometrySourceKind, 5);
    bool deformed = false;
    // The list counts from 1. The prop must have a channel of this exact type that points at the
    // same magnet: the deformer is shared and not duplicated.
    for (int32_t i = 1; i <= prop->channels->Count(); ++i) {
        Channel* c = ChannelInList(prop->channels, i);
        if (IsExactType(c, kDeformerPropChannelCode) && static_cast<DeformerPropChannel*>(c)->deformerProp == magnet)
            deformed = true;
    }
    EXPECT_TRUE(deformed);
}

}  // namespace
