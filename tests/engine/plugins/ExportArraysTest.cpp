/*
 * Pins the answers of the export arrays: -1 for an array that was not reserved, -2 for one that is
 * full, 0 for success. Reserve takes the room for vertices, texture coordinates and triangles, and
 * a triangle count of -1 leaves those records out. Texture indices are set first and wait for the
 * next triangle added.
 */
#include "engine/plugins/ExportArrays.h"

#include <gtest/gtest.h>

namespace {

TEST(ExportArraysTest, AbsentArraysAnswerMinusOne) {
    ExportArrays a;
    const Vec3 v{1, 2, 3};
    const TextureVertex uv{0.5f, 0.5f};
    const int32_t corners[3] = {0, 1, 2};
    EXPECT_EQ(a.AddExportVertices(1, &v), -1);
    EXPECT_EQ(a.AddExportVertices(0, &v), 0);  // a count of 0 succeeds at once
    EXPECT_EQ(a.AddExportNormals(1, &v), -1);
    EXPECT_EQ(a.AddExportTexCoords(1, &uv), -1);
    EXPECT_EQ(a.AddExportTriangle(0, corners, 0), -1);
    EXPECT_EQ(a.SetExportTriangleUVs(0, corners, 3), -1);
    // Without triangle records (polygon mode) the others are there.
    ASSERT_TRUE(a.Reserve(2, 1, -1));
    EXPECT_EQ(a.AddExportVertices(1, &v), 0);
    EXPECT_EQ(a.AddExportTriangle(0, corners, 0), -1);
}

TEST(ExportArraysTest, FullArraysAnswerMinusTwoAndKeepWhatTheyHold) {
    ExportArrays a;
    ASSERT_TRUE(a.Reserve(3, 1, 1));
    const Vec3 v[3] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    EXPECT_EQ(a.AddExportVertices(2, v), 0);
    // Two held and two more make 4 in room for 3. The call is refused whole, so the count stays 2
    // and the free slot still takes v[2].
    EXPECT_EQ(a.AddExportVertices(2, v), -2);
    EXPECT_EQ(a.vertices.count, 2);
    EXPECT_EQ(a.AddExportVertices(1, v + 2), 0);
    EXPECT_EQ(a.vertices.items[2].x, 3.0f);
    const int32_t corners[3] = {0, 1, 2};
    EXPECT_EQ(a.AddExportTriangle(0, corners, 0), 0);
    EXPECT_EQ(a.AddExportTriangle(0, corners, 0), -2);
    EXPECT_EQ(a.SetExportTriangleUVs(0, corners, 3), -2);  // no next record to take them
}

TEST(ExportArraysTest, TrianglesTakeBasesObjectMaterialAndPendingTextureIndices) {
    ExportArrays a;
    ASSERT_TRUE(a.Reserve(0, 0, 3));
    a.currentObject = 1;
    a.materialBase = 4;
    const int32_t corners[3] = {0, 2, 3};
    const int32_t uvs[3] = {5, 6, 7};
    // Only 2 of the 3 indices are given, so the third corner must come out as 0.
    ASSERT_EQ(a.SetExportTriangleUVs(10, uvs, 2), 0);
    ASSERT_EQ(a.AddExportTriangle(100, corners, 2), 0);
    ASSERT_EQ(a.AddExportTriangle(100, corners, 0), 0);  // no texture indices: 0, 0, 0
    const TriangleIndexRecord& first = a.triangles.items[0];
    EXPECT_EQ(first.object, 2);
    // materialBase 4, plus the argument 2, plus 1, since records count materials from 1.
    EXPECT_EQ(first.material, 4 + 2 + 1);
    EXPECT_EQ(first.vertices[1], 102);
    EXPECT_EQ(first.normals[2], 103);
    // (5 + 10, 6 + 10) for the two corners given, 0 for the third.
    EXPECT_EQ(first.texCoords[0], 15);
    EXPECT_EQ(first.texCoords[1], 16);
    EXPECT_EQ(first.texCoords[2], 0);
    const TriangleIndexRecord& second = a.triangles.items[1];
    // The pending indices were used up by the first triangle.
    EXPECT_EQ(second.material, 5);
    EXPECT_EQ(second.texCoords[0], 0);
    EXPECT_EQ(second.texCoords[1], 0);
}

TEST(ExportArraysTest, TextureRangeStartsAtZeroToOne) {
    ExportArrays a;
    ASSERT_TRUE(a.Reserve(0, 2, -1));
    // (0.2, 0.1) and (0.5, 1.5): u stays 0..1, v widens to 0..1.5.
    const TextureVertex uvs[2] = {{0.2f, 0.1f}, {0.5f, 1.5f}};
    ASSERT_EQ(a.AddExportTexCoords(2, uvs), 0);
    EXPECT_EQ(a.minU, 0.0f);
    EXPECT_EQ(a.maxU, 1.0f);
    EXPECT_EQ(a.minV, 0.0f);
    EXPECT_EQ(a.maxV, 1.5f);
    // Free also puts the texture range back to 0..1.
    a.Free();
    EXPECT_EQ(a.maxV, 1.0f);
    EXPECT_EQ(a.texCoords.items, nullptr);
}

}  // namespace
