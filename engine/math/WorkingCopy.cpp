#include "engine/math/WorkingCopy.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "engine/math/GeometryArrays.h"
#include "engine/math/GeometryNormals.h"
#include "engine/port/DynArray.h"

namespace ga = geometry_arrays;

namespace {

constexpr float kZRangeStart = 1000000.0f;

int32_t Usable(int32_t count, const void* array) { return std::max(0, std::min(count, ga::CountOf(array))); }

bool ClosesRing(uint8_t kind) { return kind == kPolygonFaceOutline || kind == kPolygonFace; }

// Corner range and vertices of polygon p lie inside the mesh.
bool HasValidCorners(const Geometry* g, const GeometryPolygon* p, int32_t corners, int32_t vertices) {
    const int32_t first = p->firstCorner, count = p->cornerCount;
    if (first < 0 || count < 0 || int64_t{first} + count > corners) return false;
    for (int32_t c = 0; c < count; ++c) {
        const int32_t v = g->cornerVertexIndices[first + c];
        if (v < 0 || v >= vertices) return false;
    }
    return true;
}

// Half-edges polygon p gets: one per consecutive corner pair, and one more
// closing the ring of a face.
int32_t HalfEdgesOf(const GeometryPolygon* p) {
    if (p->kind == kPolygonPoints || p->cornerCount <= 0) return 0;
    return p->cornerCount - 1 + (ClosesRing(p->kind) ? 1 : 0);
}

// Rebuilds every next, previous and twin pointer from the indices.
void Relink(HalfEdge* h, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        h[i].previous = i > 0 ? &h[i - 1] : nullptr;
        h[i].next = i + 1 < count ? &h[i + 1] : nullptr;
        h[i].twinPointer = h[i].twin >= 0 && h[i].twin < count ? &h[h[i].twin] : nullptr;
    }
}

template <typename T>
T* NewArray(int32_t count) {
    return static_cast<T*>(DynArray::Create(count, static_cast<int32_t>(sizeof(T)), 0));
}

void FreeArray(void* array) {
    if (array) DynArray::Free(array);
}

// Pairs the half-edges of every edge that two polygons share.
void SetTwins(GeometryWorkingCopy* w, int32_t polygons) {
    const EdgeTable& table = *w->edgeTable;
    HalfEdge* h = w->halfEdges;
    const int32_t count = w->halfEdgeCount;
    const int32_t edges = std::min(table.edges.Count(), table.halfEdgePairs.Count());
    auto validHalfEdge = [count](int32_t i) { return i >= 0 && i < count; };
    auto validPolygon = [polygons](int32_t f) { return f >= 0 && f < polygons; };
    for (int32_t e = 0; e < edges; ++e) {
        const EdgeRecord& edge = table.edges[e];
        const int32_t h1 = table.halfEdgePairs[e].first, h2 = table.halfEdgePairs[e].second;
        if (validHalfEdge(h1)) {
            const bool twin = validPolygon(edge.face) && validHalfEdge(h2);
            h[h1].twin = twin ? h2 : h[h1].twin;
            h[h1].twinPointer = twin ? &h[h2] : nullptr;
        }
        if (validHalfEdge(h2)) {
            const bool twin = validPolygon(edge.otherFace) && validHalfEdge(h1);
            h[h2].twin = twin ? h1 : h[h2].twin;
            h[h2].twinPointer = twin ? &h[h1] : nullptr;
        }
    }
}

// The place of pointer p in the half-edges from base (count of them), or
// -1 for null; a pointer elsewhere is its own value offset by count + 1,
// so that it never equals a place.
int64_t PlaceOf(const HalfEdge* p, const HalfEdge* base, int32_t count) {
    if (!p) return -1;
    if (p >= base && p < base + count) return p - base;
    return int64_t{count} + 1 + static_cast<int64_t>(reinterpret_cast<uintptr_t>(p));
}

