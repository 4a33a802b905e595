#include "engine/math/Geometry.h"

#include <algorithm>
#include <cstring>

#include "engine/math/GeometryArrays.h"
#include "engine/math/GeometryScratch.h"
#include "engine/port/DynArray.h"

namespace ga = geometry_arrays;

namespace {

constexpr Vec3 kDefaultNormal{0.0f, 0.0f, 1.0f};

int32_t RoundGroupCapacity(int32_t capacity) {
    if (capacity <= 0) return 0;
    if (capacity % kGroupsPerWord != 0) return (capacity / kGroupsPerWord + 1) * kGroupsPerWord;
    return capacity;
}

bool InRange(int32_t index, int32_t count) { return index >= 0 && index < count; }

// Lowers count to the used count of array (0 without array); true when it
// had to change.
bool ClampCount(int32_t& count, const void* array) {
    const int32_t limit = ga::CountOf(array);
    if (count < 0) {
        count = 0;
        return true;
    }
    if (count > limit) {
        count = limit;
        return true;
    }
    return false;
}

}  // namespace

uint32_t GetPolygonGroupWord(const GeometryPolygon* polygon, int32_t word) {
    uint32_t value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(polygon) + kPolygonFixedBytes + 4 * word,
                sizeof value);
    return value;
}

void SetPolygonGroupWord(GeometryPolygon* polygon, int32_t word, uint32_t value) {
    std::memcpy(reinterpret_cast<unsigned char*>(polygon) + kPolygonFixedBytes + 4 * word, &value, sizeof value);
}

Geometry* NewGeometry(int32_t groupCapacity) {
    auto* g = ga::NewRecord<Geometry>();
    if (!g) return nullptr;
    g->groupCapacity = RoundGroupCapacity(groupCapacity);
    g->vertices = static_cast<Vec3*>(ga::NewEmpty(sizeof(Vec3)));
    g->cornerVertexIndices = static_cast<int32_t*>(ga::NewEmpty(sizeof(int32_t)));
    g->polygons = static_cast<uint8_t*>(ga::NewEmpty(GeometryPolygonSize(g->groupCapacity)));
    g->groupNames = static_cast<GeometryGroupName*>(
        DynArray::Create(g->groupCapacity, static_cast<int32_t>(sizeof(GeometryGroupName)), 0));
    g->cornerNormalIndices = static_cast<int32_t*>(ga::NewEmpty(sizeof(int32_t)));
    g->polygonNormals = static_cast<Vec3*>(ga::NewEmpty(sizeof(Vec3)));
    g->vertexNormals = static_cast<Vec3*>(ga::NewEmpty(sizeof(Vec3)));
    if (!g->vertices || !g->cornerVertexIndices || !g->polygons || !g->groupNames || !g->cornerNormalIndices ||
        !g->polygonNormals || !g->vertexNormals || !ga::Append(g->vertexNormals, &kDefaultNormal, 1)) {
        FreeGeometry(g);
        return nullptr;
    }
    g->vertexNormalCount = 1;
    return g;
}

Geometry* NewDefaultGeometry() { return NewGeometry(kDefaultGroupCapacity); }

void FreeGeometry(Geometry* geometry) {
    if (!geometry) return;
    FreeGeometryTextureData(geometry);
    ga::Free(geometry->materials);
    // FIXME: a vertex array of the plug-in block suite belongs to that suite;
    // it is left for the suite to release.
    if (geometry->flags & kGeometryBlockVertices)
        geometry->vertices = nullptr;
    else
        ga::Free(geometry->vertices);
    ga::Free(geometry->cornerVertexIndices);
    ga::Free(geometry->polygons);
    ga::Free(geometry->groupNames);
    ga::Free(geometry->cornerNormalIndices);
    ga::Free(geometry->vertexNormals);
    ga::Free(geometry->polygonNormals);
    ga::DeleteRecord(geometry);
}

