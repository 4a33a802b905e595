/*
 * Checks the weights a joint or twist channel gives to vertices and the deformation it makes of
 * them. A joint weight comes from a vertex's angle around the centre, a twist weight from its
 * position along the axis; a stored weight of 1 keeps a vertex with the neighbouring part and 0
 * lets it follow its own part fully. Most bending tests build an upper and a lower part, place the
 * lower one by a matrix, deform a copy of the rest points and compare positions. Weights are
 * computed for one mesh, so changed settings need ComputeWeights and a changed mesh needs
 * OnGeometryChanged before Deform.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/channels/ZoneChannel.h"
#include "engine/scene/SceneState.h"
#include "tests/engine/channels/ZoneTestSupport.h"

namespace {

// A point at angle degrees around centre in the plane of the jointZ angle.
Vec3 AtAngle(const Vec3& centre, double degrees, float radius = 1.0f) {
    // Angle 0 lies on +x and angles grow towards +y; z stays that of the centre.
    const double r = degrees * kDegToRad;
    return Vec3{centre.x + radius * static_cast<float>(std::cos(r)), centre.y + radius * static_cast<float>(std::sin(r)),
                centre.z};
}

// Adds one shortcut to the zone fixture, so that each test names only the part, the neighbour, the
// kind, the mesh and the centre that it varies.
class JointChannelTest : public ZoneTest {
protected:
    // A jointZ (or other kind) channel in owner, its other side other, with
    // the default angles and no spheres, weights from mesh.
    JointChannel* Joint(Actor* owner, Actor* other, int32_t kindNumber, Geometry* mesh, const Vec3& centre,
                        uint32_t channelFlags = 0) {
        auto* j = Add<JointChannel>(owner, kJointChannelCode);
        // The four angles 270, 180, 90 and 0 shape the weight: it rises from 0 to 1 between 0 and
        // 90, stays 1 up to 180, falls to 0 at 270 and is 0 beyond. The 0 and 0.1 after them are
        // the twist's start and end. The mesh is given here, so the weights exist when this
        // returns.
        j->InitJoint(other, "joint", 1, kindNumber, owner, channelFlags | kChannelHidden, mesh, &centre, 270.0f,
                     180.0f, 90.0f, 0.0f, 0.0f, 0.1f);
        return j;
    }
};

TEST_F(JointChannelTest, AnglesAndStoredWeights) {
    const Vec3 c{0.0f, 1.0f, 0.0f};
    Geometry* mesh = Mesh({AtAngle(c, 45), AtAngle(c, 135), AtAngle(c, 300), c});
    Actor* part = Part();
    struct Case {
        const char* label;
        uint32_t flags;
        float stored[3];
    };
    // Angle weights 0.5, 1 and 0; the stored weight is 1 minus it unless
    // the channel is flipped.
    const Case cases[] = {{"not flipped", 0, {0.5f, 0.0f, 1.0f}}, {"flipped", kChannelFlipped, {0.5f, 1.0f, 0.0f}}};
    // At 45 degrees the angle weight is 45 / 90 = 0.5, which flipping leaves as it is; the
    // vertices at 135 and 300 are the ones that tell the two rows apart.
    for (const Case& k : cases) {
        JointChannel* j = Joint(part, nullptr, kKindJointZ, mesh, c, k.flags);
        for (int32_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(j->weights[i], k.stored[i]) << k.label << " " << i;
        for (int32_t i = 0; i < 3; ++i) {
            // Yields 45, 135 and 300, the angles at which the first three vertices were placed;
            // the extra 75 lifts the last from 225.
            const float theta = WrapAngle360(static_cast<float>(45 + 90 * i + (i == 2 ? 75 : 0)));
            // Asking for a single weight must give the same number as the stored array, flip
            // included.
            EXPECT_FLOAT_EQ(j->ZoneWeight(theta, mesh->vertices[i]), k.stored[i]) << k.label;
        }
    }
}

TEST_F(JointChannelTest, TheAngleAroundEachAxis) {
    // "jointX" measures atan2(y, -z) about the centre: its z term is reversed.
    const Vec3 c{};
    struct Case {
        const char* label;
        int32_t kind;
        Vec3 p;
        float stored;  // 1 - angle weight, default angles
    };
    // For y = 1, z = -1 the angle is atan2(1, 1) = 45, so the angle weight is 0.5 and 0.5 is
    // stored. For y = 1, z = 1 it is atan2(1, -1) = 135, weight 1, stored 0. The centre has no
    // direction and counts as angle 0, so it stores 1.
    const Case cases[] = {
        {"jointX, -z is angle 0", kKindJointX, {0, 0, -1}, 1.0f},
        {"jointX, +z is angle 180", kKindJointX, {0, 0, 1}, 0.0f},
        {"jointX, y=1, z=1 is angle 135", kKindJointX, {0, 1, 1}, 0.0f},
        {"jointX, y=1, z=-1 is angle 45", kKindJointX, {0, 1, -1}, 0.5f},
        {"jointY, z=x is angle 45", kKindJointX + 1, {1, 0, 1}, 0.5f},
        {"jointZ, y=x is angle 45", kKindJointZ, {1, 1, 0}, 0.5f},
        {"jointZ, the centre itself is angle 0", kKindJointZ, {0, 0, 0}, 1.0f},
    };
    Actor* part = Part();
    for (const Case& k : cases) {
        Geometry* mesh = Mesh({k.p});
        JointChannel* j = Joint(part, nullptr, k.kind, mesh, c);
        EXPECT_FLOAT_EQ(j->weights[0], k.stored) << k.label;
    }
}

TEST_F(JointChannelTest, SpheresAndTheNullSphere) {
    const Vec3 c{};
    // Angle 45 (weight 0.5) at radii 0.1 (inside the inner sphere), 0.175
    // (halfway between) and 0.3 (outside the outer).
    auto at = [&](float r) { return AtAngle(c, 0.0, r); };
    Geometry* mesh = Mesh({Vec3{0.1f * 0.70710678f, 0.1f * 0.70710678f, 0}, at(0.175f), at(0.3f)});
    Actor* part = Part();
    // Flipped, so the stored weight is the angle weight itself and a 0 from the spheres can be
    // read directly.
    JointChannel* j = Joint(part, nullptr, kKindJointZ, mesh, c, kChannelFlipped);
    Matrix4 inner, outer;
    // Scaling a unit sphere gives radii of 0.15 and 0.2. Between them the effect fades from full
    // to none.
    MatScale(0.15f, 0.15f, 0.15f, inner);
    MatScale(0.2f, 0.2f, 0.2f, outer);
    j->SetSphereMats(inner, outer, 1);
    // The weights made by Joint knew no spheres, so they are computed again once the spheres are
    // set.
    j->ComputeWeights(mesh);
    EXPECT_FLOAT_EQ(j->weights[0], 0.5f) << "inside: the angle weight stays";
    // Angle 0 (weight 0 would be useless): use the angle weight of 45 for the
    // between point by asking directly.
    EXPECT_NEAR(j->ZoneWeight(45.0f, at(0.175f)), 0.5f * 0.5f, 1e-5f) << "halfway: times the largest position";
    EXPECT_FLOAT_EQ(j->ZoneWeight(45.0f, at(0.3f)), 0.0f) << "outside the outer sphere";
    // The null sphere works the other way round: points inside it lose their weight. At radius
    // 0.15 it takes out the point at 0.1 and leaves the one at 0.175 with its 0.25.
    j->SetNullSphere(inner, 1);
    EXPECT_FLOAT_EQ(j->ZoneWeight(45.0f, at(0.1f)), 0.0f) << "inside the null sphere";
    EXPECT_FLOAT_EQ(j->ZoneWeight(45.0f, at(0.175f)), 0.25f) << "outside the null sphere";
}

TEST_F(JointChannelTest, BulgeWeights) {
    const Vec3 c{};
    Actor* part = Part();
    Geometry* mesh = Mesh({c});
    JointChannel* j = Joint(part, nullptr, kKindJointZ, mesh, c);
    struct Case {
        const char* label;
        float theta;
        Vec3 p;
        float weight;
    };
    // The bulge rises to 1 in the middle of the 0 to 90 sector and falls again, so 22.5 gives 22.5
    // / 45 = 0.5; between 180 and 270 it has the same shape with a minus sign. It shrinks towards
    // the joint's axis by 1 minus the cosine of the angle to it: for (1, 0, 1) that is 1 - 0.7071.
    const Case cases[] = {
        {"the centre", 45, {0, 0, 0}, 0.0f},
        {"peak of the C side", 45, {1, 1, 0}, 1.0f},
        {"quarter into the C side", 22.5f, {1, 0, 0}, 0.5f},
        {"fully bent sector", 135, {1, 0, 0}, 0.0f},
        {"beyond A", 300, {1, 0, 0}, 0.0f},
        {"peak of the A side is negative", 225, {1, 0, 0}, -1.0f},
        {"along the axis there is no bulge", 45, {0, 0, 1}, 0.0f},
        {"half off the axis", 45, {1, 0, 1}, 1.0f - 0.70710678f},
    };
    for (const Case& k : cases) EXPECT_NEAR(j->BulgeWeight(k.theta, k.p), k.weight, 1e-5f) << k.label;
    // The kind is read at the time of the call, so changing the field is enough to ask the same
    // channel as a twist.
    j->kind = kKindTwistZ;
    EXPECT_EQ(j->BulgeWeight(45, Vec3{1, 1, 0}), 0.0f) << "twists have none";
}

TEST_F(JointChannelTest, SetAndGetAngles) {
    struct Case {
        float in[4];
        float base;
        float stored[3];
    };
    // Angles are stored relative to the fourth, which becomes 0, and angleBase is 360 minus it.
    // For 60, 30, 10 and 350 the base is 10, and adding it gives 70, 40 and 20. A fourth angle of
    // 0 gives a base of 360, not 0.
    const Case cases[] = {
        {{270, 180, 90, 0}, 360, {270, 180, 90}},
        {{300, 200, 100, 30}, 330, {270, 170, 70}},
        {{10, 340, 10, 0}, 360, {10, 340, 10}},
        {{60, 30, 10, 350}, 10, {70, 40, 20}},
    };
    for (const Case& k : cases) {
        // A channel without an actor or a mesh is enough here, since the angles are plain numbers.
        JointChannel j;
        j.SetAngles(k.in[0], k.in[1], k.in[2], k.in[3]);
        EXPECT_FLOAT_EQ(j.angleBase, k.base);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(j.angles[i], k.stored[i]) << i;
        EXPECT_EQ(j.angles[3], 0.0f);
        float out[4];
        j.GetAngles(&out[0], &out[1], &out[2], &out[3]);
        // GetAngles undoes the shift, so the caller gets back the angles as they were given, the
        // fourth included.
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], k.in[i]) << i;
    }
}

TEST_F(JointChannelTest, ConstrainJointAngles) {
    struct Case {
        const char* label;
        float in[4];
        int32_t edited;
        float out[4];
    };
    // The edited angle keeps its value and another one gives way by one degree. Where the fourth
    // moves, the order holds again when measured from it: with 20, 180, 90 and the fourth at 21,
    // the distances are 359, 159 and 69, falling from a1 to a3. In the last two rows an angle goes
    // round past 0, to 359 or to 1.
    const Case cases[] = {
        {"in order stays", {270, 180, 90, 0}, 2, {270, 180, 90, 0}},
        {"a2 dragged above a1 pushes a1", {100, 150, 50, 0}, 2, {151, 150, 50, 0}},
        {"a1 dragged below a2 pushes a2", {100, 150, 50, 0}, 1, {100, 99, 50, 0}},
        {"a2 dragged below a3 pushes a3", {270, 80, 90, 0}, 2, {270, 80, 79, 0}},
        {"a3 dragged above a2 pushes a2", {270, 180, 200, 0}, 3, {270, 201, 200, 0}},
        {"a1 dragged past the fourth moves the fourth", {20, 180, 90, 0}, 1, {20, 180, 90, 21}},
        {"a3 dragged past the fourth moves the fourth", {270, 180, 280, 0}, 3, {270, 180, 280, 279}},
        {"a2 edited: the nearer of a1, a3 goes round", {20, 180, 90, 0}, 2, {359, 180, 90, 0}},
        {"a2 edited: a3 is nearer", {200, 180, 350, 0}, 2, {200, 180, 1, 0}},
    };
    for (const Case& k : cases) {
        // ConstrainJointAngles changes the angles through pointers, so it gets a copy and the
        // table stays as written.
        float a[4] = {k.in[0], k.in[1], k.in[2], k.in[3]};
        ConstrainJointAngles(&a[0], &a[1], &a[2], &a[3], k.edited);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], k.out[i], 1e-4f) << k.label << " a" << (i + 1);
    }
}

// A two-box limb: the upper part stays, the lower part turns by theta about
// the elbow at c. The lower part's vertices at angles 45, 135 and 300 around
// the elbow carry weights 0.5, 0 and 1: in world space they turn by half the
// bend, the full bend, and stay with the upper part.
TEST_F(JointChannelTest, BendsATwoBoxLimb) {
    const Vec3 c{0.0f, 1.0f, 0.0f};
    // The fourth vertex, at 90 degrees and half the radius, has the stored weight 0 like the one
    // at 135; it shows that distance from the elbow does not change the share of the bend.
    const std::vector<Vec3> rest = {AtAngle(c, 45), AtAngle(c, 135), AtAngle(c, 300), AtAngle(c, 90, 0.5f)};
    Actor* upper = Part();
    Actor* lower = Part(upper);
    lower->geometry = Mesh(rest);
    JointChannel* j = Joint(lower, upper, kKindJointZ, lower->geometry, c);
    ASSERT_EQ(j->vertexCount, 4);
    // Starts at 0, where every vertex must stay at rest, and goes on to bends of 45 and 90.
    for (double theta : {0.0, 45.0, 90.0}) {
        const Matrix4 turn = TurnAbout('z', theta, c);
        Place(lower, turn);
        lower->lastEulerAngles[2] = static_cast<float>(theta);
        // Begins again from the rest shape for each angle, because Deform works in place.
        std::vector<Vec3> v = rest;
        j->Deform(v.data(), 4, nullptr);
        // World positions: the deformed points through the lower part's matrix.
        ExpectNear(Times(v[0], turn), Times(rest[0], TurnAbout('z', theta / 2, c)));
        ExpectNear(Times(v[1], turn), Times(rest[1], turn));
        ExpectNear(Times(v[2], turn), rest[2]);
        ExpectNear(Times(v[3], turn), Times(rest[3], turn));
    }
}

TEST_F(JointChannelTest, JointMultScalesTheBendAndMatrixActorMeasuresIt) {
    const Vec3 c{};
    // A vertex at 300 degrees has the stored weight 1, so it shows the whole correction.
    const std::vector<Vec3> rest = {AtAngle(c, 300)};
    Actor* upper = Part();
    Actor* lower = Part(upper);
    lower->geometry = Mesh(rest);
    JointChannel* j = Joint(lower, upper, kKindJointZ, lower->geometry, c);
    Place(lower, TurnAbout('z', 40, c));
    j->SetJointMult(0.5f);
    std::vector<Vec3> v = rest;
    j->Deform(v.data(), 1, nullptr);
    // The bend of 40 times the factor 0.5 at weight 1 turns the vertex back by 20 in the part's
    // own space.
    ExpectNear(v[0], Times(rest[0], TurnAbout('z', -20, c)));

    // Measured against a third actor's frame that lies as the upper part
    // does: no bend, however the owner turns.
    j->SetJointMult(1.0f);
    Actor* frame = Part();
    Place(frame, TurnAbout('z', 0, c));
    // From here the bend is taken between this actor and the upper part. Both are unturned, so the
    // vertex stays although the lower part is still turned by 40.
    j->matrixActor = frame;
    v = rest;
    j->Deform(v.data(), 1, nullptr);
    ExpectNear(v[0], rest[0]);
}

TEST_F(JointChannelTest, NothingMovesWithoutBending) {
    const Vec3 c{};
    const std::vector<Vec3> rest = {AtAngle(c, 300), AtAngle(c, 45)};
    Actor* upper = Part();
    Actor* lower = Part(upper);
    lower->geometry = Mesh(rest);
    JointChannel* joint = Joint(lower, upper, kKindJointZ, lower->geometry, c);
    JointChannel* twist = Joint(lower, upper, kKindTwistZ, lower->geometry, c);
    // Both vertices lie at z = 0, halfway between -1 and 1, so the twist would turn them by half
    // if nothing stopped it.
    twist->InitTwist(kKindTwistZ, lower->geometry, -1.0f, 1.0f);
    // A real bend of 60, so that a vertex at rest below is due to the switch under test and not to
    // a missing bend.
    Place(lower, TurnAbout('z', 60, c));
    struct Case {
        const char* label;
        void (*set)(Figure&, Actor*);
    };
    // Each row turns off one of the conditions for bending. The lambdas capture nothing, which
    // lets them be stored as plain function pointers.
    const Case cases[] = {
        {"bendBodies off", [](Figure&, Actor*) { GetSceneState().options.bendBodies = 0; }},
        {"no bend flag", [](Figure&, Actor* a) { a->flags &= ~kActorBend; }},
        {"figure forbids bending", [](Figure& f, Actor*) { f.figureFlags = 0; }},
        {"no figure", [](Figure&, Actor* a) { a->figure = nullptr; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        k.set(figure_, lower);
        for (JointChannel* ch : {joint, twist}) {
            std::vector<Vec3> v = rest;
            ch->Deform(v.data(), 2, nullptr);
            ExpectNear(v[0], rest[0]);
            ExpectNear(v[1], rest[1]);
        }
        // All four conditions are put back after each row, whichever one was changed, so that the
        // next row tests its own alone.
        GetSceneState().options.bendBodies = 1;
        lower->flags |= kActorBend;
        figure_.figureFlags = kFigureAllowsBending;
        lower->figure = &figure_;
    }
    // And a count that is not the weights' count.
    std::vector<Vec3> v = rest;
    // Two weights exist but one vertex is handed in; with sizes that disagree, Deform leaves the
    // points alone.
    joint->Deform(v.data(), 1, nullptr);
    ExpectNear(v[0], rest[0]);
}

TEST_F(JointChannelTest, BulgesPushOnlyPartlyWeightedVertices) {
    const Vec3 c{};
    // Angles 45 (weight 0.5, bulge 1) and 300 (weight 1, no bulge).
    const std::vector<Vec3> rest = {AtAngle(c, 45), AtAngle(c, 300)};
    Actor* upper = Part();
    Actor* lower = Part(upper);
    lower->geometry = Mesh(rest);
    JointChannel* j = Joint(lower, upper, kKindJointZ, lower->geometry, c);
    j->SetDoBulge(1);
    // SetDoBulge is followed by a new computation so that bulgeWeights is filled for this mesh
    // before it is read.
    j->ComputeWeights(lower->geometry);
    EXPECT_FLOAT_EQ(j->bulgeWeights[0], 1.0f);
    EXPECT_FLOAT_EQ(j->bulgeWeights[1], 0.0f);
    // The two factors differ, so the expected lengths show which one was applied for which
    // direction of the bend.
    j->SetNegBulgeRight(0.9f);
    j->SetPosBulgeRight(0.3f);
    // The lower part turns by -36: the measured angle is +36, a positive bend,
    // so the push is b x negBulgeRight x 36 / 360 = 0.09 away from the axis.
    Place(lower, TurnAbout('z', -36, c));
    std::vector<Vec3> v = rest;
    j->Deform(v.data(), 2, nullptr);
    const Vec3 turned = Times(rest[0], TurnAbout('z', 18, c));
    // The vertex turns by half of 36, which is 18, and is then pushed out by 0.09. Its distance
    // from the axis is 1, so the push is the same as scaling by 1.09.
    ExpectNear(v[0], Vec3{turned.x * 1.09f, turned.y * 1.09f, 0.0f});
    ExpectNear(v[1], Times(rest[1], TurnAbout('z', 36, c)));
    // The other way the positive factor applies.
    Place(lower, TurnAbout('z', 36, c));
    v = rest;
    j->Deform(v.data(), 2, nullptr);
    const Vec3 back = Times(rest[0], TurnAbout('z', -18, c));
    // The factor is now 0.3, so the push is 0.3 x 36 / 360 = 0.03, and the half turn goes the
    // other way.
    ExpectNear(v[0], Vec3{back.x * 1.03f, back.y * 1.03f, 0.0f});
}

TEST_F(JointChannelTest, TwistWeightsAlongTheAxis) {
    Actor* part = Part();
    Geometry* mesh = Mesh({{1, -0.5f, 0}, {1, 0.05f, 0}, {1, 0.5f, 0}});
    // The kind after kKindTwistX measures along y, so the vertices differ in y alone. The middle
    // one gives 0.05 / 0.1 = 0.5.
    JointChannel* t = Joint(part, nullptr, kKindTwistX + 1, mesh, Vec3{});
    // Start 0, end 0.1: 0 below, 0.5 halfway, 1 above; stored 1 minus those.
    EXPECT_FLOAT_EQ(t->weights[0], 1.0f);
    EXPECT_FLOAT_EQ(t->weights[1], 0.5f);
    EXPECT_FLOAT_EQ(t->weights[2], 0.0f);
    struct Case {
        const char* label;
        float start, end, t, weight;
    };
    // With the ends reversed the weight goes from 0 at or below 0 to 1 at or above 0.1, with 0.5
    // at 0.05. With equal ends the ramp has no width: the weight is 1 at that position and above,
    // and 0 below.
    const Case cases[] = {
        {"reversed ends, above start", 0.1f, 0.0f, 0.2f, 1.0f},
        {"reversed ends, below end", 0.1f, 0.0f, -0.1f, 0.0f},
        {"reversed ends, halfway", 0.1f, 0.0f, 0.05f, 0.5f},
        {"equal ends, at both", 0.3f, 0.3f, 0.3f, 1.0f},
        {"equal ends, below", 0.3f, 0.3f, 0.1f, 0.0f},
        {"equal ends, above", 0.3f, 0.3f, 0.5f, 1.0f},
    };
    for (const Case& k : cases) {
        // The ends are written straight to the fields and TwistWeight reads them when called; the
        // stored weights are not computed again.
        t->twistStart = k.start;
        t->twistEnd = k.end;
        const float w = t->TwistWeight(k.t, Vec3{});
        // With equal ends a plain division by the ramp's width would be 0 / 0 at that position,
        // which gives NaN, so this is checked apart from the value.
        EXPECT_FALSE(std::isnan(w)) << k.label;
        EXPECT_FLOAT_EQ(w, k.weight) << k.label;
    }
}

// A limb along y twisted by theta about its own axis: the vertex at the
// start stays with the neighbour, the one at the end turns fully, the one
// halfway by half.
TEST_F(JointChannelTest, TwistsALimb) {
    // The last vertex shares its y of 0.5 with the second but lies in another direction, so both
    // must turn by the same half.
    const std::vector<Vec3> rest = {{1, 0, 0}, {1, 0.5f, 0}, {1, 1, 0}, {0, 0.5f, 1}};
    Actor* upper = Part();
    Actor* lower = Part(upper);
    lower->geometry = Mesh(rest);
    JointChannel* t = Joint(lower, upper, kKindTwistX + 1, lower->geometry, Vec3{});
    // Replaces the default range of 0 to 0.1 by the limb's whole length, giving the stored weights
    // 1, 0.5, 0 and 0.5.
    t->InitTwist(t->kind, lower->geometry, 0.0f, 1.0f);
    for (double theta : {30.0, 90.0}) {
        const Matrix4 turn = TurnAbout('y', theta, Vec3{});
        Place(lower, turn);
        std::vector<Vec3> v = rest;
        t->Deform(v.data(), 4, nullptr);
        ExpectNear(Times(v[0], turn), rest[0]);
        ExpectNear(Times(v[1], turn), Times(rest[1], TurnAbout('y', theta / 2, Vec3{})));
        ExpectNear(Times(v[2], turn), Times(rest[2], turn));
        ExpectNear(Times(v[3], turn), Times(rest[3], TurnAbout('y', theta / 2, Vec3{})));
    }
}

TEST_F(JointChannelTest, GeometryChangesStateAndClones) {
    Actor* part = Part();
    Actor* other = Part();
    Geometry* small = Mesh({{1, 1, 0}});
    Geometry* large = Mesh({{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}});
    JointChannel* j = Joint(part, other, kKindJointZ, small, Vec3{});
    j->SetDoBulge(1);
    // Both arrays must follow the new vertex count, since bulging is on; Deform would otherwise
    // read them out of step.
    j->OnGeometryChanged(large);
    EXPECT_EQ(j->vertexCount, 3);
    EXPECT_EQ(DynArray::Count(j->weights), 3);
    EXPECT_EQ(DynArray::Count(j->bulgeWeights), 3);
    EXPECT_FLOAT_EQ(j->weights[1], 0.0f);  // angle 135
    // A null mesh is allowed and leaves the channel with no vertices.
    j->OnGeometryChanged(nullptr);
    EXPECT_EQ(j->vertexCount, 0);

    // Everything changed from here to RestoreState is compared with this state. Angles, bulge
    // factors and twist ends come back, but jointMult is not part of it and keeps its 3.
    j->SaveState();
    j->SetAngles(200, 100, 50, 10);
    j->SetPosBulgeLeft(2.0f);
    j->twistStart = 5.0f;
    j->SetJointMult(3.0f);
    j->RestoreState(true);  // taken back, not exchanged
    EXPECT_FLOAT_EQ(j->angles[0], 270.0f);
    EXPECT_FLOAT_EQ(j->posBulgeLeft, 0.0f);
    EXPECT_FLOAT_EQ(j->twistStart, 0.0f);
    // The saved copy must still hold the old 270 and not the 200 that was just replaced.
    EXPECT_FLOAT_EQ(j->savedAngles[0], 270.0f);
    EXPECT_FLOAT_EQ(j->jointMult, 3.0f);

    part->geometry = large;
    j->SetAngles(300, 200, 100, 30);
    j->SetNegBulgeRight(0.7f);
    j->center = Vec3{0.5f, 0, 0};
    Actor* twin = Part();
    twin->geometry = Mesh({{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}});  // its own copy: each actor frees its mesh
    // Clone makes the channel for the twin but does not add it, so AddChannel follows below.
    auto* copy = static_cast<JointChannel*>(j->Clone(twin));
    ASSERT_NE(copy, nullptr);
    twin->AddChannel(copy, 0);
    // The copy's zone actor becomes its new owner, while the actor on the other side of the joint
    // stays the same as in the source.
    EXPECT_EQ(copy->zoneActor, twin);
    EXPECT_EQ(copy->otherActor, other);
    EXPECT_EQ(copy->kind, kKindJointZ);
    // The copy carries the shifted angles: a fourth angle of 30 gives a base of 360 - 30 = 330.
    EXPECT_FLOAT_EQ(copy->angleBase, 330.0f);
    EXPECT_FLOAT_EQ(copy->negBulgeRight, 0.7f);
    EXPECT_FLOAT_EQ(copy->jointMult, 3.0f);
    EXPECT_EQ(copy->center.x, 0.5f);
    EXPECT_EQ(copy->vertexCount, 3);
    // Three bulge weights show that the bulge setting was taken over along with the factors.
    EXPECT_EQ(DynArray::Count(copy->bulgeWeights), 3);
}

}  // namespace
