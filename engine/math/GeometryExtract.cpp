/*
 * Builds a new mesh from chosen polygons of another, and strips a mesh of elements that its
 * corners do not name. The three extract functions meet in ExtractPolygons, which adds the
 * polygons with corners still naming the source's vertices, normals and texture vertices;
 * TakeUsedSharedArrays then gathers just the named elements and renumbers the corners.
 * CompactGeometry does similar work in place, through a map from old to new numbers. An extraction
 * that fails part-way frees the new mesh and answers null; the source is only read.
 */
#include "engine/math/GeometryExtract.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/math/GeometryArrays.h"
#include "engine/math/GeometryGroups.h"
#include "engine/math/GeometryScratch.h"
#include "engine/port/DynArray.h"

namespace ga = geometry_arrays;

namespace {

constexpr int32_t kReservedCornersPerPolygon = 4;

// The sum is taken in 64 bits, so a large first plus count cannot wrap to a negative number and
// pass. With limit 10, first 6 and count 4 fit exactly, while first 7 and count 4 do not; a count
// of 0 fits even at first 10.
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
    // Works in three passes: mark the named elements, slide them down while turning each mark into
    // the new number, then rewrite the indices. With count 5 and indices 4, 1, 4, elements 1 and 4
    // move to 0 and 1, the indices become 1, 0, 1 and count becomes 2.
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
    // A failed resize is tolerated: the handle is kept, the array is just longer than count, and
    // the answer is still true.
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
    // A polygon marks each corner it covers, so its corners stay adjacent when the gaps close and
    // renumbering the first one is enough. With 8 corners and polygons covering 2 to 4 and 5 to 7,
    // corners 0 and 1 go and the first corners become 0 and 3. Polygons may share corners.
    const int32_t n = Usable(t->textureCornerCount, t->textureCornerIndices);
    const int32_t polygons = Usable(t->texturePolygonCount, t->texturePolygons);
    GeometryScratch<int32_t> map(n, true);
    if (!map.Ok()) return false;
    for (int32_t k = 0; k < polygons; ++k) {
        TexturePolygon& tp = t->texturePolygons[k];
        if (!RangeInside(tp.firstCorner, tp.cornerCount, n)) {
            // A range outside the corners is emptied here, so that the last loop, which uses
            // firstCorner as an index into map, passes over it.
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
        // Polygons without corners are skipped because their firstCorner may equal n, one past the
        // end of map.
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
    // The copy is made before the old array is freed, so a failure leaves the old one in place.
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

// Copies the material table of source into the fresh mesh g.
bool CopyMaterialTable(Geometry* g, const Geometry* source) {
    if (!source->materials) return true;
    const int32_t materials = Usable(source->materialCount, source->materials);
    if (!ReplaceWithCopy(g->materials, source->materials, materials)) return false;
    g->materialCount = materials;
    return true;
}

// Replaces *array by the elements of source (count of them) that the
// indices name, in their order, and renumbers the indices; indices outside
// [0, count) are left as they are. The same result as copying the whole
// array and compacting it (CompactThrough), at the cost of the indices.
template <typename T>
bool GatherUsed(T*& array, int32_t& arrayCount, const T* source, int32_t count, int32_t* indices,
                int32_t indexCount) {
    // Sorting and removing duplicates makes an element's position in used its new number. With
    // count 10 and indices 7, 3, 7, -1, used holds 3, 7 and the indices become 1, 0, 1, -1.
    std::vector<int32_t> used;
    used.reserve(static_cast<size_t>(std::max(indexCount, 0)));
    for (int32_t i = 0; i < indexCount; ++i)
        if (indices[i] >= 0 && indices[i] < count) used.push_back(indices[i]);
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    std::vector<T> kept(used.size());
    for (size_t k = 0; k < used.size(); ++k) kept[k] = source[used[k]];
    // Has to succeed before the indices are renumbered, so that on failure they still name
    // elements of source and array is untouched. When no element is used, this makes an empty
    // array.
    T* copy = ga::Copy(kept.data(), static_cast<int32_t>(kept.size()), false);
    if (!copy) return false;
    for (int32_t i = 0; i < indexCount; ++i)
        if (indices[i] >= 0 && indices[i] < count)
            indices[i] = static_cast<int32_t>(std::lower_bound(used.begin(), used.end(), indices[i]) - used.begin());
    ga::Free(array);
    array = copy;
    arrayCount = static_cast<int32_t>(kept.size());
    return true;
}

// Gives g, whose corners still name source's vertices, vertex normals and
// texture vertices, only the ones it uses, renumbered in their old order.
bool TakeUsedSharedArrays(Geometry* g, const Geometry* source) {
    const bool blockVertices = (source->flags & kGeometryBlockVertices) != 0;
    const int32_t vertices =
        blockVertices ? std::max(source->vertexCount, 0) : Usable(source->vertexCount, source->vertices);
    const int32_t corners = Usable(g->cornerCount, g->cornerVertexIndices);
    if (!GatherUsed(g->vertices, g->vertexCount, source->vertices, vertices, g->cornerVertexIndices, corners))
        return false;
    const int32_t normals = Usable(source->vertexNormalCount, source->vertexNormals);
    // There can be fewer normal indices than corners; only the part that both have is renumbered.
    const int32_t normalCorners = std::min(corners, ga::CountOf(g->cornerNormalIndices));
    if (!GatherUsed(g->vertexNormals, g->vertexNormalCount, source->vertexNormals, normals, g->cornerNormalIndices,
                    normalCorners))
        return false;
    const GeometryTextureData* st = source->textureData;
    GeometryTextureData* t = g->textureData;
    if (!st || !t) return true;
    // Comes before the texture vertices are gathered, so that corners no texture polygon covers do
    // not keep texture vertices in the mesh.
    if (!CompactTextureCorners(t)) return false;
    const int32_t uvs = Usable(st->textureVertexCount, st->textureVertices);
    return GatherUsed(t->textureVertices, t->textureVertexCount, st->textureVertices, uvs, t->textureCornerIndices,
                      t->textureCornerCount);
}

// What the new mesh takes of the source's groups: none, the source's name table under the same
// slot numbers, or only the slots the polygons use, renumbered from 0.
enum class GroupTable { None, SameCapacity, Used };

// The group slots a list of polygons uses, renumbered in slot order, and the
// source's group sets as sets of the new slots. Its cost follows the polygons
// and their sets, not the size of the source's group table.
class UsedGroups {
public:
    // Has to run before CopyNames and SetIn, which read the slots gathered here. Many polygons can
    // carry the same set, so the set numbers are made unique first and each set is looked up once.
    template <typename Taken>
    void Find(const Geometry* s, const int32_t* polygons, int32_t count, Taken taken) {
        std::vector<uint32_t> sets;
        for (int32_t m = 0; m < count; ++m)
            if (taken(polygons[m])) {
                const uint32_t set = GeometryPolygonAt(s, polygons[m])->groupSet;  // a packed record
                sets.push_back(set);
            }
        std::sort(sets.begin(), sets.end());
        sets.erase(std::unique(sets.begin(), sets.end()), sets.end());
        for (uint32_t set : sets) {
            const GroupSetSlots slots = GetGeometryGroupSet(s, set);
            for (int32_t k = 0; k < slots.count; ++k)
                if (slots.slots[k] < s->groupCapacity) slots_.push_back(slots.slots[k]);
        }
        std::sort(slots_.begin(), slots_.end());
        slots_.erase(std::unique(slots_.begin(), slots_.end()), slots_.end());
    }
    int32_t Count() const { return static_cast<int32_t>(slots_.size()); }
    // The used slots' names, in their order, from slot 0 of g.
    void CopyNames(const Geometry* s, Geometry* g) const {
        for (size_t k = 0; k < slots_.size() && static_cast<int32_t>(k) < g->groupCapacity; ++k)
            g->groupNames[k] = s->groupNames[slots_[k]];
    }
    // The set of g holding the groups of s's set; -1 on failure.
    int64_t SetIn(const Geometry* s, uint32_t set, Geometry* g) {
        if (const auto found = sets_.find(set); found != sets_.end()) return found->second;
        const GroupSetSlots slots = GetGeometryGroupSet(s, set);
        std::vector<int32_t> renumbered;
        // With used slots 2, 5, 9, a source set of 5 and 9 becomes 1 and 2. Slots that Find left
        // out are dropped. As slots_ is ascending, the binary search works and the new numbers
        // keep the order of the old.
        for (int32_t k = 0; k < slots.count; ++k) {
            const auto at = std::lower_bound(slots_.begin(), slots_.end(), slots.slots[k]);
            if (at != slots_.end() && *at == slots.slots[k])
                renumbered.push_back(static_cast<int32_t>(at - slots_.begin()));
        }
        const int64_t added = FindOrAddGeometryGroupSet(g, renumbered.data(), static_cast<int32_t>(renumbered.size()));
        if (added >= 0) sets_.emplace(set, added);
        return added;
    }

private:
    std::vector<int32_t> slots_;                  // ascending
    std::unordered_map<uint32_t, int64_t> sets_;  // source set -> set of g
};

Geometry* ExtractPolygons(const Geometry* geometry, const int32_t* polygons, int32_t count, GroupTable groups);

}  // namespace

Geometry* ExtractGeometryGroup(const Geometry* geometry, const char* groupName, bool sameCapacity) {
    if (!geometry || !groupName) return nullptr;
    int32_t word = 0;
    const uint32_t mask = FindGeometryGroup(geometry, groupName, &word);
    if (!mask) return nullptr;
    // The slot is the word's first slot plus the position of the mask's lowest set bit: word 1
    // with mask 8 gives kGroupsPerWord + 3.
    const int32_t slot = word * kGroupsPerWord + std::countr_zero(mask);
    std::vector<int32_t> members;
    for (int32_t i = 0; i < geometry->polygonCount; ++i)
        if (IsPolygonInGroupSlot(geometry, GeometryPolygonAt(geometry, i), slot)) members.push_back(i);
    // A group without members is not refused: a count of 0 is accepted, even with a null list, and
    // leads to a mesh without polygons.
    return ExtractGeometryPolygons(geometry, members.data(), static_cast<int32_t>(members.size()), sameCapacity);
}

Geometry* ExtractGeometryPolygons(const Geometry* geometry, const int32_t* polygons, int32_t count, bool sameCapacity) {
    return ExtractPolygons(geometry, polygons, count, sameCapacity ? GroupTable::SameCapacity : GroupTable::None);
}

Geometry* ExtractGeometryPolygonsWithTheirGroups(const Geometry* geometry, const int32_t* polygons, int32_t count) {
    return ExtractPolygons(geometry, polygons, count, GroupTable::Used);
}

namespace {

// Adds the polygons in list order. Numbers outside the mesh, or whose corners reach outside the
// corner array, are skipped without failing the call, and a number listed twice is added twice.
Geometry* ExtractPolygons(const Geometry* geometry, const int32_t* polygons, int32_t count, GroupTable groups) {
    if (!geometry || (count > 0 && !polygons)) return nullptr;
    const Geometry* s = geometry;
    const int32_t corners = Usable(s->cornerCount, s->cornerVertexIndices);
    auto taken = [s, corners](int32_t i) {
        if (i < 0 || i >= s->polygonCount) return false;
        const GeometryPolygon* p = GeometryPolygonAt(s, i);
        return RangeInside(p->firstCorner, p->cornerCount, corners);
    };
    UsedGroups used;
    // The used slots must be known before NewGeometry, because their number sets the new mesh's
    // group capacity, which is raised to the default when fewer are used.
    if (groups == GroupTable::Used) used.Find(s, polygons, count, taken);
    const int32_t capacity = groups == GroupTable::SameCapacity ? s->groupCapacity
                             : groups == GroupTable::Used       ? std::max(used.Count(), kDefaultGroupCapacity)
                                                                : kDefaultGroupCapacity;
    Geometry* g = NewGeometry(capacity);
    if (!g) return nullptr;
    auto fail = [g]() -> Geometry* {
        FreeGeometry(g);
        return nullptr;
    };
    if (s->textureData && !(g->textureData = NewGeometryTextureData())) return fail();
    if (!CopyMaterialTable(g, s)) return fail();
    if (groups == GroupTable::SameCapacity && g->groupCapacity > 0)
        std::memcpy(g->groupNames, s->groupNames, static_cast<size_t>(g->groupCapacity) * sizeof(GeometryGroupName));
    if (groups == GroupTable::Used) used.CopyNames(s, g);

    const int32_t normalIndices = ga::CountOf(s->cornerNormalIndices);
    const int32_t polygonNormals = ga::CountOf(s->polygonNormals);
    const int32_t members = std::max(count, 0);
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
    for (int32_t m = 0; m < members; ++m) {
        const int32_t i = polygons[m];
        if (!taken(i)) continue;  // outside the mesh, or would read outside the corners
        const GeometryPolygon* p = GeometryPolygonAt(s, i);
        const int32_t first = p->firstCorner, cornerCount = p->cornerCount;
        const int32_t* textureIndices = nullptr;
        int32_t textureCount = 0;
        // Texture polygons are matched by polygon number. When there is none, or its range does
        // not fit, the polygon is still added, with a null texture list and a count of 0.
        if (i < texturePolygons) {
            const TexturePolygon& tp = st->texturePolygons[i];
            if (tp.cornerCount > 0 && RangeInside(tp.firstCorner, tp.cornerCount, textureCorners)) {
                textureIndices = st->textureCornerIndices + tp.firstCorner;
                textureCount = tp.cornerCount;
            }
        }
        // Normal indices are passed on only when they reach the polygon's last corner; a partly
        // covered polygon gets null, not a partial list.
        const int32_t* normals =
            int64_t{first} + cornerCount <= normalIndices ? s->cornerNormalIndices + first : nullptr;
        if (!AddGeometryPolygon(g, s->cornerVertexIndices + first, cornerCount, textureIndices, textureCount, p->kind,
                                nullptr, p->material, normals, p->smoothing))
            return fail();
        // The new polygon is the last one. Skipped entries leave no gap, so its number can be
        // lower than m.
        const int32_t added = g->polygonCount - 1;
        GeometryPolygon* q = GeometryPolygonAt(g, added);
        // A hidden polygon stays hidden: it was replaced or found invalid.
        q->flags |= p->flags & kPolygonHidden;
        if (i < polygonNormals) g->polygonNormals[added] = s->polygonNormals[i];
        if (groups != GroupTable::None) {
            // A set number has a meaning only within its own mesh, so it is translated into a set
            // of g, not copied.
            const int64_t set =
                groups == GroupTable::Used ? used.SetIn(s, p->groupSet, g) : CopyGeometryGroupSet(s, p->groupSet, g);
            if (set < 0) return fail();
            q->groupSet = static_cast<uint32_t>(set);
        }
    }

    if (groups == GroupTable::SameCapacity) PruneUnusedGroups(g);
    // The corners still name the source's arrays: only what they use is taken.
    if (!TakeUsedSharedArrays(g, s)) return fail();
    return g;
}

}  // namespace

// Works array by array and stops at the first failure; arrays handled before it are already
// compacted and match their indices. The vertex and normal steps count a corner's index as a use
// even when no polygon covers that corner, since these corner arrays are not shortened here.
void CompactGeometry(Geometry* geometry, bool dropVertices, bool dropTextureVertices) {
    if (!geometry) return;
    Geometry* g = geometry;
    const int32_t corners = Usable(g->cornerCount, g->cornerVertexIndices);

    if (dropVertices && g->vertices) {
        // A block is not a DynArray and cannot be resized as one, so its elements move down and
        // only the count shrinks.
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
    // Drops uncovered corners first and updates textureCornerCount, so the step below sees only
    // the corners that are left and can drop more texture vertices.
    if (!CompactTextureCorners(t)) return;
    int32_t count = Usable(t->textureVertexCount, t->textureVertices);
    if (!CompactArray(t->textureVertices, count, true, t->textureCornerIndices, t->textureCornerCount)) return;
    t->textureVertexCount = count;
}