GeometryTextureData* NewGeometryTextureData() {
    auto* t = ga::NewRecord<GeometryTextureData>();
    if (!t) return nullptr;
    t->textureVertices = static_cast<TextureVertex*>(ga::NewEmpty(sizeof(TextureVertex)));
    t->textureCornerIndices = static_cast<int32_t*>(ga::NewEmpty(sizeof(int32_t)));
    t->texturePolygons = static_cast<TexturePolygon*>(ga::NewEmpty(sizeof(TexturePolygon)));
    if (!t->textureVertices || !t->textureCornerIndices || !t->texturePolygons) {
        ga::Free(t->textureVertices);
        ga::Free(t->textureCornerIndices);
        ga::Free(t->texturePolygons);
        ga::DeleteRecord(t);
        return nullptr;
    }
    return t;
}

void FreeGeometryTextureData(Geometry* geometry) {
    if (!geometry || !geometry->textureData) return;
    GeometryTextureData* t = geometry->textureData;
    ga::Free(t->textureVertices);
    ga::Free(t->textureCornerIndices);
    ga::Free(t->texturePolygons);
    ga::DeleteRecord(t);
    geometry->textureData = nullptr;
}

Geometry* CopyGeometry(const Geometry* source, uint32_t options) {
    if (!source) return nullptr;
    auto* g = ga::NewRecord<Geometry>();
    if (!g) return nullptr;
    bool ok = true;
    g->groupCapacity = source->groupCapacity;
    g->vertexCount = source->vertexCount;
    g->cornerCount = source->cornerCount;
    g->polygonCount = source->polygonCount;
    g->vertexNormalCount = source->vertexNormalCount;
    g->flags = (options & kCopyGeometryFlags) ? (source->flags & ~kGeometryBlockVertices) : 0;

    g->vertices = ga::Copy(source->vertices, source->vertexCount, !(source->flags & kGeometryBlockVertices));
    g->cornerVertexIndices = ga::Copy(source->cornerVertexIndices, source->cornerCount);
    g->polygons = static_cast<uint8_t*>(
        ga::CopyRaw(source->polygons, source->polygonCount, GeometryPolygonSize(source->groupCapacity)));
    g->polygonNormals = ga::Copy(source->polygonNormals, source->polygonCount);
    g->vertexNormals = ga::Copy(source->vertexNormals, source->vertexNormalCount);
    g->groupNames = ga::Copy(source->groupNames, source->groupCapacity);
    // Without the source's array the copy gets zeros.
    g->cornerNormalIndices = ga::Copy(source->cornerNormalIndices, source->cornerCount);
    ok = g->vertices && g->cornerVertexIndices && g->polygons && g->polygonNormals && g->vertexNormals &&
         g->groupNames && g->cornerNormalIndices;

    if (ok && source->textureData) {
        const GeometryTextureData* st = source->textureData;
        auto* t = ga::NewRecord<GeometryTextureData>();
        if (!t) {
            ok = false;
        } else {
            g->textureData = t;
            t->textureVertexCount = st->textureVertexCount;
            t->textureCornerCount = st->textureCornerCount;
            t->texturePolygonCount = st->texturePolygonCount;
            t->textureVertices = ga::Copy(st->textureVertices, st->textureVertexCount);
            t->textureCornerIndices = ga::Copy(st->textureCornerIndices, st->textureCornerCount);
            t->texturePolygons = ga::Copy(st->texturePolygons, st->texturePolygonCount);
            ok = t->textureVertices && t->textureCornerIndices && t->texturePolygons;
        }
    }
    if (ok && source->materials) {
        g->materialCount = source->materialCount;
        g->materials = ga::Copy(source->materials, source->materialCount);
        ok = g->materials != nullptr;
        if (ok && !(options & kCopyGeometryRecords))
            for (int32_t i = 0; i < g->materialCount; ++i) g->materials[i].record = nullptr;
    }
    if (!ok) {
        FreeGeometry(g);
        return nullptr;
    }
    return g;
}

