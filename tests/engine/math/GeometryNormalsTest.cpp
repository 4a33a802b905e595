/*
 * Checks polygon normals, vertex normals and tangents against shapes whose answers can be worked
 * out by hand, and then the functions that reverse polygons. The passes depend on each other: the
 * vertex pass takes the polygon normals as input, and vertex tangents are built from polygon
 * tangents. Polygon normals go into a buffer that the caller sizes by polygon count, while vertex
 * normals come back in a DynArray that can be handed in again for reuse. Reversing and orienting
 * change the corner order in place and mark the normals dirty.
 */
#include "engine/math/GeometryNormals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/port/DynArray.h"
#include "tests/engine/math/GeometryTestSupport.h"
#include "tests/engine/math/MathTestSupport.h"

namespace {

using GeometryNormalsTest = MathTest;

// Each component of a unit vector along a cube's diagonal, and below it each component of one
// halfway between two axes.
const float kInvRoot3 = 1.0f / std::sqrt(3.0f);
const float kInvRoot2 = 1.0f / std::sqrt(2.0f);

// Fills the result with nines first, so a polygon that the pass skips can be told from one that
// got a normal. It uses EXPECT because the ASSERT macros need a function that returns void.
std::vector<Vec3> PolygonNormals(const Geometry* g) {
    std::vector<Vec3> normals(static_cast<size_t>(g->polygonCount), Vec3{9, 9, 9});
    EXPECT_EQ(ComputePolygonNormals(g, normals.data()), 0);
    return normals;
}

TEST_F(GeometryNormalsTest, NewellNormalOfKnownLoops) {
    const Vec3 square[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    Vec3 n{7, 7, 7};
    // The last argument asks for unit length. The square has area 4, so z is 8 without it and 1
    // with it.
    PolygonNormal(square, 4, n, false);
    EXPECT_TRUE(VecNear(n, Vec3{0, 0, 8}, 0.0f));  // twice the area along the normal
    PolygonNormal(square, 4, n, true);
    EXPECT_TRUE(VecNear(n, Vec3{0, 0, 1}, 0.0f));
    // A concave, non-planar loop still gets the dominant direction.
    const Vec3 bent[5] = {{0, 0, 0}, {2, 0, 0.1f}, {2, 2, 0}, {1, 0.5f, -0.1f}, {0, 2, 0}};
    PolygonNormal(bent, 5, n, true);
    EXPECT_GT(n.z, 0.99f);
    Vec3 untouched{7, 7, 7};
    // No corners or no points means the output is left as it was, not zeroed.
    PolygonNormal(square, 0, untouched, true);
    PolygonNormal(nullptr, 4, untouched, true);
    EXPECT_TRUE(VecNear(untouched, Vec3{7, 7, 7}, 0.0f));

    float plane[4];
    const Vec3 raised[3] = {{0, 0, 3}, {1, 0, 3}, {0, 1, 3}};
    // The fourth value is minus the dot product of the normal and a point of the plane: the normal
    // is (0, 0, 1) and z is 3, which gives -3.
    PolygonPlane(raised, 3, plane);
    EXPECT_FLOAT_EQ(plane[2], 1.0f);
    EXPECT_FLOAT_EQ(plane[3], -3.0f);  // z - 3 = 0
}

TEST_F(GeometryNormalsTest, CubeNormals) {
    MeshHolder cube(NewCube());
    const std::vector<Vec3> faces = PolygonNormals(cube.get());
    // Listed in the order of NewCube's polygons: the low and then the high side along z, y and x.
    const Vec3 expected[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (size_t i = 0; i < 6; ++i) EXPECT_TRUE(VecNear(faces[i], expected[i], 1e-7f)) << i;

    // Null as the last argument asks for a new array.
    Vec3* vertex = ComputeVertexNormals(cube.get(), faces.data(), nullptr);
    ASSERT_NE(vertex, nullptr);
    ASSERT_EQ(DynArray::Count(vertex), 8);
    for (int v = 0; v < 8; ++v) {
        const Vec3& p = cube->vertices[v];
        // Coordinates are 0 or 1, and p * 2 - 1 turns them into -1 or 1. The corner (1, 0, 1)
        // therefore points along (1, -1, 1), scaled to unit length.
        const Vec3 outward{(p.x * 2 - 1) * kInvRoot3, (p.y * 2 - 1) * kInvRoot3, (p.z * 2 - 1) * kInvRoot3};
        EXPECT_TRUE(VecNear(vertex[v], outward, 1e-6f)) << v;
    }
    // The array is reused on the next frame.
    Vec3* again = ComputeVertexNormals(cube.get(), faces.data(), vertex);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(VecNear(again[6], Vec3{kInvRoot3, kInvRoot3, kInvRoot3}, 1e-6f));
    // Only the newest pointer is freed: the earlier one was handed over in the second call, so
    // freeing it as well would be a double free.
    DynArray::Free(again);
}

TEST_F(GeometryNormalsTest, LinesAndPointsInThePolygonPass) {
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {5, 5, 5}});
    AddPolygon(g.get(), {0, 1, 2}, kPolygonLine);
    AddPolygon(g.get(), {3}, kPolygonPoints);
    AddPolygon(g.get(), {0, 1}, kPolygonFace);  // a face of two corners gets nothing
    const std::vector<Vec3> normals = PolygonNormals(g.get());
    EXPECT_TRUE(VecNear(normals[0], Vec3{0, 0, 1}, 0.0f));
    EXPECT_TRUE(VecNear(normals[1], Vec3{0, 0, 1}, 0.0f));
    // The nines are still there, so the pass skipped this polygon instead of writing a default.
    EXPECT_TRUE(VecNear(normals[2], Vec3{9, 9, 9}, 0.0f));
}

TEST_F(GeometryNormalsTest, PolylineVertexDirections) {
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {4, 4, 4}, {7, 7, 7}});
    AddPolygon(g.get(), {0, 1, 2}, kPolygonLine);
    AddPolygon(g.get(), {3}, kPolygonLine);  // one corner: (0, 0, 1)
    const std::vector<Vec3> faces = PolygonNormals(g.get());
    Vec3* normals = ComputeVertexNormals(g.get(), faces.data(), nullptr);
    ASSERT_NE(normals, nullptr);
    // For a polyline the vertices get directions along the line, not normals across it. An end
    // takes its only segment, and the middle vertex lies halfway between (1, 0, 0) and (0, 1, 0).
    EXPECT_TRUE(VecNear(normals[0], Vec3{1, 0, 0}, 1e-7f));
    EXPECT_TRUE(VecNear(normals[1], Vec3{kInvRoot2, kInvRoot2, 0}, 1e-7f));
    EXPECT_TRUE(VecNear(normals[2], Vec3{0, 1, 0}, 1e-7f));
    EXPECT_TRUE(VecNear(normals[3], Vec3{0, 0, 1}, 0.0f));
    EXPECT_TRUE(VecNear(normals[4], Vec3{0, 0, 1}, 0.0f));  // used by nothing
    DynArray::Free(normals);
}

