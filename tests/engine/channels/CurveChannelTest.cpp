/*
 * Tests CurveChannel, which bends a part's vertices along a curve drawn through the joints of the
 * part and its neighbours in the hierarchy. The fixture builds a chain of actors, gives one of
 * them a mesh and a channel, and passes copies of the rest points to Deform. The tests follow the
 * data in that order: linked actors, six control points, a segment and parameter for each vertex,
 * then the bent positions. InitCurve reads both the links and the geometry, so the chain and the
 * mesh must be in place before it runs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/channels/ZoneChannel.h"
#include "engine/figures/CurvePropGeometry.h"
#include "engine/port/PortContext.h"
#include "engine/port/PortMemory.h"
#include "tests/engine/channels/ZoneTestSupport.h"

namespace {

// Port memory blocks are refused while it lives (nothing may be freed
// through it: blocks made before stay with their own allocator).
class RefusingPortBlocks {
public:
    // Every request for a block gets null while the table is installed, which makes code that
    // needs port memory take its failure path.
    RefusingPortBlocks() {
        PortMemoryFunctions table;
        table.NewPointer = [](int32_t, uint8_t) -> void* { return nullptr; };
        table.DisposePointer = [](void*) {};
        table.PointerSize = [](void*) -> int32_t { return 0; };
        table.enabled = 1;
        installed_ = SetPortAllocator(&table);
    }
    ~RefusingPortBlocks() {
        // Unregisters only if the table was accepted, so a failed setup does not undo a
        // registration it never made.
        if (installed_) PortContextUnregister();
    }
    bool Installed() const { return installed_; }

private:
    bool installed_ = false;
};

// A chain of parts under the figure's root, each from its origin to its end
// point (own space = world space):
//   grandparent (0,-2)-(0,-1), parent (0,-1)-(0,1), owner (0,1)-(1,2),
//   child (1,2)-(2,2), grandchild (2,2)-(3,2).
class CurveChannelTest : public ZoneTest {
protected:
    // A null parent gives a part that stands alone; coordinates are given directly in world space,
    // so the expected control points can be read off the arguments.
    Actor* Link(Actor* parent, Vec3 origin, Vec3 end) {
        Actor* a = Part(parent);
        a->origin = origin;
        a->endPoint = end;
        return a;
    }
    void BuildChain() {
        root_ = Part();
        // The figure must know its root, because a parent that is the root does not count as a
        // link.
        figure_.rootActor = root_;
        grandparent_ = Link(root_, {0, -2, 0}, {0, -1, 0});
        parent_ = Link(grandparent_, {0, -1, 0}, {0, 1, 0});
        owner_ = Link(parent_, {0, 1, 0}, {1, 2, 0});
        child_ = Link(owner_, {1, 2, 0}, {2, 2, 0});
        grandchild_ = Link(child_, {2, 2, 0}, {3, 2, 0});
    }
    // Replaces the owner's geometry and adds another channel on each call, so a second call on the
    // same owner gives a fresh channel beside the old one.
    CurveChannel* Curve(Actor* owner, const std::vector<Vec3>& points, float v) {
        owner->geometry = Mesh(points);
        auto* c = Add<CurveChannel>(owner, kCurveChannelCode);
        c->InitCurve(nullptr, "curve", 1, kKindCurve, owner, 0, owner->geometry);
        c->SetValue(v);
        return c;
    }
    std::vector<Vec3> Deformed(CurveChannel* c, const std::vector<Vec3>& points) {
        // Works on a copy, so the caller's rest points stay available for comparison.
        std::vector<Vec3> v = points;
        c->Deform(v.data(), static_cast<int32_t>(v.size()), nullptr);
        return v;
    }

    Actor* root_ = nullptr;
    Actor* grandparent_ = nullptr;
    Actor* parent_ = nullptr;
    Actor* owner_ = nullptr;
    Actor* child_ = nullptr;
    Actor* grandchild_ = nullptr;
};

TEST_F(CurveChannelTest, ControlPointsFromTheLinks) {
    BuildChain();
    CurveChannel* c = Curve(owner_, {{0.5f, 1.5f, 0}}, 1.0f);
    EXPECT_EQ(c->parentLink, parent_);
    EXPECT_EQ(c->grandparentLink, grandparent_);
    EXPECT_EQ(c->childLink, child_);
    EXPECT_EQ(c->grandchildLink, grandchild_);
    // In order: the origins of the grandparent, the parent and the owner, then the end points of
    // the owner, the child and the grandchild. Neighbouring parts share a joint, so six points
    // describe five bones.
    const Vec3 want[6] = {{0, -2, 0}, {0, -1, 0}, {0, 1, 0}, {1, 2, 0}, {2, 2, 0}, {3, 2, 0}};
    for (int i = 0; i < 6; ++i) ExpectNear(c->controlPoints[i], want[i], 0.0f);
}

TEST_F(CurveChannelTest, ControlPointsWithoutLinks) {
    BuildChain();
    struct Case {
        const char* label;
        Actor* owner;
        Vec3 want[6];
    };
    // The parent's own parent is the figure's root: no parent link for it,
    // so its points are extended straight before it.
    const Case cases[] = {
        {"the grandchild: no children, parent link",
         grandchild_,
         {{0, 1, 0}, {1, 2, 0}, {2, 2, 0}, {3, 2, 0}, {4, 2, 0}, {5, 2, 0}}},
        {"the grandparent: parent is the root",
         grandparent_,
         {{0, -4, 0}, {0, -3, 0}, {0, -2, 0}, {0, -1, 0}, {0, 1, 0}, {1, 2, 0}}},
    };
    for (const Case& k : cases) {
        CurveChannel* c = Curve(k.owner, {{0, 0, 0}}, 1.0f);
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(k.label);
            ExpectNear(c->controlPoints[i], k.want[i], 0.0f);
        }
    }
    Actor* alone = Part();
    alone->origin = Vec3{0, 1, 0};
    alone->endPoint = Vec3{1, 2, 0};
    CurveChannel* c = Curve(alone, {{0, 0, 0}}, 1.0f);
    EXPECT_EQ(c->parentLink, nullptr);
    EXPECT_EQ(c->childLink, nullptr);
    // With no links on either side, the owner's own vector (1,1,0) is repeated outwards: (0,1,0)
    // less one step is (-1,0,0), less two is (-2,-1,0), and the end point is extended the same
    // way.
    const Vec3 want[6] = {{-2, -1, 0}, {-1, 0, 0}, {0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {3, 4, 0}};
    for (int i = 0; i < 6; ++i) ExpectNear(c->controlPoints[i], want[i], 0.0f);
}

TEST_F(CurveChannelTest, ProjectionOntoTheSegments) {
    BuildChain();
    struct Case {
        const char* label;
        Vec3 p;
        int32_t segment;
        float t;
    };
    // The second row projects to -0.15 on the owner's segment and 1.1 on the parent's, so it lies
    // in the wedge between the two and is held at the joint, t = 0. The third gives 1.2 on the
    // owner's and -0.1 on the child's, hence t = 1. Beyond the outer ends of the neighbouring
    // segments t is not clamped: (3,2,0) stays on segment 3 with t = 2, although the grandchild's
    // bone ends there.
    const Case cases[] = {
        {"on the owner's segment", {0.5f, 1.5f, 0}, 2, 0.5f},
        {"before P2 here, past P2 on the parent's: start of the owner's", {-0.5f, 1.2f, 0}, 2, 0.0f},
        {"past P3 here, before P3 on the child's: end of the owner's", {0.9f, 2.5f, 0}, 2, 1.0f},
        {"on the child's segment", {1.5f, 2, 0}, 3, 0.5f},
        {"beyond the child's end", {3, 2, 0}, 3, 2.0f},
        {"on the parent's segment", {0, 0, 0}, 1, 0.5f},
        // The parent's segment is 2 long: -2 / 4, in the same units as
        // every other parameter.
        {"before P1 on the parent's segment", {0, -2, 0}, 1, -0.5f},
    };
    std::vector<Vec3> points;
    for (const Case& k : cases) points.push_back(k.p);
    CurveChannel* c = Curve(owner_, points, 1.0f);
    // The loop below reads the channel's arrays by vertex number, so a wrong count must stop the
    // test here.
    ASSERT_EQ(c->vertexCount, static_cast<int32_t>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(c->segments[i], cases[i].segment) << cases[i].label;
        EXPECT_FLOAT_EQ(c->segmentParams[i], cases[i].t) << cases[i].label;
    }
    // A segment of no length has nothing to divide by; its parameter is 0.
    EXPECT_EQ(ProjectOnSegment(Vec3{1, 1, 1}, Vec3{}, Vec3{}), 0.0f);
}

TEST_F(CurveChannelTest, StraightChainsStayStraight) {
    // Evenly spaced collinear joint points: the curve is the straight line.
    root_ = Part();
    figure_.rootActor = root_;
    Actor* a = Link(root_, {0, 0, 0}, {0, 1, 0});
    Actor* b = Link(a, {0, 1, 0}, {0, 2, 0});
    Actor* owner = Link(b, {0, 2, 0}, {0, 3, 0});
    Link(owner, {0, 3, 0}, {0, 4, 0});
    // The points lie off the axis, beside the owner's, the parent's and the child's bones, so an
    // unwanted turn about the line would show as well as a shift along it.
    const std::vector<Vec3> rest = {{0.2f, 2.5f, 0.1f}, {-0.3f, 1.7f, 0}, {0.1f, 3.4f, -0.2f}};
    // The second part has no parent or child: its extended control points are also collinear and
    // one unit apart, so it must give the same result as the linked one.
    for (Actor* part : {owner, Link(nullptr, {0, 2, 0}, {0, 3, 0})}) {
        CurveChannel* c = Curve(part, rest, 1.0f);
        const std::vector<Vec3> v = Deformed(c, rest);
        for (size_t i = 0; i < rest.size(); ++i) ExpectNear(v[i], rest[i], 1e-5f);
    }
}

TEST_F(CurveChannelTest, AZeroLengthPartIsNotTurned) {
    // Origin and end point together: every control point is the same, the
    // straight direction and the tangent are zero, and no turn (in particular
    // no half turn) is made.
    Actor* part = Link(nullptr, {0, 1, 0}, {0, 1, 0});
    const std::vector<Vec3> rest = {{0.3f, 1.2f, -0.1f}, {-0.2f, 0.8f, 0.4f}};
    CurveChannel* c = Curve(part, rest, 1.0f);
    const std::vector<Vec3> v = Deformed(c, rest);
    for (size_t i = 0; i < rest.size(); ++i) ExpectNear(v[i], rest[i], 0.0f);
}

// The channel's segment k uses the curve's segment k - 1: the owner's own
// segment (2) runs on the curve's segment 1, from P2' to P3'. A vertex on
// the owner's bone at t goes to that piece's point at t.
TEST_F(CurveChannelTest, TheOwnersSegmentRunsFromP2ToP3) {
    BuildChain();
    const std::vector<Vec3> rest = {{0, 1, 0}, {1, 2, 0}, {0.5f, 1.5f, 0}};
    CurveChannel* c = Curve(owner_, rest, 1.0f);
    const std::vector<Vec3> v = Deformed(c, rest);
    ExpectNear(v[0], rest[0], 1e-5f);
    ExpectNear(v[1], rest[1], 1e-5f);
    // Catmull-Rom through P1 (0,-1), P2 (0,1), P3 (1,2), P4 (2,2) at 0.5.
    auto cr = [](double q0, double q1, double q2, double q3, double t) {
        // Gives q1 at t = 0 and q2 at t = 1; q0 and q3 only shape the slope at those ends.
        return 0.5 * (2 * q1 + (q2 - q0) * t + (2 * q0 - 5 * q1 + 4 * q2 - q3) * t * t +
                      (3 * q1 - q0 - 3 * q2 + q3) * t * t * t);
    };
    // For x the inputs 0, 0, 1, 2 give 0.5 * (0.5 + 0.5 - 0.125) = 0.4375; for y, -1, 1, 2, 2 give
    // 0.5 * (2 + 1.5 - 0.25) = 1.625. The straight bone's midpoint is (0.5, 1.5), so the curve
    // bulges away from it.
    const Vec3 want{static_cast<float>(cr(0, 0, 1, 2, 0.5)), static_cast<float>(cr(-1, 1, 2, 2, 0.5)), 0.0f};
    ExpectNear(want, Vec3{0.4375f, 1.625f, 0}, 0.0f);
    ExpectNear(v[2], want, 1e-5f);
}

TEST_F(CurveChannelTest, TheValueBlends) {
    BuildChain();
    const std::vector<Vec3> rest = {{0.6f, 1.4f, 0}, {0.2f, 1.2f, 0.3f}, {1.5f, 2.1f, 0}, {0.1f, 0.5f, 0}};
    CurveChannel* c = Curve(owner_, rest, 1.0f);
    const std::vector<Vec3> full = Deformed(c, rest);
    // Without a visible bend at full value, the half and zero comparisons below would pass even if
    // Deform did nothing.
    EXPECT_GT(std::fabs(full[0].x - rest[0].x) + std::fabs(full[0].y - rest[0].y), 0.01f) << "the bend moves it";
    c->SetValue(0.5f);
    const std::vector<Vec3> half = Deformed(c, rest);
    for (size_t i = 0; i < rest.size(); ++i)
        ExpectNear(half[i], Vec3{(rest[i].x + full[i].x) / 2, (rest[i].y + full[i].y) / 2, (rest[i].z + full[i].z) / 2},
                   1e-5f);
    // Zero and negative values must return the rest points exactly, hence the tolerance of 0; a
    // negative value does not bend the other way.
    for (float v : {0.0f, -1.0f}) {
        c->SetValue(v);
        const std::vector<Vec3> none = Deformed(c, rest);
        for (size_t i = 0; i < rest.size(); ++i) ExpectNear(none[i], rest[i], 0.0f);
    }
    c->SetValue(1.0f);
    // The scene option overrides the channel: even at value 1 the points stay at rest.
    GetSceneState().options.bendBodies = 0;
    const std::vector<Vec3> off = Deformed(c, rest);
    for (size_t i = 0; i < rest.size(); ++i) ExpectNear(off[i], rest[i], 0.0f);
}

TEST_F(CurveChannelTest, WithoutPerVertexArraysNothingIsDeformed) {
    BuildChain();
    const std::vector<Vec3> rest = {{0.6f, 1.4f, 0}, {1.5f, 2.1f, 0}};
    owner_->geometry = Mesh(rest);
    auto* c = Add<CurveChannel>(owner_, kCurveChannelCode);
    {
        RefusingArrays refusing;
        c->InitCurve(nullptr, "curve", 1, kKindCurve, owner_, 0, owner_->geometry);
        EXPECT_EQ(c->vertexCount, 0);
        c->RecomputeWeights();  // asks for the arrays once more and returns
        EXPECT_EQ(c->vertexCount, 0);
    }
    c->SetValue(1.0f);
    std::vector<Vec3> v = rest;
    // Two vertices are passed while the channel holds data for none, so Deform has to go by its
    // own arrays and not by the count it is given.
    c->Deform(v.data(), 2, nullptr);
    ExpectNear(v[0], rest[0], 0.0f);
    // With memory back the next geometry change builds them.
    c->OnGeometryChanged(owner_->geometry);
    EXPECT_EQ(c->vertexCount, 2);
}

TEST_F(CurveChannelTest, ACurveWithoutItsSevenPointsDeformsNothing) {
    BuildChain();
    const std::vector<Vec3> rest = {{0.6f, 1.4f, 0}, {1.5f, 2.1f, 0}};
    // The channel is built before blocks are refused, so its per-vertex arrays exist and only the
    // curve made during Deform can fail.
    CurveChannel* c = Curve(owner_, rest, 1.0f);
    std::vector<Vec3> v = rest;
    {
        RefusingPortBlocks refusing;
        // If the table were not accepted, Deform would bend the points and the failure would
        // wrongly point at the channel.
        ASSERT_TRUE(refusing.Installed());
        c->Deform(v.data(), 2, nullptr);
    }
    ExpectNear(v[0], rest[0], 0.0f);
    ExpectNear(v[1], rest[1], 0.0f);
}

TEST_F(CurveChannelTest, ALinkActorThatGoesIsNotReadAgain) {
    BuildChain();
    const std::vector<Vec3> rest = {{0.6f, 1.4f, 0}, {1.5f, 2.1f, 0}, {0.2f, 0.5f, 0}};
    CurveChannel* c = Curve(owner_, rest, 1.0f);
    ASSERT_EQ(c->childLink, child_);
    // Taken out of the fixture's list before the delete, so that the list does not keep a pointer
    // to a destroyed actor.
    std::erase(actors_, child_);
    delete child_;
    const std::vector<Vec3> v = Deformed(c, rest);
    EXPECT_EQ(c->childLink, nullptr);
    // The grandchild was reached through the child, so its link goes too, and the points past the
    // owner's end have to be worked out again.
    EXPECT_EQ(c->grandchildLink, nullptr);
    // As a channel made on the chain as it now stands.
    CurveChannel* fresh = Curve(owner_, rest, 1.0f);
    const std::vector<Vec3> want = Deformed(fresh, rest);
    // Zero tolerance: the old channel must have rebuilt its control points and its vertex data,
    // not merely dropped the pointers.
    for (size_t i = 0; i < rest.size(); ++i) ExpectNear(v[i], want[i], 0.0f);
}

TEST_F(CurveChannelTest, CopiesAndClones) {
    BuildChain();
    CurveChannel* c = Curve(owner_, {{0.5f, 1.5f, 0}}, 0.7f);
    Actor* twin = Part();
    twin->geometry = Mesh({{0, 0, 0}, {1, 1, 1}});
    auto* copy = static_cast<CurveChannel*>(c->Clone(twin));
    ASSERT_NE(copy, nullptr);
    twin->AddChannel(copy, 0);
    EXPECT_EQ(copy->zoneActor, twin);
    // The per-vertex data is made for the twin's two-point mesh, not copied from the source, which
    // has one vertex.
    EXPECT_EQ(copy->vertexCount, 2);
    EXPECT_EQ(copy->parentLink, parent_) << "the links come with the copy";
    // This is the original owner's end point: the control points, like the links, still describe
    // the source's chain although the twin has no place in it.
    ExpectNear(copy->controlPoints[3], Vec3{1, 2, 0}, 0.0f);
    EXPECT_FLOAT_EQ(copy->value, 0.7f);
}

}  // namespace