bool SameHalfEdges(const HalfEdge* a, const HalfEdge* b, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const HalfEdge &x = a[i], &y = b[i];
        if (x.from != y.from || x.to != y.to || x.polygon != y.polygon || x.twin != y.twin || x.flags != y.flags ||
            PlaceOf(x.next, a, count) != PlaceOf(y.next, b, count) ||
            PlaceOf(x.previous, a, count) != PlaceOf(y.previous, b, count) ||
            PlaceOf(x.twinPointer, a, count) != PlaceOf(y.twinPointer, b, count))
            return false;
    }
    return true;
}

uint64_t HashHalfEdges(const HalfEdge* h, int32_t count) {
    uint64_t hash = 0x9e3779b97f4a7c15ull ^ static_cast<uint32_t>(count);
    auto mix = [&hash](uint64_t value) { hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2); };
    for (int32_t i = 0; i < count; ++i) {
        mix((uint64_t{static_cast<uint32_t>(h[i].from)} << 32) | static_cast<uint32_t>(h[i].to));
        mix((uint64_t{static_cast<uint32_t>(h[i].polygon)} << 32) | static_cast<uint32_t>(h[i].twin));
        mix(static_cast<uint64_t>(PlaceOf(h[i].twinPointer, h, count)));
    }
    return hash;
}

// Half-edge arrays that working copies share: the copies of one mesh shape
// (the same polygons over the same corners) take one array, counted by
// its holders. A shared array is read-only: MakeHalfEdgesPrivate gives a
// copy that is about to change an array of its own first. An array that a
// copy holds alone stays here until it changes or is freed, so that the
// next copy of its shape can take it.
class SharedHalfEdges {
public:
    // The array of the same shape as built (a working copy's fresh array,
    // count half-edges), now held once more, after which built is freed;
    // else built, now listed as shareable.
    HalfEdge* Share(HalfEdge* built, int32_t count) {
        const uint64_t hash = HashHalfEdges(built, count);
        const std::lock_guard lock(mutex_);
        const auto [first, last] = byHash_.equal_range(hash);
        for (auto it = first; it != last; ++it) {
            Holders& holders = byArray_.at(it->second);
            if (holders.count == count && SameHalfEdges(it->second, built, count)) {
                ++holders.holders;
                DynArray::Free(built);
                return it->second;
            }
        }
        byHash_.emplace(hash, built);
        byArray_.emplace(built, Holders{count, hash, 1});
        return built;
    }

    // Gives up one hold on h; frees it with the last, and frees an array
    // not listed here.
    void Release(HalfEdge* h) {
        if (!h) return;
        {
            const std::lock_guard lock(mutex_);
            const auto it = byArray_.find(h);
            if (it != byArray_.end()) {
                if (--it->second.holders > 0) return;
                Unlist(it);
            }
        }
        DynArray::Free(h);
    }

    // h, or when other copies hold it too, a copy of it of copy's own
    // (pointers moved to the copy); h itself leaves the list of shareable
    // arrays when copy held it alone. Null when the copy cannot be made.
    HalfEdge* Private(HalfEdge* h) {
        if (!h) return h;
        const std::lock_guard lock(mutex_);
        const auto it = byArray_.find(h);
        if (it == byArray_.end()) return h;
        if (it->second.holders == 1) {
            Unlist(it);
            return h;
        }
        const int32_t count = DynArray::Count(h);
        auto* own = ga::Copy(h, count);
        if (!own) return nullptr;
        for (int32_t i = 0; i < count; ++i) {
            own[i].next = Moved(h[i].next, h, own, count);
            own[i].previous = Moved(h[i].previous, h, own, count);
            own[i].twinPointer = Moved(h[i].twinPointer, h, own, count);
        }
        --it->second.holders;
        return own;
    }

    int32_t HoldersOf(const HalfEdge* h) {
        const std::lock_guard lock(mutex_);
        const auto it = byArray_.find(h);
        return it == byArray_.end() ? (h ? 1 : 0) : it->second.holders;
    }

private:
    struct Holders {
        int32_t count;
        uint64_t hash;
        int32_t holders;
    };

    static HalfEdge* Moved(HalfEdge* p, const HalfEdge* from, HalfEdge* to, int32_t count) {
        return p && p >= from && p < from + count ? to + (p - from) : p;
    }