int32_t AllocateGeometryArrays(Geometry* geometry) {
    if (!geometry) return kGeometryArraysNoMesh;
    Geometry* g = geometry;
    if (!(g->flags & kGeometryBlockVertices) && !ga::Size(g->vertices, g->vertexCount))
        return kGeometryArraysNoVertices;
    if (!ga::Size(g->vertexNormals, g->vertexNormalCount)) return kGeometryArraysNoVertices;
    if (!ga::Size(g->cornerVertexIndices, g->cornerCount) || !ga::Size(g->cornerNormalIndices, g->cornerCount))
        return kGeometryArraysNoCorners;
    void* polygons = g->polygons;
    const bool polygonsOk = ga::SizeRaw(polygons, GeometryPolygonSize(g->groupCapacity), g->polygonCount);
    g->polygons = static_cast<uint8_t*>(polygons);
    if (!polygonsOk || !ga::Size(g->polygonNormals, g->polygonCount)) return kGeometryArraysNoPolygons;
    if (GeometryTextureData* t = g->textureData) {
        if (!ga::Size(t->textureVertices, t->textureVertexCount)) return kGeometryArraysNoTextureVertices;
        if (!ga::Size(t->textureCornerIndices, t->textureCornerCount)) return kGeometryArraysNoTextureCorners;
        if (!ga::Size(t->texturePolygons, t->texturePolygonCount)) return kGeometryArraysNoTexturePolygons;
    }
    if (!ga::Size(g->materials, g->materialCount)) return kGeometryArraysNoMaterials;
    if (g->materialCount > 0) {
        MaterialRecord* block = NewMaterialRecordBlock(g->materialCount);
        for (int32_t k = 0; k < g->materialCount; ++k) g->materials[k].record = block ? &block[k] : nullptr;
        if (!block) return kGeometryArraysNoRecords;
    }
    return kGeometryArraysDone;
}

void ClearGeometry(Geometry* geometry) {
    if (!geometry) return;
    Geometry* g = geometry;
    if (!(g->flags & kGeometryBlockVertices)) DynArray::Clear(g->vertices);
    g->vertexCount = 0;
    DynArray::Clear(g->cornerVertexIndices);
    g->cornerCount = 0;
    DynArray::Clear(g->cornerNormalIndices);
    DynArray::Clear(g->polygonNormals);
    g->polygonCount = 0;
    FreeGeometryTextureData(g);
    DynArray::Clear(g->materials);
    g->materialCount = 0;

    // The polygon table and the name slots of 32 groups, all slots free. When
    // they cannot be made the old (emptied) ones stay with their capacity.
    void* polygons = ga::NewEmpty(GeometryPolygonSize(kDefaultGroupCapacity));
    void* names =
        DynArray::Create(kDefaultGroupCapacity, static_cast<int32_t>(sizeof(GeometryGroupName)), 0);
    if (polygons && names) {
        ga::Free(g->polygons);
        ga::Free(g->groupNames);
        g->polygons = static_cast<uint8_t*>(polygons);
        g->groupNames = static_cast<GeometryGroupName*>(names);
        g->groupCapacity = kDefaultGroupCapacity;
    } else {
        if (polygons) DynArray::Free(polygons);
        if (names) DynArray::Free(names);
        DynArray::Clear(g->polygons);
        for (int32_t i = 0; i < ga::CountOf(g->groupNames); ++i) g->groupNames[i] = GeometryGroupName{};
    }

    if (g->vertexNormals) {
        void* resized = DynArray::Resize(g->vertexNormals, 1);
        if (resized) g->vertexNormals = static_cast<Vec3*>(resized);
        if (ga::CountOf(g->vertexNormals) == 1) {
            g->vertexNormals[0] = kDefaultNormal;
            g->vertexNormalCount = 1;
        } else {
            DynArray::Clear(g->vertexNormals);
            g->vertexNormalCount = 0;
        }
    }
}

