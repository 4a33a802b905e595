/*
 * Checks the zone channels, which limit a joint's effect by an inner, an outer and a null sphere,
 * along with two free helpers for sphere intersection and angle wrapping. InitZone ties a channel
 * to its actors and resets the spheres; the setters then replace matrices and switch them on.
 * SaveState and RestoreState keep a second copy of that state.
 */
#include "engine/channels/ZoneChannel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "tests/engine/channels/ZoneTestSupport.h"

namespace {

class ZoneChannelTest : public ZoneTest {};

TEST_F(ZoneChannelTest, UsesTheOtherActorAndForgetsOneThatGoes) {
    JointChannel joint;
    auto* owner = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, nullptr, nullptr));
    auto* second = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, nullptr, nullptr));
    joint.Init("jointX", 1, 30, owner, 0);
    joint.otherActor = second;
    // Setting otherActor by hand registers nothing. Only this reference lets the dying actor tell
    // the joint to clear its pointer.
    second->AddReference(&joint);
    EXPECT_FALSE(joint.UsesActor(owner));  // the owner is not the other side
    EXPECT_TRUE(joint.UsesActor(second));
    EXPECT_FALSE(joint.UsesActor(nullptr));
    delete second;
    EXPECT_EQ(joint.otherActor, nullptr);
    delete owner;
}

TEST_F(ZoneChannelTest, DefaultSpheresAreUnusedUntilSet) {
    ZoneOriginChannel zone;
    Actor* owner = Part();
    Actor* other = Part();
    zone.InitZone(other, "zone", 1, 0, owner, 0);
    EXPECT_EQ(zone.zoneActor, owner);
    EXPECT_EQ(zone.otherActor, other);
    // The spheres are scale matrices, so elements 0, 5 and 10 are the radii along x, y and z.
    EXPECT_EQ(zone.innerMatSphere[0], 0.15f);
    EXPECT_EQ(zone.outerMatSphere[5], 0.2f);
    EXPECT_EQ(zone.nullMatSphere[10], 0.1f);
    EXPECT_NEAR(zone.innerMatSphereInverse[0], 1.0f / 0.15f, 1e-5f);
    EXPECT_FALSE(zone.useSphereMats);
    EXPECT_FALSE(zone.InNullSphere(Vec3{}));  // inside it, but not in use

    Matrix4 big;
    MatScale(2.0f, 2.0f, 2.0f, big);
    // The final 1 switches the sphere on. With radius 2, the point (1, 1, 1) at distance 1.73 is
    // inside, while (2, 0, 0) lies exactly on the surface and counts as outside.
    zone.SetNullSphere(big, 1);
    EXPECT_TRUE(zone.InNullSphere(Vec3{1.0f, 1.0f, 1.0f}));
    EXPECT_FALSE(zone.InNullSphere(Vec3{2.0f, 0.0f, 0.0f}));
    zone.SetSphereMats(big, big, 1);
    EXPECT_NEAR(zone.outerMatSphereInverse[5], 0.5f, 1e-6f);

    // A new init puts the defaults back.
    zone.InitZone(nullptr, "zone", 1, 0, owner, 0);
    EXPECT_EQ(zone.innerMatSphere[0], 0.15f);
    EXPECT_FALSE(zone.useSphereMats);
    EXPECT_FALSE(zone.useNullSphere);
}

TEST_F(ZoneChannelTest, RestoreWithSwapTwiceGivesTheStateBack) {
    JointChannel zone;
    zone.InitZone(nullptr, "zone", 1, 30, Part(), 0);
    zone.center = Vec3{1.0f, 2.0f, 3.0f};
    zone.SaveState();
    Matrix4 inner, outer;
    MatScale(0.3f, 0.3f, 0.3f, inner);
    MatScale(0.5f, 0.5f, 0.5f, outer);
    zone.SetSphereMats(inner, outer, 1);
    zone.SetNullSphere(inner, 1);
    zone.center = Vec3{4.0f, 5.0f, 6.0f};

    // With swap the live and saved states change places, so the edits made after SaveState are now
    // the saved ones and a second call brings them back. The inverses must follow their matrices
    // each time.
    zone.RestoreState(true);
    EXPECT_EQ(zone.center.x, 1.0f);
    EXPECT_EQ(zone.innerMatSphere[0], 0.15f);
    EXPECT_NEAR(zone.innerMatSphereInverse[0], 1.0f / 0.15f, 1e-5f);
    EXPECT_FALSE(zone.useSphereMats);
    EXPECT_FALSE(zone.useNullSphere);
    zone.RestoreState(true);
    EXPECT_EQ(zone.center.x, 4.0f);
    EXPECT_EQ(zone.innerMatSphere[0], 0.3f);
    EXPECT_EQ(zone.outerMatSphere[0], 0.5f);
    EXPECT_NEAR(zone.outerMatSphereInverse[0], 2.0f, 1e-6f);
    EXPECT_EQ(zone.nullMatSphere[0], 0.3f);
    EXPECT_TRUE(zone.useSphereMats);
    EXPECT_TRUE(zone.useNullSphere);

    // Without swap the saved copies come back and stay.
    zone.RestoreState(false);
    EXPECT_EQ(zone.center.x, 1.0f);
    EXPECT_EQ(zone.savedCenter.x, 1.0f);
}