    void Unlist(std::unordered_map<const HalfEdge*, Holders>::iterator it) {
        const auto [first, last] = byHash_.equal_range(it->second.hash);
        for (auto at = first; at != last; ++at)
            if (at->second == it->first) {
                byHash_.erase(at);
                break;
            }
        byArray_.erase(it);
    }

    std::mutex mutex_;
    std::unordered_multimap<uint64_t, HalfEdge*> byHash_;
    std::unordered_map<const HalfEdge*, Holders> byArray_;
};

SharedHalfEdges& Shared() {
    static SharedHalfEdges* shared = new SharedHalfEdges;  // never destroyed: copies may outlive statics
    return *shared;
}

// Appends to a working copy's own half-edges.
bool AppendHalfEdge(GeometryWorkingCopy* copy, int32_t from, int32_t to, int32_t polygon) {
    if (!copy->halfEdges) {
        copy->halfEdges = static_cast<HalfEdge*>(ga::NewEmpty(sizeof(HalfEdge)));
        if (!copy->halfEdges) return false;
    }
    HalfEdge* const old = copy->halfEdges;
    const HalfEdge edge{from, to, polygon, -1, 0, nullptr, nullptr, nullptr};
    int16_t failed = 0;
    void* result = DynArray::Append(old, &edge, 1, &failed);
    if (failed || !result) return false;
    auto* h = static_cast<HalfEdge*>(result);
    copy->halfEdges = h;
    const int32_t count = DynArray::Count(h);
    if (h != old) Relink(h, count - 1);  // the pointers named the old storage
    if (count > 1) {
        h[count - 1].previous = &h[count - 2];
        h[count - 2].next = &h[count - 1];
    }
    copy->halfEdgeCount = count;
    return true;
}

}  // namespace

bool MakeHalfEdgesPrivate(GeometryWorkingCopy* copy) {
    if (!copy || !copy->halfEdges) return true;
    HalfEdge* own = Shared().Private(copy->halfEdges);
    if (!own) {
        OutOfMemoryFlag() = 1;
        return false;
    }
    copy->halfEdges = own;
    return true;
}

int32_t HalfEdgeHolders(const GeometryWorkingCopy* copy) { return copy ? Shared().HoldersOf(copy->halfEdges) : 0; }

bool AddHalfEdge(GeometryWorkingCopy* copy, int32_t from, int32_t to, int32_t polygon) {
    return copy && MakeHalfEdgesPrivate(copy) && AppendHalfEdge(copy, from, to, polygon);
}