int16_t AddGeometryPolygon(Geometry* geometry, const int32_t* cornerIndices, int32_t cornerCount,
                           const int32_t* textureIndices, int32_t textureCount, int32_t kind,
                           const uint32_t* groupWords, int32_t material, const int32_t* normalIndices,
                           uint32_t smoothing) {
    if (!geometry || cornerCount < 0 || (cornerCount > 0 && !cornerIndices)) return 0;
    Geometry* g = geometry;
    const int32_t firstCorner = g->cornerCount;

    if (!ga::Append(g->cornerVertexIndices, cornerIndices, cornerCount)) return 0;
    g->cornerCount = DynArray::Count(g->cornerVertexIndices);

    const bool normalsOk = normalIndices ? ga::Append(g->cornerNormalIndices, normalIndices, cornerCount)
                                         : ga::AppendZeros(g->cornerNormalIndices, cornerCount);
    if (!normalsOk) return 0;

    const int32_t size = GeometryPolygonSize(g->groupCapacity);
    void* polygons = g->polygons;
    const bool recordOk = ga::AppendZerosRaw(polygons, size, 1);
    g->polygons = static_cast<uint8_t*>(polygons);
    if (!recordOk) return 0;
    g->polygonCount = DynArray::Count(g->polygons);
    GeometryPolygon* p = GeometryPolygonAt(g, g->polygonCount - 1);
    p->firstCorner = firstCorner;
    p->cornerCount = cornerCount;
    p->flags = 0;
    p->kind = static_cast<uint8_t>(kind);
    p->material = static_cast<uint16_t>(material);
    p->smoothing = smoothing;
    if (groupWords)
        for (int32_t w = 0; w < GeometryGroupWordCount(g); ++w) SetPolygonGroupWord(p, w, groupWords[w]);

    if (!ga::Append(g->polygonNormals, &kDefaultNormal, 1)) return 0;
    MarkGeometryNormalsDirty(g);

    if (GeometryTextureData* t = g->textureData) {
        if (textureCount < 0 || !textureIndices) textureCount = 0;
        const TexturePolygon tp{t->textureCornerCount, textureCount};
        if (textureCount > 0) {
            if (!ga::Append(t->textureCornerIndices, textureIndices, textureCount)) return 0;
            t->textureCornerCount = DynArray::Count(t->textureCornerIndices);
        }
        if (!ga::Append(t->texturePolygons, &tp, 1)) return 0;
        t->texturePolygonCount = DynArray::Count(t->texturePolygons);
    }
    return 1;
}

int32_t AddGeometryTriangle(Geometry* geometry, const TriangleRecord* triangle, int32_t material) {
    if (!geometry || !triangle || !geometry->textureData) return kTriangleNoMesh;
    Geometry* g = geometry;
    GeometryTextureData* t = g->textureData;
    const int32_t v = g->vertexCount, n = g->vertexNormalCount, tv = t->textureVertexCount;

    Vec3 positions[3], normals[3];
    TextureVertex uvs[3];
    for (int i = 0; i < 3; ++i) {
        positions[i] = Vec3{triangle->positions[i][0], triangle->positions[i][1], triangle->positions[i][2]};
        normals[i] = Vec3{triangle->normals[i][0], triangle->normals[i][1], triangle->normals[i][2]};
        uvs[i] = TextureVertex{triangle->textureCoordinates[i][0], triangle->textureCoordinates[i][1]};
    }
    if (!ga::Append(g->vertices, positions, 3)) return kTriangleNoVertices;
    g->vertexCount = DynArray::Count(g->vertices);
    if (!ga::Append(g->vertexNormals, normals, 3)) return kTriangleNoVertices;
    g->vertexNormalCount = DynArray::Count(g->vertexNormals);
    if (!ga::Append(t->textureVertices, uvs, 3)) return kTriangleNoTexture;
    t->textureVertexCount = DynArray::Count(t->textureVertices);

    const int32_t corners[3] = {v, v + 1, v + 2};
    const int32_t normalIndices[3] = {n, n + 1, n + 2};
    const int32_t textureIndices[3] = {tv, tv + 1, tv + 2};
    if (!AddGeometryPolygon(g, corners, 3, textureIndices, 3, kPolygonFaceOutline, nullptr, material,
                            normalIndices, 0))
        return kTriangleNoPolygon;
    return kTriangleAdded;
}