TEST_F(GeometryNormalsTest, FacingAgainstTheFixedEye) {
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    AddPolygon(g.get(), {0, 1, 2});  // counter-clockwise from +z: faces the eye
    AddPolygon(g.get(), {0, 2, 1});  // clockwise: faces away
    AddPolygon(g.get(), {0, 1, 2}, kPolygonLine);
    // Set beforehand to show that the pass clears the flag on a line, and does not merely leave it
    // unset.
    GeometryPolygonAt(g.get(), 2)->flags |= kPolygonFacesAway;
    std::vector<Vec3> normals(3, Vec3{9, 9, 9});
    ASSERT_EQ(ComputePolygonNormalsAndFacing(g.get(), normals.data()), 0);
    EXPECT_EQ(GeometryPolygonAt(g.get(), 0)->flags & kPolygonFacesAway, 0u);
    EXPECT_EQ(GeometryPolygonAt(g.get(), 1)->flags & kPolygonFacesAway, kPolygonFacesAway);
    EXPECT_EQ(GeometryPolygonAt(g.get(), 2)->flags & kPolygonFacesAway, 0u);
    EXPECT_TRUE(VecNear(normals[0], Vec3{0, 0, 1}, 0.0f));
    EXPECT_TRUE(VecNear(normals[1], Vec3{0, 0, -1}, 0.0f));
    EXPECT_TRUE(VecNear(normals[2], Vec3{9, 9, 9}, 0.0f));  // lines get no normal
    EXPECT_TRUE(IsPolygonFacingPositiveZ(g.get(), 0));
    EXPECT_FALSE(IsPolygonFacingPositiveZ(g.get(), 1));
    // An index past the three polygons gives false.
    EXPECT_FALSE(IsPolygonFacingPositiveZ(g.get(), 5));
}

