#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/math/GeometryExtract.h"
#include "engine/math/GeometryGroups.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/port/DynArray.h"
#include "tests/engine/math/GeometryTestSupport.h"
#include "tests/engine/math/MathTestSupport.h"

namespace {

using GeometryExtractTest = MathTest;

// A strip of four triangles over six vertices, with texture coordinates,
// normals, two groups ("left": polygons 0 and 1, "right": 2 and 3, "all":
// every polygon) and two materials.
//
//   3---4---5
//   | \ | \ |
//   0---1---2
Geometry* NewStrip() {
    Geometry* g = NewGeometry(64);
    AddVertices(g, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}});
    AddTextureVertices(g, {{0, 0}, {0.5f, 0}, {1, 0}, {0, 1}, {0.5f, 1}, {1, 1}});
    const Vec3 normals[2] = {{0, 0, 1}, {0, 0, -1}};
    int16_t failed = 0;
    g->vertexNormals = static_cast<Vec3*>(DynArray::Append(g->vertexNormals, normals, 2, &failed));
    g->vertexNormalCount = 3;
    const int32_t tri[4][3] = {{0, 1, 3}, {1, 4, 3}, {1, 2, 4}, {2, 5, 4}};
    const int32_t nrm[4][3] = {{1, 1, 1}, {1, 1, 1}, {2, 2, 2}, {2, 2, 2}};
    const int32_t red = FindOrAddGeometryMaterial(g, "red");
    const int32_t blue = FindOrAddGeometryMaterial(g, "blue");
    for (int i = 0; i < 4; ++i)
        AddGeometryPolygon(g, tri[i], 3, tri[i], 3, kPolygonFace, nullptr, i < 2 ? red : blue, nrm[i], 1u << i);
    for (int i = 0; i < 4; ++i) {
        g->polygonNormals[i] = Vec3{0, 0, static_cast<float>(i)};
        AddPolygonToGroup(g, i < 2 ? "left" : "right", i);
        AddPolygonToGroup(g, "all", i);
    }
    int32_t word = 0;
    FindOrAddGeometryGroup(g, "unused", &word);
    return g;
}

TEST_F(GeometryExtractTest, TwoTrianglesSharingAnEdge) {
    MeshHolder strip(NewStrip());
    struct Case {
        const char* group;
        bool same;
        std::vector<Vec3> vertices;
        std::vector<std::vector<int32_t>> corners;
        std::vector<std::string> groups;
        int32_t capacity;
    } cases[] = {
        {"left", false, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}}, {}, 32},
        {"right", false, {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {2, 1, 0}}, {{0, 1, 2}, {1, 3, 2}}, {}, 32},
        // Same capacity keeps the groups still in use, in their slots.
        {"left", true, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}}, {"left", "all"}, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + (c.same ? " same" : ""));
        MeshHolder part(ExtractGeometryGroup(strip.get(), c.group, c.same));
        ASSERT_NE(part.get(), nullptr);
        EXPECT_EQ(part->groupCapacity, c.capacity);
        ASSERT_EQ(part->vertexCount, 4);
        EXPECT_EQ(part->cornerCount, 6);
        ASSERT_EQ(part->polygonCount, 2);
        for (size_t v = 0; v < 4; ++v) EXPECT_TRUE(VecNear(part->vertices[v], c.vertices[v], 0.0f)) << v;
        for (size_t p = 0; p < 2; ++p) {
            EXPECT_EQ(Corners(part.get(), static_cast<int32_t>(p)), c.corners[p]);
            // Texture corners went through the same compaction as the vertices here.
            EXPECT_EQ(TextureCorners(part.get(), static_cast<int32_t>(p)), c.corners[p]);
        }
        EXPECT_EQ(GroupNames(part.get()), c.groups);
        EXPECT_EQ(part->textureData->textureVertexCount, 4);
        EXPECT_EQ(part->textureData->textureCornerCount, 6);
        // Only the vertex normal the group uses is left, and corners name it.
        EXPECT_EQ(part->vertexNormalCount, 1);
        for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(part->cornerNormalIndices[k], 0);
        // Materials are kept whole; polygons keep theirs, their smoothing and normal.
        EXPECT_EQ(part->materialCount, 2);
        const int32_t offset = std::strcmp(c.group, "right") == 0 ? 2 : 0;
        for (int32_t p = 0; p < 2; ++p) {
            const GeometryPolygon* q = GeometryPolygonAt(part.get(), p);
            EXPECT_EQ(+q->material, offset / 2);
            EXPECT_EQ(+q->smoothing, 1u << (p + offset));
            EXPECT_EQ(part->polygonNormals[p].z, static_cast<float>(p + offset));
        }
    }
}

