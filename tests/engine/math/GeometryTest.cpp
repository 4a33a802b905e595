/*
 * Builds small meshes with the support helpers, often breaks a count, index or flag by hand, and
 * checks what the geometry functions return and leave in the mesh. Most tests keep the mesh in a
 * MeshHolder, which frees it at the end of the scope; the AllocateGeometryArrays tests hold a raw
 * pointer, because their material records need FreeGeometryWithMaterials. Failures come from
 * setting OutOfMemoryFlag or, in the last test, from an allocator that refuses one chosen request.
 * Order matters in the setups: a polygon gets a texture polygon only if the texture part exists
 * when it is added.
 */
#include "engine/math/Geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/math/GeometryGroups.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/port/DynArray.h"
#include "tests/engine/math/GeometryTestSupport.h"
#include "tests/engine/math/MathTestSupport.h"

namespace {

using GeometryTest = MathTest;

// The capacity goes up to the next multiple of 32, so 33 gives 64 and 65 gives 96, while exact
// multiples stay. Zero and negative requests give a mesh with no groups rather than a failure.
TEST_F(GeometryTest, NewGeometryRoundsTheGroupCapacity) {
    struct Case {
        int32_t requested, capacity;
    } cases[] = {{33, 64}, {32, 32}, {0, 0}, {1, 32}, {64, 64}, {65, 96}, {-5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        MeshHolder g(NewGeometry(c.requested));
        ASSERT_NE(g.get(), nullptr);
        EXPECT_EQ(g->groupCapacity, c.capacity);
        // A polygon record has the same size whatever the capacity: its
        // groups are a set of the mesh.
        EXPECT_EQ(DynArray::ElementSize(g->polygons), kGeometryPolygonBytes);
        EXPECT_EQ(DynArray::Count(g->groupNames), c.capacity);
        // A new mesh has no vertices but already one normal, (0, 0, 1). Normal index 0 is
        // therefore valid from the start, and polygons added without normals can point at it.
        EXPECT_EQ(g->vertexNormalCount, 1);
        EXPECT_TRUE(VecNear(g->vertexNormals[0], Vec3{0, 0, 1}, 0.0f));
        EXPECT_EQ(g->vertexCount, 0);
        EXPECT_EQ(g->polygonCount, 0);
        EXPECT_EQ(g->textureData, nullptr);
        EXPECT_EQ(g->materials, nullptr);
        EXPECT_EQ(g->flags, 0u);
    }
    MeshHolder d(NewDefaultGeometry());
    EXPECT_EQ(d->groupCapacity, 32);
}

TEST_F(GeometryTest, NewGeometryFailsCleanly) {
    // With the flag set NewGeometry gives up and returns null, so no failing allocator is needed
    // here.
    OutOfMemoryFlag() = 1;
    EXPECT_EQ(NewGeometry(32), nullptr);
    // MeshHolder relies on this: an empty or released holder passes null to FreeGeometry.
    FreeGeometry(nullptr);
}

TEST_F(GeometryTest, AddGeometryPolygonAppendsEveryPart) {
    MeshHolder g(NewGeometry(64));
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    // Cleared first, so the dirty check after the add can pass only if AddGeometryPolygon set the
    // flag itself.
    ClearGeometryNormalsDirty(g.get());
    const int32_t corners[3] = {0, 1, 2};
    const int32_t normals[3] = {0, 0, 0};
    // A capacity of 64 takes two 32-bit words. The top bit of the second word shows that the last
    // group position is stored too.
    const uint32_t groups[2] = {0x5u, 0x80000000u};
    // Kind 0x102 and material 0x12345 are wider than their fields on purpose: the record must keep
    // 2 and 0x2345.
    ASSERT_EQ(AddGeometryPolygon(g.get(), corners, 3, nullptr, 0, 0x102, groups, 0x12345, normals, 0xF0u), 1);
    const GeometryPolygon* p = GeometryPolygonAt(g.get(), 0);
    // Unary plus passes a plain value. EXPECT_EQ binds its arguments by reference, and polygon
    // records lie 23 bytes apart, so the fields of later records need not be aligned.
    EXPECT_EQ(+p->firstCorner, 0);
    EXPECT_EQ(+p->cornerCount, 3);
    EXPECT_EQ(+p->flags, 0u);
    EXPECT_EQ(+p->kind, 2);           // low 8 bits
    EXPECT_EQ(+p->material, 0x2345);  // low 16 bits
    EXPECT_EQ(+p->smoothing, 0xF0u);
    EXPECT_EQ(GetPolygonGroupWord(g.get(), p, 0), 0x5u);
    EXPECT_EQ(GetPolygonGroupWord(g.get(), p, 1), 0x80000000u);
    EXPECT_EQ(g->cornerCount, 3);
    // The two corner arrays grow together, one normal index for each vertex index, and
    // polygonNormals gets one entry per polygon.
    EXPECT_EQ(DynArray::Count(g->cornerNormalIndices), 3);
    EXPECT_EQ(g->polygonCount, 1);
    EXPECT_EQ(DynArray::Count(g->polygonNormals), 1);
    EXPECT_TRUE(VecNear(g->polygonNormals[0], Vec3{0, 0, 1}, 0.0f));
    EXPECT_EQ(AreGeometryNormalsDirty(g.get()), 1);

    // The second polygon starts after the first; no normals given: zeros.
    ASSERT_EQ(AddPolygon(g.get(), {3, 2, 1}, kPolygonFaceOutline), 1);
    // Fetched anew rather than stepped on from p, because an add can move the polygon array.
    const GeometryPolygon* q = GeometryPolygonAt(g.get(), 1);
    EXPECT_EQ(+q->firstCorner, 3);
    EXPECT_EQ(GetPolygonGroupWord(g.get(), q, 0), 0u);
    // Entry 4 is the second corner of this polygon, 3 + 1.
    EXPECT_EQ(g->cornerNormalIndices[4], 0);
    EXPECT_EQ(Corners(g.get(), 1), (std::vector<int32_t>{3, 2, 1}));
}

// Once the texture part exists, each added polygon gets a texture polygon, even an empty one. The
// first polygon here came too early, so polygons 1, 2 and 3 pair with texture polygons 0, 1 and 2.
TEST_F(GeometryTest, TexturePolygonsPairWithPolygons) {
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    AddPolygon(g.get(), {0, 1, 2});  // before the texture part: no texture polygon
    AddTextureVertices(g.get(), {{0, 0}, {1, 0}, {0, 1}});
    AddTexturedPolygon(g.get(), {0, 1, 2}, {2, 1, 0});
    AddPolygon(g.get(), {2, 1, 0});  // no texture corners: count 0
    AddTexturedPolygon(g.get(), {0, 2, 1}, {0, 2, 1});
    const GeometryTextureData* t = g->textureData;
    ASSERT_EQ(t->texturePolygonCount, 3);
    EXPECT_EQ(t->texturePolygons[0].firstCorner, 0);
    EXPECT_EQ(t->texturePolygons[0].cornerCount, 3);
    // The empty texture polygon still records the running corner count, 3, as its start. It adds
    // no corners, so the next one starts at 3 as well, and the total is 3 + 0 + 3 = 6.
    EXPECT_EQ(t->texturePolygons[1].firstCorner, 3);
    EXPECT_EQ(t->texturePolygons[1].cornerCount, 0);
    EXPECT_EQ(t->texturePolygons[2].firstCorner, 3);
    EXPECT_EQ(t->textureCornerCount, 6);
}

// A failed add must not lose the arrays or count a half-added polygon. The same add works once the
// flag is cleared, so a caller can try again.
TEST_F(GeometryTest, AddGeometryPolygonFailureLeavesAValidMesh) {
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    OutOfMemoryFlag() = 1;
    EXPECT_EQ(AddPolygon(g.get(), {0, 1, 2}), 0);
    EXPECT_NE(g->cornerVertexIndices, nullptr);
    EXPECT_NE(g->polygons, nullptr);
    EXPECT_EQ(g->polygonCount, 0);
    OutOfMemoryFlag() = 0;
    EXPECT_EQ(AddPolygon(g.get(), {0, 1, 2}), 1);
}

TEST_F(GeometryTest, AddGeometryTriangle) {
    MeshHolder g(NewDefaultGeometry());
    TriangleRecord tri;
    // Corner i lies at 1 on axis i, has a normal along z, and has u = 0, 0.5 or 1. The entries not
    // set here have to start at zero, as the check for (0, 1, 0) below shows.
    for (int i = 0; i < 3; ++i) {
        tri.positions[i][i] = 1.0f;
        tri.normals[i][2] = 1.0f;
        tri.textureCoordinates[i][0] = 0.5f * static_cast<float>(i);
    }
    // A missing texture part, a null mesh and a null triangle all give the same result, so the
    // caller can't tell them apart by it.
    EXPECT_EQ(AddGeometryTriangle(g.get(), &tri, 4), kTriangleNoMesh);  // no texture part
    EXPECT_EQ(AddGeometryTriangle(nullptr, &tri, 4), kTriangleNoMesh);
    g->textureData = NewGeometryTextureData();
    EXPECT_EQ(AddGeometryTriangle(g.get(), nullptr, 4), kTriangleNoMesh);
    ASSERT_EQ(AddGeometryTriangle(g.get(), &tri, 4), kTriangleAdded);
    ASSERT_EQ(AddGeometryTriangle(g.get(), &tri, 4), kTriangleAdded);
    // Equal vertices are not merged: the same triangle added twice gives 6 vertices, and 1 + 3 + 3
    // = 7 normals.
    EXPECT_EQ(g->vertexCount, 6);
    EXPECT_EQ(g->vertexNormalCount, 7);  // the default normal comes first
    EXPECT_EQ(Corners(g.get(), 1), (std::vector<int32_t>{3, 4, 5}));
    EXPECT_EQ(TextureCorners(g.get(), 1), (std::vector<int32_t>{3, 4, 5}));
    const GeometryPolygon* p = GeometryPolygonAt(g.get(), 1);
    // Normals 1 to 3 belong to the first triangle, so the second starts at 4, one ahead of its
    // vertex index 3.
    EXPECT_EQ(g->cornerNormalIndices[p->firstCorner], 4);
    EXPECT_EQ(+p->kind, kPolygonFaceOutline);
    EXPECT_EQ(+p->material, 4);
    // Vertex 4 is corner 1 of the second triangle, and texture vertex 5 is its corner 2, with u =
    // 0.5 * 2 = 1.
    EXPECT_TRUE(VecNear(g->vertices[4], Vec3{0, 1, 0}, 0.0f));
    EXPECT_FLOAT_EQ(g->textureData->textureVertices[5].u, 1.0f);
}

TEST_F(GeometryTest, AddPolygonWithVerticesNamesItsNewVertices) {
    MeshHolder g(NewDefaultGeometry());
    // The setup makes the vertex count (1) differ from the corner count (2). New corners must be
    // numbered from the vertex count, giving 1, 2, 3; numbering from the corner count would give
    // 2, 3, 4.
    AddVertices(g.get(), {{9, 9, 9}});
    AddPolygon(g.get(), {0}, kPolygonPoints);
    AddPolygon(g.get(), {0}, kPolygonPoints);  // now corner count 2, vertex count 1
    g->textureData = NewGeometryTextureData();
    const Vec3 positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const Vec3 normals[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    ASSERT_EQ(AddPolygonWithVertices(g.get(), positions, 1, 3, kPolygonFace, normals), 1);
    EXPECT_EQ(g->vertexCount, 4);
    EXPECT_EQ(Corners(g.get(), 2), (std::vector<int32_t>{1, 2, 3}));
    const GeometryPolygon* p = GeometryPolygonAt(g.get(), 2);
    // The default normal holds index 0, so the first normal passed in gets index 1.
    EXPECT_EQ(g->cornerNormalIndices[p->firstCorner], 1);
    // The first two polygons came before the texture part, so the polygon
    // pairs with texture polygon 0.
    ASSERT_EQ(g->textureData->texturePolygonCount, 1);
    EXPECT_EQ(TextureCorners(g.get(), 0), (std::vector<int32_t>{0, 1, 2}));
    // The call passes no texture coordinates, so the function makes the three texture vertices
    // itself.
    EXPECT_FLOAT_EQ(g->textureData->textureVertices[1].u, 1.0f);
    EXPECT_EQ(ValidateGeometry(g.get()), 0);
}

// The repair depends on what is broken. A corner index or range out of bounds hides the polygon
// and empties it, while a repeated vertex only hides it. A bad texture index empties only the
// texture polygon, and bad material and normal indices become 0. The adds take bad indices as
// given, which is how they get into the mesh.
TEST_F(GeometryTest, ValidateRepairsEveryOutOfRangeIndex) {
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}, {3, 0, 0}});
    FindOrAddGeometryMaterial(g.get(), "skin");
    FindOrAddGeometryMaterial(g.get(), "hair");
    // The texture part exists before the first polygon, so polygon and texture polygon numbers
    // match in this test.
    AddTextureVertices(g.get(), {{0, 0}, {1, 0}, {1, 1}});
    // Four corners with three texture corners count as valid: the two counts need not be equal.
    AddTexturedPolygon(g.get(), {0, 1, 2, 3}, {0, 1, 2});  // 0: valid
    AddPolygon(g.get(), {4, 4, 5});                      // 1: repeated vertex
    AddPolygon(g.get(), {0, 7, 1});                      // 2: vertex 7 in a mesh of 7
    AddPolygon(g.get(), {6}, kPolygonPoints);            // 3: single valid corner
    AddPolygon(g.get(), {-1}, kPolygonPoints);           // 4: single corner out of range
    AddTexturedPolygon(g.get(), {0, 1, 2}, {0, 5});       // 5: texture index out of range
    AddPolygon(g.get(), {1, 2, 3}, kPolygonFace, 7);     // 6: material 7 of 2
    AddPolygon(g.get(), {1, 2, 3});                      // 7: corner range broken below
    // The polygon starts at corner 18, so a count of 50 would read up to corner 68 of an array
    // that ends with 24.
    GeometryPolygonAt(g.get(), 7)->cornerCount = 50;
    AddPolygon(g.get(), {2, 9, 3});                      // 8: hidden already, bad index
    // Hiding does not exempt a polygon from the check: its corners are still emptied for the bad
    // index.
    HidePolygon(g.get(), 8);
    // These two corners belong to polygon 0, which must stay visible with all its corners when
    // only its normal indices are reset.
    g->cornerNormalIndices[1] = 3;  // only one vertex normal
    g->cornerNormalIndices[2] = -2;