GeometryWorkingCopy* BuildGeometryWorkingCopy(Geometry* geometry) {
    if (!geometry) return nullptr;
    Geometry* g = geometry;
    // The normal passes trust the corner indices.
    if (ValidateGeometry(g) == kGeometryMalformed) return nullptr;
    const int32_t vertices =
        (g->flags & kGeometryBlockVertices) ? std::max(g->vertexCount, 0) : Usable(g->vertexCount, g->vertices);
    const int32_t corners = Usable(g->cornerCount, g->cornerVertexIndices);
    const int32_t polygons = Usable(g->polygonCount, g->polygons);

    // Room for every half-edge up front, so that the pointers between them
    // stay valid while they are made. Polygons may share corners, so the
    // half-edges are counted rather than taken from the corner count.
    int32_t halfEdges = 0;
    for (int32_t i = 0; i < polygons; ++i) {
        const GeometryPolygon* p = GeometryPolygonAt(g, i);
        if (HasValidCorners(g, p, corners, vertices)) halfEdges += HalfEdgesOf(p);
    }
    auto* halfEdgeArray =
        static_cast<HalfEdge*>(DynArray::CreateWithGrowStep(0, sizeof(HalfEdge), std::max(halfEdges, corners)));
    if (!halfEdgeArray) return nullptr;
    void* block = DynArray::Create(1, sizeof(GeometryWorkingCopy), 0);
    if (!block) {
        DynArray::Free(halfEdgeArray);
        return nullptr;
    }
    auto* w = new (block) GeometryWorkingCopy;
    w->halfEdges = halfEdgeArray;
    auto fail = [w]() -> GeometryWorkingCopy* {
        OutOfMemoryFlag() = 1;
        FreeGeometryWorkingCopy(w);
        return nullptr;
    };

    w->polygonVectors = NewArray<Vec3>(polygons);
    w->polygonFacing = NewArray<uint8_t>(polygons);
    w->polygonBytes = NewArray<uint8_t>(polygons);
    w->positions = NewArray<Vec3>(vertices);
    w->vertexWords = NewArray<uint32_t>(vertices);
    w->secondPositions = NewArray<Vec3>(vertices);
    w->polygonNormals = NewArray<Vec3>(polygons);
    if (!w->polygonVectors || !w->polygonFacing || !w->polygonBytes || !w->positions || !w->vertexWords ||
        !w->secondPositions || !w->polygonNormals)
        return fail();

    w->edgeTable = ga::NewRecord<EdgeTable>();
    if (!w->edgeTable) return fail();
    if (vertices > 0) {
        std::memcpy(w->positions, g->vertices, static_cast<size_t>(vertices) * sizeof(Vec3));
        std::memcpy(w->secondPositions, g->vertices, static_cast<size_t>(vertices) * sizeof(Vec3));
    }
    w->vertexCount = vertices;
    EdgeTable& table = *w->edgeTable;
    table.Init(vertices);  // a table that could not be sized fails on the first edge
    // At most one edge per half-edge.
    if (!table.Reserve(halfEdges)) return fail();

    for (int32_t i = 0; i < polygons; ++i) {
        const GeometryPolygon* p = GeometryPolygonAt(g, i);
        if (p->kind == kPolygonPoints || !HasValidCorners(g, p, corners, vertices)) continue;
        const int32_t* c = g->cornerVertexIndices + p->firstCorner;
        const int32_t count = p->cornerCount;
        auto addEdge = [&](int32_t from, int32_t to) {
            return AppendHalfEdge(w, from, to, i) && table.AddFaceEdge(from, to, i, w->halfEdgeCount - 1);
        };
        for (int32_t k = 0; k + 1 < count; ++k)
            if (!addEdge(c[k], c[k + 1])) return fail();
        if (ClosesRing(p->kind) && count > 0 && !addEdge(c[count - 1], c[0])) return fail();
    }

    SetTwins(w, polygons);
    if (!table.Compact()) return fail();
    if (ComputePolygonNormalsAndFacing(g, w->polygonNormals) != kNormalsDone) return fail();
    const int32_t normals = Usable(g->vertexNormalCount, g->vertexNormals);
    if (normals < 2)
        w->vertexNormals = ComputeVertexNormals(g, w->polygonNormals, nullptr);
    else
        w->vertexNormals = ga::Copy(g->vertexNormals, normals);
    if (!w->vertexNormals) return fail();
    w->halfEdges = Shared().Share(w->halfEdges, w->halfEdgeCount);
    return w;
}

void FreeGeometryWorkingCopy(GeometryWorkingCopy* copy) {
    if (!copy) return;
    Shared().Release(copy->halfEdges);
    FreeArray(copy->positions);
    FreeArray(copy->secondPositions);
    FreeArray(copy->vertexWords);
    FreeArray(copy->polygonVectors);
    FreeArray(copy->polygonFacing);
    FreeArray(copy->reserved);
    FreeArray(copy->polygonNormals);
    FreeArray(copy->vertexNormals);
    ga::DeleteRecord(copy->edgeTable);
    FreeArray(copy->polygonBytes);
    for (void* array : copy->actorArrays) FreeArray(array);
    copy->~GeometryWorkingCopy();
    DynArray::Free(copy);
}

void GetWorkingCopyZRange(const GeometryWorkingCopy* copy, float* minZ, float* maxZ) {
    float low = kZRangeStart, high = -kZRangeStart;
    if (copy && copy->positions) {
        const int32_t count = Usable(copy->vertexCount, copy->positions);
        for (int32_t v = 0; v < count; ++v) {
            const float z = copy->positions[v].z;
            if (z < low) low = z;
            if (z > high) high = z;
        }
    }
    if (minZ) *minZ = low;
    if (maxZ) *maxZ = high;
}

void OnGeometryNormalsDirty() {}
