#include "engine/math/GeometryExtract.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/math/GeometryArrays.h"
#include "engine/math/GeometryGroups.h"
#include "engine/math/GeometryScratch.h"
#include "engine/port/DynArray.h"

namespace ga = geometry_arrays;

namespace {

constexpr int32_t kReservedCornersPerPolygon = 4;

bool RangeInside(int32_t first, int32_t count, int32_t limit) {
    return first >= 0 && count >= 0 && int64_t{first} + count <= limit;
}

// Usable elements of a DynArray whose count field is count.
int32_t Usable(int32_t count, const void* array) { return std::max(0, std::min(count, ga::CountOf(array))); }

// Drops the elements of array (count elements of elementSize bytes) that no
// index names, keeps the others in order and renumbers the indices. Indices
// outside [0, count) are left as they are. With resizable the DynArray is
// shortened as well. False (nothing changed) when the scratch fails.
bool CompactThrough(void*& array, int32_t elementSize, int32_t& count, bool resizable, int32_t* indices,
                    int32_t indexCount) {
    const int32_t n = std::max(count, 0);
    GeometryScratch<int32_t> map(n, true);
    if (!map.Ok()) return false;
    for (int32_t i = 0; i < indexCount; ++i)
        if (indices[i] >= 0 && indices[i] < n) map[indices[i]] = 1;
    auto* bytes = static_cast<unsigned char*>(array);
    int32_t kept = 0;
    for (int32_t k = 0; k < n; ++k) {
        if (!map[k]) {
            map[k] = -1;
            continue;
        }
        if (kept != k)
            std::memmove(bytes + static_cast<size_t>(kept) * static_cast<size_t>(elementSize),
                         bytes + static_cast<size_t>(k) * static_cast<size_t>(elementSize),
                         static_cast<size_t>(elementSize));
        map[k] = kept++;
    }
    for (int32_t i = 0; i < indexCount; ++i)
        if (indices[i] >= 0 && indices[i] < n) indices[i] = map[indices[i]];
    count = kept;
    if (resizable && array)
        if (void* resized = DynArray::Resize(array, kept)) array = resized;
    return true;
}

template <typename T>
bool CompactArray(T*& array, int32_t& count, bool resizable, int32_t* indices, int32_t indexCount) {
    void* raw = array;
    const bool ok = CompactThrough(raw, static_cast<int32_t>(sizeof(T)), count, resizable, indices, indexCount);
    array = static_cast<T*>(raw);
    return ok;
}

// Drops the texture corners that no texture polygon covers and renumbers the
// texture polygons' first corners.
bool CompactTextureCorners(GeometryTextureData* t) {
    const int32_t n = Usable(t->textureCornerCount, t->textureCornerIndices);
    const int32_t polygons = Usable(t->texturePolygonCount, t->texturePolygons);
    GeometryScratch<int32_t> map(n, true);
    if (!map.Ok()) return false;
    for (int32_t k = 0; k < polygons; ++k) {
        TexturePolygon& tp = t->texturePolygons[k];
        if (!RangeInside(tp.firstCorner, tp.cornerCount, n)) {
            tp.cornerCount = 0;
            continue;
        }
        for (int32_t c = 0; c < tp.cornerCount; ++c) map[tp.firstCorner + c] = 1;
    }
    int32_t kept = 0;
    for (int32_t k = 0; k < n; ++k) {
        if (!map[k]) continue;
        t->textureCornerIndices[kept] = t->textureCornerIndices[k];
        map[k] = kept++;
    }
    for (int32_t k = 0; k < polygons; ++k) {
        TexturePolygon& tp = t->texturePolygons[k];
        if (tp.cornerCount > 0) tp.firstCorner = map[tp.firstCorner];
    }
    t->textureCornerCount = kept;
    if (void* resized = DynArray::Resize(t->textureCornerIndices, kept))
        t->textureCornerIndices = static_cast<int32_t*>(resized);
    return true;
}

// Replaces *array by a copy of count elements of source. False on failure.
template <typename T>
bool ReplaceWithCopy(T*& array, const T* source, int32_t count, bool sourceIsDynArray = true) {
    T* copy = ga::Copy(source, count, sourceIsDynArray);
    if (!copy) return false;
    ga::Free(array);
    array = copy;
    return true;
}

template <typename T>
void ReserveRoom(T*& array, int32_t n) {
    if (!array) return;
    if (void* reserved = DynArray::Reserve(array, n)) array = static_cast<T*>(reserved);
}

// Copies the vertices, vertex normals, texture vertices and the material
// table of source into the fresh mesh g.
bool CopySharedArrays(Geometry* g, const Geometry* source) {
    const bool blockVertices = (source->flags & kGeometryBlockVertices) != 0;
    const int32_t vertices =
        blockVertices ? std::max(source->vertexCount, 0) : Usable(source->vertexCount, source->vertices);
    if (!ReplaceWithCopy(g->vertices, source->vertices, vertices, !blockVertices)) return false;
    g->vertexCount = vertices;
    const int32_t normals = Usable(source->vertexNormalCount, source->vertexNormals);
    if (!ReplaceWithCopy(g->vertexNormals, source->vertexNormals, normals)) return false;
    g->vertexNormalCount = normals;
    if (const GeometryTextureData* st = source->textureData) {
        GeometryTextureData* t = g->textureData;
        const int32_t uvs = Usable(st->textureVertexCount, st->textureVertices);
        if (!ReplaceWithCopy(t->textureVertices, st->textureVertices, uvs)) return false;
        t->textureVertexCount = uvs;
    }
    if (source->materials) {
        const int32_t materials = Usable(source->materialCount, source->materials);
        if (!ReplaceWithCopy(g->materials, source->materials, materials)) return false;
        g->materialCount = materials;
    }
    return true;
}

}  // namespace