TEST_F(GeometryNormalsTest, ScratchFailureIsReported) {
    MeshHolder cube(NewCube());
    std::vector<Vec3> normals(6);
    OutOfMemoryFlag() = 1;
    EXPECT_EQ(ComputePolygonNormals(cube.get(), normals.data()), -1);
    EXPECT_EQ(ComputePolygonNormalsAndFacing(cube.get(), normals.data()), -1);
    // This function returns an array, so it reports failure as null where the two above return -1.
    EXPECT_EQ(ComputeVertexNormals(cube.get(), normals.data(), nullptr), nullptr);
    EXPECT_EQ(ComputePolygonNormals(nullptr, normals.data()), -1);
}

TEST_F(GeometryNormalsTest, VertexNormalsOfANullMesh) {
    Vec3* reuse = static_cast<Vec3*>(DynArray::Create(4, sizeof(Vec3), 0));
    // The last argument decides what happens to the reuse array when there is no mesh. If it is
    // not null, the array comes back and still belongs to the caller; if it is null, the array is
    // freed. The freeing call has to come last, as the pointer is dead after it.
    int selector = 0;
    EXPECT_EQ(ComputeVertexNormalsEx(nullptr, nullptr, reuse, &selector), reuse);  // given back
    EXPECT_EQ(ComputeVertexNormalsEx(nullptr, nullptr, reuse, nullptr), nullptr);  // freed
}

// A unit quad in the xy plane whose texture coordinates follow x and y.
Geometry* NewTexturedQuad() {
    Geometry* g = NewDefaultGeometry();
    // The fifth vertex belongs to no polygon, so the tests can see the default normal and
    // tangents.
    AddVertices(g, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}});
    AddTextureVertices(g, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    AddTexturedPolygon(g, {0, 1, 2, 3}, {0, 1, 2, 3});
    return g;
}

TEST_F(GeometryNormalsTest, TangentsFollowTheTextureDirections) {
    MeshHolder g(NewTexturedQuad());
    AddPolygon(g.get(), {0, 1, 2});  // its texture polygon has no corners: zeros
    TangentPair* tangents = ComputePolygonTangents(g.get());
    ASSERT_NE(tangents, nullptr);
    ASSERT_EQ(DynArray::Count(tangents), 2);
    // The first three corners: a triangle whose texture centre is (2/3, 1/3).
    EXPECT_GT(tangents[0].u.x, 0.9f);
    EXPECT_GT(tangents[0].v.y, 0.9f);
    // The quad is flat in z and its texture coordinates equal x and y, so u follows x, v follows
    // y, and neither should lean out of the plane.
    EXPECT_NEAR(tangents[0].u.z, 0.0f, 1e-7f);
    EXPECT_TRUE(VecNear(tangents[1].u, Vec3{}, 0.0f));

    std::vector<Vec3> faces = PolygonNormals(g.get());
    // The caller provides the tangent buffer, one pair per vertex, whereas the function allocates
    // the normals itself when given a null pointer.
    std::vector<TangentPair> vertexTangents(static_cast<size_t>(g->vertexCount));
    Vec3* normals = nullptr;
    // Returns 1 for success and 0 for failure, unlike the polygon passes, where 0 is success.
    ASSERT_EQ(ComputeVertexNormalsAndTangents(g.get(), faces.data(), &normals, tangents, vertexTangents.data()), 1);
    ASSERT_NE(normals, nullptr);
    EXPECT_TRUE(VecNear(normals[0], Vec3{0, 0, 1}, 1e-7f));
    // The direction may lean a little, so x gets a wide tolerance, but the length has to be 1
    // almost exactly. Leaving z out of the length is fine for a flat quad.
    EXPECT_NEAR(vertexTangents[0].u.x, 1.0f, 0.1f);
    EXPECT_NEAR(std::sqrt(vertexTangents[0].u.x * vertexTangents[0].u.x + vertexTangents[0].u.y * vertexTangents[0].u.y),
                1.0f, 1e-6f);
    // Vertex 4 is used by nothing.
    EXPECT_TRUE(VecNear(normals[4], Vec3{0, 0, 1}, 0.0f));
    EXPECT_TRUE(VecNear(vertexTangents[4].u, Vec3{1, 0, 0}, 0.0f));
    EXPECT_TRUE(VecNear(vertexTangents[4].v, Vec3{0, 1, 0}, 0.0f));

    // Without tangent output it is the plain vertex pass, reusing the array.
    ASSERT_EQ(ComputeVertexNormalsAndTangents(g.get(), faces.data(), &normals, nullptr, nullptr), 1);
    EXPECT_TRUE(VecNear(normals[1], Vec3{0, 0, 1}, 1e-7f));
    // One free is enough, as the second pass wrote into the same array.
    DynArray::Free(normals);
    DynArray::Free(tangents);

    normals = nullptr;
    EXPECT_EQ(ComputeVertexNormalsAndTangents(nullptr, faces.data(), &normals, nullptr, nullptr), 0);
    EXPECT_EQ(normals, nullptr);
    MeshHolder plain(NewCube());
    EXPECT_EQ(ComputePolygonTangents(plain.get()), nullptr);  // no texture part
}

