/*
 * Builds small meshes, welds one actor to another and checks the resulting maps, which hold for
 * each vertex of the actor the index of the partner vertex at the same place, or -1. An actor
 * lists its partners in weldPartners and keeps the map for partner k in weldMaps[k]; BuildWeldMap
 * fills both, and RebuildWeldMaps refreshes the maps after a mesh was replaced. Between a
 * replacement and a rebuild the maps are stale, so several tests check that their readers stay
 * inside both meshes. The builder's choice among close vertices is checked against a walk over
 * records sorted by x.
 */
#include "engine/actors/WeldMaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/actors/SortWithCallbacks.h"
#include "engine/math/EdgeTable.h"
#include "engine/math/Geometry.h"
#include "engine/math/WorkingCopy.h"
#include "engine/port/DynArray.h"
#include "tests/engine/actors/ActorTestSupport.h"

namespace {

// A mesh of these vertices (no polygons unless given as corner lists).
Geometry* Mesh(const std::vector<Vec3>& points, const std::vector<std::vector<int32_t>>& polygons = {}) {
    Geometry* g = NewGeometry(32);
    int16_t failed = 0;
    g->vertices = DynArray::AppendOf(g->vertices, points.data(), static_cast<int32_t>(points.size()), &failed);
    // The count is kept apart from the array, so both are set here, before the polygons whose
    // corners index these vertices.
    g->vertexCount = static_cast<int32_t>(points.size());
    for (const auto& corners : polygons)
        AddGeometryPolygon(g, corners.data(), static_cast<int32_t>(corners.size()), nullptr, 0, kPolygonFace,
                           nullptr, 0, nullptr, 0);
    return g;
}

// Copies the map for comparing. A missing map and a map of no entries both come out empty, so
// tests that care which it is look at weldMaps itself.
std::vector<int32_t> MapOf(const Actor* actor, int32_t k) {
    const int32_t* map = actor->weldMaps[k];
    return map ? std::vector<int32_t>(map, map + WeldMapCount(map)) : std::vector<int32_t>{};
}

class WeldMapsTest : public ActorModelTest {
protected:
    Actor* ActorWith(const char* name, const std::vector<Vec3>& points) {
        Actor* a = NewActor(name);
        a->geometry = Mesh(points);
        return a;
    }
};

TEST_F(WeldMapsTest, SeamVerticesMapToTheirPartnersAndOthersToNone) {
    // Arm vertices 0, 1 and 2 lie on hand vertices 2, 3 and 0; the two at y = 1 have no
    // counterpart.
    Actor* arm = ActorWith("arm", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    Actor* hand = ActorWith("hand", {{2, 0, 0}, {0, -1, 0}, {0, 0, 0}, {1, 0, 0}});
    arm->BuildWeldMap(hand);
    EXPECT_EQ(arm->weldCount, 1);
    EXPECT_EQ(arm->weldPartners[0], hand);
    EXPECT_EQ(MapOf(arm, 0), (std::vector<int32_t>{2, 3, 0, -1, -1}));
    // The partner's changes reach the welded actor.
    EXPECT_TRUE(hand->HasDependant(arm));

    // Welding is one-way: the hand needs a list and a map of its own, numbered by its own
    // vertices.
    hand->BuildWeldMap(arm);
    EXPECT_EQ(MapOf(hand, 0), (std::vector<int32_t>{2, -1, 0, 1}));
}

TEST_F(WeldMapsTest, TheToleranceIsStrictOnEveryAxis) {
    // These coordinates are exact in float, so any rounding comes from adding the offset.
    const Vec3 base{0.25f, 0.5f, -0.75f};
    // Offsets computed in float: 1e-5 lands just past the tolerance,
    // 0.9e-5 inside it.
    const struct {
        const char* label;
        Vec3 offset;
        bool matched;
    } cases[] = {
        {"same place", {0, 0, 0}, true},
        {"inside on x", {0.9e-5f, 0, 0}, true},
        {"inside on all", {-0.9e-5f, 0.9e-5f, -0.9e-5f}, true},
        {"tolerance on x", {1e-5f, 0, 0}, false},
        {"just past the tolerance below on x", {-1.01e-5f, 0, 0}, false},
        {"tolerance on y", {0, 1e-5f, 0}, false},
        {"tolerance on z", {0, 0, -1e-5f}, false},
    };
    for (const auto& c : cases) {
        const Vec3 p{base.x + c.offset.x, base.y + c.offset.y, base.z + c.offset.z};
        // Measures in double how far the rounded point really is from base. A miss on one axis is
        // enough, hence the largest of the three gaps; without this check a false expectation
        // could rest on a point that rounding had moved inside the tolerance.
        if (!c.matched) {
            const double gap = std::fmax(std::fabs(double{p.x} - base.x),
                                         std::fmax(std::fabs(double{p.y} - base.y), std::fabs(double{p.z} - base.z)));
            ASSERT_GE(gap, kWeldTolerance) << c.label;
        }
        Actor* a = ActorWith("a", {p});
        // The far vertex comes first so that a match reads 1, which can't be mistaken for a zeroed
        // entry.
        Actor* b = ActorWith("b", {{5, 5, 5}, base});
        a->BuildWeldMap(b);
        EXPECT_EQ(MapOf(a, 0), (std::vector<int32_t>{c.matched ? 1 : -1})) << c.label;
    }
}

TEST_F(WeldMapsTest, AmongSeveralCloseVerticesTheFirstInXOrderWins) {
    // Both partner candidates lie within the tolerance of the point; the one
    // of lower x comes first in the sorted records.
    Actor* a = ActorWith("a", {{0.5f, 0, 0}});
    // Sorted by x the order is 2, 3, 0, 1. Vertex 3 is nearer to the point (0.000001 against
    // 0.000003), yet 2 wins because it comes first.
    Actor* b = ActorWith("b", {{0.500004f, 0, 0}, {9, 9, 9}, {0.499997f, 0, 0}, {0.500001f, 0, 0}});
    a->BuildWeldMap(b);
    EXPECT_EQ(MapOf(a, 0), (std::vector<int32_t>{2}));
}

TEST_F(WeldMapsTest, CoincidentPartnerVerticesGiveTheFirstOfTheSortedRecords) {
    // Vertices 1, 3 and 4 of the partner share a place: the answer is the
    // one the x sort put first.
    const std::vector<Vec3> partnerPoints = {{2, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, {3, 0, 0}};
    std::vector<WeldKey> keys;
    for (int32_t j = 0; j < static_cast<int32_t>(partnerPoints.size()); ++j) keys.push_back({partnerPoints[static_cast<size_t>(j)].x, j});
    // How equal x values end up depends on the sort, so the expected index is read from the same
    // sort and callbacks instead of being assumed to be 1.
    SortWithCallbacks(static_cast<uint32_t>(keys.size()), CompareWeldKeys, SwapWeldKeys, keys.data());
    int32_t expected = -1;
    for (const WeldKey& k : keys)
        if (k.x == 1.0f) {
            expected = k.index;
            break;
        }

    Actor* a = ActorWith("a", {{1, 1, 1}});
    Actor* b = ActorWith("b", partnerPoints);
    a->BuildWeldMap(b);
    EXPECT_EQ(MapOf(a, 0), (std::vector<int32_t>{expected}));
}

TEST_F(WeldMapsTest, TheListHoldsEightPartnersEachOnce) {
    Actor* a = ActorWith("a", {{0, 0, 0}});
    std::vector<Actor*> partners;
    for (int k = 0; k < 9; ++k) partners.push_back(ActorWith("p", {{0, 0, 0}}));
    for (int k = 0; k < 8; ++k) EXPECT_EQ(a->AddWeldActor(partners[static_cast<size_t>(k)]), k);
    // Listing a partner again returns the place it already has and takes no new one.
    EXPECT_EQ(a->AddWeldActor(partners[3]), 3);
    EXPECT_EQ(a->AddWeldActor(partners[8]), -1);
    EXPECT_EQ(a->AddWeldActor(nullptr), -1);
    EXPECT_EQ(a->weldCount, 8);
    // With the list full, building for an unlisted partner must not push out one of the eight.
    a->BuildWeldMap(partners[8]);
    EXPECT_EQ(a->weldCount, 8);
    for (int32_t k = 0; k < kMaxWelds; ++k) EXPECT_NE(a->weldPartners[k], partners[8]);
    // A listed partner gets its map at its own place.
    a->BuildWeldMap(partners[5]);
    EXPECT_EQ(MapOf(a, 5), (std::vector<int32_t>{0}));
    // AddWeldActor only lists a partner; its map stays null until BuildWeldMap is called for it.
    EXPECT_EQ(a->weldMaps[6], nullptr);
}

TEST_F(WeldMapsTest, MissingMeshesGiveEmptyOrUnmatchedMaps) {
    Actor* bare = NewActor("bare");
    Actor* shaped = ActorWith("shaped", {{0, 0, 0}, {1, 0, 0}});
    bare->BuildWeldMap(shaped);
    // MapOf can't show this difference: an actor without a mesh still gets a map, one with a count
    // of 0.
    ASSERT_NE(bare->weldMaps[0], nullptr);
    EXPECT_EQ(WeldMapCount(bare->weldMaps[0]), 0);

    shaped->BuildWeldMap(bare);
    EXPECT_EQ(MapOf(shaped, 0), (std::vector<int32_t>{-1, -1}));
}

TEST_F(WeldMapsTest, RebuildFollowsAGrownMeshAndSkipsGonePartners) {
    Actor* a = ActorWith("a", {{0, 0, 0}});
    Actor* b = ActorWith("b", {{1, 0, 0}, {0, 0, 0}});
    Actor* c = ActorWith("c", {{7, 7, 7}});
    a->BuildWeldMap(b);
    a->BuildWeldMap(c);
    FreeGeometry(a->geometry);
    // The mesh grows from one vertex to four, so both maps need more entries than they were built
    // with.
    a->geometry = Mesh({{1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {7, 7, 7}});
    a->RebuildWeldMaps();
    // New vertex 0 lies on b's vertex 0 and new vertex 2 on b's vertex 1; only vertex 3 lies on c.
    EXPECT_EQ(MapOf(a, 0), (std::vector<int32_t>{0, -1, 1, -1}));
    EXPECT_EQ(MapOf(a, 1), (std::vector<int32_t>{-1, -1, -1, 0}));

    // A destroyed partner leaves its place empty; the rebuild passes it by.
    scene_->actors->RemoveAt(scene_->actors->IndexOf(c));
    delete c;
    EXPECT_EQ(a->weldPartners[1], nullptr);
    // The count covers places, not living partners. Were the list closed up, later partners would
    // no longer match their maps.
    EXPECT_EQ(a->weldCount, 2);
    a->RebuildWeldMaps();
    EXPECT_EQ(MapOf(a, 0), (std::vector<int32_t>{0, -1, 1, -1}));
}

TEST_F(WeldMapsTest, StaleMapsVisitOnlyVerticesInsideBothMeshes) {
    Actor* a = ActorWith("a", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    Actor* b = ActorWith("b", {{2, 0, 0}, {1, 0, 0}, {0, 0, 0}});
    a->BuildWeldMap(b);
    ASSERT_EQ(MapOf(a, 0), (std::vector<int32_t>{2, 1, 0}));
    // Both meshes replaced without a rebuild: the partner shrank to two
    // vertices, the actor grew to five.
    FreeGeometry(b->geometry);
    b->geometry = Mesh({{2, 0, 0}, {1, 0, 0}});
    FreeGeometry(a->geometry);
    a->geometry = Mesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});

    std::vector<std::pair<int32_t, int32_t>> visited;
    // The map has 3 entries, the actor 5 vertices and the partner 2. Entry 0 leads to partner
    // vertex 2, now out of range, and is skipped; vertices 3 and 4 have no entry.
    ForEachWeldedVertex(a->weldMaps[0], WeldMapCount(a->weldMaps[0]), a->geometry->vertexCount,
                        b->geometry->vertexCount, [&](int32_t i, int32_t r) { visited.emplace_back(i, r); });
    EXPECT_EQ(visited, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {2, 0}}));

    visited.clear();
    ForEachWeldedVertex(nullptr, 3, 3, 3, [&](int32_t i, int32_t r) { visited.emplace_back(i, r); });
    EXPECT_TRUE(visited.empty());
}

TEST_F(WeldMapsTest, EdgesWeldedAtBothEndsCountOnBothSides) {
    // Two quads sharing the edge x = 1; the actor's quad also has a vertex
    // welded alone (its edge to an unwelded vertex does not count).
    Actor* a = NewActor("a");
    a->geometry = Mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
    Actor* b = NewActor("b");
    b->geometry = Mesh({{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}}, {{0, 1, 2, 3}});
    // Edge use is counted in the edge tables of these working copies, so both must exist before
    // CountEdgeUse runs.
    a->meshCopy = BuildGeometryWorkingCopy(a->geometry);
    b->meshCopy = BuildGeometryWorkingCopy(b->geometry);
    ASSERT_NE(a->meshCopy, nullptr);
    ASSERT_NE(b->meshCopy, nullptr);
    a->BuildWeldMap(b);
    // Of the actor's four edges only 1-2 has both ends welded. Its ends map to 0 and 3, which is
    // the partner's edge in the partner's own numbering.
    ASSERT_EQ(MapOf(a, 0), (std::vector<int32_t>{-1, 0, 3, -1}));
    a->CountEdgeUse(0);

    const EdgeTable& mine = *a->meshCopy->edgeTable;
    // Refers into b's working copy and so must not be read once that copy is freed below; mine
    // stays valid, because a keeps its copy.
    const EdgeTable& theirs = *b->meshCopy->edgeTable;
    const int32_t seamMine = mine.FindEdge(1, 2);
    const int32_t seamTheirs = theirs.FindEdge(0, 3);
    ASSERT_GE(seamMine, 0);
    ASSERT_GE(seamTheirs, 0);
    for (int32_t e = 0; e < mine.edges.Count(); ++e) EXPECT_EQ(mine.edges[e].flag, e == seamMine ? 1 : 0) << e;
    for (int32_t e = 0; e < theirs.edges.Count(); ++e)
        EXPECT_EQ(theirs.edges[e].flag, e == seamTheirs ? 1 : 0) << e;

    // A map gone stale (the partner's mesh copy shrank) is not followed.
    FreeGeometryWorkingCopy(b->meshCopy);
    FreeGeometry(b->geometry);
    b->geometry = Mesh({{1, 0, 0}, {2, 0, 0}, {2, 1, 0}}, {{0, 1, 2}});
    b->meshCopy = BuildGeometryWorkingCopy(b->geometry);
    // Actor vertex 2 still maps to partner vertex 3, which a mesh of three vertices no longer has.
    a->CountEdgeUse(0);
    EXPECT_EQ(mine.edges[seamMine].flag, 1);
    a->CountEdgeUse(5);  // no such partner
}

// The grid the map builder searches gives the record the walk over the
// sorted records gives.
TEST_F(WeldMapsTest, TheBuilderAgreesWithTheSortedWalk) {
    // With steps of 0.6e-5 adjacent cells match but cells two apart (1.2e-5) do not; with 0.4e-5
    // two apart (0.8e-5) still match and three do not. Many points then have several candidates,
    // and the choice among them is what is compared.
    const struct {
        const char* label;
        bool allXEqual;
        float step;
    } cases[] = {
        {"coarse grid", false, 0.5f},
        {"steps near the tolerance", false, 0.6e-5f},
        {"flat in the y-z plane", true, 0.25f},
        {"flat with close steps", true, 0.4e-5f},
    };
    std::mt19937 generator(11);
    // The actor's points spread wider than the partner's, so some find no
    // partner.
    std::uniform_int_distribution<int32_t> partnerCell(0, 6), actorCell(0, 12);
    for (const auto& c : cases) {
        std::vector<Vec3> mine, theirs;
        const auto point = [&](std::uniform_int_distribution<int32_t>& cell) {
            const float x = c.allXEqual ? 1.5f : 1.5f + c.step * static_cast<float>(cell(generator));
            // Braces fix the order of the draws, y before z, so a given generator state gives the
            // same point under any compiler.
            return Vec3{x, c.step * static_cast<float>(cell(generator)), -c.step * static_cast<float>(cell(generator))};
        };
        for (int k = 0; k < 300; ++k) theirs.push_back(point(partnerCell));
        for (int k = 0; k < 200; ++k) mine.push_back(point(actorCell));
        Actor* a = ActorWith("a", mine);
        Actor* b = ActorWith("b", theirs);
        a->BuildWeldMap(b);

        std::vector<WeldKey> keys;
        for (int32_t j = 0; j < static_cast<int32_t>(theirs.size()); ++j) keys.push_back({theirs[static_cast<size_t>(j)].x, j});
        SortWithCallbacks(static_cast<uint32_t>(keys.size()), CompareWeldKeys, SwapWeldKeys, keys.data());
        const std::vector<int32_t> map = MapOf(a, 0);
        ASSERT_EQ(map.size(), mine.size()) << c.label;
        int32_t matched = 0;
        for (size_t i = 0; i < mine.size(); ++i) {
            // The walk's answer must not depend on where it starts, so the starts are spread over
            // the records: i = 50 gives 350 % 300 = 50.
            const int32_t start = static_cast<int32_t>(i * 7 % keys.size());
            const int32_t expected = FindCoincidentVertex(keys.data(), start, theirs.data(), mine[i],
                                                          static_cast<int32_t>(keys.size()));
            ASSERT_EQ(map[i], expected) << c.label << ", vertex " << i;
            matched += expected >= 0;
        }
        // Agreement would prove little if every vertex matched or none did, so each case must have
        // both.
        EXPECT_GT(matched, 0) << c.label;
        EXPECT_LT(matched, static_cast<int32_t>(mine.size())) << c.label;
    }
}

TEST_F(WeldMapsTest, TheWalkFindsTheSameRecordFromEveryStart) {
    // Four records share x = 1, and vertices 2 and 5 coincide, so a walk starting in that run has
    // to look both ways to find the first match.
    const std::vector<Vec3> theirs = {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {1, 0, 1}, {2, 0, 0}, {1, 0, 0}};
    std::vector<WeldKey> keys;
    for (int32_t j = 0; j < 6; ++j) keys.push_back({theirs[static_cast<size_t>(j)].x, j});
    SortWithCallbacks(6, CompareWeldKeys, SwapWeldKeys, keys.data());
    const Vec3 points[] = {{1, 0, 0}, {1, 0, 1}, {2, 0, 0}, {0, 0, 0}, {1, 2, 0}, {-1, 0, 0}, {3, 0, 0}};
    for (const Vec3& p : points) {
        const int32_t first = FindCoincidentVertex(keys.data(), 0, theirs.data(), p, 6);
        // Starts below 0 and past the last record, 5, must give the same answer as those inside.
        for (int32_t start = -2; start < 9; ++start)
            EXPECT_EQ(FindCoincidentVertex(keys.data(), start, theirs.data(), p, 6), first) << start;
    }
    EXPECT_EQ(FindCoincidentVertex(keys.data(), 0, theirs.data(), Vec3{1, 2, 0}, 6), -1);
    EXPECT_EQ(FindCoincidentVertex(nullptr, 0, theirs.data(), Vec3{1, 0, 0}, 6), -1);
}

TEST_F(WeldMapsTest, NonFiniteVerticesMatchNothing) {
    const float nan = std::nanf("");
    const float inf = INFINITY;
    Actor* a = ActorWith("a", {{nan, 0, 0}, {inf, 0, 0}, {0, 0, 0}, {1e30f, 0, 0}});
    Actor* b = ActorWith("b", {{nan, 0, 0}, {inf, 0, 0}, {0, 0, 0}, {1e30f, 0, 0}});
    a->BuildWeldMap(b);
    // The difference of two infinities is NaN, and a comparison with NaN is false, so neither can
    // fall within the tolerance. 1e30 is finite and differs from itself by 0.
    EXPECT_EQ(MapOf(a, 0), (std::vector<int32_t>{-1, -1, 2, 3}));
}

}  // namespace

namespace {

TEST_F(WeldMapsTest, AMapThatCannotGrowIsDroppedNotLeftShort) {
    Actor* a = ActorWith("a", {{0, 0, 0}});
    Actor* b = ActorWith("b", {{0, 0, 0}});
    a->BuildWeldMap(b);
    ASSERT_EQ(MapOf(a, 0), (std::vector<int32_t>{0}));
    FreeGeometry(a->geometry);
    // Going from 1 vertex to 64 forces the map to grow, which is refused within the block below.
    a->geometry = Mesh(std::vector<Vec3>(64, Vec3{0, 0, 0}));
    {
        RefusingArrays refusing;
        a->RebuildWeldMaps();
    }
    // A map left at its old length of 1 would not cover the new mesh, so none is kept; the partner
    // stays listed, which lets the later rebuild make the map anew.
    EXPECT_EQ(a->weldMaps[0], nullptr);
    // The flag outlives the block, so it is cleared before the rebuild that is meant to succeed.
    OutOfMemoryFlag() = 0;
    a->RebuildWeldMaps();
    EXPECT_EQ(MapOf(a, 0), std::vector<int32_t>(64, 0));
}

}  // namespace
