/*
 * Checks the whole-mesh measuring and moving functions: bounds, scaling, shifting, centring, unit
 * conversion and texture coordinates. A test fills a default mesh by hand, calls the function and
 * compares the vertices or bounds with numbers small enough to work out on paper. The functions
 * change the mesh in place, so the calls inside a test build on each other and their order
 * matters. Null meshes, meshes without vertices and meshes without a texture part are covered
 * beside the ordinary cases.
 */
#include "engine/math/GeometryTransform.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/math/GeometryTestSupport.h"
#include "tests/engine/math/MathTestSupport.h"

namespace {

using GeometryTransformTest = MathTest;

// Slots 0 to 2 hold the minimum x, y, z, slots 3 to 5 the maximum, and slots 6 to 8 the centre.
struct Bounds {
    float v[9];
};

Bounds BoundsOf(const Geometry* g) {
    Bounds b;
    // Filling with 123 first makes an output that the call leaves unwritten show up as a mismatch,
    // which matters for the null and empty meshes where zeros are expected.
    std::fill(b.v, b.v + 9, 123.0f);
    GetGeometryBounds(g, &b.v[0], &b.v[1], &b.v[2], &b.v[3], &b.v[4], &b.v[5], &b.v[6], &b.v[7], &b.v[8]);
    return b;
}

TEST_F(GeometryTransformTest, BoundsOfEmptyAndFullMeshes) {
    MeshHolder g(NewDefaultGeometry());
    const Bounds empty = BoundsOf(g.get());
    for (float v : empty.v) EXPECT_EQ(v, 0.0f);
    for (float v : BoundsOf(nullptr).v) EXPECT_EQ(v, 0.0f);

    // The empty box is inside out, with its minimum above its maximum, so the first ordinary
    // vertex replaces both ends.
    BoundingBox box;
    ExtendBoxByGeometry(g.get(), box);  // nothing to extend by: still the empty box
    EXPECT_EQ(box.minX, 1e24f);
    EXPECT_EQ(box.maxX, -1e24f);
    EXPECT_EQ(box.maxZ, -1e24f);

    AddVertices(g.get(), {{-1, 2, 3}, {4, -5, 6}, {0, 0, -7}});
    const Bounds b = BoundsOf(g.get());
    // The centre is the middle of the extremes, not the average of the vertices: x gives (-1 + 4)
    // / 2 = 1.5 and z gives (-7 + 6) / 2 = -0.5.
    const float expected[9] = {-1, -5, -7, 4, 2, 6, 1.5f, -1.5f, -0.5f};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(b.v[i], expected[i]) << i;
    ExtendBoxByGeometry(g.get(), box);
    EXPECT_EQ(box.minZ, -7.0f);
    EXPECT_EQ(box.maxY, 2.0f);
}

TEST_F(GeometryTransformTest, FaceBoundsSkipLinesAndHiddenPolygons) {
    MeshHolder g(NewDefaultGeometry());
    // Vertex 3 is reached only by the line and vertex 4 only by the hidden polygon, so a 9 or -9
    // in the result would mean one of them was counted.
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {9, 9, 9}, {-9, -9, -9}});
    AddPolygon(g.get(), {0, 1, 2});
    AddPolygon(g.get(), {0, 3}, kPolygonLine);
    AddPolygon(g.get(), {4, 1, 2});
    HidePolygon(g.get(), 2);
    float b[9];
    GetFaceBounds(g.get(), &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7], &b[8]);
    EXPECT_EQ(b[0], 0.0f);
    EXPECT_EQ(b[3], 1.0f);
    EXPECT_EQ(b[4], 1.0f);
    EXPECT_EQ(b[6], 0.5f);
}

TEST_F(GeometryTransformTest, MovingAndScaling) {
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0.1f, 0.2f, 0.3f}, {-3, 4, 5}});
    const Vec3 before = g->vertices[0];
    ScaleGeometry(g.get(), 1.0f);
    // A byte comparison is stricter than a tolerance: scaling by 1 may not disturb even the last
    // bit.
    EXPECT_EQ(std::memcmp(&before, &g->vertices[0], sizeof before), 0);
    ScaleGeometry(g.get(), 2.0f);
    EXPECT_TRUE(VecNear(g->vertices[1], Vec3{-6, 8, 10}, 0.0f));
    TranslateGeometry(g.get(), 1, 1, 1);
    EXPECT_TRUE(VecNear(g->vertices[1], Vec3{-5, 9, 11}, 0.0f));
    // Vertex 0 is at y = 0.2 * 2 + 1 = 1.4 by now, below the other at 9, so the mesh rises by 0.6.
    DropGeometryToFloor(g.get(), 2.0f);
    EXPECT_FLOAT_EQ(g->vertices[0].y, 2.0f);  // the lowest vertex lands at y = 2
    CenterGeometry(g.get());
    const Bounds b = BoundsOf(g.get());
    EXPECT_NEAR(b.v[6], 0.0f, 1e-6f);
    EXPECT_NEAR(b.v[7], 0.0f, 1e-6f);
    EXPECT_NEAR(b.v[8], 0.0f, 1e-6f);
    ScaleGeometry(nullptr, 2.0f);
    TranslateGeometry(nullptr, 1, 1, 1);
}