Geometry* ExtractGeometryGroup(const Geometry* geometry, const char* groupName, bool sameCapacity) {
    if (!geometry || !groupName) return nullptr;
    const Geometry* s = geometry;
    int32_t word = 0;
    const uint32_t mask = FindGeometryGroup(s, groupName, &word);
    if (!mask) return nullptr;

    Geometry* g = NewGeometry(sameCapacity ? s->groupCapacity : kDefaultGroupCapacity);
    if (!g) return nullptr;
    auto fail = [g]() -> Geometry* {
        FreeGeometry(g);
        return nullptr;
    };
    if (s->textureData && !(g->textureData = NewGeometryTextureData())) return fail();
    if (!CopySharedArrays(g, s)) return fail();
    if (sameCapacity && g->groupCapacity > 0)
        std::memcpy(g->groupNames, s->groupNames, static_cast<size_t>(g->groupCapacity) * sizeof(GeometryGroupName));

    const int32_t corners = Usable(s->cornerCount, s->cornerVertexIndices);
    const int32_t normalIndices = ga::CountOf(s->cornerNormalIndices);
    const int32_t polygonNormals = ga::CountOf(s->polygonNormals);
    const int32_t slot = word * kGroupsPerWord + std::countr_zero(mask);
    int32_t members = 0;
    for (int32_t i = 0; i < s->polygonCount; ++i)
        if (IsPolygonInGroupSlot(s, GeometryPolygonAt(s, i), slot)) ++members;
    ReserveRoom(g->polygons, members);
    ReserveRoom(g->polygonNormals, members);
    ReserveRoom(g->cornerVertexIndices, kReservedCornersPerPolygon * members);
    ReserveRoom(g->cornerNormalIndices, kReservedCornersPerPolygon * members);
    if (GeometryTextureData* t = g->textureData) {
        ReserveRoom(t->texturePolygons, members);
        ReserveRoom(t->textureCornerIndices, kReservedCornersPerPolygon * members);
    }

    const GeometryTextureData* st = s->textureData;
    const int32_t textureCorners = st ? Usable(st->textureCornerCount, st->textureCornerIndices) : 0;
    const int32_t texturePolygons = st ? Usable(st->texturePolygonCount, st->texturePolygons) : 0;
    for (int32_t i = 0; i < s->polygonCount; ++i) {
        const GeometryPolygon* p = GeometryPolygonAt(s, i);
        if (!IsPolygonInGroupSlot(s, p, slot)) continue;
        const int32_t first = p->firstCorner, count = p->cornerCount;
        if (!RangeInside(first, count, corners)) continue;  // would read outside the corners
        const int32_t* textureIndices = nullptr;
        int32_t textureCount = 0;
        if (i < texturePolygons) {
            const TexturePolygon& tp = st->texturePolygons[i];
            if (tp.cornerCount > 0 && RangeInside(tp.firstCorner, tp.cornerCount, textureCorners)) {
                textureIndices = st->textureCornerIndices + tp.firstCorner;
                textureCount = tp.cornerCount;
            }
        }
        const int32_t* normals = int64_t{first} + count <= normalIndices ? s->cornerNormalIndices + first : nullptr;
        if (!AddGeometryPolygon(g, s->cornerVertexIndices + first, count, textureIndices, textureCount, p->kind,
                                nullptr, p->material, normals, p->smoothing))
            return fail();
        const int32_t added = g->polygonCount - 1;
        GeometryPolygon* q = GeometryPolygonAt(g, added);
        // A hidden polygon stays hidden: it was replaced or found invalid.
        q->flags |= p->flags & kPolygonHidden;
        if (i < polygonNormals) g->polygonNormals[added] = s->polygonNormals[i];
        if (sameCapacity) {
            const int64_t set = CopyGeometryGroupSet(s, p->groupSet, g);
            if (set < 0) return fail();
            q->groupSet = static_cast<uint32_t>(set);
        }
    }

    if (sameCapacity) PruneUnusedGroups(g);
    CompactGeometry(g, true, true);
    return g;
}

void CompactGeometry(Geometry* geometry, bool dropVertices, bool dropTextureVertices) {
    if (!geometry) return;
    Geometry* g = geometry;
    const int32_t corners = Usable(g->cornerCount, g->cornerVertexIndices);

    if (dropVertices && g->vertices) {
        const bool block = (g->flags & kGeometryBlockVertices) != 0;
        int32_t count = block ? std::max(g->vertexCount, 0) : Usable(g->vertexCount, g->vertices);
        if (!CompactArray(g->vertices, count, !block, g->cornerVertexIndices, corners)) return;
        g->vertexCount = count;
    }

    if (g->vertexNormals) {
        int32_t count = Usable(g->vertexNormalCount, g->vertexNormals);
        const int32_t normalCorners = std::min(corners, ga::CountOf(g->cornerNormalIndices));
        if (!CompactArray(g->vertexNormals, count, true, g->cornerNormalIndices, normalCorners)) return;
        g->vertexNormalCount = count;
    }

    GeometryTextureData* t = g->textureData;
    if (!dropTextureVertices || !t) return;
    if (!CompactTextureCorners(t)) return;
    int32_t count = Usable(t->textureVertexCount, t->textureVertices);
    if (!CompactArray(t->textureVertices, count, true, t->textureCornerIndices, t->textureCornerCount)) return;
    t->textureVertexCount = count;
}
