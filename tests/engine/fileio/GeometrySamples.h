// Meshes built by hand for the geometry cache tests, and a field-by-field
// comparison of a decoded mesh with its source.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/math/GeometryArrays.h"
#include "engine/math/GeometryMaterials.h"

// Which fields a format keeps (the others decode as 0 or "Preview").
struct FormatFields {
    bool materials = true;      // false: every polygon on "Preview"
    bool fullMaterial = true;   // false: only the low byte of the index
    bool smoothing = false;
};

// The sectionRead flag matters only for format 7: with it, whole material indices are expected;
// without it, the low byte alone. Format 4 keeps materials but cuts the index, so material 257
// (0x101) is expected back as 1. Below format 3 the fullMaterial result has no effect, because
// ExpectDecodedMesh looks at it only when materials is set.
inline FormatFields FieldsOf(int32_t format, bool sectionRead) {
    FormatFields f;
    f.materials = format >= 3;
    f.fullMaterial = format == 5 || format == 6 || (format == 7 && sectionRead);
    f.smoothing = format == 5;
    return f;
}

// Six vertices, three polygons (a textured triangle and quad, an untextured
// line), materialCount materials "m0" ... and the polygons on materials 0,
// 257 and 5 (cut to the table), distinct flags, kinds, smoothing and group
// words in every word of the capacity.
inline Geometry* MakeSampleMesh(int32_t groupCapacity, int32_t materialCount, float shift = 0.0f) {
    namespace ga = geometry_arrays;
    // The mesh is returned as a raw pointer and nothing here releases it, so that is left to the
    // caller.
    Geometry* g = NewGeometry(groupCapacity);
    const Vec3 vertices[] = {{0.5f + shift, -1.25f, 2.0f}, {1.0f, 0.0f, -0.125f}, {3.5f, 1e-3f, 7.0f},
                             {-2.0f, 4.0f, 0.0f},          {1e6f, -1e-6f, 9.5f}, {0.0f, 0.0f, -3.0f}};
    ga::Append(g->vertices, vertices, 6);
    // The count is set by hand and must match the number of elements appended, since the
    // comparison loops run up to it.
    g->vertexCount = 6;
    g->textureData = NewGeometryTextureData();
    const TextureVertex uvs[] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.25f, 0.75f}};
    ga::Append(g->textureData->textureVertices, uvs, 4);
    g->textureData->textureVertexCount = 4;
    // Distinct names let the comparison tell materials apart, since it works on names and not on
    // indices.
    for (int32_t m = 0; m < materialCount; ++m) FindOrAddGeometryMaterial(g, ("m" + std::to_string(m)).c_str());

    const int32_t words = GeometryGroupWordCount(g);
    // The extra element keeps the vector non-empty when the capacity gives zero words, so data()
    // still points at real storage.
    std::vector<uint32_t> w(static_cast<size_t>(words) + 1);
    // Every call overwrites the same buffer, so a returned pointer shows the words of the latest
    // call. Seed 5 gives 0x5, 0x0100000A, 0x0200000F; seed 0x80000002 wraps in unsigned
    // arithmetic, its second word being 0x01000004.
    auto groups = [&](uint32_t seed) {
        for (int32_t i = 0; i < words; ++i)
            w[static_cast<size_t>(i)] = seed * static_cast<uint32_t>(i + 1) + 0x01000000u * static_cast<uint32_t>(i);
        return w.data();
    };
    // Cuts a wanted index to the table: 257 stays 257 with 300 materials and becomes 9 with 10. An
    // index above 255, where the low byte differs from the whole index, therefore needs at least
    // 257 materials.
    auto last = [&](int32_t m) { return materialCount > 0 ? std::min(m, materialCount - 1) : 0; };
    const int32_t tri[] = {0, 1, 2}, triUv[] = {0, 1, 2};
    // The texture indices differ from the vertex indices at every corner, so a decoder that mixes
    // up the two lists is noticed.
    const int32_t quad[] = {2, 3, 4, 5}, quadUv[] = {1, 2, 3, 0};
    const int32_t line[] = {5, 4};
    AddGeometryPolygon(g, tri, 3, triUv, 3, kPolygonFace, groups(0x5), last(0), nullptr, 0x3);
    AddGeometryPolygon(g, quad, 4, quadUv, 4, kPolygonFaceOutline, groups(0x80000002u), last(257), nullptr, 0x100);
    AddGeometryPolygon(g, line, 2, nullptr, 0, kPolygonLine, groups(0), last(5), nullptr, 0);
    // Added with OR after the polygon exists, so flags already set on the quad stay.
    GeometryPolygonAt(g, 1)->flags |= kPolygonManyGroups;
    return g;
}

