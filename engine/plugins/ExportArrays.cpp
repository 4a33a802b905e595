/*
 * Collects the geometry of an export in arrays of fixed capacity. Reserve sets the capacities, and
 * the Add methods then append until an array is full, returning 0 or a nonzero status. Texture
 * corners travel apart from their triangle: SetExportTriangleUVs parks them in pendingUvs_, and
 * the next AddExportTriangle takes them into its record and clears them.
 */
#include "engine/plugins/ExportArrays.h"

#include <algorithm>
#include <new>

template <class T>
bool ExportArray<T>::Reserve(int32_t total) {
    Free();
    if (total < 0) return false;
    // At least one element is allocated, so a total of 0 still gives a non-null array, while
    // capacity stays 0. The trailing parentheses zero the elements.
    items.reset(new (std::nothrow) T[static_cast<size_t>(std::max(total, 1))]());
    if (!items) return false;
    capacity = total;
    return true;
}

// Reserve is defined in this source file, so an element type used elsewhere needs its own
// instantiation here.
template struct ExportArray<Vec3>;
template struct ExportArray<TextureVertex>;
template struct ExportArray<TriangleIndexRecord>;

namespace {

template <class T>
int32_t AppendTo(ExportArray<T>& array, int32_t n, const T* source) {
    if (n == 0) return 0;
    if (n < 0 || !source) return -1;
    if (const int32_t room = array.RoomFor(n)) return room;
    std::copy(source, source + n, array.items.get() + array.count);
    array.count += n;
    return 0;
}

}  // namespace

bool ExportArrays::Reserve(int32_t vertexTotal, int32_t texCoordTotal, int32_t triangleTotal) {
    if (!vertices.Reserve(vertexTotal) || !normals.Reserve(vertexTotal) || !texCoords.Reserve(texCoordTotal))
        return false;
    // A negative triangle total leaves the triangle array as it is and counts as success.
    return triangleTotal < 0 || triangles.Reserve(triangleTotal);
}

void ExportArrays::Free() {
    vertices.Free();
    normals.Free();
    texCoords.Free();
    triangles.Free();
    minU = minV = 0.0f;
    maxU = maxV = 1.0f;
    currentObject = materialBase = 0;
    std::fill(std::begin(pendingUvs_), std::end(pendingUvs_), 0);
}

int32_t ExportArrays::AddExportVertices(int32_t count, const Vec3* source) { return AppendTo(vertices, count, source); }

int32_t ExportArrays::AddExportNormals(int32_t count, const Vec3* source) { return AppendTo(normals, count, source); }

int32_t ExportArrays::AddExportTexCoords(int32_t count, const TextureVertex* source) {
    const int32_t first = texCoords.count;
    if (const int32_t status = AppendTo(texCoords, count, source)) return status;
    // Only the new coordinates are examined. The range starts at 0 to 1 and can only widen: a u of
    // 1.5 raises maxU, a u of 0.5 changes nothing.
    for (int32_t i = first; i < texCoords.count; ++i) {
        const TextureVertex& uv = texCoords.items[static_cast<size_t>(i)];
        minU = std::min(minU, uv.u);
        maxU = std::max(maxU, uv.u);
        minV = std::min(minV, uv.v);
        maxV = std::max(maxV, uv.v);
    }
    return 0;
}

int32_t ExportArrays::AddExportTriangle(int32_t vertexBase, const int32_t corners[3], int32_t material) {
    if (const int32_t room = triangles.RoomFor(1)) return room;
    TriangleIndexRecord& record = triangles.items[static_cast<size_t>(triangles.count++)];
    record = TriangleIndexRecord{};
    record.object = static_cast<int16_t>(currentObject + 1);
    for (int k = 0; k < 3; ++k) {
        // One index serves both arrays, so normals must be added in the same order as their
        // vertices.
        record.vertices[k] = record.normals[k] = corners[k] + vertexBase;
        record.texCoords[k] = pendingUvs_[k];
    }
    // Stored counting from 1: base 2 and material 0 give 3.
    record.material = static_cast<int16_t>(materialBase + material + 1);
    std::fill(std::begin(pendingUvs_), std::end(pendingUvs_), 0);
    return 0;
}

int32_t ExportArrays::SetExportTriangleUVs(int32_t textureBase, const int32_t* corners, int32_t count) {
    if (const int32_t room = triangles.RoomFor(1)) return room;
    for (int32_t k = 0; k < 3; ++k) pendingUvs_[k] = corners && k < count ? corners[k] + textureBase : 0;
    return 0;
}
