/*
 * Checks two ways of joining vertices, together with the point sort in xyz order. The exact weld
 * joins equal positions and shortens the vertex array, while the near merge joins positions within
 * a small tolerance and renumbers corners but keeps the vertices. Most meshes start as separate
 * triangles in which corner k names vertex k, so the corner list can be read directly as the map
 * from old vertex to new. A slow scan written here serves as the model for the near merge, first
 * on hand-worked cases and then on random clouds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "engine/math/GeometryGroups.h"
#include "engine/math/GeometryWeld.h"
#include "engine/port/DynArray.h"
#include "tests/engine/math/GeometryTestSupport.h"
#include "tests/engine/math/MathTestSupport.h"

namespace {

using GeometryWeldTest = MathTest;

// NaN compares unequal even to itself, so the tests that use it need their own comparison.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Looks up the place behind each corner, so meshes can be compared before and after a renumbering.
// The indices are used without a range check, so the mesh must have no bad corners.
std::vector<Vec3> CornerPositions(const Geometry* g) {
    std::vector<Vec3> out;
    for (int32_t c = 0; c < g->cornerCount; ++c) out.push_back(g->vertices[g->cornerVertexIndices[c]]);
    return out;
}

bool SameBits(const Vec3& a, const Vec3& b) {
    // The comparison is by value, so -0.0 and 0.0 count as the same; two NaNs also count as the
    // same, which a plain == would deny.
    return (a.x == b.x || (std::isnan(a.x) && std::isnan(b.x))) &&
           (a.y == b.y || (std::isnan(a.y) && std::isnan(b.y))) && (a.z == b.z || (std::isnan(a.z) && std::isnan(b.z)));
}

// A mesh of separate triangles over the given points (3 per triangle).
Geometry* TriangleSoup(const std::vector<Vec3>& points) {
    Geometry* g = NewDefaultGeometry();
    int16_t failed = 0;
    // Appending can move the array, so the returned pointer has to replace the old one.
    g->vertices =
        static_cast<Vec3*>(DynArray::Append(g->vertices, points.data(), static_cast<int32_t>(points.size()), &failed));
    // Taking the count from the array keeps the mesh's own count in step with the block.
    g->vertexCount = DynArray::Count(g->vertices);
    // One or two points left over at the end become vertices that no polygon names. With a
    // multiple of three, corner k names vertex k.
    for (int32_t t = 0; t + 2 < static_cast<int32_t>(points.size()); t += 3) AddPolygon(g, {t, t + 1, t + 2});
    return g;
}

TEST_F(GeometryWeldTest, SortPointsOrdersByXThenYThenZ) {
    // Index 5 leads with x = -1. Indices 3, 6 and 7 tie at (0, 1, 4), then z puts 2 after them, y
    // puts 1 after that, and x = 1 puts 0 last before the NaN.
    const Vec3 points[] = {{1, 0, 0},    {0, 2, 0},  {0, 1, 5}, {0, 1, 4},
                           {kNaN, 0, 0}, {-1, 9, 9}, {0, 1, 4}, {-0.0f, 1, 4}};
    Vec3 sorted[8];
    IndexedPoint* pairs = nullptr;
    ASSERT_EQ(SortPointsXYZ(8, points, sorted, &pairs), 0);
    ASSERT_NE(pairs, nullptr);
    ASSERT_EQ(DynArray::Count(pairs), 8);
    // Equal points keep index order (-0.0 equals 0.0); NaN goes last.
    const int32_t expected[] = {5, 3, 6, 7, 2, 1, 0, 4};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pairs[i].index, expected[i]);
        EXPECT_TRUE(SameBits(pairs[i].point, points[expected[i]]));
        EXPECT_TRUE(SameBits(sorted[i], points[expected[i]]));
    }
    // The pair array belongs to the caller, who frees it with the port's own array function.
    DynArray::Free(pairs);

    // A failed sort must also clear the pair pointer, which here still holds the address just
    // freed.
    EXPECT_EQ(SortPointsXYZ(-1, points, sorted, &pairs), -1);
    EXPECT_EQ(pairs, nullptr);
    EXPECT_EQ(SortPointsXYZ(3, nullptr, sorted, nullptr), -1);
    // With a count of zero nothing is read or written, so null pointers are accepted; with a count
    // of 3, null points are an error.
    EXPECT_EQ(SortPointsXYZ(0, nullptr, nullptr, nullptr), 0);
    OutOfMemoryFlag() = 1;
    EXPECT_EQ(SortPointsXYZ(3, points, sorted, &pairs), -1);
}

TEST_F(GeometryWeldTest, WeldJoinsExactlyEqualPositions) {
    struct Case {
        const char* label;
        std::vector<Vec3> points;
        // Vertices expected after the weld. In the NaN case the two NaN points stay separate and
        // the other four form two pairs, giving 2 + 1 + 1 = 4.
        int32_t unique;
    } cases[] = {
        // Two triangles that repeat the two positions of their shared edge.
        {"shared edge", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 4},
        {"1e-7 apart stays apart", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1.0000001f, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 5},
        {"signed zeros weld", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-0.0f, 0, -0.0f}, {1, 1, 0}, {0, 1, 0}}, 4},
        {"NaN never welds", {{kNaN, 0, 0}, {1, 0, 0}, {0, 1, 0}, {kNaN, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 4},
        {"all one point", {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MeshHolder g(TriangleSoup(c.points));
        // Taken before the weld, because the vertex numbers themselves may change and only the
        // positions behind the corners can be compared.
        const std::vector<Vec3> before = CornerPositions(g.get());
        ASSERT_EQ(WeldGeometryVertices(g.get()), 0);
        EXPECT_EQ(g->vertexCount, c.unique);
        // The array must shrink along with the mesh's count, or later code that asks the array for
        // its length would see stale vertices.
        EXPECT_EQ(DynArray::Count(g->vertices), c.unique);
        // Every corner still sits where it sat.
        const std::vector<Vec3> after = CornerPositions(g.get());
        for (size_t k = 0; k < before.size(); ++k) EXPECT_TRUE(SameBits(before[k], after[k])) << k;
        for (int32_t k = 0; k < g->cornerCount; ++k) {
            EXPECT_GE(g->cornerVertexIndices[k], 0);
            EXPECT_LT(g->cornerVertexIndices[k], c.unique);
        }
    }
}

TEST_F(GeometryWeldTest, WeldClosesTheSeamsOfACubeWithSplitFaces) {
    // Each face of the cube has its own four vertices: 24 vertices, 8 places.
    MeshHolder cube(NewCube());
    MeshHolder split(NewDefaultGeometry());
    for (int32_t p = 0; p < cube->polygonCount; ++p) {
        const std::vector<int32_t> corners = Corners(cube.get(), p);
        // The base is read before the four vertices go in, so this face names its own copies and
        // shares none with its neighbours.
        const int32_t base = split->vertexCount;
        for (int32_t v : corners) AddVertices(split.get(), {cube->vertices[v]});
        AddPolygon(split.get(), {base, base + 1, base + 2, base + 3});
    }
    ASSERT_EQ(split->vertexCount, 24);
    ASSERT_EQ(WeldGeometryVertices(split.get()), 0);
    EXPECT_EQ(split->vertexCount, 8);
    // Vertices come out in xyz order; each face names the same places as the cube.
    for (int32_t v = 1; v < 8; ++v) {
        // The order is strict, so this also shows that no two of the remaining vertices share a
        // place.
        const Vec3 &a = split->vertices[v - 1], &b = split->vertices[v];
        EXPECT_TRUE(a.x < b.x || (a.x == b.x && (a.y < b.y || (a.y == b.y && a.z < b.z)))) << v;
    }
    for (int32_t p = 0; p < 6; ++p)
        for (size_t k = 0; k < 4; ++k)
            EXPECT_TRUE(
                VecNear(split->vertices[Corners(split.get(), p)[k]], cube->vertices[Corners(cube.get(), p)[k]], 0.0f));
}

TEST_F(GeometryWeldTest, WeldWithoutRepeatsLeavesTheMeshAsItWas) {
    // Writing the sorted vertices without renumbering the corners would
    // scramble a mesh that has nothing to weld.
    MeshHolder g(TriangleSoup({{5, 0, 0}, {1, 0, 0}, {3, 1, 0}}));
    ASSERT_EQ(WeldGeometryVertices(g.get()), 0);
    // In sorted order this vertex would come last, since the x values run 1, 3, 5. Finding it
    // still first shows the sorted array was not written back.
    EXPECT_TRUE(VecNear(g->vertices[0], Vec3{5, 0, 0}, 0.0f));
    EXPECT_EQ(Corners(g.get(), 0), (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(GeometryWeldTest, WeldLeavesBadCornersOutsideAndFailsCleanly) {
    MeshHolder g(TriangleSoup({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    // The weld brings the count from 6 down to 4. A bad index must not become a valid one on the
    // way, or the corner would silently point at an unrelated vertex.
    g->cornerVertexIndices[1] = 6;  // one past the end
    g->cornerVertexIndices[2] = -3;
    ASSERT_EQ(WeldGeometryVertices(g.get()), 0);
    EXPECT_EQ(g->vertexCount, 4);  // every vertex takes part, named or not
    EXPECT_GE(g->cornerVertexIndices[1], g->vertexCount);
    EXPECT_EQ(g->cornerVertexIndices[2], -3);

    EXPECT_EQ(WeldGeometryVertices(nullptr), -1);
    MeshHolder empty(NewDefaultGeometry());
    EXPECT_EQ(WeldGeometryVertices(empty.get()), 0);

    // Two equal vertices give the weld real work to do. The flag is raised only after the mesh is
    // built, since building it allocates too.
    MeshHolder h(TriangleSoup({{0, 0, 0}, {0, 0, 0}, {0, 1, 0}}));
    OutOfMemoryFlag() = 1;
    // Running out of memory gives -2, apart from the -1 for a null mesh, and leaves the count and
    // the corners untouched.
    EXPECT_EQ(WeldGeometryVertices(h.get()), -2);
    OutOfMemoryFlag() = 0;
    EXPECT_EQ(h->vertexCount, 3);
    EXPECT_EQ(Corners(h.get(), 0), (std::vector<int32_t>{0, 1, 2}));
}

// Stands in for a host's resize operation and records how it was called. Its state is static
// because the weld receives a plain function, which has no object to carry it; a test must
// therefore reset the call count before each use.
struct ResizeLog {
    static inline int calls = 0;
    static inline int32_t lastSize = 0;
    static inline int32_t result = 0;
    static int32_t Resize(void* block, int32_t newSize, void** resized) {
        ++calls;
        lastSize = newSize;
        *resized = block;  // shrinking in place
        // The block is handed back even when the result reports failure, so both outcomes can be
        // tried with the same storage.
        return result;
    }
};

TEST_F(GeometryWeldTest, WeldShrinksSuiteBlocksThroughTheirResize) {
    // The second pass makes the resize fail. The weld still reports success with 4 vertices,
    // because a block that keeps its old size merely has spare room at the end.
    for (int32_t result : {0, -1}) {
        SCOPED_TRACE(result);
        MeshHolder g(TriangleSoup({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
        // A plain block standing in for the suite's: the mesh does not free it.
        Vec3* dyn = g->vertices;
        std::vector<Vec3> block(dyn, dyn + 6);
        g->vertices = block.data();
        // This flag marks the vertices as a block from outside, which sends the shrinking through
        // the resize function instead of the port's array code.
        g->flags |= kGeometryBlockVertices;
        ResizeLog::calls = 0;
        ResizeLog::result = result;
        ASSERT_EQ(WeldGeometryVertices(g.get(), ResizeLog::Resize), 0);
        EXPECT_EQ(ResizeLog::calls, 1);
        // The size passed on is in bytes, not vertices.
        EXPECT_EQ(ResizeLog::lastSize, 4 * static_cast<int32_t>(sizeof(Vec3)));
        EXPECT_EQ(g->vertexCount, 4);
        EXPECT_EQ(g->vertices, block.data());
        // Without a resize operation the block keeps its room.
        g->flags &= ~kGeometryBlockVertices;
        // The mesh must get its own array back before the holder releases it; otherwise the array
        // would be lost, and the mesh would be left pointing into the vector's storage.
        g->vertices = dyn;
    }
}

// The near merge as first described: sort by x, and for each vertex compare
// every later one inside the x window. Equal x keep index order.
std::vector<int32_t> ReferenceTargets(const std::vector<Vec3>& v, const std::vector<Vec3>* attribute) {
    const size_t n = v.size();
    std::vector<int32_t> target(n);
    std::vector<size_t> order(n);
    // Every vertex starts as its own target, so one that matches nothing maps to itself.
    for (size_t i = 0; i < n; ++i) {
        order[i] = i;
        target[i] = static_cast<int32_t>(i);
    }
    // The sort must be stable: with equal x, index order decides which vertex counts as the
    // earlier one, and so which target wins.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return v[a].x < v[b].x; });
    const float tol = kCoincidentTolerance;
    for (size_t s = 0; s < n; ++s) {
        const size_t i = order[s];
        // The x values ascend, so the first vertex outside the window ends the search. The strict
        // comparison also keeps out a pair exactly one tolerance apart in x.
        for (size_t u = s + 1; u < n && std::fabs(v[order[u]].x - v[i].x) < tol; ++u) {
            const size_t j = order[u];
            bool match;
            // With an attribute, both position and attribute must agree, and a difference equal to
            // the tolerance passes, except in x, where the window has already excluded it. Without
            // one, the limits are strict on all axes.
            if (attribute) {
                const std::vector<Vec3>& a = *attribute;
                match = std::fabs(v[i].x - v[j].x) <= tol && std::fabs(v[i].y - v[j].y) <= tol &&
                        std::fabs(v[i].z - v[j].z) <= tol && std::fabs(a[i].x - a[j].x) <= tol &&
                        std::fabs(a[i].y - a[j].y) <= tol && std::fabs(a[i].z - a[j].z) <= tol;
            } else {
                match = std::fabs(v[i].x - v[j].x) < tol && std::fabs(v[i].y - v[j].y) < tol &&
                        std::fabs(v[i].z - v[j].z) < tol;
            }
            // Taking the target of i rather than i itself collapses chains. By the time i is the
            // outer vertex, all earlier ones have been handled and its target is final. A later
            // match overwrites an earlier one.
            if (match) target[j] = target[i];
        }
    }
    return target;
}

TEST_F(GeometryWeldTest, NearMergeJoinsCloseVerticesButKeepsThem) {
    MeshHolder g(TriangleSoup({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1.000005f, 0, 0}, {1, 1, 0}, {0, 1.000005f, 0}}));
    // The value -9 is no vertex number, so an entry that was not written would stand out.
    std::vector<int32_t> map(6, -9);
    ASSERT_EQ(MergeCoincidentVerticesAll(g.get(), nullptr, map.data()), 0);
    EXPECT_EQ(g->vertexCount, 6);
    // Vertex 3 is about 5e-6 from vertex 1, and 5 as far from 2, so both join the earlier one. All
    // six vertices stay in the array.
    EXPECT_EQ(map, (std::vector<int32_t>{0, 1, 2, 1, 4, 2}));
    EXPECT_EQ(Corners(g.get(), 1), (std::vector<int32_t>{1, 4, 2}));
}

TEST_F(GeometryWeldTest, NearMergeFollowsChainsAndAttributes) {
    const float step = 0.6e-5f;  // neighbours match, next-but-one do not
    struct Case {
        const char* label;
        std::vector<Vec3> points;
        std::vector<Vec3> attribute;  // empty: none
        std::vector<int32_t> targets;
    } cases[] = {
        {"chain along x", {{0, 0, 0}, {step, 0, 0}, {2 * step, 0, 0}}, {}, {0, 0, 0}},
        {"chain along y ends at the first in x order", {{0, 2 * step, 0}, {0, step, 0}, {0, 0, 0}}, {}, {0, 0, 0}},
        {"last earlier match wins",
         {{0, 0, 0}, {0, 2 * step, 0}, {0, step, 0}},
         {},
         {0, 1, 1}},  // vertex 2 matches 0 and 1; 1 comes later in index order
        {"apart at the tolerance", {{0, 0, 0}, {kCoincidentTolerance, 0, 0}, {9, 9, 9}}, {}, {0, 1, 2}},
        {"attribute keeps apart", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{0, 0, 1}, {0, 1, 0}, {0, 0, 1}}, {0, 1, 0}},
        {"NaN matches nothing", {{kNaN, 0, 0}, {kNaN, 0, 0}, {0, 0, 0}}, {}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MeshHolder g(TriangleSoup(c.points));
        std::vector<Vec3> attribute = c.attribute;
        const std::vector<Vec3>* reference = attribute.empty() ? nullptr : &attribute;
        // The model is held to the hand-written targets first, since the random test relies on it.
        EXPECT_EQ(ReferenceTargets(c.points, reference), c.targets);
        std::vector<int32_t> map(c.points.size(), -9);
        ASSERT_EQ(MergeCoincidentVertices(g.get(), reference ? attribute.data() : nullptr, nullptr, map.data()), 0);
        // The triangle's corners started as 0, 1, 2, so after the merge they read as the target of
        // each vertex.
        EXPECT_EQ(Corners(g.get(), 0), c.targets);
        // With an attribute the map is not written.
        EXPECT_EQ(map, reference ? std::vector<int32_t>(c.points.size(), -9) : c.targets);
    }
}

TEST_F(GeometryWeldTest, NearMergeMatchesTheWindowScanOnClusteredClouds) {
    // Random clusters at the scale of the tolerance, with many equal x (flat
    // meshes) and exact repeats; the grid must give what the scan gives.
    std::mt19937 random(1234);
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        // Flat rounds and attribute rounds follow different cycles, so they occur apart and also
        // together, as in round 9.
        const bool flat = round % 3 == 0;
        const bool withAttribute = round % 4 == 1;
        std::uniform_int_distribution<int> cell(0, 6);
        std::uniform_real_distribution<float> jitter(-1.2e-5f, 1.2e-5f);
        std::vector<Vec3> points, attribute;
        for (int i = 0; i < 300; ++i) {
            // Clusters lie 2e-5 apart in x with jitter up to 1.2e-5 either way, so points of
            // neighbouring clusters can come close enough to match and form chains.
            const float x = flat ? 0.5f : static_cast<float>(cell(random)) * 2e-5f + jitter(random);
            Vec3 p{x, static_cast<float>(cell(random)) * 1.5e-5f + jitter(random),
                   static_cast<float>(cell(random)) * 1e-5f};
            // Some points repeat an earlier one exactly. Index 0 is left out because there is
            // nothing yet to choose from, and the remainder would divide by zero.
            if (i > 0 && i % 7 == 0) p = points[random() % points.size()];
            points.push_back(p);
            attribute.push_back(Vec3{0, 0, static_cast<float>(cell(random) % 2) * 1e-5f});
        }
        const std::vector<int32_t> expected = ReferenceTargets(points, withAttribute ? &attribute : nullptr);
        MeshHolder g(TriangleSoup(points));
        std::vector<int32_t> map(points.size(), -9);
        ASSERT_EQ(MergeCoincidentVertices(g.get(), withAttribute ? attribute.data() : nullptr, nullptr, map.data()), 0);
        std::vector<int32_t> corners(g->cornerVertexIndices, g->cornerVertexIndices + g->cornerCount);
        EXPECT_EQ(corners, expected);
        if (!withAttribute) {
            EXPECT_EQ(map, expected);
        }
    }
}

TEST_F(GeometryWeldTest, NearMergeInAGroupRenumbersOnlyItsPolygons) {
    MeshHolder g(TriangleSoup({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 5e-6f}, {1, 0, 5e-6f}, {0, 1, 5e-6f}}));
    // This polygon names the same vertices as polygon 1 but stays outside the group. It can keep
    // them only because the near merge does not remove vertices.
    AddPolygon(g.get(), {3, 4, 5});  // a second copy, outside the group
    AddPolygonToGroup(g.get(), "seam", 0);
    AddPolygonToGroup(g.get(), "seam", 1);
    ASSERT_EQ(MergeCoincidentVerticesInGroup(g.get(), nullptr, "seam"), 0);
    EXPECT_EQ(Corners(g.get(), 1), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Corners(g.get(), 2), (std::vector<int32_t>{3, 4, 5}));
    // A missing group renumbers nothing.
    MeshHolder h(TriangleSoup({{0, 0, 0}, {0, 0, 0}, {0, 1, 0}}));
    ASSERT_EQ(MergeCoincidentVerticesInGroup(h.get(), nullptr, "none"), 0);
    EXPECT_EQ(Corners(h.get(), 0), (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(GeometryWeldTest, NearMergeOnAFlatGridWithOneX) {
    // Every vertex has x = 3: a window scan compares all pairs here.
    MeshHolder g(NewDefaultGeometry());
    // Two layers of 60 by 60 make 7200 vertices, so comparing all pairs would take about 26
    // million checks.
    const int32_t side = 60;
    for (int32_t i = 0; i < side; ++i)
        for (int32_t j = 0; j < side; ++j)
            AddVertices(g.get(), {Vec3{3, static_cast<float>(i) * 0.1f, static_cast<float>(j) * 0.1f}});
    // The same grid again, 5e-6 off in z: each copy joins its original.
    for (int32_t i = 0; i < side; ++i)
        for (int32_t j = 0; j < side; ++j)
            AddVertices(g.get(), {Vec3{3, static_cast<float>(i) * 0.1f, static_cast<float>(j) * 0.1f + 5e-6f}});
    // The 7200 vertices divide evenly into triangles, so each one is named by a corner.
    for (int32_t v = 0; v + 2 < g->vertexCount; v += 3) AddPolygon(g.get(), {v, v + 1, v + 2});
    std::vector<int32_t> map(static_cast<size_t>(g->vertexCount));
    ASSERT_EQ(MergeCoincidentVerticesAll(g.get(), nullptr, map.data()), kNearMergeDone);
    const size_t grid = static_cast<size_t>(side * side);
    for (size_t v = 0; v < grid; ++v) {
        EXPECT_EQ(map[v], static_cast<int32_t>(v));
        // The second layer was added in the same loop order, so the copy of vertex v is v + 3600.
        // Grid neighbours are 0.1 apart and cannot match.
        EXPECT_EQ(map[v + grid], static_cast<int32_t>(v));
    }
}

TEST_F(GeometryWeldTest, NearMergeFailsWithoutChangingTheMesh) {
    EXPECT_EQ(MergeCoincidentVertices(nullptr, nullptr, nullptr, nullptr), -1);
    MeshHolder g(TriangleSoup({{0, 0, 0}, {0, 0, 0}, {0, 1, 0}}));
    OutOfMemoryFlag() = 1;
    // The first two vertices would merge if memory allowed, so unchanged corners show that the
    // failure came before any renumbering.
    EXPECT_EQ(MergeCoincidentVerticesAll(g.get(), nullptr, nullptr), -2);
    OutOfMemoryFlag() = 0;
    EXPECT_EQ(Corners(g.get(), 0), (std::vector<int32_t>{0, 1, 2}));
}

}  // namespace