// A bad index yields a marker string, so the test reports a name mismatch instead of reading
// outside the table.
inline std::string MaterialNameOf(const Geometry* g, int32_t polygon) {
    const int32_t m = GeometryPolygonAt(g, polygon)->material;
    if (m < 0 || m >= g->materialCount) return "<out of range>";
    return g->materials[m].name;
}

// decoded against source, field by field, with the decoder's vertex offset
// yOffset.
inline void ExpectDecodedMesh(const Geometry* source, const Geometry* decoded, FormatFields fields,
                              float yOffset = 0.0f) {
    ASSERT_NE(decoded, nullptr);
    // Counts are asserted before each loop because the loops index the decoded arrays by the
    // source's count. A failed ASSERT leaves only this function; the calling test carries on.
    ASSERT_EQ(decoded->vertexCount, source->vertexCount);
    for (int32_t i = 0; i < source->vertexCount; ++i) {
        EXPECT_EQ(decoded->vertices[i].x, source->vertices[i].x) << "vertex " << i;
        // Floats are compared exactly, with no tolerance, so the decoder's offset must give the
        // same result as this one addition.
        EXPECT_EQ(decoded->vertices[i].y, source->vertices[i].y + yOffset) << "vertex " << i;
        EXPECT_EQ(decoded->vertices[i].z, source->vertices[i].z) << "vertex " << i;
    }
    ASSERT_EQ(decoded->cornerCount, source->cornerCount);
    for (int32_t i = 0; i < source->cornerCount; ++i)
        EXPECT_EQ(decoded->cornerVertexIndices[i], source->cornerVertexIndices[i]) << "corner " << i;
    ASSERT_EQ(decoded->polygonCount, source->polygonCount);
    // The two meshes may differ in group capacity. Only the words both have are compared: with 4
    // and 2 words, the first 2.
    const int32_t words = std::min(GeometryGroupWordCount(decoded), GeometryGroupWordCount(source));
    for (int32_t i = 0; i < source->polygonCount; ++i) {
        SCOPED_TRACE("polygon " + std::to_string(i));
        const GeometryPolygon* s = GeometryPolygonAt(source, i);
        const GeometryPolygon* d = GeometryPolygonAt(decoded, i);
        // Packed fields are copied out before gtest binds references to them.
        EXPECT_EQ(int32_t{d->firstCorner}, int32_t{s->firstCorner});
        EXPECT_EQ(int32_t{d->cornerCount}, int32_t{s->cornerCount});
        EXPECT_EQ(uint32_t{d->flags}, uint32_t{s->flags});
        EXPECT_EQ(uint8_t{d->kind}, uint8_t{s->kind});
        EXPECT_EQ(uint32_t{d->smoothing}, fields.smoothing ? uint32_t{s->smoothing} : 0u);
        for (int32_t w = 0; w < words; ++w)
            EXPECT_EQ(GetPolygonGroupWord(decoded, d, w), GetPolygonGroupWord(source, s, w));
        std::string expected = "Preview";
        if (fields.materials) {
            // With 300 materials, the quad's index 257 is expected as "m257" when kept whole and
            // as "m1" when cut to its low byte.
            const int32_t m = fields.fullMaterial ? s->material : (s->material & 0xFF);
            expected = source->materials[m].name;
        }
        EXPECT_EQ(MaterialNameOf(decoded, i), expected);
    }
    const GeometryTextureData* st = source->textureData;
    const GeometryTextureData* dt = decoded->textureData;
    // Both meshes must have texture data or both lack it, so once st is known to be non-null, dt
    // is too.
    ASSERT_EQ(dt != nullptr, st != nullptr);
    if (!st) return;
    ASSERT_EQ(dt->textureVertexCount, st->textureVertexCount);
    for (int32_t i = 0; i < st->textureVertexCount; ++i) {
        EXPECT_EQ(dt->textureVertices[i].u, st->textureVertices[i].u);
        EXPECT_EQ(dt->textureVertices[i].v, st->textureVertices[i].v);
    }
    ASSERT_EQ(dt->textureCornerCount, st->textureCornerCount);
    for (int32_t i = 0; i < st->textureCornerCount; ++i)
        EXPECT_EQ(dt->textureCornerIndices[i], st->textureCornerIndices[i]);
    ASSERT_EQ(dt->texturePolygonCount, st->texturePolygonCount);
    for (int32_t i = 0; i < st->texturePolygonCount; ++i) {
        EXPECT_EQ(dt->texturePolygons[i].firstCorner, st->texturePolygons[i].firstCorner);
        EXPECT_EQ(dt->texturePolygons[i].cornerCount, st->texturePolygons[i].cornerCount);
    }
}
