// The flat arrays of a scene export: vertices, normals, texture coordinates
// and triangle records, each reserved to a total before the export pass and
// filled by the exporting actors through the ExportSink operations.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/plugins/PluginInterface.h"
#include "engine/scene/ExportSink.h"

// An array of fixed capacity; absent until reserved.
template <class T>
struct ExportArray {
    std::unique_ptr<T[]> items;
    int32_t capacity = 0;
    int32_t count = 0;

    // Room for capacity items (zeroed); false when memory is short.
    bool Reserve(int32_t total);
    void Free() {
        items.reset();
        capacity = count = 0;
    }
    // -1 without the array, -2 when n more would pass the capacity, else 0.
    int32_t RoomFor(int32_t n) const {
        if (!items) return -1;
        return n > capacity - count ? -2 : 0;
    }
};

class ExportArrays : public ExportSink {
public:
    // Reserves the arrays to the totals (the triangle records only when
    // triangles is not negative); false when memory is short (what was
    // reserved stays for Free).
    bool Reserve(int32_t vertices, int32_t texCoords, int32_t triangles);
    // Frees every array and starts the texture range and the object and
    // material bookkeeping again.
    void Free();

    int32_t AddExportVertices(int32_t count, const Vec3* vertices) override;
    int32_t AddExportNormals(int32_t count, const Vec3* normals) override;
    int32_t AddExportTexCoords(int32_t count, const TextureVertex* coordinates) override;
    // Object number: current object + 1; material: material base +
    // material + 1; texture indices from the last SetExportTriangleUVs
    // (0, 0, 0 without one).
    int32_t AddExportTriangle(int32_t vertexBase, const int32_t corners[3], int32_t material) override;
    int32_t SetExportTriangleUVs(int32_t textureBase, const int32_t* corners, int32_t count) override;

    ExportArray<Vec3> vertices;
    ExportArray<Vec3> normals;
    ExportArray<TextureVertex> texCoords;
    ExportArray<TriangleIndexRecord> triangles;
    // The range of the texture coordinates appended so far, starting at
    // 0..1 on both axes.
    float minU = 0.0f, minV = 0.0f, maxU = 1.0f, maxV = 1.0f;
    int32_t currentObject = 0;  // 0-based
    int32_t materialBase = 0;

private:
    int32_t pendingUvs_[3] = {0, 0, 0};
};