TEST_F(GeometryExtractTest, MissingGroupsAndBadPolygons) {
    MeshHolder strip(NewStrip());
    EXPECT_EQ(ExtractGeometryGroup(strip.get(), "nope", false), nullptr);
    EXPECT_EQ(ExtractGeometryGroup(strip.get(), " left", false), nullptr);  // not normalised
    EXPECT_EQ(ExtractGeometryGroup(nullptr, "left", false), nullptr);
    EXPECT_EQ(ExtractGeometryGroup(strip.get(), nullptr, false), nullptr);

    // A hidden polygon stays hidden; one whose corners lie outside the corner
    // array is left out instead of being read.
    HidePolygon(strip.get(), 0);
    GeometryPolygonAt(strip.get(), 1)->firstCorner = 11;
    MeshHolder part(ExtractGeometryGroup(strip.get(), "left", false));
    ASSERT_NE(part.get(), nullptr);
    ASSERT_EQ(part->polygonCount, 1);
    EXPECT_NE(GeometryPolygonAt(part.get(), 0)->flags & kPolygonHidden, 0u);
    EXPECT_EQ(part->vertexCount, 3);

    MeshHolder again(NewStrip());
    OutOfMemoryFlag() = 1;
    EXPECT_EQ(ExtractGeometryGroup(again.get(), "left", false), nullptr);
}

// A list of polygons in any order: the polygons in list order, the vertices
// they use in their old order; indices outside the mesh are skipped.
TEST_F(GeometryExtractTest, ListedPolygonsInTheirOrder) {
    MeshHolder strip(NewStrip());
    const int32_t list[] = {3, -1, 0, 4};
    MeshHolder part(ExtractGeometryPolygons(strip.get(), list, 4, true));
    ASSERT_NE(part.get(), nullptr);
    ASSERT_EQ(part->polygonCount, 2);
    // Vertices 0, 1, 2, 3, 4, 5 used by triangles (2 5 4) and (0 1 3): all
    // six, in their old order.
    EXPECT_EQ(part->vertexCount, 6);
    EXPECT_EQ(Corners(part.get(), 0), (std::vector<int32_t>{2, 5, 4}));
    EXPECT_EQ(Corners(part.get(), 1), (std::vector<int32_t>{0, 1, 3}));
    EXPECT_EQ(part->polygonNormals[0].z, 3.0f);
    EXPECT_EQ(GroupNames(part.get()), (std::vector<std::string>{"left", "all", "right"}));  // slot order
    EXPECT_EQ(part->vertexNormalCount, 2);  // normals 1 and 2, as 0 and 1

    // The same as the group's extraction for the group's members.
    const int32_t right[] = {2, 3};
    MeshHolder listed(ExtractGeometryPolygons(strip.get(), right, 2, false));
    MeshHolder grouped(ExtractGeometryGroup(strip.get(), "right", false));
    ASSERT_EQ(listed->vertexCount, grouped->vertexCount);
    for (int32_t v = 0; v < listed->vertexCount; ++v)
        EXPECT_TRUE(VecNear(listed->vertices[v], grouped->vertices[v], 0.0f)) << v;
    for (int32_t p = 0; p < 2; ++p) EXPECT_EQ(Corners(listed.get(), p), Corners(grouped.get(), p));

    MeshHolder none(ExtractGeometryPolygons(strip.get(), nullptr, 0, false));
    ASSERT_NE(none.get(), nullptr);
    EXPECT_EQ(none->polygonCount, 0);
    EXPECT_EQ(none->vertexCount, 0);
    EXPECT_EQ(ExtractGeometryPolygons(nullptr, list, 4, false), nullptr);
    EXPECT_EQ(ExtractGeometryPolygons(strip.get(), nullptr, 2, false), nullptr);
}