TEST_F(GeometryTransformTest, NormalizeGeometrySize) {
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0, 0, 0}, {2, 1, 1}, {1, 0.5f, 0}});
    NormalizeGeometrySize(g.get());
    const Bounds b = BoundsOf(g.get());
    // The largest extent, 2 in x, becomes 0.75, so the factor is 0.375 on all axes; y and z span
    // 0.375 around the origin.
    const float expected[6] = {-0.375f, -0.1875f, -0.1875f, 0.375f, 0.1875f, 0.1875f};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(b.v[i], expected[i]) << i;

    // A single point has no extent to divide by, so it must stay where it is, not even centred.
    MeshHolder point(NewDefaultGeometry());
    AddVertices(point.get(), {{3, 4, 5}});
    NormalizeGeometrySize(point.get());
    EXPECT_TRUE(VecNear(point->vertices[0], Vec3{3, 4, 5}, 0.0f));
}

TEST_F(GeometryTransformTest, UnitConversions) {
    MeshHolder g(NewDefaultGeometry());
    // The y and z inputs come out as zero, which scaling alone could not do, so they check the
    // offsets.
    AddVertices(g.get(), {{100, -4.307405f, 0.6555152f}});
    ConvertGeometryUnitsA(g.get());
    EXPECT_NEAR(g->vertices[0].x, 1.595507f, 1e-6f);
    EXPECT_NEAR(g->vertices[0].y, 0.0f, 1e-7f);
    EXPECT_NEAR(g->vertices[0].z, 0.0f, 1e-7f);
    // The first conversion overwrote the vertex, so B needs a fresh one.
    g->vertices[0] = Vec3{100, -4.791225f, 0.5134778f};
    ConvertGeometryUnitsB(g.get());
    EXPECT_NEAR(g->vertices[0].x, 1.631606f, 1e-6f);
    EXPECT_NEAR(g->vertices[0].y, 0.0f, 1e-7f);
    EXPECT_NEAR(g->vertices[0].z, 0.0f, 1e-7f);
}

TEST_F(GeometryTransformTest, TextureBoundsAlwaysHoldTheUnitSquare) {
    MeshHolder g(NewDefaultGeometry());
    float min[2], max[2];
    EXPECT_EQ(GetTextureBounds(g.get(), min, max), -1);  // no texture part
    EXPECT_EQ(GetTextureBounds(nullptr, min, max), -1);
    // These coordinates lie inside the unit square, so the bounds stay at 0 and 1; the later
    // vertex widens them to -0.5 and 2.
    AddTextureVertices(g.get(), {{0.2f, 0.3f}, {0.8f, 0.7f}});
    EXPECT_EQ(GetTextureBounds(g.get(), nullptr, max), -1);
    ASSERT_EQ(GetTextureBounds(g.get(), min, max), 0);
    EXPECT_EQ(min[0], 0.0f);
    EXPECT_EQ(min[1], 0.0f);
    EXPECT_EQ(max[0], 1.0f);
    EXPECT_EQ(max[1], 1.0f);
    AddTextureVertices(g.get(), {{-0.5f, 2.0f}});
    ASSERT_EQ(GetTextureBounds(g.get(), min, max), 0);
    EXPECT_EQ(min[0], -0.5f);
    EXPECT_EQ(max[1], 2.0f);
}

TEST_F(GeometryTransformTest, MirrorTextureCoordinates) {
    MeshHolder g(NewDefaultGeometry());
    // With neither direction asked for, the call succeeds even without a texture part.
    EXPECT_EQ(MirrorTextureCoordinates(g.get(), 0, 0), 0);
    EXPECT_EQ(MirrorTextureCoordinates(g.get(), 1, 0), -1);  // no texture part
    AddTextureVertices(g.get(), {{0.25f, 0.1f}, {0.5f, 0.9f}});
    ASSERT_EQ(MirrorTextureCoordinates(g.get(), 1, 0), 0);
    // Mirroring u maps it to 1 - u, so 0.25 becomes 0.75 while v keeps its value.
    EXPECT_EQ(g->textureData->textureVertices[0].u, 0.75f);
    EXPECT_EQ(g->textureData->textureVertices[0].v, 0.1f);
    ASSERT_EQ(MirrorTextureCoordinates(g.get(), 0, 1), 0);
    EXPECT_FLOAT_EQ(g->textureData->textureVertices[1].v, 0.1f);
}

}  // namespace