    EXPECT_EQ(ValidateGeometry(g.get()), 1);
    struct Expect {
        int32_t polygon;
        bool hidden;
        int32_t cornerCount;
    } expected[] = {{0, false, 4}, {1, true, 3}, {2, true, 0}, {3, false, 1}, {4, true, 0},
                    {5, false, 3}, {6, false, 3}, {7, true, 0}, {8, true, 0}};
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.polygon);
        const GeometryPolygon* p = GeometryPolygonAt(g.get(), e.polygon);
        EXPECT_EQ((p->flags & kPolygonHidden) != 0, e.hidden);
        EXPECT_EQ(+p->cornerCount, e.cornerCount);
    }
    EXPECT_EQ(+GeometryPolygonAt(g.get(), 6)->material, 0);
    EXPECT_EQ(g->textureData->texturePolygons[0].cornerCount, 3);
    EXPECT_EQ(g->textureData->texturePolygons[5].cornerCount, 0);
    EXPECT_EQ(g->cornerNormalIndices[1], 0);
    EXPECT_EQ(g->cornerNormalIndices[2], 0);

    // Polygon 1 still has its repeated vertex, but it is hidden now, so it no longer counts as
    // something to repair.
    EXPECT_EQ(ValidateGeometry(g.get()), 0);  // a validated mesh stays as it is
    EXPECT_EQ(ValidateGeometry(nullptr), 0);
}

