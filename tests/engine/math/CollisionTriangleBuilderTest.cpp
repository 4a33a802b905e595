/*
 * Checks how polygons are cut into collision triangles and which polygons are left out. Each test
 * fills a fresh geometry with vertices and polygons, runs it through BuildTriangles and compares
 * the flattened result, while the group test also looks at the flags the build leaves on the
 * polygons. A polygon that yields nothing is a normal outcome, so success and an empty result are
 * checked separately.
 */
#include "engine/math/CollisionTriangleBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/math/GeometryGroups.h"
#include "tests/engine/math/GeometryTestSupport.h"
#include "tests/engine/math/MathTestSupport.h"

namespace {

using BuiltTriangles = std::vector<std::array<int32_t, 5>>;  // a, b, c, polygon, own index

// Runs the builder and copies its array into comparable rows, checking on the way that the three
// neighbour fields still hold -1. The array belongs to the caller and is released here with
// delete[].
BuiltTriangles BuildTriangles(Geometry* g, bool* ok = nullptr) {
    CollisionTriangleBuilder builder(g);
    // Starts from a pointer that is neither null nor real, so a build that reports zero triangles
    // without clearing the pointer fails the check below.
    CollisionTriangle* triangles = reinterpret_cast<CollisionTriangle*>(1);
    int32_t count = -1;
    const bool built = builder.Build(triangles, count);
    if (ok) *ok = built;
    BuiltTriangles out;
    for (int32_t i = 0; i < count; ++i) {
        const CollisionTriangle& t = triangles[i];
        EXPECT_EQ(t.neighbourAB, -1);
        EXPECT_EQ(t.neighbourBC, -1);
        EXPECT_EQ(t.neighbourCA, -1);
        out.push_back({t.a, t.b, t.c, t.polygon, t.ownIndex});
    }
    EXPECT_EQ(count == 0, triangles == nullptr);
    delete[] triangles;
    return out;
}

}  // namespace

using CollisionTriangleBuilderTest = MathTest;

TEST_F(CollisionTriangleBuilderTest, QuadAndPentagonGiveFans) {
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 2, 0},
                          {2, 1, 0}});
    AddPolygon(g.get(), {0, 1, 2, 3});
    AddPolygon(g.get(), {4, 5, 6, 7, 8}, kPolygonFaceOutline);
    // Each fan keeps the polygon's first corner and steps through the others, so n corners give n
    // - 2 triangles: two for the quad, three for the pentagon. Own indices run on across polygons,
    // which is why the pentagon starts at 2.
    EXPECT_EQ(BuildTriangles(g.get()), (BuiltTriangles{{0, 1, 2, 0, 0},
                                                       {0, 2, 3, 0, 1},
                                                       {4, 5, 6, 1, 2},
                                                       {4, 6, 7, 1, 3},
                                                       {4, 7, 8, 1, 4}}));
}

TEST_F(CollisionTriangleBuilderTest, BackfacePolygonsGiveNoneAndAreHidden) {
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    AddPolygon(g.get(), {0, 1, 2});
    AddPolygon(g.get(), {0, 2, 3});
    AddPolygonToGroup(g.get(), "skin", 0);
    AddPolygonToGroup(g.get(), "backface", 1);
    // Group membership decides here: polygon 1 gives no triangle, and the build itself sets its
    // hidden flag. Being in a group is not enough, as the one in "skin" is kept and stays visible.
    EXPECT_EQ(BuildTriangles(g.get()), (BuiltTriangles{{0, 1, 2, 0, 0}}));
    EXPECT_EQ(GeometryPolygonAt(g.get(), 0)->flags & kPolygonHidden, 0u);
    EXPECT_EQ(GeometryPolygonAt(g.get(), 1)->flags & kPolygonHidden, kPolygonHidden);
}

TEST_F(CollisionTriangleBuilderTest, PolygonsThatGiveNoTriangles) {
    struct Case {
        const char* label;
        void (*make)(Geometry*);
    };
    const Case cases[] = {
        {"a line", [](Geometry* g) { AddPolygon(g, {0, 1, 2}, kPolygonLine); }},
        {"points", [](Geometry* g) { AddPolygon(g, {0, 1, 2}, kPolygonPoints); }},
        {"a hidden face",
         [](Geometry* g) {
             AddPolygon(g, {0, 1, 2});
             GeometryPolygonAt(g, 0)->flags |= kPolygonHidden;
         }},
        {"a face of two corners", [](Geometry* g) { AddPolygon(g, {0, 1}); }},
        {"a corner naming a missing vertex",
         [](Geometry* g) {
             AddPolygon(g, {0, 1, 2});
             // Only vertices 0 to 2 exist, so index 99 must lead to the polygon being skipped and
             // not to a read past the vertex array.
             g->cornerVertexIndices[2] = 99;
         }},
        {"no polygons", [](Geometry*) {}},
    };
    for (const Case& c : cases) {
        MeshHolder g(NewDefaultGeometry());
        AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
        c.make(g.get());
        // Starts as false, so the check below passes only if the build really returned true.
        bool ok = false;
        EXPECT_TRUE(BuildTriangles(g.get(), &ok).empty()) << c.label;
        EXPECT_TRUE(ok) << c.label;
    }
}