TEST_F(GeometryNormalsTest, ReverseAllPolygons) {
    MeshHolder g(NewTexturedQuad());
    const int32_t normals[3] = {1, 2, 3};
    const int32_t corners[3] = {0, 1, 2};
    AddGeometryPolygon(g.get(), corners, 3, nullptr, 0, kPolygonFace, nullptr, 0, normals, 0);
    // Cleared here so that the last check proves it was the reversal that marked the normals
    // dirty.
    ClearGeometryNormalsDirty(g.get());
    int32_t largest = 0;
    // Reversal is told the largest corner count, so this has to run first. The quad sets it to 4.
    ASSERT_EQ(GetMaxPolygonCorners(g.get(), &largest), 0);
    EXPECT_EQ(largest, 4);
    EXPECT_EQ(GetMaxPolygonCorners(g.get(), nullptr), -1);
    ASSERT_EQ(ReverseAllPolygons(g.get(), largest), 0);
    EXPECT_EQ(Corners(g.get(), 0), (std::vector<int32_t>{3, 2, 1, 0}));
    EXPECT_EQ(Corners(g.get(), 1), (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(TextureCorners(g.get(), 0), (std::vector<int32_t>{3, 2, 1, 0}));
    // The triangle's corners follow the quad's four, at 4 to 6. Its normal indices 1, 2, 3 become
    // 3, 2, 1, so each normal stays with its vertex.
    EXPECT_EQ(g->cornerNormalIndices[4], 3);
    EXPECT_EQ(g->cornerNormalIndices[6], 1);
    EXPECT_EQ(AreGeometryNormalsDirty(g.get()), 1);
}

TEST_F(GeometryNormalsTest, OrientPolygonsToNormals) {
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    AddPolygon(g.get(), {0, 1, 2});  // face normal +z
    AddPolygon(g.get(), {0, 2, 1});  // face normal -z
    const Vec3 up[1] = {{0, 0, 1}};
    // One entry for each of the six corners, all pointing at the single normal in up.
    const int32_t toUp[6] = {0, 0, 0, 0, 0, 0};
    // Without the normals or their indices the function returns 1, and the corner checks below
    // show that the mesh was left alone.
    EXPECT_EQ(OrientPolygonsToNormals(g.get(), 3, 1, nullptr, toUp), 1);
    EXPECT_EQ(OrientPolygonsToNormals(g.get(), 3, 1, up, nullptr), 1);
    // Corners taken backwards (c, b, a): the face normal is (b - a) x (c - a),
    // the usual counter-clockwise normal.
    ASSERT_EQ(OrientPolygonsToNormals(g.get(), 3, 0, up, toUp), 0);
    // This polygon already agrees with its normals and stays as it is, while the next one faces
    // away and is turned from 0, 2, 1 to 1, 2, 0.
    EXPECT_EQ(Corners(g.get(), 0), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Corners(g.get(), 1), (std::vector<int32_t>{1, 2, 0}));  // reversed
    EXPECT_EQ(AreGeometryNormalsDirty(g.get()), 1);
    // Corners in order flip the test: both turn over.
    ASSERT_EQ(OrientPolygonsToNormals(g.get(), 3, 1, up, toUp), 0);
    // Starts from the result of the first call, where both polygons face +z. The reversed test
    // sees both as wrong, so 0, 1, 2 becomes 2, 1, 0 and 1, 2, 0 becomes 0, 2, 1.
    EXPECT_EQ(Corners(g.get(), 0), (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(Corners(g.get(), 1), (std::vector<int32_t>{0, 2, 1}));
}

}  // namespace