int16_t AddPolygonWithVertices(Geometry* geometry, const Vec3* positions, int16_t withTexture, int32_t count,
                               int32_t kind, const Vec3* normals) {
    if (!geometry || !positions || count <= 0) return 0;
    Geometry* g = geometry;
    const int32_t v = g->vertexCount, n = g->vertexNormalCount;
    if (!ga::Append(g->vertices, positions, count)) return 0;
    g->vertexCount = DynArray::Count(g->vertices);
    if (normals) {
        if (!ga::Append(g->vertexNormals, normals, count)) return 0;
        g->vertexNormalCount = DynArray::Count(g->vertexNormals);
    }

    // One scratch block for the corner, normal and texture indices.
    if (count > INT32_MAX / 3) return 0;
    GeometryScratch<int32_t> scratch(3 * count);
    if (!scratch.Ok()) return 0;
    int32_t* corners = scratch.get();
    int32_t* normalIndices = corners + count;
    int32_t* textureIndices = corners + 2 * count;
    int32_t textureCount = 0;
    bool ok = true;
    for (int32_t i = 0; i < count; ++i) {
        corners[i] = v + i;
        normalIndices[i] = n + i;
    }
    if (withTexture && g->textureData) {
        GeometryTextureData* t = g->textureData;
        const int32_t tv = t->textureVertexCount;
        for (int32_t i = 0; i < count && ok; ++i) {
            const TextureVertex uv{positions[i].x, positions[i].y};
            ok = ga::Append(t->textureVertices, &uv, 1);
            textureIndices[i] = tv + i;
        }
        t->textureVertexCount = ga::CountOf(t->textureVertices);
        textureCount = count;
    }
    if (ok)
        ok = AddGeometryPolygon(g, corners, count, textureIndices, textureCount, kind, nullptr, 0,
                                normals ? normalIndices : nullptr, 0) != 0;
    return ok ? 1 : 0;
}

void HidePolygon(Geometry* geometry, int32_t polygon) {
    if (!geometry || !InRange(polygon, geometry->polygonCount)) return;
    GeometryPolygonAt(geometry, polygon)->flags |= kPolygonHidden;
}

int32_t ValidateGeometry(Geometry* geometry) {
    if (!geometry) return kGeometryValid;
    Geometry* g = geometry;
    if (g->groupCapacity < 0 || g->groupCapacity % kGroupsPerWord != 0) return kGeometryMalformed;
    if (g->polygons && DynArray::ElementSize(g->polygons) != GeometryPolygonSize(g->groupCapacity))
        return kGeometryMalformed;
    if (ga::CountOf(g->groupNames) < g->groupCapacity) return kGeometryMalformed;

    bool repaired = false;
    if (!(g->flags & kGeometryBlockVertices)) repaired |= ClampCount(g->vertexCount, g->vertices);
    repaired |= ClampCount(g->cornerCount, g->cornerVertexIndices);
    repaired |= ClampCount(g->polygonCount, g->polygons);
    repaired |= ClampCount(g->materialCount, g->materials);
    repaired |= ClampCount(g->vertexNormalCount, g->vertexNormals);
    if (GeometryTextureData* t = g->textureData) {
        repaired |= ClampCount(t->textureVertexCount, t->textureVertices);
        repaired |= ClampCount(t->textureCornerCount, t->textureCornerIndices);
        repaired |= ClampCount(t->texturePolygonCount, t->texturePolygons);
    }

    for (int32_t i = 0; i < g->groupCapacity; ++i) {
        char* name = g->groupNames[i].name;
        if (!std::memchr(name, 0, kGroupNameBytes)) {
            name[kGroupNameBytes - 1] = 0;
            repaired = true;
        }
    }

    for (int32_t i = 0; i < g->polygonCount; ++i) {
        GeometryPolygon* p = GeometryPolygonAt(g, i);
        if (p->material >= g->materialCount && p->material != 0) {
            p->material = 0;
            repaired = true;
        }
        const int32_t first = p->firstCorner, count = p->cornerCount;
        bool bad = first < 0 || count < 0 || int64_t{first} + count > g->cornerCount;
        for (int32_t c = 0; !bad && c < count; ++c) bad = !InRange(g->cornerVertexIndices[first + c], g->vertexCount);
        if (bad) {
            // An empty range inside the array, so that the next call finds
            // nothing to repair.
            p->flags |= kPolygonHidden;
            p->firstCorner = std::clamp(first, 0, g->cornerCount);
            p->cornerCount = 0;
            repaired = true;
            continue;
        }
        if ((p->flags & kPolygonHidden) || count < 2) continue;
        for (int32_t c = 0; c + 1 < count; ++c) {
            if (g->cornerVertexIndices[first + c] == g->cornerVertexIndices[first + c + 1]) {
                p->flags |= kPolygonHidden;
                repaired = true;
                break;
            }
        }
    }

    if (GeometryTextureData* t = g->textureData) {
        for (int32_t i = 0; i < t->texturePolygonCount; ++i) {
            TexturePolygon& tp = t->texturePolygons[i];
            bool bad = tp.firstCorner < 0 || tp.cornerCount < 0 ||
                       int64_t{tp.firstCorner} + tp.cornerCount > t->textureCornerCount;
            for (int32_t c = 0; !bad && c < tp.cornerCount; ++c)
                bad = !InRange(t->textureCornerIndices[tp.firstCorner + c], t->textureVertexCount);
            if (bad) {
                tp.firstCorner = std::clamp(tp.firstCorner, 0, t->textureCornerCount);
                tp.cornerCount = 0;
                repaired = true;
            }
        }
    }

    // Corner normal indices: as many as corners, each naming a vertex normal.
    const int32_t normalEntries = ga::CountOf(g->cornerNormalIndices);
    if (normalEntries < g->cornerCount) {
        ga::AppendZeros(g->cornerNormalIndices, g->cornerCount - normalEntries);
        repaired = true;
    }
    const int32_t checked = std::min(ga::CountOf(g->cornerNormalIndices), g->cornerCount);
    for (int32_t i = 0; i < checked; ++i) {
        if (g->cornerNormalIndices[i] != 0 && !InRange(g->cornerNormalIndices[i], g->vertexNormalCount)) {
            g->cornerNormalIndices[i] = 0;
            repaired = true;
        }
    }
    return repaired ? kGeometryRepaired : kGeometryValid;
}

