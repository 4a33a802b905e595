// Small meshes for the geometry tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/port/DynArray.h"

// Owns a mesh for the length of a test.
class MeshHolder {
public:
    // Takes ownership, so the mesh must not be freed elsewhere. Null is allowed and makes an empty
    // holder.
    explicit MeshHolder(Geometry* g = nullptr) : g_(g) {}
    // Material records are not freed here; a mesh whose records came from AllocateGeometryArrays
    // needs FreeGeometryWithMaterials instead.
    ~MeshHolder() { FreeGeometry(g_); }
    // A copied holder would free the same mesh twice.
    MeshHolder(const MeshHolder&) = delete;
    MeshHolder& operator=(const MeshHolder&) = delete;
    Geometry* get() const { return g_; }
    Geometry* operator->() const { return g_; }
    // Hands the mesh to the caller, who must free it; the holder keeps null.
    Geometry* release() {
        Geometry* g = g_;
        g_ = nullptr;
        return g;
    }

private:
    Geometry* g_;
};

inline void AddVertices(Geometry* g, std::initializer_list<Vec3> points) {
    const std::vector<Vec3> v(points);
    int16_t failed = 0;
    // Append may move the array, so its result replaces the old pointer, and vertexCount is then
    // read from the array to keep the two equal.
    g->vertices = static_cast<Vec3*>(DynArray::Append(g->vertices, v.data(), static_cast<int32_t>(v.size()), &failed));
    // ASSERT_EQ leaves only this helper, not the test that called it.
    ASSERT_EQ(failed, 0);
    g->vertexCount = DynArray::Count(g->vertices);
}

// Returns 1 if the polygon was added and 0 if not. It passes no normals or groups, so the normal
// indices are 0 and the polygon is in no group.
inline int16_t AddPolygon(Geometry* g, std::initializer_list<int32_t> corners, uint8_t kind = kPolygonFace,
                          int32_t material = 0) {
    const std::vector<int32_t> c(corners);
    return AddGeometryPolygon(g, c.data(), static_cast<int32_t>(c.size()), nullptr, 0, kind, nullptr, material,
                              nullptr, 0);
}

// Add texture vertices first: without the texture part the texture corners have nowhere to go. The
// two lists may differ in length.
inline int16_t AddTexturedPolygon(Geometry* g, std::initializer_list<int32_t> corners,
                                  std::initializer_list<int32_t> textureCorners, uint8_t kind = kPolygonFace) {
    const std::vector<int32_t> c(corners), t(textureCorners);
    return AddGeometryPolygon(g, c.data(), static_cast<int32_t>(c.size()), t.data(), static_cast<int32_t>(t.size()),
                              kind, nullptr, 0, nullptr, 0);
}

inline void AddTextureVertices(Geometry* g, std::initializer_list<TextureVertex> uvs) {
    // Made on first use; polygons added before this stay without a texture polygon.
    if (!g->textureData) g->textureData = NewGeometryTextureData();
    ASSERT_NE(g->textureData, nullptr);
    const std::vector<TextureVertex> v(uvs);
    GeometryTextureData* t = g->textureData;
    int16_t failed = 0;
    t->textureVertices = static_cast<TextureVertex*>(
        DynArray::Append(t->textureVertices, v.data(), static_cast<int32_t>(v.size()), &failed));
    ASSERT_EQ(failed, 0);
    t->textureVertexCount = DynArray::Count(t->textureVertices);
}

// The range is not checked, so use it only on polygons whose corners lie inside the array.
inline std::vector<int32_t> Corners(const Geometry* g, int32_t polygon) {
    const GeometryPolygon* p = GeometryPolygonAt(g, polygon);
    return std::vector<int32_t>(g->cornerVertexIndices + p->firstCorner,
                                g->cornerVertexIndices + p->firstCorner + p->cornerCount);
}

// The number is that of the texture polygon, which is lower than the polygon's own if polygons
// were added before the texture part.
inline std::vector<int32_t> TextureCorners(const Geometry* g, int32_t polygon) {
    const GeometryTextureData* t = g->textureData;
    // ASSERT_LT can't be used in a function that returns a value, so the failure is recorded here
    // and the next line returns early.
    EXPECT_LT(polygon, t->texturePolygonCount);
    if (polygon >= t->texturePolygonCount) return {};
    const TexturePolygon& tp = t->texturePolygons[polygon];
    return std::vector<int32_t>(t->textureCornerIndices + tp.firstCorner,
                                t->textureCornerIndices + tp.firstCorner + tp.cornerCount);
}

// A unit cube: 8 vertices, 6 quads wound counter-clockwise seen from outside.
inline Geometry* NewCube() {
    // The quads share the 8 vertices. For 4, 5, 6, 7 the edges run along +x and then +y, whose
    // cross product points to +z, out of the cube. The caller frees the mesh.
    Geometry* g = NewDefaultGeometry();
    AddVertices(g, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}});
    AddPolygon(g, {0, 3, 2, 1});  // z = 0, facing -z
    AddPolygon(g, {4, 5, 6, 7});  // z = 1, facing +z
    AddPolygon(g, {0, 1, 5, 4});  // y = 0
    AddPolygon(g, {3, 7, 6, 2});  // y = 1
    AddPolygon(g, {0, 4, 7, 3});  // x = 0
    AddPolygon(g, {1, 2, 6, 5});  // x = 1
    return g;
}

// The mesh's material names, in table order.
inline std::vector<std::string> MaterialNames(const Geometry* g) {
    std::vector<std::string> names;
    for (int32_t m = 0; m < g->materialCount; ++m) names.emplace_back(g->materials[m].name);
    return names;
}

// The names of the mesh's used group slots, in slot order.
inline std::vector<std::string> GroupNames(const Geometry* g) {
    std::vector<std::string> names;
    // Goes through the whole capacity, because an empty name marks an unused slot and used ones
    // may follow it.
    for (int32_t s = 0; s < g->groupCapacity; ++s)
        if (g->groupNames[s].name[0]) names.emplace_back(g->groupNames[s].name);
    return names;
}
