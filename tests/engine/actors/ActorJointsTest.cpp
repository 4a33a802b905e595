/*
 * Checks how body-part actors set up the joints between a part and its parent: rotation order,
 * paired zone channels, joint points, and the updates that follow a change. The fixture builds
 * small parts with known channel positions, and most tests then drive SetRotationOrder or
 * RefreshJointZones and look at both ends of the joint. A channel in the child's list has a
 * partner in the parent's list, so edits are checked on both sides. Parts start in the scene's
 * list and move to a figure where a rule depends on one. Later tests cover state restore,
 * translation rights, chains and change propagation.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/actors/ActorKinds.h"
#include "engine/actors/BodyPartActor.h"
#include "engine/channels/ZoneChannel.h"
#include "engine/figures/Figure.h"
#include "engine/figures/InkyChain.h"
#include "engine/figures/Props.h"
#include "tests/engine/actors/ActorTestSupport.h"
#include "tests/engine/scene/SceneBuilders.h"

namespace {

// Indexed by axis: 0 for x, 1 for y, 2 for z. The same numbering is used in the rotation orders
// passed to the actors.
constexpr TypeCode kJointTestRotations[3] = {kRotateXChannelCode, kRotateYChannelCode, kRotateZChannelCode};

// Shared helpers for building parts and reading their channel lists. List positions count from 1,
// so 0 is free to mean that nothing was found.
class JointSetupTest : public ActorModelTest {
protected:
    // A body part with three other channels, then the rotation channels in
    // the order of axes ("yxz": rotateY, rotateX, rotateZ).
    Actor* Part(const char* name, const char* axes, Vec3 o, Vec3 e, Actor* parent = nullptr) {
        // The live points and their copies start equal, so a later difference between them comes
        // from the call under test. The parent is linked last, when channels and points are
        // already in place.
        Actor* a = NewActor(name);
        // Takes kinds 4, 5 and 6 for x, y and z, and relies on the three translate codes being
        // consecutive. These fill positions 1 to 3, so the first rotation channel lands at
        // position 4.
        for (int32_t k = 0; k < 3; ++k) AddChannelTo(a, kTranslateXChannelCode + static_cast<uint32_t>(k), "t", 4 + k, 0.0f);
        for (const char* c = axes; *c; ++c) {
            // The letter becomes an axis number, and the rotation kind is that number plus 1: 'y'
            // gives axis 1 and kind 2. Any letter outside x, y and z would index past the table.
            const int32_t axis = *c - 'x';
            AddChannelTo(a, kJointTestRotations[axis], "r", 1 + axis, 0.0f);
        }
        a->origin = a->originCopy = o;
        a->endPoint = a->endPointCopy = e;
        if (parent) a->SetParent(parent, 0, 0, 0, nullptr, 0, 0);
        return a;
    }
    // Moves the actor from the scene's list into the figure, which then owns
    // it.
    void Join(Figure* figure, Actor* a) {
        // An index of 0 means the actor is not in the scene's list, and the removal is skipped.
        // Taking it out before adding it to the figure keeps it from standing in two lists.
        if (const int32_t at = scene_->actors->IndexOf(a)) scene_->actors->RemoveAt(at);
        figure->AddActor(a);
    }
    // A position with no channel reads as an empty name, so a check on a neighbour such as q + 1
    // fails as a mismatch and does not read through null.
    static std::string Name(const Actor* a, int32_t position) {
        const Channel* c = ChannelInList(a->channels, position);
        return c ? c->internalName : "";
    }
    // Returns the first position with this name, or 0 if there is none. Callers assert that the
    // result is above 0 before doing arithmetic with it.
    static int32_t PositionOf(const Actor* a, const char* name) {
        for (int32_t i = 1; i <= a->channels->Count(); ++i)
            if (Name(a, i) == name) return i;
        return 0;
    }
    // Reads the order back as axis numbers, twist axis first. The other three outputs are not
    // needed and are passed as null.
    static std::vector<int32_t> Order(const Actor* a) {
        int32_t order[3];
        a->GetRotationOrder(order, nullptr, nullptr, nullptr);
        return {order[0], order[1], order[2]};
    }
};

TEST_F(JointSetupTest, SetRotationOrderStatuses) {
    Actor* chest = Part("chest", "xyz", {0, 0, 0}, {0, 1, 0});
    Actor* full = Part("neck", "xyz", {0, 1, 0}, {0, 2, 0}, chest);
    Actor* missing = Part("head", "xy", {0, 2, 0}, {0, 3, 0}, full);
    struct Case {
        const char* label;
        Actor* actor;
        int32_t order[3];
        bool create;
        int32_t status;
    };
    // Status 2 means the order already stands and nothing was asked for; status 3 is a refusal.
    // The part called missing has no z rotation, so even the valid order y, x, z is refused.
    const Case cases[] = {
        {"same order without create", full, {0, 1, 2}, false, 2},
        {"a rotation channel missing", missing, {1, 0, 2}, false, 3},
        {"an axis named twice", full, {0, 0, 2}, false, 3},
        {"an axis out of range", full, {0, 1, 7}, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const int32_t before = c.actor->channels->Count();
        EXPECT_EQ(c.actor->SetRotationOrder(c.order, c.create, false), c.status);
        // Neither the unchanged order nor a refused one may leave channels added or removed.
        EXPECT_EQ(c.actor->channels->Count(), before);
    }
}

// Channels at 4, 5, 6 going from (y, x, z) to (z, x, y) with create: the
// rotations stand as z, x, y, the joint channels as jointy, jointx, twistz
// (the smooth scale just before them), and the partners in the parent in
// the order's order.
TEST_F(JointSetupTest, NewOrderWithCreateBuildsThePairs) {
    Actor* chest = Part("chest", "xyz", {0, 0, 0}, {0, 1, 0});
    Actor* neck = Part("neck", "yxz", {0, 1, 0}, {0, 2, 0}, chest);
    ASSERT_EQ(Order(neck), (std::vector<int32_t>{1, 0, 2}));
    const int32_t order[3] = {2, 0, 1};
    EXPECT_EQ(neck->SetRotationOrder(order, true, false), 1);

    EXPECT_EQ(Order(neck), (std::vector<int32_t>{2, 0, 1}));
    // Order z, x, y means kinds 3, 1, 2, since a kind is the axis plus 1. They must fill positions
    // 4, 5 and 6, the slots the old rotations held, so the translations before them do not move.
    EXPECT_EQ(neck->FindChannelByKind(3), ChannelInList(neck->channels, 4));
    EXPECT_EQ(neck->FindChannelByKind(1), ChannelInList(neck->channels, 5));
    EXPECT_EQ(neck->FindChannelByKind(2), ChannelInList(neck->channels, 6));
    // The part's own joint channels run backwards through the order: z, x, y gives y, x, z, with
    // the twist last.
    const int32_t q = PositionOf(neck, "jointy");
    ASSERT_GT(q, 0);
    EXPECT_EQ(Name(neck, q + 1), "jointx");
    EXPECT_EQ(Name(neck, q + 2), "twistz");
    // The smooth scale is named after the actor across the joint and the twist axis, here chest
    // and Z.
    EXPECT_EQ(Name(neck, q - 1), "chest_smooZ");
    for (const char* name : {"jointy", "jointx", "twistz"}) {
        SCOPED_TRACE(name);
        // The cast depends on the named channels being zone channels, which is what the joint
        // setup creates. Each must point at the parent and lead to a partner that the parent owns.
        auto* own = static_cast<ZoneChannel*>(ChannelInList(neck->channels, PositionOf(neck, name)));
        EXPECT_EQ(own->otherActor, chest);
        EXPECT_EQ(own->flags, kChannelHidden);
        EXPECT_EQ(FindPartnerZoneChannel(chest, own)->ownerActor, chest);
    }
    // In the parent the partners follow the order itself, twist first, so the checks run z, x, y,
    // the reverse of the child's list.
    const int32_t r = PositionOf(chest, "neck_twistz");
    ASSERT_GT(r, 0);
    EXPECT_EQ(Name(chest, r + 1), "neck_jointx");
    EXPECT_EQ(Name(chest, r + 2), "neck_jointy");
    EXPECT_EQ(ChannelInList(chest->channels, r)->flags, 0x101u);

    // Back to a twist about x: the channels are renamed in place.
    const int32_t xyz[3] = {0, 1, 2};
    EXPECT_EQ(neck->SetRotationOrder(xyz, true, false), 1);
    // Order x, y, z read backwards is z, y, x, so jointz comes first and the twist about x comes
    // last.
    const int32_t q2 = PositionOf(neck, "jointz");
    ASSERT_GT(q2, 0);
    EXPECT_EQ(Name(neck, q2 + 1), "jointy");
    EXPECT_EQ(Name(neck, q2 + 2), "twistx");
    EXPECT_EQ(ChannelInList(neck->channels, q2 + 2)->kind, kKindTwistX);
    // The old twist name has to be gone, and the partners in the parent must have been renamed
    // along with the part's own channels.
    EXPECT_EQ(PositionOf(neck, "twistz"), 0);
    EXPECT_GT(PositionOf(chest, "neck_twistx"), 0);
    EXPECT_GT(PositionOf(chest, "neck_jointz"), 0);
    // The same order again without create changes nothing.
    EXPECT_EQ(neck->SetRotationOrder(xyz, false, false), 2);
}

// Own joint channels are found by kind: 30 plus the axis for a bend, 33 plus the axis for a twist.
// With order x, y, z the twist is about x, so the bends are 31 and 32.
TEST_F(JointSetupTest, CurveModeRemovesTheBendPairs) {
    Actor* chest = Part("chest", "xyz", {0, 0, 0}, {0, 1, 0});
    Actor* neck = Part("neck", "xyz", {0, 1, 0}, {0, 2, 0}, chest);
    const int32_t xyz[3] = {0, 1, 2};
    neck->SetRotationOrder(xyz, true, false);
    ASSERT_NE(neck->FindOwnJointChannel(31), nullptr);
    const int32_t chestBefore = chest->channels->Count();

    // Turning curve mode on returns 0 here, although the rotation order itself is the same as
    // before.
    EXPECT_EQ(neck->SetRotationOrder(xyz, true, true), 0);
    EXPECT_EQ(neck->FindOwnJointChannel(31), nullptr);
    EXPECT_EQ(neck->FindOwnJointChannel(32), nullptr);
    EXPECT_NE(neck->FindOwnJointChannel(kKindTwistX), nullptr);
    EXPECT_EQ(PositionOf(chest, "neck_jointy"), 0);
    EXPECT_EQ(PositionOf(chest, "neck_jointz"), 0);
    // Two bend partners leave the parent, while the twist pair stays. The curve channel goes into
    // the neck's list and does not affect this count.
    EXPECT_EQ(chest->channels->Count(), chestBefore - 2);
    Channel* curve = neck->FindChannelByKind(kKindCurve);
    ASSERT_NE(curve, nullptr);
    EXPECT_STREQ(curve->internalName, "curve");
    float v = 0.0f;
    curve->GetValue(&v);
    EXPECT_EQ(v, 1.0f);
    // The initial value must be 1 as well as the current one, so that resetting the channel to its
    // initial value would not change the curve.
    EXPECT_EQ(curve->initValue, 1.0f);

    // Leaving curve mode with create drops the curve again.
    neck->SetRotationOrder(xyz, true, false);
    EXPECT_EQ(neck->FindChannelByKind(kKindCurve), nullptr);
    EXPECT_NE(neck->FindOwnJointChannel(31), nullptr);
}

// Both bones lie along y and meet at y = 0, the neck above and the chest below, which makes the
// band limits easy to work out by hand.
TEST_F(JointSetupTest, SmoothScalePairRangePrimaryAndPlace) {
    Actor* chest = Part("chest", "xyz", {0, -1, 0}, {0, 0, 0});
    Actor* neck = Part("neck", "yzx", {0, 0, 0}, {0, 1, 0}, chest);
    const int32_t yzx[3] = {1, 2, 0};
    neck->SetRotationOrder(yzx, true, false);
    auto* own = static_cast<SmoothScaleChannel*>(neck->FindChannelByName("chest_smooY"));
    auto* partner = static_cast<SmoothScaleChannel*>(chest->FindChannelByName("neck_smooY"));
    ASSERT_NE(own, nullptr);
    ASSERT_NE(partner, nullptr);
    // Midpoints 0.5 (neck) and -0.5 (chest) on y: the band starts a 0.333
    // part of the way (the double constant).
    EXPECT_EQ(own->bandStart, static_cast<float>(-0.5 + 1.0 * 0.333));
    // The band ends 0.333 of the way back from the neck's midpoint: 0.5 - 0.333 = 0.167. With the
    // start at -0.5 + 0.333 = -0.167, it rises across the joint. The comparison is exact, so the
    // sum has to be done in double and narrowed once.
    EXPECT_EQ(own->bandFull, static_cast<float>(0.5 - 1.0 * 0.333));
    EXPECT_EQ(own->bandFullEnd, 99.0f);
    EXPECT_EQ(own->bandEnd, 100.0f);
    EXPECT_EQ(partner->bandStart, -100.0f);
    EXPECT_EQ(partner->bandFull, -99.0f);
    // The parent's scale falls over the same stretch where the child's rises, from -0.167 to
    // 0.167. The far end of each band is parked at 99 to 100 on one side and at -100 to -99 on the
    // other.
    EXPECT_EQ(partner->bandFullEnd, own->bandStart);
    EXPECT_EQ(partner->bandEnd, own->bandFull);
    EXPECT_TRUE(partner->IsFlipped());
    EXPECT_FALSE(own->IsFlipped());
    EXPECT_EQ(partner->ownerActor, chest);
    EXPECT_EQ(partner->otherActor, neck);
    EXPECT_EQ(own->isPrimary, 1);

    // A second smooth scale across another joint is not primary; both stand
    // just before the joint channels; the own one takes the new twist axis.
    Actor* other = Part("lCollar", "xyz", {0, 0, 0}, {1, 0, 0});
    auto* extra = static_cast<SmoothScaleChannel*>(CreateObjectByType(kSmoothScaleChannelCode, scene_.get(), nullptr));
    extra->InitSmoothScale(other, "lCollar_smooX", 1, kKindSmoothScale, neck, 1, nullptr, nullptr, 0, -100, -99, 0, 1);
    neck->channels->AddItem(extra);
    // Marked as primary by hand, so the check below shows that SetRotationOrder clears the mark
    // and not that it was never set.
    extra->isPrimary = 1;
    // The twist moves from y to z, which is why the own smooth scale is expected on axis 2
    // afterwards.
    const int32_t zxy[3] = {2, 0, 1};
    neck->SetRotationOrder(zxy, false, false);
    EXPECT_EQ(own->isPrimary, 1);
    EXPECT_EQ(extra->isPrimary, 0);
    EXPECT_EQ(own->axis, 2);
    // Without create the joint channels are reordered but keep their names, so the y channel is
    // still called twisty. Since y is last in z, x, y and the list runs backwards, it now stands
    // first among the joint channels.
    const int32_t joints = PositionOf(neck, "twisty");
    // Above 2, so that both positions before it exist when they are read next.
    ASSERT_GT(joints, 2);
    EXPECT_EQ(ChannelInList(neck->channels, joints - 2), own);
    EXPECT_EQ(ChannelInList(neck->channels, joints - 1), extra);
}

// The limb starts at the origin, so its end point is also the bone's vector. The axis with the
// largest size, whatever its sign, becomes the twist axis and comes first in the order.
TEST_F(JointSetupTest, RefreshJointZonesPicksTheBoneAxis) {
    struct Case {
        const char* label;
        Vec3 end;
        std::vector<int32_t> order;
        int32_t twistKind;
    };
    // x or z has to be strictly the largest to win; otherwise the y order is used. For (1, 0, -1)
    // the sizes of x and z are equal, so the twist goes to y even though the bone has no length
    // along it.
    const Case cases[] = {
        {"along x", {1.0f, 0.2f, 0.1f}, {0, 1, 2}, 33},
        {"along y", {0.1f, 1.0f, 0.2f}, {1, 2, 0}, 34},
        {"along z", {0.1f, 0.2f, -1.0f}, {2, 1, 0}, 35},
        {"x ties y", {1.0f, 1.0f, 0.0f}, {1, 2, 0}, 34},
        {"x ties z", {1.0f, 0.0f, -1.0f}, {1, 2, 0}, 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Actor* chest = Part("chest", "xyz", {0, -1, 0}, {0, 0, 0});
        Actor* limb = Part("limb", "xyz", {0, 0, 0}, c.end, chest);
        limb->RefreshJointZones();
        EXPECT_EQ(Order(limb), c.order);
        EXPECT_NE(limb->FindOwnJointChannel(c.twistKind), nullptr);
        // The end point is also recorded in the file copy, unchanged by the choice of axis.
        EXPECT_EQ(limb->fileEndPoint.x, c.end.x);
        EXPECT_EQ(limb->fileEndPoint.z, c.end.z);
    }
}

TEST_F(JointSetupTest, NoPairsAcrossBodyUniverseOrTheFigureRoot) {
    Figure* figure = AddFigure(*scene_, "Figure 1");
    for (const char* parentName : {"BODY", "UNIVERSE:2", "root"}) {
        SCOPED_TRACE(parentName);
        Actor* up = Part(parentName, "xyz", {0, 0, 0}, {0, 1, 0});
        // Of the three parents, this one alone is put in a figure and made its root. The other two
        // are recognised without any figure.
        if (std::strcmp(parentName, "root") == 0) {
            Join(figure, up);
            figure->rootActor = up;
        }
        Actor* part = Part("part", "xyz", {0, 0, 0}, {1, 0, 0}, up);
        if (up->figure) Join(figure, part);
        part->RefreshJointZones();
        EXPECT_EQ(Order(part), (std::vector<int32_t>{0, 1, 2}));
        // Covers both ranges, bends 30 to 32 and twists 33 to 35.
        for (int32_t k = 30; k <= 35; ++k) EXPECT_EQ(part->FindOwnJointChannel(k), nullptr) << k;
        // Runs last because it may add a pair. For BODY and UNIVERSE the pair creation itself
        // refuses, while under a figure's root it succeeds, so there the exclusion lies in
        // RefreshJointZones.
        EXPECT_EQ(part->CreateTwistChannelPair(0) != nullptr, std::strcmp(parentName, "root") == 0);
    }
}

// Every row of the angle table, reached through the rotation order and the
// bone's direction along the twist axis.
TEST_F(JointSetupTest, SetJointAnglesTable) {
    struct Row {
        int32_t bend;
        int32_t twist;
        float direction;
        float angles[4];
    };
    // Six pairs of different bend and twist axes, each with both bone directions. Reversing the
    // bone turns the four angles by 180 degrees: 315, 225, 135, 45 becomes 135, 45, 315, 225.
    const Row rows[] = {
        {2, 0, -1, {315, 225, 135, 45}}, {2, 0, +1, {135, 45, 315, 225}}, {2, 1, -1, {45, 315, 225, 135}},
        {2, 1, +1, {225, 135, 45, 315}}, {1, 0, -1, {315, 225, 135, 45}}, {1, 0, +1, {135, 45, 315, 225}},
        {1, 2, -1, {45, 315, 225, 135}}, {1, 2, +1, {225, 135, 45, 315}}, {0, 1, -1, {45, 315, 225, 135}},
        {0, 1, +1, {225, 135, 45, 315}}, {0, 2, -1, {135, 45, 315, 225}}, {0, 2, +1, {315, 225, 135, 45}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "bend " << row.bend << " twist " << row.twist << " dir " << row.direction);
        Actor* chest = Part("chest", "xyz", {0, 0, 0}, {0, 1, 0});
        Vec3 end{0, 0, 0};
        Vec3Component(end, row.twist) = row.direction;
        // The bone is offset from the origin so that the direction must come from end minus
        // origin. Reading the end point's sign alone would go wrong: with direction -1 along x the
        // end is at -0.5, but with smaller bones the sign could differ.
        Actor* limb = Part("limb", "xyz", {0.5f, 0.25f, 0.125f}, Vec3Add(end, Vec3{0.5f, 0.25f, 0.125f}), chest);
        // The three axis numbers add up to 3, so the subtraction yields the one left over: twist 0
        // and bend 2 leave 1.
        const int32_t order[3] = {row.twist, row.bend, 3 - row.twist - row.bend};
        limb->SetRotationOrder(order, true, false);
        limb->SetJointAngles(false);
        auto* bend = static_cast<JointChannel*>(limb->FindOwnJointChannel(30 + row.bend));
        ASSERT_NE(bend, nullptr);
        float a[4];
        bend->GetAngles(&a[0], &a[1], &a[2], &a[3]);
        for (int32_t i = 0; i < 4; ++i) EXPECT_NEAR(a[i], row.angles[i], 1e-3f) << i;
        EXPECT_EQ(bend->center.x, 0.5f);
        auto* twist = static_cast<JointChannel*>(limb->FindOwnJointChannel(33 + row.twist));
        ASSERT_NE(twist, nullptr);
        // The twist runs from the joint to the bone's end along its own axis. For a twist about y
        // with direction -1 that is from 0.25 to -0.75, so the start may be larger than the end.
        EXPECT_EQ(twist->twistStart, Vec3Component(limb->origin, row.twist));
        EXPECT_EQ(twist->twistEnd, Vec3Component(limb->endPoint, row.twist));
    }
}

// Sets up a figure with the chain hip, chest, neck, and keeps the neck's z bend together with its
// partner in the chest's list as the pair under test.
class PartnerCopyTest : public JointSetupTest {
protected:
    void SetUp() override {
        JointSetupTest::SetUp();
        figure_ = AddFigure(*scene_, "Figure 1");
        hip_ = Part("hip", "yzx", {0, 0, 0}, {0, 0.5f, 0});
        chest_ = Part("chest", "yzx", {0, 0.5f, 0}, {0, 1, 0}, hip_);
        neck_ = Part("neck", "yzx", {0, 1, 0}, {0, 1.2f, 0}, chest_);
        for (Actor* a : {hip_, chest_, neck_}) Join(figure_, a);
        figure_->rootActor = hip_;
        const int32_t yzx[3] = {1, 2, 0};
        // Gives the chest its own joint channels towards the hip as well. They share kinds with
        // the neck's, which lets a test offer a channel of the right kind but the wrong joint.
        chest_->SetRotationOrder(yzx, true, false);
        neck_->SetRotationOrder(yzx, true, false);
        own_ = static_cast<JointChannel*>(neck_->FindOwnJointChannel(32));
        // May be null if no partner was made, so the tests that use it assert it first.
        partner_ = static_cast<JointChannel*>(FindPartnerZoneChannel(chest_, own_));
    }
    Figure* figure_ = nullptr;
    Actor *hip_ = nullptr, *chest_ = nullptr, *neck_ = nullptr;
    JointChannel* own_ = nullptr;
    JointChannel* partner_ = nullptr;
};

TEST_F(PartnerCopyTest, SetJointAnglesReachesThePartners) {
    ASSERT_NE(partner_, nullptr);
    // Called on the child alone; the partner in the chest must receive the same four angles
    // without a call of its own.
    neck_->SetJointAngles(false);
    float a[4], b[4];
    own_->GetAngles(&a[0], &a[1], &a[2], &a[3]);
    partner_->GetAngles(&b[0], &b[1], &b[2], &b[3]);
    for (int32_t i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 1e-4f);
}

// Either side edited, the copy puts the other in step; a channel that is
// not the partner is left alone.
TEST_F(PartnerCopyTest, EitherSideCopiesToTheOther) {
    ASSERT_NE(partner_, nullptr);
    Matrix4 inner = Scaling(0.3f);
    // The first pass copies child to parent and the second parent to child. The destination is the
    // first argument of the copy call.
    for (auto [from, to] : {std::pair{own_, partner_}, std::pair{partner_, own_}}) {
        from->SetAngles(200, 120, 60, 10);
        from->center = Vec3{1, 2, 3};
        from->posBulgeLeft = 0.25f;
        from->SetDoBulge(1);
        from->SetSphereMats(inner, Scaling(0.4f), 1);
        CopyJointChannelToPartner(to, from);
        float a[4];
        to->GetAngles(&a[0], &a[1], &a[2], &a[3]);
        EXPECT_NEAR(a[0], 200.0f, 1e-3f);
        EXPECT_NEAR(a[3], 10.0f, 1e-3f);
        EXPECT_EQ(to->center.y, 2.0f);
        EXPECT_EQ(to->posBulgeLeft, 0.25f);
        EXPECT_EQ(to->doBulge, 1);
        EXPECT_EQ(to->useSphereMats, 1);
        EXPECT_TRUE(MatricesNear(to->innerMatSphere, inner));
        // Spoils the source after the copy. In the second pass this channel is the destination and
        // holds 7, so finding 2 there proves that a copy took place.
        from->center = Vec3{7, 7, 7};
    }
    // The chest's own channels serve another joint.
    auto* unrelated = static_cast<JointChannel*>(chest_->FindOwnJointChannel(32));
    ASSERT_NE(unrelated, nullptr);
    // Kept by value, since the channel itself is what the copy might overwrite. It is a z bend
    // like own_, so the joint it serves is what tells them apart.
    const Vec3 kept = unrelated->center;
    CopyJointChannelToPartner(unrelated, own_);
    EXPECT_EQ(unrelated->center.y, kept.y);

    // A twist has its own copy function, which carries the start and end along the bone.
    auto* twist = static_cast<JointChannel*>(neck_->FindOwnJointChannel(34));
    auto* twistPartner = static_cast<JointChannel*>(FindPartnerZoneChannel(chest_, twist));
    ASSERT_NE(twistPartner, nullptr);
    twist->twistStart = 1.5f;
    twist->twistEnd = 2.5f;
    CopyTwistChannelToPartner(twistPartner, twist);
    EXPECT_EQ(twistPartner->twistStart, 1.5f);
    EXPECT_EQ(twistPartner->twistEnd, 2.5f);
}

TEST_F(PartnerCopyTest, SmoothScaleBandsMirror) {
    auto* own = static_cast<SmoothScaleChannel*>(neck_->FindChannelByName("chest_smooY"));
    auto* partner = static_cast<SmoothScaleChannel*>(FindPartnerZoneChannel(chest_, own));
    ASSERT_NE(partner, nullptr);
    struct Case {
        const char* label;
        float band[4];
        float expected[4];
    };
    // The partner's band is the other side of the child's. A child falling over 0.5 to 0.75 gives
    // a partner rising there and open above, and one rising over 0.25 to 0.5 gives a partner
    // falling there. Open at both ends stays open.
    const Case cases[] = {
        {"open both ends", {-100, -99, 99, 100}, {-100, -99, 99, 100}},
        {"open below", {-100, -99, 0.5f, 0.75f}, {0.5f, 0.75f, 99, 100}},
        {"open above", {0.25f, 0.5f, 99, 100}, {-100, -99, 0.25f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        own->SetBand(c.band[0], c.band[1], c.band[2], c.band[3]);
        CopySmoothScaleToPartner(partner, own);
        EXPECT_EQ(partner->bandStart, c.expected[0]);
        EXPECT_EQ(partner->bandFull, c.expected[1]);
        EXPECT_EQ(partner->bandFullEnd, c.expected[2]);
        EXPECT_EQ(partner->bandEnd, c.expected[3]);
    }
    // Neither marked: copied from the parent's side, that side is marked.
    own->flags &= ~kChannelFlipped;
    partner->flags &= ~kChannelFlipped;
    // The child is now the destination. Both marks were cleared just before, so the result cannot
    // be left over from the setup.
    CopySmoothScaleToPartner(own, partner);
    EXPECT_TRUE(partner->IsFlipped());
    EXPECT_FALSE(own->IsFlipped());
}

// Joint points.

TEST_F(JointSetupTest, SetOriginCopyMovesOffsetsAndZoneCentres) {
    Actor* chest = Part("chest", "xyz", {0, 0, 0}, {0, 1, 0});
    Actor* neck = Part("neck", "xyz", {0, 1, 0}, {0, 2, 0}, chest);
    Actor* head = Part("head", "xyz", {0, 2, 0}, {0, 3, 0}, neck);
    neck->CreateOriginChannels(Vec3{0, 1, 0});
    const int32_t xyz[3] = {0, 1, 2};
    neck->SetRotationOrder(xyz, true, false);
    // This puts a partner channel for the head's joint into the neck's list, next to the neck's
    // own channels.
    head->SetRotationOrder(xyz, true, false);
    auto* own = static_cast<ZoneChannel*>(neck->FindOwnJointChannel(31));
    // The head's partner in the neck's list keeps its centre.
    auto* partner = static_cast<ZoneChannel*>(FindPartnerZoneChannel(neck, head->FindOwnJointChannel(31)));
    ASSERT_NE(partner, nullptr);
    // A value no joint point here uses, so any write to this centre shows up. It belongs to the
    // joint at the head and must not follow the neck's origin.
    partner->center = Vec3{9, 9, 9};

    // With false just the live origin moves. The copy and the zone centre stay at y = 1.
    neck->SetOriginCopy(Vec3{0.5f, 1.5f, -0.25f}, false);
    EXPECT_EQ(neck->origin.y, 1.5f);
    EXPECT_EQ(neck->originCopy.y, 1.0f);
    EXPECT_EQ(own->center.y, 1.0f);

    const Vec3 p{1.0f, 2.0f, -3.0f};
    // With true the copy, the own zone centres and the offset channels follow too.
    neck->SetOriginCopy(p, true);
    EXPECT_EQ(neck->originCopy.z, -3.0f);
    EXPECT_EQ(neck->origin.x, 1.0f);
    EXPECT_EQ(own->center.z, -3.0f);
    EXPECT_EQ(partner->center.x, 9.0f);
    const struct {
        int32_t kind;
        float expected;
    } offsets[] = {{17, 1.0f}, {18, -1.0f}, {19, 2.0f}, {20, -2.0f}, {21, -3.0f}, {22, 3.0f}};
    // The kinds come in pairs for x, y and z, the first holding the coordinate and the second its
    // negative: z = -3 gives -3 for kind 21 and 3 for kind 22.
    for (const auto& o : offsets) {
        SCOPED_TRACE(o.kind);
        Channel* c = neck->FindChannelByKind(o.kind);
        ASSERT_NE(c, nullptr);
        float v = 0.0f;
        c->GetValue(&v);
        EXPECT_EQ(v, o.expected);
        EXPECT_EQ(c->initValue, o.expected);
    }
}

TEST_F(JointSetupTest, ComputeJointUpPoint) {
    struct Case {
        const char* label;
        Vec3 end;
        Vec3 up;
    };
    // The up point is the bone's midpoint moved 0.15 sideways in the plane left after dropping the
    // smallest component. For (0.1, 3, 4) x is dropped, y and z have length 5, and the sideways
    // direction is (0.8, -0.6). On a tie between x and y, y is dropped; with z in the tie, z goes.
    const Case cases[] = {
        {"along z: y dropped", {0, 0, 1}, {-0.15f, 0, 0.5f}},
        {"along x: z dropped", {2, 0, 0}, {1, -0.15f, 0}},
        {"along y: z dropped", {0, 1, 0}, {0.15f, 0.5f, 0}},
        {"x smallest", {0.1f, 3, 4}, {0.05f, 1.5f + 0.15f * 0.8f, 2.0f - 0.15f * 0.6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Actor* a = Part("limb", "xyz", {0, 0, 0}, c.end);
        a->ComputeJointUpPoint();
        EXPECT_NEAR(a->upPoint.x, c.up.x, 1e-3f);
        EXPECT_NEAR(a->upPoint.y, c.up.y, 1e-3f);
        EXPECT_NEAR(a->upPoint.z, c.up.z, 1e-3f);
    }
}

TEST_F(JointSetupTest, WorldJointPointsOfHipAndChainPart) {
    Actor* hip = Part("hip:1", "yzx", {0, 1, 0}, {0, 2, 0});
    // The end point is deliberately far off, so the check below can tell that it was replaced by
    // the child's origin.
    Actor* chest = Part("chest", "yzx", {0, 1, 0}, {5, 5, 5}, hip);
    Actor* neck = Part("neck", "yzx", {0, 2, 0}, {0, 3, 0}, chest);
    (void)neck;
    // Different translations for the two actors show that each one's points go through its own
    // matrix.
    hip->vertexWorldMatrix = Translation(10, 0, 0);
    chest->vertexWorldMatrix = Translation(0, 0, 10);
    Vec3 o, e, u;
    hip->GetWorldJointPoints(&o, &e, &u);
    EXPECT_EQ(o.x, 10.0f);
    EXPECT_NEAR(e.y, 0.9f, 1e-6f);  // 0.1 below the origin along the twist axis y
    EXPECT_EQ(e.x, 10.0f);
    chest->GetWorldJointPoints(&o, &e, &u);
    EXPECT_EQ(chest->endPoint.y, 2.0f);  // the child's origin
    EXPECT_EQ(e.z, 10.0f);
    EXPECT_EQ(e.y, 2.0f);
    // Halfway between the origin at 1 and the end at 2. The bone runs along y, so the sideways
    // shift of the up point falls on x and leaves y alone.
    EXPECT_NEAR(u.y, 1.5f, 1e-6f);
}

TEST_F(JointSetupTest, RestoreStateTwiceUndoesItself) {
    Actor* a = Part("limb", "xyz", {0, 0, 0}, {0, 1, 0});
    Channel* rx = a->FindChannelByKind(1);
    rx->SetValue(10.0f);
    a->SaveState();
    a->SetOriginCopy(Vec3{1, 1, 1}, true);
    // Writes the end point and its copy together, which is why the checks on endPointCopy see both
    // the old and the new value.
    a->SetEndPoint(Vec3{2, 2, 2});
    rx->SetValue(30.0f);

    // Restoring exchanges the current state with the saved one, so the edits are not lost but
    // become the saved state.
    a->RestoreState();
    EXPECT_EQ(a->origin.x, 0.0f);
    EXPECT_EQ(a->originCopy.x, 0.0f);
    EXPECT_EQ(a->endPoint.y, 1.0f);
    EXPECT_EQ(a->endPointCopy.y, 1.0f);
    float v = 0.0f;
    rx->GetValue(&v);
    EXPECT_EQ(v, 10.0f);
    EXPECT_TRUE(a->IsDirty());

    // The second call brings the edits back, and two more calls end where they began. An even
    // number of restores therefore changes nothing.
    a->RestoreState();
    EXPECT_EQ(a->origin.x, 1.0f);
    EXPECT_EQ(a->endPoint.z, 2.0f);
    a->RestoreState();
    a->RestoreState();
    EXPECT_EQ(a->origin.y, 1.0f);
    EXPECT_EQ(a->endPointCopy.x, 2.0f);
}

// A stand-in mirror actor records the sphere it is fitted to; an ordinary
// actor of such a name is never read as one.
TEST_F(JointSetupTest, TransformJointSetupOnASmallFigure) {
    Figure* figure = AddFigure(*scene_, "Figure 1");
    Actor* hip = Part("hip", "yzx", {0, 0, 0}, {0, 0.5f, 0});
    Actor* chest = Part("chest", "yzx", {0, 0.5f, 0}, {0, 1, 0}, hip);
    Actor* neck = Part("neck", "yzx", {0, 1, 0}, {0, 1.2f, 0}, chest);
    for (Actor* a : {hip, chest, neck}) Join(figure, a);
    figure->rootActor = hip;
    const int32_t yzx[3] = {1, 2, 0};
    neck->SetRotationOrder(yzx, true, false);
    auto* own = static_cast<ZoneChannel*>(neck->FindOwnJointChannel(34));
    auto* partner = static_cast<ZoneChannel*>(FindPartnerZoneChannel(chest, own));
    ASSERT_NE(partner, nullptr);
    // Has the name of a sphere but is an ordinary actor, so a search by name that skipped the type
    // check would treat it as a mirror.
    Actor* plain = NewActor("innerMatSphere");
    plain->origin = Vec3{4, 4, 4};
    auto* mirror = static_cast<MirrorActor*>(CreateObjectByType(kMirrorActorCode, scene_.get(), nullptr));
    mirror->SetInternalName("outerMatSphere", 0);
    scene_->actors->Append(mirror);
    // Set directly, without SetMirrored, so the mirror gets no parent or channels here. The test
    // reads just the matrix pointer it records.
    mirror->followedChannel = own;

    const Matrix4 m = Translation(0, 0, 2);
    neck->TransformJointSetup(m, 1, 1);
    EXPECT_EQ(neck->origin.z, 2.0f);
    EXPECT_EQ(neck->originCopy.z, 2.0f);
    EXPECT_EQ(neck->endPoint.z, 2.0f);
    EXPECT_EQ(neck->endPointCopy.y, 1.2f);
    EXPECT_EQ(own->center.z, 2.0f);
    EXPECT_EQ(partner->center.z, 2.0f);  // the partner follows across the figure
    // The inner sphere starts at scale 0.15, and the transform is applied after that scaling.
    EXPECT_TRUE(MatricesNear(own->innerMatSphere, Product(Scaling(0.15f), m)));
    EXPECT_EQ(chest->endPoint.z, 2.0f);  // the chest's only body-part child moved
    // The mirror points at the matrix inside the channel and holds no copy, so the pointer is good
    // just as long as the channel lives.
    EXPECT_EQ(mirror->sourceMatrix, &own->outerMatSphere);
    EXPECT_EQ(plain->origin.x, 4.0f);
    // Not a body part with a figure: nothing moves.
    plain->TransformJointSetup(m, 1, 1);
    EXPECT_EQ(plain->origin.z, 4.0f);
}

// A mirror actor that follows a zone channel is re-posed by the sphere of
// its name: the outer sphere (scale 0.2) moved 2 along z by the transform
// gives scale channels 0.2 and a z translation of 2.
TEST_F(JointSetupTest, TransformJointSetupReposesAFollowingMirror) {
    Figure* figure = AddFigure(*scene_, "Figure 1");
    Actor* chest = Part("chest", "yzx", {0, 0.5f, 0}, {0, 1, 0});
    Actor* neck = Part("neck", "yzx", {0, 1, 0}, {0, 1.2f, 0}, chest);
    for (Actor* a : {chest, neck}) Join(figure, a);
    figure->rootActor = chest;
    const int32_t yzx[3] = {1, 2, 0};
    neck->SetRotationOrder(yzx, true, false);
    auto* own = static_cast<ZoneChannel*>(neck->FindOwnJointChannel(34));
    ASSERT_NE(own, nullptr);
    auto* mirror = static_cast<MirrorActor*>(CreateObjectByType(kMirrorActorCode, scene_.get(), nullptr));
    mirror->SetInternalName("outerMatSphere", 0);
    scene_->actors->Append(mirror);
    // The channels must exist before the transform re-poses the mirror, since the checks at the
    // end read their values without testing for null.
    mirror->CreateStandardChannels();
    // Following a channel also moves the mirror under the actor that owns the channel, here the
    // neck.
    mirror->SetMirrored(own);
    EXPECT_EQ(mirror->parent, neck);

    neck->TransformJointSetup(Translation(0, 0, 2), 1, 1);
    EXPECT_EQ(mirror->sourceMatrix, &own->outerMatSphere);
    EXPECT_NEAR(mirror->FindChannelByKind(7)->value, 0.2f, 1e-5f);
    EXPECT_NEAR(mirror->FindChannelByKind(9)->value, 0.2f, 1e-5f);
    EXPECT_NEAR(mirror->FindChannelByKind(6)->value, 2.0f, 1e-5f);
}

TEST_F(JointSetupTest, CanTranslate) {
    Figure* figure = AddFigure(*scene_, "Figure 1");
    Actor* root = Part("hip", "xyz", {0, 0, 0}, {0, 1, 0});
    Join(figure, root);
    figure->rootActor = root;
    Actor* limb = Part("chest", "xyz", {0, 0, 0}, {0, 1, 0}, root);
    Join(figure, limb);
    Actor* ground = NewActor("GROUND", kPropCode);
    Actor* prop = NewActor("ball", kPropCode);
    // A prop can be moved unless it is the ground, and a body part can be moved if it is the
    // figure's root. An ordinary limb is held by its joint.
    EXPECT_FALSE(ground->CanTranslate());
    EXPECT_TRUE(prop->CanTranslate());
    EXPECT_TRUE(root->CanTranslate());
    EXPECT_FALSE(limb->CanTranslate());
    limb->chainFlags = 1;
    limb->nonInkyParent = root;
    EXPECT_FALSE(limb->CanTranslate());  // in a chain, under its own parent
    // A limb in a chain becomes movable once its parent outside the chain is no longer its actual
    // parent.
    limb->nonInkyParent = nullptr;
    EXPECT_TRUE(limb->CanTranslate());
    // The chain mark is cleared first, so the scene flag alone must make the limb movable.
    limb->chainFlags = 0;
    scene_->flags |= kSceneBonesShown;
    EXPECT_TRUE(limb->CanTranslate());
}

// Counts the transform updates the change propagation makes.
class CountingPart : public BodyPartActor {
public:
    using BodyPartActor::BodyPartActor;
    // Counts the call and then runs the real update, so propagation behaves as it does for an
    // ordinary body part.
    void UpdateTransform() override {
        ++updates;
        BodyPartActor::UpdateTransform();
    }
    int32_t updates = 0;
};

TEST_F(JointSetupTest, PropagateChangeStartingPoints) {
    auto make = [&](const char* name, Actor* parent) {
        auto* a = Named(new CountingPart(scene_.get(), nullptr), name);
        scene_->actors->Append(a);
        if (parent) a->SetParent(parent, 0, 0, 0, nullptr, 0, 0);
        return a;
    };
    CountingPart* universe = make("UNIVERSE", nullptr);
    // The starting point when a conforming link is in use, so it must be set before the cases run.
    scene_->rootActor = universe;
    CountingPart* chest = make("chest", universe);
    CountingPart* neck = make("neck", chest);
    CountingPart* head = make("head", neck);
    // A sibling of the chest. It shows whether an update began at the top, as it is not reached
    // from the chest.
    CountingPart* ball = make("ball", universe);
    // Building the tree and running earlier cases can raise the counters, so each case starts from
    // zero.
    auto reset = [&] {
        for (CountingPart* a : {universe, chest, neck, head, ball}) a->updates = 0;
    };
    struct Case {
        const char* label;
        CountingPart* actor;
        bool conforming;
        std::vector<int32_t> updated;  // universe, chest, neck, head, ball
    };
    // A change normally starts at the parent, so the neck's reaches the chest. Directly under
    // UNIVERSE it starts at the actor itself, or the ball would be updated too. A conforming link
    // on the head makes it start at the scene's root and reach all five.
    const Case cases[] = {
        {"from the parent", neck, false, {0, 1, 1, 1, 0}},
        {"under UNIVERSE: from itself", chest, false, {0, 1, 1, 1, 0}},
        {"with a conforming link: from the root", head, true, {1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        reset();
        c.actor->conformUseCount = c.conforming ? 1 : 0;
        c.actor->PropagateChange();
        c.actor->conformUseCount = 0;
        // Reduced to 0 or 1, because the test is about which actors are reached and not how often.
        const std::vector<int32_t> got{universe->updates > 0, chest->updates > 0, neck->updates > 0,
                                       head->updates > 0, ball->updates > 0};
        EXPECT_EQ(got, c.updated);
    }
}

TEST_F(JointSetupTest, EndPointFromFirstChild) {
    Actor* chest = Part("chest", "xyz", {0, 0, 0}, {0, 5, 0});
    Actor* head = Part("head", "xyz", {0, 1, 0}, {0, 2, 0}, chest);
    // Linked before the neck, so the prop is the head's first child and the body part comes
    // second.
    Actor* hat = NewActor("hat", kPropCode);
    hat->origin = Vec3{0, 9, 0};
    hat->SetParent(head, 0, 0, 0, nullptr, 0, 0);
    Part("neck", "xyz", {0, 3, 0}, {0, 4, 0}, head);
    chest->EndPointFromFirstChild();
    EXPECT_EQ(chest->endPoint.y, 1.0f);
    head->EndPointFromFirstChild();  // "head" keeps its end point
    EXPECT_EQ(head->endPoint.y, 2.0f);
    // The rename lifts the exception for the name "head", so what keeps the end point now is the
    // prop. The search does not go on to the neck, which would give 3.
    head->SetInternalName("skull", 0);
    head->EndPointFromFirstChild();  // the first child is a prop
    EXPECT_EQ(head->endPoint.y, 2.0f);
}

TEST_F(JointSetupTest, DescendantInActiveChain) {
    Actor* chest = Part("chest", "xyz", {0, 0, 0}, {0, 1, 0});
    Actor* arm = Part("arm", "xyz", {0, 0, 0}, {0, 1, 0}, chest);
    Actor* hand = Part("hand", "xyz", {0, 0, 0}, {0, 1, 0}, arm);
    InkyChain chain;
    chain.AddLink(1.0f, Vec3{}, Vec3{0, 1, 0}, nullptr, 0);
    // Two levels below the chest, so the search has to go past the direct children.
    hand->ikChain = &chain;
    chain.flags = kInkyOn;
    EXPECT_FALSE(chest->HasDescendantInActiveChain());
    // The on flag alone did not count; the second bit is needed as well. The hand then reports
    // false, because an actor is not its own descendant.
    chain.flags = kInkyOn | 0x2;
    EXPECT_TRUE(chest->HasDescendantInActiveChain());
    EXPECT_FALSE(hand->HasDescendantInActiveChain());
    // The chain is a local that ends with this test, while the actors may live until the scene is
    // torn down. The pointer is cleared so that it does not dangle.
    hand->ikChain = nullptr;
}

TEST_F(JointSetupTest, SaveJointPointsAndResetEndPointCopy) {
    Actor* a = Part("limb", "xyz", {0, 0, 0}, {0, 1, 0});
    Channel* rx = a->FindChannelByKind(1);
    rx->SetValue(12.0f);
    // Written to the copies directly, so the live points still hold the old values until the reset
    // below.
    a->originCopy = Vec3{1, 2, 3};
    a->endPointCopy = Vec3{4, 5, 6};
    // Makes the current channel values the initial ones and stores the copies as the file points.
    a->SaveJointPoints();
    EXPECT_EQ(rx->initValue, 12.0f);
    EXPECT_EQ(a->fileOrigin.y, 2.0f);
    EXPECT_EQ(a->fileEndPoint.z, 6.0f);
    // Despite its name it writes to the live points, taking both origin and end from the copies.
    a->ResetEndPointCopy();
    EXPECT_EQ(a->endPoint.x, 4.0f);
    EXPECT_EQ(a->origin.z, 3.0f);
}

// The whole subtree takes its world joint points; with onlyChains only an
// actor whose chain is being switched does.
TEST_F(JointSetupTest, UpdateLinkedChannelsWalksTheSubtree) {
    Actor* chest = Part("chest", "xyz", {0, 0, 0}, {0, 1, 0});
    Actor* neck = Part("neck", "xyz", {0, 1, 0}, {0, 2, 0}, chest);
    // Kind 4 is the x translation, so the chest's world origin should come out at x = 3 once the
    // hierarchy has been updated.
    chest->FindChannelByKind(4)->SetValue(3.0f);
    chest->UpdateHierarchy();
    // A position no update here produces, so an actor that was skipped still shows it.
    const Vec3 marker{-7, -7, -7};
    for (Actor* a : {chest, neck}) a->worldOrigin = marker;

    chest->UpdateLinkedChannels(true, 0);
    EXPECT_EQ(neck->worldOrigin.x, marker.x);
    InkyChain chain;
    // This state is what lets an actor through when onlyChains is set. The chest has no chain and
    // keeps the marker, yet the walk still gets past it to the neck.
    chain.flags = kInkyRunningFrames;
    neck->ikChain2 = &chain;
    chest->UpdateLinkedChannels(true, 0);
    EXPECT_EQ(chest->worldOrigin.x, marker.x);
    EXPECT_EQ(neck->worldOrigin.x, 0.0f);  // in the chest's space after the move
    // Takes the neck out of the chain, so the next call shows the full walk without its influence
    // and no pointer to the local chain remains.
    neck->ikChain2 = nullptr;

    chest->UpdateLinkedChannels(false, 0);
    EXPECT_EQ(chest->worldOrigin.x, 3.0f);
    // The bones are still in line, so working the rotation out from the joint points gives no
    // turn.
    EXPECT_NEAR(neck->FindChannelByKind(1)->value, 0.0f, 1e-4f);
    EXPECT_TRUE(neck->IsUpdatePending());
}

}  // namespace
