/*
 * Checks the joining of several meshes into one: materials are matched by record, groups are
 * renamed per input, and the arrays are laid end to end with their indices shifted. NewQuad
 * supplies the inputs in all but the seam test, and the holders receive and release what
 * MergeGeometries writes through its out pointers. The inputs and their material records stay with
 * the test, so the merged mesh has to carry copies. The later tests cover input indices that are
 * out of range, welding the seam after a merge, and the error codes that leave the outputs null.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/math/GeometryGroups.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/math/GeometryMerge.h"
#include "engine/math/GeometryWeld.h"
#include "engine/port/DynArray.h"
#include "tests/engine/math/GeometryTestSupport.h"
#include "tests/engine/math/MathTestSupport.h"

namespace {

using GeometryMergeTest = MathTest;

// Owns a merged mesh (its material records included).
class MergedHolder {
public:
    // The pointer is still null if no merge succeeded, which FreeGeometryWithMaterials accepts.
    ~MergedHolder() { FreeGeometryWithMaterials(g_); }
    // Gives the merge a place to store its result. A mesh already held is not freed first, so one
    // holder takes one successful merge; the loops below declare a new holder on each pass.
    Geometry** out() { return &g_; }
    Geometry* get() const { return g_; }
    Geometry* operator->() const { return g_; }

private:
    Geometry* g_ = nullptr;
};

// Owns a Vec3 array that the merge allocates through DynArray, which is why it goes back through
// DynArray::Free and not delete.
class ArrayHolder {
public:
    ~ArrayHolder() {
        if (a_) DynArray::Free(a_);
    }
    Vec3** out() { return &a_; }
    Vec3* get() const { return a_; }

private:
    Vec3* a_ = nullptr;
};

// A textured quad at height z with one material and one group.
Geometry* NewQuad(float z, const char* material, MaterialRecord* record, const char* group) {
    // The caller takes over the returned mesh; the tests wrap it in a MeshHolder at once.
    Geometry* g = NewDefaultGeometry();
    AddVertices(g, {{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}});
    AddTextureVertices(g, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    AddTexturedPolygon(g, {0, 1, 2, 3}, {0, 1, 2, 3});
    const int32_t m = FindOrAddGeometryMaterial(g, material);
    // Only the pointer is stored: the record stays with the caller and has to outlive the use of
    // the mesh. Null is allowed and leaves the material without a record.
    g->materials[m].record = record;
    GeometryPolygonAt(g, 0)->material = static_cast<uint16_t>(m);
    if (group) AddPolygonToGroup(g, group, 0);
    return g;
}

TEST_F(GeometryMergeTest, MaterialsMergeByRecordAndNamesStayUnique) {
    MaterialRecord records[3];
    std::strcpy(records[0].name, "skin");
    std::strcpy(records[1].name, "skin");
    std::strcpy(records[2].name, "cloth");
    records[1].NsExponent = 7.0f;
    // Entries are matched by record pointer, not by name. One shared record gives one entry even
    // if the names are "skin" and "hide", and two entries without a record also become one.
    // Different records stay apart, and a clashing name gets a suffix such as "skin:0" unless
    // names are kept.
    struct Case {
        const char* label;
        MaterialRecord* a;
        MaterialRecord* b;
        const char* nameB;
        bool keepNames;
        std::vector<std::string> names;
    } cases[] = {
        {"shared record", &records[0], &records[0], "skin", false, {"skin"}},
        {"shared record, other names", &records[0], &records[0], "hide", false, {"skin"}},
        {"two records named skin", &records[0], &records[1], "skin", false, {"skin", "skin:0"}},
        {"kept names", &records[0], &records[1], "skin", true, {"skin", "skin"}},
        {"different names", &records[0], &records[2], "cloth", false, {"skin", "cloth"}},
        {"no records at all", nullptr, nullptr, "other", false, {"skin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MeshHolder a(NewQuad(0, "skin", c.a, nullptr)), b(NewQuad(1, c.nameB, c.b, nullptr));
        Geometry* inputs[2] = {a.get(), b.get()};
        MergedHolder merged;
        // The four null pointers are the optional per-vertex and per-polygon arrays, each an input
        // followed by its output. Of the two flags at the end, the first keeps group names and the
        // second keeps material names; swapping them would still compile.
        ASSERT_EQ(MergeGeometries(2, inputs, merged.out(), nullptr, nullptr, nullptr, nullptr, false, c.keepNames),
                  kMergeDone);
        EXPECT_EQ(MaterialNames(merged.get()), c.names);
        EXPECT_EQ(+GeometryPolygonAt(merged.get(), 0)->material, 0);
        // The second quad uses the last expected entry: index 0 when the row lists one name, index
        // 1 when it lists two.
        EXPECT_EQ(+GeometryPolygonAt(merged.get(), 1)->material, static_cast<int>(c.names.size()) - 1);
        // Each merged entry owns a copy of its first entry's record, chained in order.
        for (int32_t m = 0; m < merged->materialCount; ++m) {
            MaterialRecord* own = merged->materials[m].record;
            // This holds for the row without records as well: the merged entry gets a record even
            // though neither input had one.
            ASSERT_NE(own, nullptr);
            EXPECT_NE(own, c.a);
            EXPECT_EQ(own->next, m + 1 < merged->materialCount ? merged->materials[m + 1].record : nullptr);
        }
        // The row without records has no source name to compare with.
        if (c.a) {
            EXPECT_STREQ(merged->materials[0].record->name, c.a->name);
        }
    }
}

TEST_F(GeometryMergeTest, MaterialsAreNumberedInOrderOfFirstAppearance) {
    // The second input's record sits at the lower address: numbering by
    // address would put its material first.
    MaterialRecord records[2];
    std::strcpy(records[0].name, "late");
    std::strcpy(records[1].name, "early");
    MeshHolder a(NewQuad(0, "early", &records[1], nullptr)), b(NewQuad(1, "late", &records[0], nullptr));
    // Shares its record with the first input, so its polygon maps back to material 0 and the name
    // "early again" is dropped.
    MeshHolder c(NewQuad(2, "early again", &records[1], nullptr));
    Geometry* inputs[3] = {a.get(), b.get(), c.get()};
    MergedHolder merged;
    ASSERT_EQ(MergeGeometries(3, inputs, merged.out(), nullptr, nullptr, nullptr, nullptr, true, false), kMergeDone);
    EXPECT_EQ(MaterialNames(merged.get()), (std::vector<std::string>{"early", "late"}));
    EXPECT_STREQ(merged->materials[0].record->name, "early");
    EXPECT_EQ(+GeometryPolygonAt(merged.get(), 0)->material, 0);
    EXPECT_EQ(+GeometryPolygonAt(merged.get(), 1)->material, 1);
    EXPECT_EQ(+GeometryPolygonAt(merged.get(), 2)->material, 0);
}

TEST_F(GeometryMergeTest, GroupsAreRenamedPerInputUnlessKept) {
    // Without keep, each name gets the index of its input, so "head" becomes "head:0" and
    // "head:1". With keep, groups of the same name become one that holds the polygons of both
    // inputs. The last field names, for each merged polygon, a group that must contain it.
    struct Case {
        bool keep;
        std::vector<std::string> groups;
        std::vector<std::string> groupOfPolygon;
    } cases[] = {
        {false, {"head:0", "head:1", "neck:1"}, {"head:0", "head:1"}},
        {true, {"head", "neck"}, {"head", "head"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep);
        MeshHolder a(NewQuad(0, "m", nullptr, "head")), b(NewQuad(1, "m", nullptr, "head"));
        // Puts b's only polygon in a second group. It is polygon 1 after the merge, so the
        // membership checks below also prove that polygon numbers are shifted.
        AddPolygonToGroup(b.get(), "neck", 0);
        Geometry* inputs[2] = {a.get(), b.get()};
        MergedHolder merged;
        ASSERT_EQ(MergeGeometries(2, inputs, merged.out(), nullptr, nullptr, nullptr, nullptr, c.keep, false),
                  kMergeDone);
        EXPECT_EQ(merged->groupCapacity, 32);
        EXPECT_EQ(GroupNames(merged.get()), c.groups);
        for (size_t p = 0; p < 2; ++p)
            EXPECT_TRUE(IsPolygonInGroup(merged.get(), c.groupOfPolygon[p].c_str(), static_cast<int32_t>(p)));
        EXPECT_TRUE(IsPolygonInGroup(merged.get(), c.keep ? "neck" : "neck:1", 1));
        EXPECT_FALSE(IsPolygonInGroup(merged.get(), c.keep ? "neck" : "neck:1", 0));
    }
    // Long names are cut to 15 bytes once suffixed.
    MeshHolder a(NewQuad(0, "m", nullptr, "abcdefghijklmno"));
    Geometry* one[1] = {a.get()};
    MergedHolder merged;
    ASSERT_EQ(MergeGeometries(1, one, merged.out(), nullptr, nullptr, nullptr, nullptr, false, false), kMergeDone);
    // Fifteen letters plus ":0" make 17 characters, and the cut to 15 removes just the suffix, so
    // the name comes back unchanged.
    EXPECT_EQ(GroupNames(merged.get()), (std::vector<std::string>{"abcdefghijklmno"}));
    EXPECT_TRUE(IsPolygonInGroup(merged.get(), "abcdefghijklmno", 0));
}

TEST_F(GeometryMergeTest, ArraysAreConcatenatedWithOffsets) {
    MeshHolder a(NewQuad(0, "m", nullptr, nullptr)), b(NewQuad(1, "m", nullptr, nullptr));
    // Input b carries vertex normals of its own and a second polygon.
    const Vec3 up[4] = {{0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 4}};
    int16_t failed = 0;
    // Append returns the array to use from now on, so the field must be reassigned. The count is a
    // separate field and is updated by hand: the default normal plus these four make 5, with up[3]
    // at index 4.
    b->vertexNormals = static_cast<Vec3*>(DynArray::Append(b->vertexNormals, up, 4, &failed));
    b->vertexNormalCount = 5;
    // The normal and texture indices run backwards and differ from the corner indices, so a merge
    // that mixed up the arrays or their offsets would show.
    const int32_t corners[3] = {0, 1, 2}, normals[3] = {4, 3, 2}, uv[3] = {3, 2, 1};
    AddGeometryPolygon(b.get(), corners, 3, uv, 3, kPolygonFaceOutline, nullptr, 0, normals, 0x8);
    ClearGeometryNormalsDirty(a.get());
    ClearGeometryNormalsDirty(b.get());
    a->flags |= 0x1;
    // The block flag is dropped from the merged flags (b's vertices are read
    // as a plain block of vertex-count points).
    b->flags |= 0x100 | kGeometryBlockVertices;

    // Each kind of array is given for one input only, per vertex for a and per polygon for b, so
    // the null slots are tested too.
    Vec3* perVertex[2] = {nullptr, nullptr};
    Vec3* perPolygon[2] = {nullptr, nullptr};
    perVertex[0] = static_cast<Vec3*>(DynArray::Create(4, sizeof(Vec3), 0));
    for (int v = 0; v < 4; ++v) perVertex[0][v] = Vec3{static_cast<float>(v), 0, 0};
    perPolygon[1] = static_cast<Vec3*>(DynArray::Create(1, sizeof(Vec3), 0));  // one short
    perPolygon[1][0] = Vec3{7, 7, 7};
    Geometry* inputs[2] = {a.get(), b.get()};
    MergedHolder merged;
    ArrayHolder mergedVertex, mergedPolygon;
    ASSERT_EQ(MergeGeometries(2, inputs, merged.out(), perVertex, mergedVertex.out(), perPolygon, mergedPolygon.out(),
                              false, false),
              kMergeDone);
    // The input arrays stay with the caller. Freeing them before the results are read means that
    // the merged arrays must be copies.
    DynArray::Free(perVertex[0]);
    DynArray::Free(perPolygon[1]);
    b->flags &= ~kGeometryBlockVertices;  // b owns its DynArray again

    EXPECT_EQ(merged->vertexCount, 8);
    // Four corners from a's quad, four from b's quad and three from b's triangle.
    EXPECT_EQ(merged->cornerCount, 11);
    ASSERT_EQ(merged->polygonCount, 3);
    // The flags of the inputs are combined: 0x1 comes from a and 0x100 from b.
    EXPECT_EQ(merged->flags, 0x101u);
    // b's vertex indices 0 to 3 are shifted by a's four vertices.
    EXPECT_EQ(Corners(merged.get(), 1), (std::vector<int32_t>{4, 5, 6, 7}));
    EXPECT_EQ(Corners(merged.get(), 2), (std::vector<int32_t>{4, 5, 6}));
    EXPECT_EQ(+GeometryPolygonAt(merged.get(), 2)->kind, kPolygonFaceOutline);
    EXPECT_EQ(+GeometryPolygonAt(merged.get(), 2)->smoothing, 0x8u);
    // Only b had normals beyond the default: a's corners get normal 0.
    EXPECT_EQ(merged->vertexNormalCount, 5);
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(merged->cornerNormalIndices[k], 0);
    // Corner 8 is the first of b's triangle, after two quads of four corners. Its normal index
    // stays 4 because a adds no normals in front of b's.
    EXPECT_EQ(merged->cornerNormalIndices[8], 4);
    EXPECT_TRUE(VecNear(merged->vertexNormals[merged->cornerNormalIndices[8]], Vec3{0, 0, 4}, 0.0f));
    // Texture corners are offset by a's texture vertices.
    EXPECT_EQ(TextureCorners(merged.get(), 1), (std::vector<int32_t>{4, 5, 6, 7}));
    EXPECT_EQ(TextureCorners(merged.get(), 2), (std::vector<int32_t>{7, 6, 5}));
    // Per-element arrays: missing inputs and short arrays give zeros.
    ASSERT_NE(mergedVertex.get(), nullptr);
    // Element 3 is a's last vertex. Element 4 is b's first, which is zero because b came without a
    // per-vertex array.
    ASSERT_EQ(DynArray::Count(mergedVertex.get()), 8);
    EXPECT_TRUE(VecNear(mergedVertex.get()[3], Vec3{3, 0, 0}, 0.0f));
    EXPECT_TRUE(VecNear(mergedVertex.get()[4], Vec3{0, 0, 0}, 0.0f));
    ASSERT_EQ(DynArray::Count(mergedPolygon.get()), 3);
    EXPECT_TRUE(VecNear(mergedPolygon.get()[1], Vec3{7, 7, 7}, 0.0f));
    EXPECT_TRUE(VecNear(mergedPolygon.get()[2], Vec3{0, 0, 0}, 0.0f));
}

TEST_F(GeometryMergeTest, BadInputIndicesCannotReachOtherInputs) {
    MeshHolder a(NewQuad(0, "m", nullptr, nullptr)), b(NewQuad(1, "m", nullptr, nullptr));
    // Each index must be checked against its own input's four vertices. Checked against the merged
    // count, 6 would pass and tie this polygon to a vertex of b.
    a->cornerVertexIndices[2] = 6;                // past a's vertices, inside the merged ones
    GeometryPolygonAt(b.get(), 0)->material = 9;  // past b's table
    MeshHolder c(NewQuad(2, "n", nullptr, nullptr));
    GeometryPolygonAt(c.get(), 0)->cornerCount = 9;  // runs past c's corners
    Geometry* inputs[4] = {a.get(), nullptr, b.get(), c.get()};
    MergedHolder merged;
    ASSERT_EQ(MergeGeometries(4, inputs, merged.out(), nullptr, nullptr, nullptr, nullptr, false, false), kMergeDone);
    // Four slots give three polygons: the null input is skipped, and polygons with bad indices are
    // kept.
    ASSERT_EQ(merged->polygonCount, 3);
    // A polygon with a bad corner is hidden instead of removed, so the polygons after it keep
    // their numbers.
    EXPECT_NE(GeometryPolygonAt(merged.get(), 0)->flags & kPolygonHidden, 0u);
    EXPECT_EQ(GeometryPolygonAt(merged.get(), 1)->flags & kPolygonHidden, 0u);
    // A material index past the table falls back to 0, and the polygon stays visible.
    EXPECT_EQ(+GeometryPolygonAt(merged.get(), 1)->material, 0);
    EXPECT_NE(GeometryPolygonAt(merged.get(), 2)->flags & kPolygonHidden, 0u);
    // A corner range that runs past the input's four corners cannot be read, so the polygon ends
    // up with no corners as well as hidden.
    EXPECT_EQ(+GeometryPolygonAt(merged.get(), 2)->cornerCount, 0);
}

TEST_F(GeometryMergeTest, SeamsCloseAfterMergingTwoHalves) {
    // Two halves of a strip share the edge x = 1; merged, they have 8
    // vertices, and welding leaves 6.
    MeshHolder left(NewDefaultGeometry()), right(NewDefaultGeometry());
    // Corners 1 and 2 of this quad lie where corners 0 and 3 of the right one do; these are the
    // pairs compared at the end.
    AddVertices(left.get(), {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    AddPolygon(left.get(), {0, 1, 2, 3});
    AddVertices(right.get(), {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}});
    AddPolygon(right.get(), {0, 1, 2, 3});
    Geometry* inputs[2] = {left.get(), right.get()};
    // Both ways of closing the seam start from a fresh merge, since each changes the mesh it is
    // given.
    for (bool exact : {true, false}) {
        SCOPED_TRACE(exact ? "weld" : "near merge");
        MergedHolder merged;
        ASSERT_EQ(MergeGeometries(2, inputs, merged.out(), nullptr, nullptr, nullptr, nullptr, false, false),
                  kMergeDone);
        ASSERT_EQ(merged->vertexCount, 8);
        if (exact) {
            // Welding removes the two duplicate vertices, while the near merge below only
            // redirects corners and leaves all 8 vertices in place.
            ASSERT_EQ(WeldGeometryVertices(merged.get()), 0);
            EXPECT_EQ(merged->vertexCount, 6);
        } else {
            ASSERT_EQ(MergeCoincidentVerticesAll(merged.get(), nullptr, nullptr), 0);
            EXPECT_EQ(merged->vertexCount, 8);
        }
        // The two quads now share the corners of the seam.
        const std::vector<int32_t> l = Corners(merged.get(), 0), r = Corners(merged.get(), 1);
        EXPECT_EQ(l[1], r[0]);
        EXPECT_EQ(l[2], r[3]);
    }
}

TEST_F(GeometryMergeTest, ArgumentErrorsAndAllocationFailures) {
    MeshHolder a(NewQuad(0, "m", nullptr, "g"));
    Geometry* inputs[1] = {a.get()};
    MergedHolder merged;
    ArrayHolder vertexOut;
    EXPECT_EQ(MergeGeometries(1, inputs, nullptr, nullptr, nullptr, nullptr, nullptr, false, false), kMergeNullResult);
    // A count of zero and a null input list give the same error code.
    EXPECT_EQ(MergeGeometries(0, inputs, merged.out(), nullptr, nullptr, nullptr, nullptr, false, false),
              kMergeNoInput);
    EXPECT_EQ(MergeGeometries(1, nullptr, merged.out(), nullptr, nullptr, nullptr, nullptr, false, false),
              kMergeNoInput);
    // None of the argument errors may write to the out pointer.
    EXPECT_EQ(merged.get(), nullptr);
    // With allocation failing, the merge stops at its material map, and both outputs stay null, so
    // the holders have nothing to free.
    OutOfMemoryFlag() = 1;
    EXPECT_EQ(MergeGeometries(1, inputs, merged.out(), nullptr, vertexOut.out(), nullptr, nullptr, false, false),
              kMergeNoMaterialMap);
    EXPECT_EQ(merged.get(), nullptr);
    EXPECT_EQ(vertexOut.get(), nullptr);
}

}  // namespace
