// Real OBJ files from the test models of another project (tinyobjloader,
// MIT licence in tests/data/obj/LICENSE.tinyobjloader). The counts are what
// a careful reading of each file gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/fileio/ObjReader.h"
#include "engine/fileio/OpenStream.h"
#include "tests/engine/fileio/FileIoTestSupport.h"
#include "tests/engine/math/GeometryTestSupport.h"

namespace {

std::string DataPath(const char* file) {
    std::string host = std::string(VORIZ_TEST_DATA) + "/obj/" + file;
    std::string win;
    EXPECT_TRUE(Win32HostToWinPath(host, &win));
    return win;
}

using ObjRealFilesTest = FileIoTest;

TEST_F(ObjRealFilesTest, EveryFileReadsWithTheCountsItHolds) {
    struct Case {
        const char* file;
        int32_t vertices;
        int32_t polygons;
        int32_t corners;
        int32_t textureVertices;  // -1: no texture part
        int32_t vertexNormals;    // the default normal included
        std::vector<std::string> materials;
        std::vector<std::string> groups;
    };
    const Case cases[] = {
        // Faces name normals 113 to 128 of a file without "vn" lines: they
        // fall back to the default normal.
        {"catmark_torus_creases0.obj", 32, 32, 128, 4, 1, {"Preview"}, {}},
        // "o" lines are not groups; the faces of "blue" are commented out, so
        // that material is dropped.
        {"cornell_box.obj", 76, 18, 72, -1, 1, {"white", "light", "green", "red"}, {}},
        {"missing_material_file.obj", 76, 18, 72, -1, 1, {"white", "light", "green", "red"}, {}},
        {"no_material.obj", 76, 18, 72, -1, 1, {"Preview"}, {}},
        {"cube.obj", 8, 6, 24, -1, 1, {"white", "red", "green"},
         {"front", "cube", "back", "right", "top", "left", "bottom"}},
        {"issue-162-smoothing-group.obj", 8, 12, 36, 4, 7, {"test1", "test2"}, {"test1", "test2"}},
        {"leading-decimal-dot-issue-201.obj", 3, 1, 3, -1, 1, {"default"}, {}},
        {"leading-zero-in-exponent-notation-issue-210.obj", 3, 1, 3, -1, 1, {"default"}, {}},
        // The "vn" lines are commented out; the faces' normals fall back.
        {"smoothing-group-two-squares.obj", 6, 2, 7, -1, 1, {"Preview"}, {"all"}},
        {"usemtl-issue-68.obj", 218, 400, 1200, 109, 83, {"Material.001", "Material.003"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        MeshHolder g(LoadObjGeometry(DataPath(c.file).c_str()));
        ASSERT_NE(g.get(), nullptr);
        EXPECT_EQ(g->vertexCount, c.vertices);
        EXPECT_EQ(g->polygonCount, c.polygons);
        EXPECT_EQ(g->cornerCount, c.corners);
        if (c.textureVertices < 0) {
            EXPECT_EQ(g->textureData, nullptr);
        } else {
            ASSERT_NE(g->textureData, nullptr);
            EXPECT_EQ(g->textureData->textureVertexCount, c.textureVertices);
            EXPECT_EQ(g->textureData->texturePolygonCount, c.polygons);
        }
        EXPECT_EQ(g->vertexNormalCount, c.vertexNormals);
        EXPECT_EQ(MaterialNames(g.get()), c.materials);
        EXPECT_EQ(GroupNames(g.get()), c.groups);
        int32_t hidden = 0;
        for (int32_t i = 0; i < g->polygonCount; ++i) hidden += (GeometryPolygonAt(g.get(), i)->flags & kPolygonHidden) != 0 ? 1 : 0;
        EXPECT_EQ(hidden, 0);
        for (int32_t i = 0; i < g->cornerCount; ++i) {
            EXPECT_GE(g->cornerNormalIndices[i], 0);
            EXPECT_LT(g->cornerNormalIndices[i], g->vertexNormalCount);
        }

        // The counting pass sees the same file.
        StreamPtr s(OpenStream(DataPath(c.file).c_str(), kStreamRead, 0));
        ASSERT_NE(s, nullptr);
        int32_t v, k, p, n, t;
        CountObjElements(s.get(), &v, &k, &p, &n, &t);
        EXPECT_EQ(v, c.vertices);
        EXPECT_EQ(p, c.polygons);
        EXPECT_EQ(k, c.corners);
        EXPECT_EQ(n + 1, c.vertexNormals);
        EXPECT_EQ(t, c.textureVertices < 0 ? 0 : c.textureVertices);
    }
}

TEST_F(ObjRealFilesTest, SmoothingGroupsOfIssue162) {
    MeshHolder g(LoadObjGeometry(DataPath("issue-162-smoothing-group.obj").c_str()));
    ASSERT_NE(g.get(), nullptr);
    // s 1, s off, s 3, s 4, s 0, s 6; two faces each.
    const uint32_t masks[] = {2, 2, 0, 0, 8, 8, 16, 16, 0, 0, 64, 64};
    ASSERT_EQ(g->polygonCount, 12);
    for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(+GeometryPolygonAt(g.get(), i)->smoothing, masks[i]) << i;
    // The second group starts with the third face; normals 1 to 6 of the file.
    EXPECT_EQ(+GeometryPolygonAt(g.get(), 2)->material, 1);
    EXPECT_EQ(g->cornerNormalIndices[GeometryPolygonAt(g.get(), 10)->firstCorner], 6);
    EXPECT_EQ(TextureCorners(g.get(), 1), (std::vector<int32_t>{2, 1, 3}));
}

TEST_F(ObjRealFilesTest, NumbersWithLeadingDotsAndExponentZeros) {
    for (const char* file : {"leading-decimal-dot-issue-201.obj", "leading-zero-in-exponent-notation-issue-210.obj"}) {
        SCOPED_TRACE(file);
        MeshHolder g(LoadObjGeometry(DataPath(file).c_str()));
        ASSERT_NE(g.get(), nullptr);
        EXPECT_EQ(g->vertices[0].x, 0.08f);
        EXPECT_EQ(g->vertices[0].y, -70.0f);
        EXPECT_EQ(g->vertices[0].z, -5.532511f);
        EXPECT_EQ(g->vertices[1].x, 0.575869f);
    }
}

}  // namespace