TEST_F(ZoneChannelTest, IntersectUnitSphere) {
    struct Case {
        const char* label;
        Vec3 a, b;
        bool hits;
        Vec3 hit;
    };
    // The two points define a ray from the first through the second, not a segment: from 0.5
    // toward 0.75 the hit is at 1, beyond the second point. From outside, the far crossing is
    // returned: starting at y = -3 the ray meets -1 and then 1, and 1 is the answer. Two equal
    // points give no direction and so no hit.
    const Case cases[] = {
        {"from the centre outward", {0, 0, 0}, {2, 0, 0}, true, {1, 0, 0}},
        {"from inside toward a point inside", {0.5f, 0, 0}, {0.75f, 0, 0}, true, {1, 0, 0}},
        {"from outside toward the sphere: t1 first", {0, -3, 0}, {0, -2, 0}, true, {0, 1, 0}},
        {"a line that misses", {2, 2, 0}, {3, 2, 0}, false, {}},
        {"pointing away from outside", {2, 0, 0}, {3, 0, 0}, false, {}},
        {"a and b the same point inside", {0.1f, 0, 0}, {0.1f, 0, 0}, false, {}},
    };
    for (const Case& c : cases) {
        Vec3 out{9, 9, 9};
        EXPECT_EQ(IntersectUnitSphere(c.a, c.b, &out), c.hits) << c.label;
        if (c.hits) ExpectNear(out, c.hit);
    }
}

TEST_F(ZoneChannelTest, WrapAngle360) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float in, out;
    };
    // Positive whole turns end at 360 and not at 0, while 0 and -720 give 0. Otherwise turns are
    // added or taken off: -30 + 360 = 330, 1080.5 - 3 * 360 = 0.5.
    const Case cases[] = {{720.0f, 360.0f}, {360.0f, 360.0f}, {-30.0f, 330.0f}, {0.0f, 0.0f},
                          {45.0f, 45.0f},   {-720.0f, 0.0f},  {1080.5f, 0.5f},  {361.0f, 1.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(WrapAngle360(c.in), c.out) << c.in;
    // Magnitudes a loop of turns would never finish: a result in range.
    for (float big : {3.0e38f, -3.0e38f, 1.0e20f, 123456789.0f}) {
        const float r = WrapAngle360(big);
        EXPECT_GE(r, 0.0f) << big;
        EXPECT_LE(r, 360.0f) << big;
    }
    EXPECT_TRUE(std::isnan(WrapAngle360(inf)));
    EXPECT_TRUE(std::isnan(WrapAngle360(-inf)));
    EXPECT_TRUE(std::isnan(WrapAngle360(std::numeric_limits<float>::quiet_NaN())));
}

TEST_F(ZoneChannelTest, IsEndPart) {
    ZoneOriginChannel zone;
    EXPECT_FALSE(zone.IsEndPart()) << "no zone actor";
    Actor* arm = Part();
    zone.InitZone(nullptr, "zone", 1, 0, arm, 0);
    EXPECT_TRUE(zone.IsEndPart()) << "no children";
    auto* prop = static_cast<Actor*>(CreateObjectByType(kPropCode, nullptr, nullptr));
    // Made without Part, so it is listed by hand for TearDown to delete.
    actors_.push_back(prop);
    prop->SetParent(arm, 0, 0, 0, nullptr, 0, 0);
    EXPECT_TRUE(zone.IsEndPart()) << "a prop child does not count";
    Part(arm);
    EXPECT_FALSE(zone.IsEndPart()) << "a body-part child";
    // The arm still has its body-part child, yet these names make it an end part regardless.
    // "head:2" shows that the suffix is ignored.
    for (const char* name : {"hip", "head:2", "lHand", "rHand"}) {
        arm->SetInternalName(name, 0);
        EXPECT_TRUE(zone.IsEndPart()) << name;
    }
}

TEST_F(ZoneChannelTest, ZoneOriginChannelCopiesTheOwnersJointPoints) {
    ZoneOriginChannel zone;
    Actor* arm = Part();
    // Set before InitZoneOrigin, which takes its copies during the call.
    arm->originCopy = Vec3{1, 2, 3};
    arm->endPointCopy = Vec3{4, 5, 6};
    zone.InitZoneOrigin(nullptr, "zone", 1, 0, arm, 0);
    ExpectNear(zone.originCopy, Vec3{1, 2, 3});
    ExpectNear(zone.endPointCopy, Vec3{4, 5, 6});
}

}  // namespace