TEST_F(GeometryTest, ARepairedMeshValidatesClean) {
    // Polygons and texture polygons whose first corner lies before or past
    // their corner array (as a decoded resource can give): the first call
    // repairs them, the second finds the mesh valid.
    struct Case {
        const char* label;
        int32_t firstCorner;
        int32_t cornerCount;
        bool texture;  // break the texture polygon instead of the polygon
    } cases[] = {
        {"negative first corner", -4, 3, false},
        {"first corner past the array", 1000, 3, false},
        {"empty range past the array", 7, 0, false},
        {"negative corner count", 0, -2, false},
        {"negative first texture corner", -4, 3, true},
        {"first texture corner past the array", 1000, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MeshHolder g(NewDefaultGeometry());
        AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        AddTextureVertices(g.get(), {{0, 0}, {1, 0}, {0, 1}});
        AddTexturedPolygon(g.get(), {0, 1, 2}, {0, 1, 2});
        AddTexturedPolygon(g.get(), {2, 1, 0}, {2, 1, 0});
        // Only entry 1 is broken; entry 0 serves as the control that has to come through
        // unchanged.
        if (c.texture) {
            g->textureData->texturePolygons[1] = TexturePolygon{c.firstCorner, c.cornerCount};
        } else {
            GeometryPolygonAt(g.get(), 1)->firstCorner = c.firstCorner;
            GeometryPolygonAt(g.get(), 1)->cornerCount = c.cornerCount;
        }
        EXPECT_EQ(ValidateGeometry(g.get()), kGeometryRepaired);
        // One pass has to finish the job. Emptying a polygon but leaving its first corner out of
        // range would make each later call report a repair again.
        EXPECT_EQ(ValidateGeometry(g.get()), kGeometryValid);
        EXPECT_EQ(ValidateGeometry(g.get()), kGeometryValid);
        if (c.texture) {
            EXPECT_EQ(g->textureData->texturePolygons[1].cornerCount, 0);
        } else {
            const GeometryPolygon* p = GeometryPolygonAt(g.get(), 1);
            EXPECT_NE(p->flags & kPolygonHidden, 0u);
            EXPECT_EQ(+p->cornerCount, 0);
            // The two triangles give 6 corners, and an empty range may start anywhere from 0 to 6.
            // That is why the case with first corner 7 and count 0 needs a repair although it
            // covers no corner.
            EXPECT_GE(+p->firstCorner, 0);
            EXPECT_LE(+p->firstCorner, g->cornerCount);
        }
        EXPECT_EQ(Corners(g.get(), 0), (std::vector<int32_t>{0, 1, 2}));  // the sound polygon is untouched
    }
}

TEST_F(GeometryTest, ValidateLowersCountsToTheirArrays) {
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    AddPolygon(g.get(), {0, 1, 2});
    // Counts larger than their arrays come down to the real lengths, 10 to 3 and 4 to 1. A
    // material count without a table becomes 0.
    g->vertexCount = 10;
    g->polygonCount = 4;
    g->materialCount = 2;  // no table at all
    EXPECT_EQ(ValidateGeometry(g.get()), 1);
    EXPECT_EQ(g->vertexCount, 3);
    EXPECT_EQ(g->polygonCount, 1);
    EXPECT_EQ(g->materialCount, 0);

    // Unlike the counts above, a wrong group capacity is not lowered to fit: the mesh is reported
    // as malformed.
    g->groupCapacity = 64;  // polygon records no longer match
    EXPECT_EQ(ValidateGeometry(g.get()), kGeometryMalformed);
    // Put back so that the holder frees the mesh with the capacity it was made with.
    g->groupCapacity = 32;
}

TEST_F(GeometryTest, CopyGeometryOptions) {
    MeshHolder source(NewDefaultGeometry());
    AddVertices(source.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    AddTextureVertices(source.get(), {{0, 0}, {1, 0}, {0, 1}});
    AddTexturedPolygon(source.get(), {0, 1, 2}, {0, 1, 2});
    AddPolygonToGroup(source.get(), "arm", 0);
    const int32_t m = FindOrAddGeometryMaterial(source.get(), "skin");
    MaterialRecord record;
    // The record is a local variable, so the meshes only borrow it. This works because MeshHolder
    // calls FreeGeometry and not FreeGeometryWithMaterials.
    source->materials[m].record = &record;
    source->flags = 0x1 | kGeometryBlockVertices | 0x100;
    // The block flag says the vertices are not a DynArray; copying must not
    // rely on their header.

    MeshHolder plain(CopyGeometry(source.get(), 0));
    ASSERT_NE(plain.get(), nullptr);
    // Without options the copy drops the flags and the record pointers but keeps the material
    // names.
    EXPECT_EQ(plain->flags, 0u);
    EXPECT_EQ(plain->materials[0].record, nullptr);
    EXPECT_STREQ(plain->materials[0].name, "skin");

    MeshHolder full(CopyGeometry(source.get(), kCopyGeometryFlags | kCopyGeometryRecords));
    ASSERT_NE(full.get(), nullptr);
    // The block flag is left out even when flags are copied, because it describes how the source
    // holds its vertices and the copy has an array of its own.
    EXPECT_EQ(full->flags, 0x101u);
    // The pointer is copied, not the record, so source and copy share one record.
    EXPECT_EQ(full->materials[0].record, &record);
    EXPECT_EQ(full->groupCapacity, 32);
    EXPECT_TRUE(IsPolygonInGroup(full.get(), "arm", 0));
    EXPECT_EQ(TextureCorners(full.get(), 0), (std::vector<int32_t>{0, 1, 2}));
    // The source's vertices really are a DynArray, so the block flag goes before the mesh is used
    // further and freed.
    source->flags = 0;

    // Deep: changing the source leaves the copy alone.
    source->vertices[1].x = 42.0f;
    source->cornerVertexIndices[0] = 2;
    EXPECT_EQ(full->vertices[1].x, 1.0f);
    EXPECT_EQ(full->cornerVertexIndices[0], 0);

    // Without corner normal indices the copy gets zeros.
    DynArray::Free(source->cornerNormalIndices);
    // Set to null so that CopyGeometry sees the array as missing and the holder does not free it a
    // second time.
    source->cornerNormalIndices = nullptr;
    MeshHolder noNormals(CopyGeometry(source.get(), 0));
    ASSERT_NE(noNormals.get(), nullptr);
    ASSERT_EQ(DynArray::Count(noNormals->cornerNormalIndices), 3);
    EXPECT_EQ(noNormals->cornerNormalIndices[2], 0);

    EXPECT_EQ(CopyGeometry(nullptr, 3), nullptr);
    OutOfMemoryFlag() = 1;
    EXPECT_EQ(CopyGeometry(source.get(), 3), nullptr);
}

TEST_F(GeometryTest, ClearGeometryKeepsTheFlags) {
    MeshHolder g(NewGeometry(96));
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    AddTextureVertices(g.get(), {{0, 0}});
    AddPolygon(g.get(), {0, 1, 2});
    FindOrAddGeometryMaterial(g.get(), "skin");
    // Set after the adds, since AddPolygon raises the dirty flag, and the check below expects
    // exactly this value.
    g->flags = 0x81;
    ClearGeometry(g.get());
    EXPECT_EQ(g->vertexCount, 0);
    EXPECT_EQ(g->polygonCount, 0);
    EXPECT_EQ(g->cornerCount, 0);
    EXPECT_EQ(g->materialCount, 0);
    EXPECT_EQ(g->textureData, nullptr);
    // The mesh goes back to the default capacity of 32, not to the 96 it was made with.
    EXPECT_EQ(g->groupCapacity, 32);
    EXPECT_EQ(DynArray::ElementSize(g->polygons), 23);
    EXPECT_EQ(g->vertexNormalCount, 1);
    EXPECT_EQ(g->flags, 0x81u);
    // A cleared mesh has to take new vertices and polygons like a new one.
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_EQ(AddPolygon(g.get(), {0, 1, 2}), 1);
}

// The result tells whether the arrays were already there: true if nothing had to be made, false if
// something was missing or the mesh is null.
TEST_F(GeometryTest, EnsureGeometryNormalArrays) {
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    AddPolygon(g.get(), {0, 1, 2});
    AddPolygon(g.get(), {2, 1, 0});
    EXPECT_TRUE(EnsureGeometryNormalArrays(g.get()));
    for (int i = 0; i < g->cornerCount; ++i) EXPECT_EQ(g->cornerNormalIndices[i], 0);

    // Index 9 is out of range, but it is reset only because polygonNormals is missing: making one
    // array again also zeroes the corner normal indices.
    g->cornerNormalIndices[4] = 9;
    DynArray::Free(g->polygonNormals);
    g->polygonNormals = nullptr;
    EXPECT_FALSE(EnsureGeometryNormalArrays(g.get()));  // had to be made
    EXPECT_EQ(DynArray::Count(g->polygonNormals), 2);
    EXPECT_EQ(g->cornerNormalIndices[4], 0);
    EXPECT_TRUE(EnsureGeometryNormalArrays(g.get()));
    EXPECT_FALSE(EnsureGeometryNormalArrays(nullptr));
}

TEST_F(GeometryTest, NormalsDirtyFlag) {
    MeshHolder g(NewDefaultGeometry());
    EXPECT_EQ(AreGeometryNormalsDirty(g.get()), 0);
    MarkGeometryNormalsDirty(g.get());
    EXPECT_EQ(AreGeometryNormalsDirty(g.get()), 1);
    // A new mesh has flags 0, so the whole field can be compared with the one bit.
    EXPECT_EQ(g->flags, kGeometryNormalsDirty);
    ClearGeometryNormalsDirty(g.get());
    EXPECT_EQ(AreGeometryNormalsDirty(g.get()), 0);
    MarkGeometryNormalsDirty(nullptr);
    ClearGeometryNormalsDirty(nullptr);
    EXPECT_EQ(AreGeometryNormalsDirty(nullptr), 0);
}

TEST_F(GeometryTest, AllocateGeometryArraysSizesEveryArray) {
    Geometry* g = NewGeometry(64);
    ASSERT_NE(g, nullptr);
    g->textureData = NewGeometryTextureData();
    // The counts are set first, as the request: AllocateGeometryArrays reads them and sizes each
    // array to match.
    g->vertexCount = 5;
    g->cornerCount = 7;
    g->polygonCount = 2;
    g->vertexNormalCount = 3;
    g->materialCount = 3;
    g->textureData->textureVertexCount = 4;
    g->textureData->textureCornerCount = 7;
    g->textureData->texturePolygonCount = 2;
    ASSERT_EQ(AllocateGeometryArrays(g), kGeometryArraysDone);
    EXPECT_EQ(DynArray::Count(g->vertices), 5);
    EXPECT_EQ(DynArray::Count(g->cornerVertexIndices), 7);
    EXPECT_EQ(DynArray::Count(g->cornerNormalIndices), 7);
    EXPECT_EQ(DynArray::Count(g->polygons), 2);
    EXPECT_EQ(DynArray::ElementSize(g->polygons), kGeometryPolygonBytes);
    EXPECT_EQ(DynArray::Count(g->polygonNormals), 2);
    EXPECT_EQ(DynArray::Count(g->vertexNormals), 3);
    // The normals grow from 1 entry to 3, keeping the default one in front.
    EXPECT_TRUE(VecNear(g->vertexNormals[0], Vec3{0, 0, 1}, 0.0f));  // kept
    EXPECT_TRUE(VecNear(g->vertexNormals[2], Vec3{0, 0, 0}, 0.0f));  // new: zero
    EXPECT_EQ(DynArray::Count(g->textureData->textureVertices), 4);
    EXPECT_EQ(DynArray::Count(g->textureData->texturePolygons), 2);
    ASSERT_EQ(DynArray::Count(g->materials), 3);
    for (int32_t m = 0; m < 3; ++m) {
        ASSERT_NE(g->materials[m].record, nullptr);
        EXPECT_EQ(g->materials[m].record->NsExponent, 0.0f);  // zero-filled
        // All records lie in one block, and record m is its element m. Only the pointer of
        // material 0 can be freed; the others point inside the block.
        EXPECT_EQ(g->materials[m].record, g->materials[0].record + m);
    }
    FreeGeometryWithMaterials(g);

    EXPECT_EQ(AllocateGeometryArrays(nullptr), kGeometryArraysNoMesh);
}

// Fails the allocation whose number equals failAt (counting from 0).
struct FailingAllocator {
    static inline int32_t made = 0;
    static inline int32_t failAt = -1;
    // The old value of made is compared, then it goes up. With failAt = 2 the calls numbered 0 and
    // 1 succeed, the third fails and made ends at 3; later calls succeed again. A failAt of -1
    // matches no call.
    static bool Fail() { return made++ == failAt; }
    static void* Alloc(size_t bytes) { return Fail() ? nullptr : std::malloc(bytes); }
    static void* Calloc(size_t count, size_t size) { return Fail() ? nullptr : std::calloc(count, size); }
    // A refused request leaves the old block valid, just as std::realloc does when it fails.
    static void* Realloc(void* block, size_t bytes) { return Fail() ? nullptr : std::realloc(block, bytes); }
    static void Free(void* block) { std::free(block); }
};

TEST_F(GeometryTest, AllocateGeometryArraysNeverFreesTheMesh) {
    // Every array in turn fails to grow: the result names it, the mesh stays
    // the caller's (the sanitizer run checks that freeing it leaks nothing
    // and frees nothing twice), and out-of-memory is flagged.
    const ArrayAllocator failing{FailingAllocator::Free, FailingAllocator::Alloc, FailingAllocator::Calloc,
                                 FailingAllocator::Realloc};
    std::vector<int32_t> results;
    // There is no fixed bound: failAt rises by one each pass until a run makes too few allocations
    // to reach it.
    for (int32_t failAt = 0;; ++failAt) {
        SCOPED_TRACE(failAt);
        Geometry* g = NewDefaultGeometry();
        ASSERT_NE(g, nullptr);
        g->textureData = NewGeometryTextureData();
        ASSERT_NE(g->textureData, nullptr);
        // The counts are well above what a new mesh holds, so each array has to ask the allocator
        // for room.
        g->vertexCount = 100;
        g->vertexNormalCount = 100;
        g->cornerCount = 300;
        g->polygonCount = 100;
        g->materialCount = 2;
        g->textureData->textureVertexCount = 100;
        g->textureData->textureCornerCount = 300;
        g->textureData->texturePolygonCount = 100;
        ArrayAllocator previous;
        // The failing allocator is in place only for the call under test. Its blocks are freed
        // after the previous one is back, so both have to use the same heap.
        SetArrayAllocator(&failing, &previous);
        FailingAllocator::made = 0;
        FailingAllocator::failAt = failAt;
        const int32_t result = AllocateGeometryArrays(g);
        // With failAt = 5, reaching it means made is at least 6. A run of exactly 5 allocations
        // ends with made = 5, meaning nothing failed.
        const bool reached = FailingAllocator::made > failAt;
        SetArrayAllocator(&previous, nullptr);
        EXPECT_EQ(OutOfMemoryFlag() != 0, reached);
        EXPECT_EQ(result != kGeometryArraysDone, reached);
        // Left set, the flag would make NewDefaultGeometry return null in the next pass.
        OutOfMemoryFlag() = 0;
        // If the record block fails, no material may keep a pointer to it, since the freeing below
        // would follow it.
        if (result == kGeometryArraysNoRecords) {
            for (int32_t m = 0; m < g->materialCount; ++m) EXPECT_EQ(g->materials[m].record, nullptr);
        }
        // The counts may now exceed the arrays that failed to grow. That must be something
        // ValidateGeometry can repair, not a malformed mesh.
        EXPECT_GE(ValidateGeometry(g), kGeometryValid);
        FreeGeometryWithMaterials(g);
        // Leaves before the push, so the final successful result is not listed among the failures.
        if (!reached) break;
        results.push_back(result);
    }
    // Each kind of array failed at least once, in the documented order.
    const std::vector<int32_t> kinds = {kGeometryArraysNoVertices,        kGeometryArraysNoCorners,
                                        kGeometryArraysNoPolygons,        kGeometryArraysNoTextureVertices,
                                        kGeometryArraysNoTextureCorners,  kGeometryArraysNoTexturePolygons,
                                        kGeometryArraysNoMaterials,       kGeometryArraysNoRecords};
    std::vector<int32_t> seen = results;
    // One kind can fail several times in a row, so A, B, B, C becomes A, B, C. Only neighbours are
    // merged: a kind that came back later would stay in the list and fail the comparison.
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(seen, kinds);
}


}  // namespace
