/*
 * Checks how a mesh's material table grows by name, shrinks when entries go unused, and is copied
 * together with the records it points to. The tests build a small mesh, call the function under
 * test and read the table, the polygons or the corner normals directly. A polygon stores its
 * material as an index into the table, so pruning has to rewrite both sides together. A copy owns
 * its records, while the source here points at records on the test's stack.
 */
#include "engine/math/GeometryMaterials.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/engine/math/GeometryTestSupport.h"
#include "tests/engine/math/MathTestSupport.h"

namespace {

using GeometryMaterialsTest = MathTest;

TEST_F(GeometryMaterialsTest, FindOrAddCutsLongNames) {
    MeshHolder g(NewDefaultGeometry());
    EXPECT_EQ(g->materials, nullptr);
    EXPECT_EQ(FindOrAddGeometryMaterial(g.get(), "skin"), 0);
    // Finds or adds: the second call below returns 1 again instead of making another "Preview"
    // entry.
    EXPECT_EQ(AddPreviewMaterial(g.get()), 1);
    EXPECT_STREQ(g->materials[1].name, "Preview");
    EXPECT_EQ(AddPreviewMaterial(g.get()), 1);
    EXPECT_EQ(FindOrAddGeometryMaterial(g.get(), "skin"), 0);
    // Names compare case-sensitively, so "Skin" does not match entry 0 and becomes entry 2.
    EXPECT_EQ(FindOrAddGeometryMaterial(g.get(), "Skin"), 2);

    const std::string forty(40, 'm');
    EXPECT_EQ(FindOrAddGeometryMaterial(g.get(), forty.c_str()), 3);
    EXPECT_EQ(std::string(g->materials[3].name), forty.substr(0, 31));
    EXPECT_EQ(g->materials[3].record, nullptr);
    // A long name finds the entry that holds its cut copy, as does the cut
    // name itself, however often it is asked for.
    for (const std::string& name : {forty, forty.substr(0, 31), forty + "x"})
        EXPECT_EQ(FindOrAddGeometryMaterial(g.get(), name.c_str()), 3) << name.size();
    // Thirty letters are a prefix of the stored 31, not a match, so whole names are compared and a
    // fifth entry appears.
    EXPECT_EQ(FindOrAddGeometryMaterial(g.get(), forty.substr(0, 30).c_str()), 4);
    EXPECT_EQ(g->materialCount, 5);

    EXPECT_EQ(FindOrAddGeometryMaterial(nullptr, "x"), -1);
    // A failed add must leave the count at 5, so that no half-made entry becomes visible.
    OutOfMemoryFlag() = 1;
    EXPECT_EQ(FindOrAddGeometryMaterial(g.get(), "new"), -1);
    EXPECT_EQ(g->materialCount, 5);
}

TEST_F(GeometryMaterialsTest, PruneUnusedMaterials) {
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    for (const char* name : {"a", "b", "c"}) FindOrAddGeometryMaterial(g.get(), name);
    // Both polygons use "c". Dropping "a" and "b" moves it from 2 to 0, and each polygon sharing
    // it must be renumbered exactly once.
    AddPolygon(g.get(), {0, 1, 2}, kPolygonFace, 2);
    AddPolygon(g.get(), {0, 1, 2}, kPolygonFace, 2);
    PruneUnusedMaterials(g.get());
    ASSERT_EQ(g->materialCount, 1);
    EXPECT_STREQ(g->materials[0].name, "c");
    EXPECT_EQ(+GeometryPolygonAt(g.get(), 0)->material, 0);
    EXPECT_EQ(+GeometryPolygonAt(g.get(), 1)->material, 0);

    MeshHolder h(NewDefaultGeometry());
    AddVertices(h.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    for (const char* name : {"a", "b", "c", "d"}) FindOrAddGeometryMaterial(h.get(), name);
    // The first polygon uses the later entry, so numbering by first use would give d, b. Keeping
    // table order instead moves "b" from 1 to 0 and "d" from 3 to 1.
    AddPolygon(h.get(), {0, 1, 2}, kPolygonFace, 3);
    AddPolygon(h.get(), {0, 1, 2}, kPolygonFace, 1);
    PruneUnusedMaterials(h.get());
    ASSERT_EQ(h->materialCount, 2);
    EXPECT_STREQ(h->materials[0].name, "b");  // order kept
    EXPECT_STREQ(h->materials[1].name, "d");
    EXPECT_EQ(+GeometryPolygonAt(h.get(), 0)->material, 1);
    EXPECT_EQ(+GeometryPolygonAt(h.get(), 1)->material, 0);
}

TEST_F(GeometryMaterialsTest, CopyWithMaterialsOwnsFreshRecords) {
    MeshHolder source(NewDefaultGeometry());
    AddVertices(source.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    AddPolygon(source.get(), {0, 1, 2});
    MaterialRecord records[2];
    std::strcpy(records[0].name, "skin");
    // This text stays with the test, which releases it at the end; freeing the copy must not touch
    // it.
    records[0].buffers[0].text = NewMaterialText("skin.jpg");
    std::strcpy(records[1].name, "hair");
    records[1].tExpo = 0.9f;
    FindOrAddGeometryMaterial(source.get(), "skin");
    FindOrAddGeometryMaterial(source.get(), "hair");
    source->materials[0].record = &records[0];
    source->materials[1].record = &records[1];
    // A non-zero value here lets the check below show that the copy starts with cleared flags.
    source->flags = 0x1;
    source->cornerNormalIndices[1] = 0;

    Geometry* copy = CopyGeometryWithMaterials(source.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->flags, 0u);
    MaterialRecord* r0 = copy->materials[0].record;
    MaterialRecord* r1 = copy->materials[1].record;
    ASSERT_NE(r0, nullptr);
    EXPECT_NE(r0, &records[0]);
    EXPECT_EQ(r1, r0 + 1);  // one block, chained in order
    EXPECT_EQ(r0->next, r1);
    EXPECT_EQ(r1->next, nullptr);
    EXPECT_STREQ(r0->name, "skin");
    EXPECT_STREQ(r0->buffers[0].text, "skin.jpg");
    // Same contents at another address: with a shared text, freeing the copy would also release
    // the one the source record still uses.
    EXPECT_NE(r0->buffers[0].text, records[0].buffers[0].text);
    EXPECT_EQ(r1->tExpo, 0.9f);
    EXPECT_EQ(r1->buffers[0].text, nullptr);
    FreeGeometryWithMaterials(copy);  // frees the records and their texts

    FreeGeometryWithMaterials(nullptr);
    // Copying again after the first copy is freed shows that the source and its records are still
    // usable.
    Geometry* again = CopyGeometryWithMaterials(source.get());
    ASSERT_NE(again, nullptr);
    FreeGeometryWithMaterials(again);
    FreeMaterialText(records[0].buffers[0].text);
}

TEST_F(GeometryMaterialsTest, CopyWithMaterialsZeroesNormalIndicesWithoutVertexNormals) {
    MeshHolder source(NewDefaultGeometry());
    AddVertices(source.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const int32_t normals[3] = {0, 0, 0};
    const int32_t corners[3] = {0, 1, 2};
    AddGeometryPolygon(source.get(), corners, 3, nullptr, 0, kPolygonFace, nullptr, 0, normals, 0);
    // With no vertex normals left, index 5 refers to nothing, so the copy must hold 0 instead of
    // carrying it over.
    source->cornerNormalIndices[2] = 5;
    source->vertexNormalCount = 0;
    Geometry* copy = CopyGeometryWithMaterials(source.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->cornerNormalIndices[2], 0);
    FreeGeometryWithMaterials(copy);
}

}  // namespace
