/*
 * Checks morph channels, which store a sparse list of vertex offsets and add them, scaled by the
 * channel's value, to a vertex array. The list is built either by comparing a target mesh with the
 * actor's mesh or entry by entry, in two parallel arrays of indices and offsets. Deform only acts
 * when the array has as many vertices as the morph was built for. The fixture's base mesh has four
 * vertices at the origin, so an expected offset is simply the target's coordinate.
 */
#include "engine/channels/MorphChannel.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/channels/ChannelState.h"
#include "engine/math/Geometry.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "tests/engine/actors/ActorTestSupport.h"

namespace {

// A mesh record over a vector of vertices (the actor does not own it).
struct Mesh {
    explicit Mesh(std::vector<Vec3> points) : vertices(std::move(points)) {
        // The geometry points into this object's own vector. The vector must not be resized, and a
        // copied Mesh would still point at the vertices of its source.
        geometry.vertices = vertices.data();
        geometry.vertexCount = static_cast<int32_t>(vertices.size());
    }
    std::vector<Vec3> vertices;
    Geometry geometry;
};

class MorphChannelTest : public ActorModelTest {
public:
    void SetUp() override {
        ActorModelTest::SetUp();
        actor_ = NewActor("head");
        actor_->geometry = &base_.geometry;
    }
    void TearDown() override {
        // The mesh belongs to the fixture, so it is detached before the actor is torn down.
        actor_->geometry = nullptr;
        ActorModelTest::TearDown();
    }
    // A null target gives an empty morph with a vertex count of 0; tests that add entries by hand
    // set the count themselves.
    TargetGeomChannel* NewMorph(const Geometry* target) {
        auto* m = static_cast<TargetGeomChannel*>(CreateObjectByType(kTargetGeomChannelCode, nullptr, nullptr));
        EXPECT_TRUE(m->InitWithGeometry("smile", 1, 0, actor_, 0, target));
        actor_->AddChannel(m, 0);
        return m;
    }
    static std::vector<int32_t> Indices(const TargetGeomChannel* m) {
        return std::vector<int32_t>(m->deltaIndices, m->deltaIndices + m->deltaCount);
    }
    ChannelStateScope channelState_;
    Mesh base_{{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}};
    Actor* actor_ = nullptr;
};

TEST_F(MorphChannelTest, OffsetsFromATargetMesh) {
    // Exactly 1e-6 on one axis counts; 9e-7 on every axis does not.
    Mesh target({{0, 0, 0}, {1e-6f, 0, 0}, {9e-7f, 9e-7f, -9e-7f}, {2, 0, -1}});
    // The limit applies to each axis, not to the length: vertex 2 is about 1.56e-6 away, yet no
    // single axis reaches 1e-6, so it is left out. Vertex 3 therefore lands in slot 1.
    TargetGeomChannel* m = NewMorph(&target.geometry);
    EXPECT_EQ(m->baseActor, actor_);
    EXPECT_EQ(m->vertexCount, 4);
    EXPECT_EQ(Indices(m), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(m->deltas[1].x, 2.0f);
    EXPECT_EQ(m->deltas[1].z, -1.0f);

    // An identical mesh is a success (0) with an empty list, not a failure.
    Mesh same(base_.vertices);
    EXPECT_EQ(m->SetDeltasFromGeometry(&same.geometry), 0);
    EXPECT_EQ(m->deltaCount, 0);

    // Refills the list so the next call has two entries to preserve.
    m->SetDeltasFromGeometry(&target.geometry);
    Mesh other({{1, 1, 1}});
    EXPECT_EQ(m->SetDeltasFromGeometry(&other.geometry), 1);  // another vertex count: unchanged
    EXPECT_EQ(m->deltaCount, 2);
    // A null target also returns 1 but, unlike a mismatched mesh, it empties the morph.
    EXPECT_EQ(m->SetDeltasFromGeometry(nullptr), 1);
    EXPECT_EQ(m->deltaCount, 0);
    EXPECT_EQ(m->vertexCount, 0);
    EXPECT_EQ(m->deltas, nullptr);
}

// A channel made by Init, as the reader makes it, measures against its
// owner's mesh; without an actor or a mesh it builds nothing.
TEST_F(MorphChannelTest, InitChannelsMeasureAgainstTheOwner) {
    Mesh target({{0, 0, 0}, {0, 5, 0}, {0, 0, 0}, {0, 0, 0}});
    auto* m = static_cast<TargetGeomChannel*>(CreateObjectByType(kTargetGeomChannelCode, nullptr, nullptr));
    ASSERT_TRUE(m->Init("frown", 1, 0, actor_, 0));
    actor_->AddChannel(m, 0);
    EXPECT_EQ(m->baseActor, nullptr);
    // With no base actor set, the offsets are taken against the mesh of the owner given to Init.
    EXPECT_EQ(m->SetDeltasFromGeometry(&target.geometry), 0);
    EXPECT_EQ(Indices(m), (std::vector<int32_t>{1}));

    actor_->geometry = nullptr;
    EXPECT_EQ(m->SetDeltasFromGeometry(&target.geometry), 1);
    TargetGeomChannel loose;
    EXPECT_EQ(loose.SetDeltasFromGeometry(&target.geometry), 1);
    EXPECT_EQ(loose.deltaCount, 0);
}

TEST_F(MorphChannelTest, WeightsMoveTheListedVertices) {
    Mesh target({{0, 0, 0}, {2, 0, 0}, {0, 0, 0}, {0, -4, 0}});
    TargetGeomChannel* m = NewMorph(&target.geometry);
    struct Case {
        const char* label;
        float weight;
        int32_t count;
        Vec3 second, fourth;
    };
    // Each offset is multiplied by the weight: 0.5 turns (2, 0, 0) into (1, 0, 0), and -1 moves
    // the vertex the opposite way. In the last row 3 differs from the morph's 4 vertices, so
    // nothing moves, even at full weight.
    const Case cases[] = {
        {"half", 0.5f, 4, {1, 0, 0}, {0, -2, 0}},
        {"zero", 0.0f, 4, {0, 0, 0}, {0, 0, 0}},
        {"negative", -1.0f, 4, {-2, 0, 0}, {0, 4, 0}},
        {"another vertex count", 1.0f, 3, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m->SetValue(c.weight);
        std::vector<Vec3> v(4, Vec3{0, 0, 0});
        m->Deform(v.data(), c.count, nullptr);
        EXPECT_EQ(v[1].x, c.second.x);
        EXPECT_EQ(v[3].y, c.fourth.y);
        EXPECT_EQ(v[0].x, 0.0f);
        EXPECT_EQ(v[2].z, 0.0f);
    }

    // A morph weight respects its limits even with "useLimits" off.
    m->SetValue(2.0f);
    // The limit is far above 1: a weight of 2 passes through, while 200000 is cut to 100000.
    float w = 0;
    m->GetValue(&w);
    EXPECT_EQ(w, 2.0f);
    m->SetValue(200000.0f);
    m->GetValue(&w);
    EXPECT_EQ(w, 100000.0f);
    EXPECT_TRUE(m->ForcesLimits());
}

TEST_F(MorphChannelTest, EntriesOneByOne) {
    TargetGeomChannel* m = NewMorph(nullptr);
    m->vertexCount = 4;
    for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(m->AddDelta(i, Vec3{static_cast<float>(i + 1), 0, 0}));
    // Removal closes the gap, so vertex 2 moves down to slot 1. GetDelta takes a vertex number,
    // not a slot, and still finds its 3.0.
    m->RemoveDelta(1);
    EXPECT_EQ(Indices(m), (std::vector<int32_t>{0, 2}));
    ASSERT_NE(m->GetDelta(2), nullptr);
    EXPECT_EQ(m->GetDelta(2)->x, 3.0f);
    EXPECT_EQ(m->GetDelta(0)->x, 1.0f);

    // A vertex without an entry: nothing to get, set or remove.
    EXPECT_EQ(m->GetDelta(1), nullptr);
    // Setting does not add a missing entry, so the count stays at 2.
    m->SetDelta(1, Vec3{9, 9, 9});
    m->RemoveDelta(1);
    EXPECT_EQ(m->deltaCount, 2);
    m->SetDelta(2, Vec3{0, 7, 0});
    EXPECT_EQ(m->GetDelta(2)->y, 7.0f);

    // Many adds keep both arrays in step.
    for (int32_t i = 0; i < 200; ++i) ASSERT_TRUE(m->AddDelta(3, Vec3{0, 0, 1}));
    // Repeated adds for one vertex are not merged: 2 + 200 = 202 entries, the last in slot 201.
    EXPECT_EQ(m->deltaCount, 202);
    EXPECT_EQ(m->deltaIndices[201], 3);
    EXPECT_EQ(m->deltas[201].z, 1.0f);
}

// Indices come from "d" lines of files: one outside the mesh is skipped,
// never written through.
TEST_F(MorphChannelTest, IndicesOutsideTheMeshAreSkipped) {
    TargetGeomChannel* m = NewMorph(nullptr);
    m->vertexCount = 2;
    m->AddDelta(-1, Vec3{5, 5, 5});
    m->AddDelta(2, Vec3{5, 5, 5});
    m->AddDelta(1000000, Vec3{5, 5, 5});
    m->AddDelta(1, Vec3{1, 0, 0});
    m->SetValue(1.0f);
    // Deform gets the middle two elements, so index -1 would land in guard[0] and index 2 in
    // guard[3]. The count of 2 matches the morph, so only the bounds check on each index keeps
    // them out.
    Vec3 guard[4] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    m->Deform(guard + 1, 2, nullptr);
    EXPECT_EQ(guard[0].x, 0.0f);
    EXPECT_EQ(guard[1].x, 0.0f);
    EXPECT_EQ(guard[2].x, 1.0f);
    EXPECT_EQ(guard[3].x, 0.0f);
}

TEST_F(MorphChannelTest, HiddenAfterAMeshChange) {
    Mesh target({{1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    TargetGeomChannel* m = NewMorph(&target.geometry);
    EXPECT_FALSE(m->IsHidden());
    Mesh smaller({{0, 0, 0}});
    // The channel is hidden while the mesh it was told about differs from its own 4 vertices, and
    // a null mesh counts as different. The actor keeps base_ throughout, which is why the rebuild
    // at the end succeeds.
    m->OnGeometryChanged(&smaller.geometry);
    EXPECT_TRUE(m->IsHidden());
    m->OnGeometryChanged(&base_.geometry);
    EXPECT_FALSE(m->IsHidden());
    m->OnGeometryChanged(nullptr);
    EXPECT_TRUE(m->IsHidden());
    // Building from a matching target shows it again.
    EXPECT_EQ(m->SetDeltasFromGeometry(&target.geometry), 0);
    EXPECT_FALSE(m->IsHidden());
}

}  // namespace