// Only the groups the taken polygons belong to: the same polygons, vertices
// and memberships as with the source's capacity, the names packed from slot 0
// in their old slot order ("left" 0, "all" 1, "right" 2, "unused" 3 in the
// source; polygon 3 is in right and all, polygon 0 in left and all).
TEST_F(GeometryExtractTest, ListedPolygonsWithTheirGroupsOnly) {
    MeshHolder strip(NewStrip());
    const int32_t list[] = {3, -1, 0, 4};
    MeshHolder wide(ExtractGeometryPolygons(strip.get(), list, 4, true));
    MeshHolder part(ExtractGeometryPolygonsWithTheirGroups(strip.get(), list, 4));
    ASSERT_NE(part.get(), nullptr);
    EXPECT_EQ(part->groupCapacity, 32);
    EXPECT_EQ(GroupNames(part.get()), GroupNames(wide.get()));
    ASSERT_EQ(part->polygonCount, 2);
    EXPECT_EQ(part->vertexCount, wide->vertexCount);
    const std::vector<std::vector<std::string>> memberships = {{"right", "all"}, {"left", "all"}};
    for (int32_t p = 0; p < 2; ++p) {
        EXPECT_EQ(Corners(part.get(), p), Corners(wide.get(), p));
        std::vector<std::string> names;
        const GroupSetSlots set = GetGeometryGroupSet(part.get(), GeometryPolygonAt(part.get(), p)->groupSet);
        for (int32_t k = 0; k < set.count; ++k) names.emplace_back(part->groupNames[set.slots[k]].name);
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected = memberships[static_cast<size_t>(p)];
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected) << p;
    }

    // A polygon in no group, and no polygons at all: an empty table of 32.
    GeometryPolygonAt(strip.get(), 1)->groupSet = kNoGroupSet;
    const int32_t loose[] = {1};
    MeshHolder bare(ExtractGeometryPolygonsWithTheirGroups(strip.get(), loose, 1));
    ASSERT_NE(bare.get(), nullptr);
    EXPECT_EQ(bare->groupCapacity, 32);
    EXPECT_TRUE(GroupNames(bare.get()).empty());
    EXPECT_EQ(+GeometryPolygonAt(bare.get(), 0)->groupSet, kNoGroupSet);
    MeshHolder none(ExtractGeometryPolygonsWithTheirGroups(strip.get(), nullptr, 0));
    ASSERT_NE(none.get(), nullptr);
    EXPECT_EQ(none->polygonCount, 0);
    EXPECT_EQ(ExtractGeometryPolygonsWithTheirGroups(nullptr, list, 4), nullptr);
}

// Forty groups used out of a table of 96: the capacity rounds up to 64.
TEST_F(GeometryExtractTest, TheirGroupsOnlyRoundToWholeWords) {
    MeshHolder g(NewGeometry(96));
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const int32_t tri[3] = {0, 1, 2};
    std::vector<int32_t> all;
    for (int32_t i = 0; i < 90; ++i) {
        AddGeometryPolygon(g.get(), tri, 3, nullptr, 0, kPolygonFace, nullptr, 0, nullptr, 0);
        AddPolygonToGroup(g.get(), ("g" + std::to_string(i)).c_str(), i);
        if (i % 2 == 1 && all.size() < 40) all.push_back(i);
    }
    MeshHolder part(ExtractGeometryPolygonsWithTheirGroups(g.get(), all.data(), static_cast<int32_t>(all.size())));
    ASSERT_NE(part.get(), nullptr);
    EXPECT_EQ(part->groupCapacity, 64);
    for (int32_t k = 0; k < 40; ++k) {
        EXPECT_STREQ(part->groupNames[k].name, ("g" + std::to_string(2 * k + 1)).c_str()) << k;
        EXPECT_TRUE(IsPolygonInGroupSlot(part.get(), GeometryPolygonAt(part.get(), k), k)) << k;
    }
    EXPECT_EQ(part->groupNames[40].name[0], '\0');
}

