#include <gtest/gtest.h>

#include "engine/channels/ZoneChannel.h"
#include "engine/scene/SceneState.h"
#include "tests/engine/channels/ZoneTestSupport.h"

namespace {

class SmoothScaleChannelTest : public ZoneTest {
protected:
    SmoothScaleChannel* Smooth(Actor* owner, Actor* other, int32_t bandAxis, float s, float f, float fe, float e,
                               uint32_t channelFlags = 0) {
        auto* c = Add<SmoothScaleChannel>(owner, kSmoothScaleChannelCode);
        const Vec3 centre{};
        c->InitSmoothScale(other, "smooth", 1, kKindSmoothScale, owner, channelFlags | kChannelHidden,
                           owner->geometry, &centre, bandAxis, s, f, fe, e);
        return c;
    }
    // Scale by s about point o.
    static Matrix4 ScaleAbout(float s, const Vec3& o) {
        Matrix4 to, scale, back, m;
        MatTranslate(-o.x, -o.y, -o.z, to);
        MatScale(s, s, s, scale);
        MatTranslate(o.x, o.y, o.z, back);
        MatMultiply(to, scale, m);
        MatMultiply(m, back, m);
        return m;
    }
};

TEST_F(SmoothScaleChannelTest, BandWeights) {
    Actor* part = Part();
    part->geometry = Mesh({{0, -1, 0}, {0, 0.05f, 0}, {0, 0.15f, 0}, {0, 0.25f, 0}, {0, 1, 0}, {0, 0.3f, 0}});
    SmoothScaleChannel* c = Smooth(part, nullptr, 1, 0.0f, 0.1f, 0.2f, 0.3f);
    const float want[] = {0.0f, 0.5f, 1.0f, 0.5f, 0.0f, 0.0f};
    for (int32_t i = 0; i < 6; ++i) EXPECT_NEAR(c->weights[i], want[i], 1e-6f) << i;

    // Coinciding band values never divide by zero.
    c->SetBand(0.2f, 0.2f, 0.2f, 0.2f);
    for (float t : {0.1f, 0.2f, 0.3f}) {
        const float w = c->PointWeight(0, Vec3{0, t, 0});
        EXPECT_TRUE(w == 0.0f || w == 1.0f) << t;
    }
    EXPECT_EQ(c->PointWeight(0, Vec3{0, 0.2f, 0}), 1.0f);
    // The axis picks the coordinate; any value above 1 is z.
    c->axis = 7;
    c->SetBand(0.0f, 0.1f, 0.2f, 0.3f);
    EXPECT_NEAR(c->PointWeight(0, Vec3{0.15f, 0.15f, 0.05f}), 0.5f, 1e-6f);
}

TEST_F(SmoothScaleChannelTest, Spheres) {
    Actor* part = Part();
    part->geometry = Mesh({{0, 0, 0}});
    // Band weight 0 everywhere near the origin (the band starts at 5).
    SmoothScaleChannel* c = Smooth(part, nullptr, 1, 5.0f, 6.0f, 7.0f, 8.0f);
    Matrix4 inner, outer;
    MatScale(0.15f, 0.15f, 0.15f, inner);
    MatScale(0.2f, 0.2f, 0.2f, outer);
    c->SetSphereMats(inner, outer, 1);
    struct Case {
        const char* label;
        Vec3 p;
        float weight, flippedWeight;
    };
    // s: 1 inside, 0 outside, 0.5 halfway along x; w = a + (1 - a) s and,
    // flipped, (1 - s) a with a = 0.
    const Case cases[] = {
        {"inside", {0.05f, 0, 0}, 1.0f, 0.0f},
        {"halfway", {0.175f, 0, 0}, 0.5f, 0.0f},
        {"outside", {0.3f, 0, 0}, 0.0f, 0.0f},
    };
    for (const Case& k : cases) {
        c->flags &= ~kChannelFlipped;
        EXPECT_NEAR(c->PointWeight(0, k.p), k.weight, 1e-5f) << k.label;
        c->flags |= kChannelFlipped;
        EXPECT_NEAR(c->PointWeight(0, k.p), k.flippedWeight, 1e-5f) << k.label;
    }
    // Flipped inside the band: (1 - s) a.
    c->SetBand(-1.0f, -0.5f, 0.5f, 1.0f);
    EXPECT_NEAR(c->PointWeight(0, Vec3{0.175f, 0, 0}), 0.5f, 1e-5f);
    c->flags &= ~kChannelFlipped;
    c->SetNullSphere(inner, 1);
    EXPECT_EQ(c->PointWeight(0, Vec3{0.05f, 0, 0}), 0.0f);
}

TEST_F(SmoothScaleChannelTest, ScaleOneOnBothSidesMovesNothing) {
    Actor* upper = Part();
    Actor* lower = Part(upper);
    const std::vector<Vec3> rest = {{0.5f, 1.5f, 0}, {0, 1.05f, 0}};
    lower->geometry = Mesh(rest);
    SmoothScaleChannel* c = Smooth(lower, upper, 1, 1.0f, 1.1f, 1.2f, 1.3f);
    c->isPrimary = 1;
    std::vector<Vec3> v = rest;
    c->Deform(v.data(), 2, nullptr);
    ExpectNear(v[0], rest[0], 0.0f);
    ExpectNear(v[1], rest[1], 0.0f);
}

// The owner scales by 2 about its origin O1 = (0, 1, 0); its child starts
// at O2 = (0, 2, 0). The joint shift is d = (O2 - O1)(2 - 1) = (0, 1, 0).
// On the primary channel every vertex first goes through the scale; the
// blend then takes back the part 1 - w of it and shifts by d (1 - w).
TEST_F(SmoothScaleChannelTest, PrimaryChannelAndTheShiftTowardAChildBelow) {
    Actor* owner = Part();
    Actor* child = Part(owner);
    owner->origin = Vec3{0, 1, 0};
    child->origin = Vec3{0, 2, 0};
    owner->geometryMatrix = ScaleAbout(2.0f, owner->origin);
    const std::vector<Vec3> rest = {{0.5f, 1.5f, 0}, {0.5f, 1.5f, 0}, {0.5f, 1.5f, 0}};
    owner->geometry = Mesh(rest);
    SmoothScaleChannel* c = Smooth(owner, child, 1, 0, 0, 0, 0);
    c->isPrimary = 1;
    c->weights[0] = 0.0f;
    c->weights[1] = 1.0f;
    c->weights[2] = 0.5f;
    std::vector<Vec3> v = rest;
    c->Deform(v.data(), 3, nullptr);
    ExpectNear(v[0], Vec3{0.5f, 2.5f, 0}, 1e-5f);    // unscaled, then shifted by d
    ExpectNear(v[1], Vec3{1.0f, 2.0f, 0}, 1e-5f);    // the owner's scale alone
    ExpectNear(v[2], Vec3{0.75f, 2.25f, 0}, 1e-5f);  // three quarters of the offset, half the shift

    // Not primary: no carry; weight 1 leaves the vertex where it is.
    c->isPrimary = 0;
    v = rest;
    c->Deform(v.data(), 3, nullptr);
    ExpectNear(v[1], rest[1], 0.0f);
    ExpectNear(v[0], Vec3{0.25f, 2.25f, 0}, 1e-5f);

    // A scale of 0 counts as 0.002: no infinity reaches the mesh.
    owner->geometryMatrix = ScaleAbout(0.0f, owner->origin);
    v = rest;
    c->Deform(v.data(), 3, nullptr);
    for (const Vec3& p : v) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

// The neighbour above (the parent, origin O2 = 0) scales by 2; the owner's
// origin O1 = (0, 1, 0). d = (O1 - O2)(2 - 1) = (0, 1, 0). A vertex of weight
// 0 takes the parent's scale about O2 and is shifted back by d.
TEST_F(SmoothScaleChannelTest, ShiftTowardAParentAbove) {
    Actor* parent = Part();
    Actor* owner = Part(parent);
    owner->origin = Vec3{0, 1, 0};
    parent->geometryMatrix = ScaleAbout(2.0f, parent->origin);
    const std::vector<Vec3> rest = {{0.5f, 1.5f, 0}, {0.5f, 1.5f, 0}};
    owner->geometry = Mesh(rest);
    SmoothScaleChannel* c = Smooth(owner, parent, 1, 0, 0, 0, 0);
    c->weights[0] = 0.0f;
    c->weights[1] = 0.5f;
    std::vector<Vec3> v = rest;
    c->Deform(v.data(), 2, nullptr);
    ExpectNear(v[0], Vec3{1.0f, 2.0f, 0}, 1e-5f);
    // Factor 1.5 about O2 gives (0.75, 2.25); then - d x 0.5.
    ExpectNear(v[1], Vec3{0.75f, 1.75f, 0}, 1e-5f);

    // A neighbour neither above nor below gets no shift.
    Actor* stranger = Part();
    stranger->geometryMatrix = ScaleAbout(2.0f, Vec3{});
    c->otherActor = stranger;
    v = rest;
    c->Deform(v.data(), 2, nullptr);
    ExpectNear(v[0], Vec3{1.0f, 3.0f, 0}, 1e-5f);

    // Nothing without bending.
    GetSceneState().options.bendBodies = 0;
    v = rest;
    c->Deform(v.data(), 2, nullptr);
    ExpectNear(v[0], rest[0], 0.0f);
}

TEST_F(SmoothScaleChannelTest, StateCopiesAndGeometryChanges) {
    Actor* part = Part();
    Actor* other = Part();
    part->geometry = Mesh({{0, 0.05f, 0}, {0, 1, 0}});
    SmoothScaleChannel* c = Smooth(part, other, 1, 0.0f, 0.1f, 0.2f, 0.3f);
    c->isPrimary = 1;
    c->SaveState();
    c->SetBand(1, 2, 3, 4);
    c->axis = 2;
    c->RestoreState(true);
    EXPECT_EQ(c->bandFull, 0.1f);
    EXPECT_EQ(c->axis, 1);
    EXPECT_EQ(c->savedBand[1], 0.1f) << "taken back, not exchanged";

    Actor* twin = Part();
    twin->geometry = Mesh({{0, 0.05f, 0}, {0, 0.15f, 0}, {0, 2, 0}});
    auto* copy = static_cast<SmoothScaleChannel*>(c->Clone(twin));
    ASSERT_NE(copy, nullptr);
    twin->AddChannel(copy, 0);
    EXPECT_EQ(copy->zoneActor, twin);
    EXPECT_EQ(copy->otherActor, other);
    EXPECT_EQ(copy->isPrimary, 1);
    EXPECT_EQ(copy->vertexCount, 3);
    EXPECT_NEAR(copy->weights[0], 0.5f, 1e-6f);
    EXPECT_EQ(copy->weights[1], 1.0f);

    c->OnGeometryChanged(twin->geometry);
    EXPECT_EQ(c->vertexCount, 3);
    EXPECT_EQ(c->weights[1], 1.0f);
    c->OnGeometryChanged(nullptr);
    EXPECT_EQ(c->vertexCount, 0);
    EXPECT_NE(c->weights, nullptr) << "the buffer stays";
}

}  // namespace