void MarkGeometryNormalsDirty(Geometry* geometry) {
    if (geometry) geometry->flags |= kGeometryNormalsDirty;
}

void ClearGeometryNormalsDirty(Geometry* geometry) {
    if (geometry) geometry->flags &= ~kGeometryNormalsDirty;
}

int32_t AreGeometryNormalsDirty(const Geometry* geometry) {
    return geometry && (geometry->flags & kGeometryNormalsDirty) ? 1 : 0;
}

bool EnsureGeometryNormalArrays(Geometry* geometry) {
    if (!geometry) return false;
    Geometry* g = geometry;
    bool unchanged = true;
    if (!g->polygonNormals) {
        g->polygonNormals = static_cast<Vec3*>(DynArray::Create(g->polygonCount, sizeof(Vec3), 0));
        unchanged = false;
    } else if (DynArray::Count(g->polygonNormals) != g->polygonCount) {
        const int32_t old = DynArray::Count(g->polygonNormals);
        if (g->polygonCount > old) {
            ga::AppendZeros(g->polygonNormals, g->polygonCount - old);
        } else if (void* r = DynArray::Resize(g->polygonNormals, g->polygonCount)) {
            g->polygonNormals = static_cast<Vec3*>(r);
        }
        unchanged = false;
    }

    if (!g->cornerNormalIndices) {
        g->cornerNormalIndices = static_cast<int32_t*>(DynArray::Create(g->cornerCount, sizeof(int32_t), 0));
        if (!g->cornerNormalIndices) return false;
    } else {
        const int32_t old = DynArray::Count(g->cornerNormalIndices);
        if (g->cornerCount > old) {
            if (!ga::AppendZeros(g->cornerNormalIndices, g->cornerCount - old)) return false;
        } else if (g->cornerCount < old) {
            if (void* r = DynArray::Resize(g->cornerNormalIndices, g->cornerCount))
                g->cornerNormalIndices = static_cast<int32_t*>(r);
        }
    }
    for (int32_t i = 0; i < g->cornerCount; ++i)
        if (!InRange(g->cornerNormalIndices[i], g->vertexNormalCount)) g->cornerNormalIndices[i] = 0;
    return unchanged && g->polygonNormals != nullptr;
}