TEST_F(GeometryExtractTest, CompactDropsWhatNoCornerUses) {
    struct Case {
        const char* label;
        bool dropVertices, dropTexture;
        int32_t vertices, normals, textureVertices, textureCorners;
    } cases[] = {
        {"everything", true, true, 3, 1, 3, 3},
        {"vertices kept", false, true, 6, 1, 3, 3},
        {"texture kept", true, false, 3, 1, 6, 12},
        {"only normals", false, false, 6, 1, 6, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MeshHolder g(NewStrip());
        // Keep polygon 2 only; the others lose their corners and texture corners.
        for (int32_t p : {0, 1, 3}) {
            GeometryPolygonAt(g.get(), p)->cornerCount = 0;
            g->textureData->texturePolygons[p].cornerCount = 0;
        }
        // Polygon 2's corners are at positions 6..8: move them to the front.
        for (int32_t k = 0; k < 3; ++k) {
            g->cornerVertexIndices[k] = g->cornerVertexIndices[6 + k];
            g->cornerNormalIndices[k] = g->cornerNormalIndices[6 + k];
        }
        g->cornerVertexIndices = static_cast<int32_t*>(DynArray::Resize(g->cornerVertexIndices, 3));
        g->cornerNormalIndices = static_cast<int32_t*>(DynArray::Resize(g->cornerNormalIndices, 3));
        g->cornerCount = 3;
        GeometryPolygonAt(g.get(), 2)->firstCorner = 0;
        const Vec3 before[3] = {g->vertices[1], g->vertices[2], g->vertices[4]};

        CompactGeometry(g.get(), c.dropVertices, c.dropTexture);
        EXPECT_EQ(g->vertexCount, c.vertices);
        EXPECT_EQ(g->vertexNormalCount, c.normals);
        EXPECT_EQ(g->textureData->textureVertexCount, c.textureVertices);
        EXPECT_EQ(g->textureData->textureCornerCount, c.textureCorners);
        // The corners still name the same positions and texture coordinates.
        const std::vector<int32_t> corners = Corners(g.get(), 2);
        for (size_t k = 0; k < 3; ++k) EXPECT_TRUE(VecNear(g->vertices[corners[k]], before[k], 0.0f)) << k;
        const std::vector<int32_t> uv = TextureCorners(g.get(), 2);
        ASSERT_EQ(uv.size(), 3u);
        const float expectedU[3] = {0.5f, 1.0f, 0.5f};
        for (size_t k = 0; k < 3; ++k) EXPECT_EQ(g->textureData->textureVertices[uv[k]].u, expectedU[k]) << k;
        EXPECT_TRUE(VecNear(g->vertexNormals[g->cornerNormalIndices[0]], Vec3{0, 0, -1}, 0.0f));
    }
}

TEST_F(GeometryExtractTest, CompactLeavesBadIndicesOutside) {
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    AddTextureVertices(g.get(), {{0, 0}, {1, 1}});
    AddPolygon(g.get(), {3, 9, -2, 1});
    g->textureData->texturePolygons[0] = TexturePolygon{5, 2};  // outside the texture corners
    CompactGeometry(g.get(), true, true);
    EXPECT_EQ(g->vertexCount, 2);
    EXPECT_EQ(Corners(g.get(), 0), (std::vector<int32_t>{1, 9, -2, 0}));
    EXPECT_EQ(g->textureData->texturePolygons[0].cornerCount, 0);
    EXPECT_EQ(g->textureData->textureVertexCount, 0);
    CompactGeometry(nullptr, true, true);
}

}  // namespace
