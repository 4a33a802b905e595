/*
 * Creates, fills, copies, empties, checks and frees meshes whose data sits in counted arrays, with
 * the counts repeated in the mesh record. Polygons name a range of corners, corners name vertices
 * and normals, and optional texture data runs parallel to the polygons. Group membership is a
 * number on the polygon that selects a sorted slot list in a pool owned by the mesh, where a hash
 * index makes equal lists share one entry. An append can move an array, so pointers into it must
 * be fetched again afterwards, and the record's count is then refreshed from the array.
 */
#include "engine/math/Geometry.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "engine/math/GeometryArrays.h"
#include "engine/math/GeometryScratch.h"
#include "engine/port/DynArray.h"

namespace ga = geometry_arrays;

namespace {

constexpr Vec3 kDefaultNormal{0.0f, 0.0f, 1.0f};

// Whole words of group bits are needed, so the capacity goes up to the next multiple: with 32
// groups per word, 33 becomes 64 and 64 stays. Zero and negative values give 0.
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

// Group sets -------------------------------------------------------------------

namespace {

// Must be a power of two: probe positions are masked with the size minus 1, and doubling keeps
// that property.
constexpr int32_t kFirstSetIndexSlots = 16;
constexpr int32_t kLocalSetSlots = 64;  // set slots built on the stack
// Entry 0 is a real entry (the empty set), so a free slot needs a negative mark.
constexpr int32_t kFreeSetIndexSlot = -1;

// Hashes each slot number from its low byte up, so the result does not depend on the machine's
// byte order. The value is stored with the entry and reused when the index grows.
uint32_t HashGroupSlots(const int32_t* slots, int32_t count) {
    uint32_t h = 2166136261u;  // FNV-1a over the slot numbers
    for (int32_t i = 0; i < count; ++i) {
        auto v = static_cast<uint32_t>(slots[i]);
        for (int b = 0; b < 4; ++b, v >>= 8) h = (h ^ (v & 0xFFu)) * 16777619u;
    }
    return h;
}

// Also takes half-built records from EnsureGroupSetRecord and CopyGeometry. The mesh's own pointer
// is not reset here, so a mesh that lives on must clear it.
void FreeGroupSetRecord(GeometryGroupSets* sets) {
    if (!sets) return;
    ga::Free(sets->slots);
    ga::Free(sets->entries);
    ga::Free(sets->index);
    ga::DeleteRecord(sets);
}

// The mesh's sets, made (with the empty set as entry 0) when missing.
GeometryGroupSets* EnsureGroupSetRecord(Geometry* g) {
    if (g->groupSets) return g->groupSets;
    auto* sets = ga::NewRecord<GeometryGroupSets>();
    if (!sets) return nullptr;
    const GeometryGroupSetEntry empty{0, 0, HashGroupSlots(nullptr, 0)};
    sets->slots = static_cast<int32_t*>(ga::NewEmpty(sizeof(int32_t)));
    sets->entries = static_cast<GeometryGroupSetEntry*>(ga::NewEmpty(sizeof(GeometryGroupSetEntry)));
    if (!sets->slots || !sets->entries || !ga::Append(sets->entries, &empty, 1)) {
        FreeGroupSetRecord(sets);
        return nullptr;
    }
    // Attached only when complete, so a failure above leaves the mesh without a pool, as it was.
    g->groupSets = sets;
    return sets;
}

// A mesh without a pool counts as having the empty set alone, so set number 0 passes the range
// check in ValidateGeometry.
int32_t GroupSetEntryCount(const GeometryGroupSets* sets) { return sets ? ga::CountOf(sets->entries) : 1; }

bool SameGroupSlots(const GeometryGroupSets* sets, const GeometryGroupSetEntry& e, const int32_t* slots,
                    int32_t count) {
    // Different lists can share a hash, so the slots themselves are compared. This works bytewise
    // because stored lists are strictly ascending and each set has just one spelling.
    return e.count == count &&
           (count == 0 || std::memcmp(sets->slots + e.first, slots, sizeof(int32_t) * static_cast<size_t>(count)) == 0);
}

// Linear probing without a check for duplicates. It ends only at a free slot, so the caller must
// have made room through GroupSetIndexRoom or be filling a larger new index.
void PlaceGroupSetInIndex(int32_t* index, int32_t size, int32_t entry, uint32_t hash) {
    const auto mask = static_cast<uint32_t>(size - 1);
    uint32_t i = hash & mask;
    while (index[i] != kFreeSetIndexSlot) i = (i + 1) & mask;
    index[i] = entry;
}

// Keeps the index at most half full (entries counted with the one to come).
bool GroupSetIndexRoom(GeometryGroupSets* sets) {
    const int32_t entries = ga::CountOf(sets->entries);
    const int32_t size = ga::CountOf(sets->index);
    // With 16 slots, 7 entries still leave room for one more (8 * 2 = 16); at 8 entries the index
    // grows to 32. The free half guarantees that every probe ends.
    if (int64_t{entries + 1} * 2 <= size) return true;
    const int64_t grown = size == 0 ? kFirstSetIndexSlots : int64_t{size} * 2;
    if (grown > INT32_MAX / 2) return false;
    // The new index is filled before the old one is released, so a failed allocation leaves the
    // old one in use.
    auto* index = static_cast<int32_t*>(DynArray::Create(static_cast<int32_t>(grown), sizeof(int32_t), 0));
    if (!index) return false;
    for (int32_t i = 0; i < grown; ++i) index[i] = kFreeSetIndexSlot;
    for (int32_t e = 0; e < entries; ++e)
        PlaceGroupSetInIndex(index, static_cast<int32_t>(grown), e, sets->entries[e].hash);
    ga::Free(sets->index);
    sets->index = index;
    return true;
}

}  // namespace

// An unknown set number, like a missing pool, reads as the empty set. The returned pointer leads
// into the pool and is good only until the next set is added to this mesh.
GroupSetSlots GetGeometryGroupSet(const Geometry* geometry, uint32_t groupSet) {
    if (!geometry || !geometry->groupSets || groupSet == kNoGroupSet) return {};
    const GeometryGroupSets* sets = geometry->groupSets;
    if (groupSet >= static_cast<uint32_t>(GroupSetEntryCount(sets))) return {};
    const GeometryGroupSetEntry& e = sets->entries[groupSet];
    return {sets->slots + e.first, e.count};
}

int32_t GeometryGroupSetCount(const Geometry* geometry) {
    return geometry ? GroupSetEntryCount(geometry->groupSets) : 1;
}

// Gives the entry number of the set, or -1 on bad input or failed allocation; the 64-bit result
// holds both the full unsigned range and -1. The slots must not point into this mesh's own pool,
// which can move during the append.
int64_t FindOrAddGeometryGroupSet(Geometry* geometry, const int32_t* slots, int32_t count) {
    if (!geometry || count < 0 || (count > 0 && !slots)) return -1;
    if (count == 0) return kNoGroupSet;
    // Strictly ascending, non-negative slots are required: the searches rely on the order, and a
    // repeated or unsorted list would hash differently from its equal.
    for (int32_t i = 0; i < count; ++i)
        if (slots[i] < 0 || (i > 0 && slots[i] <= slots[i - 1])) return -1;
    GeometryGroupSets* sets = EnsureGroupSetRecord(geometry);
    // Room is made before the mask is taken, because growing changes the index size and with it
    // every probe position.
    if (!sets || !GroupSetIndexRoom(sets)) return -1;
    const uint32_t hash = HashGroupSlots(slots, count);
    const auto mask = static_cast<uint32_t>(ga::CountOf(sets->index) - 1);
    for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
        const int32_t entry = sets->index[i];
        if (entry == kFreeSetIndexSlot) break;
        const GeometryGroupSetEntry& e = sets->entries[entry];
        if (e.hash == hash && SameGroupSlots(sets, e, slots, count)) return entry;
    }
    const int32_t entry = ga::CountOf(sets->entries);
    // The list will start at the present end of the slot pool; its position is noted before the
    // append changes the count.
    const GeometryGroupSetEntry added{ga::CountOf(sets->slots), count, hash};
    if (!ga::Append(sets->slots, slots, count)) return -1;
    if (!ga::Append(sets->entries, &added, 1)) {
        // Takes back the slots just appended, so that no list without an entry stays in the pool.
        // When the resize fails, the surplus slots are simply not referenced.
        if (void* kept = DynArray::Resize(sets->slots, added.first)) sets->slots = static_cast<int32_t*>(kept);
        return -1;
    }
    PlaceGroupSetInIndex(sets->index, ga::CountOf(sets->index), entry, hash);
    return entry;
}

int64_t FindOrAddGeometryGroupSetOfWords(Geometry* geometry, const uint32_t* words, int32_t wordCount) {
    if (!geometry || wordCount < 0 || (wordCount > 0 && !words)) return -1;
    // Counting the bits first tells whether the stack buffer is large enough and catches the empty
    // set early.
    int32_t members = 0;
    for (int32_t w = 0; w < wordCount; ++w) members += std::popcount(words[w]);
    if (members == 0) return kNoGroupSet;
    // Most polygons belong to a few groups: their slots fit on the stack.
    int32_t local[kLocalSetSlots];
    GeometryScratch<int32_t> scratch(members > kLocalSetSlots ? members : -1);
    int32_t* slots = members > kLocalSetSlots ? scratch.get() : local;
    if (!slots) return -1;
    // Walking the words upward and clearing the lowest set bit each time yields ascending slots,
    // as the pool needs: with 32 groups per word, words {5, 1} become slots 0, 2 and 32.
    int32_t n = 0;
    for (int32_t w = 0; w < wordCount; ++w)
        for (uint32_t bits = words[w]; bits; bits &= bits - 1) slots[n++] = w * kGroupsPerWord + std::countr_zero(bits);
    return FindOrAddGeometryGroupSet(geometry, slots, n);
}

// Rebuilds one word of group bits from the sorted list. With 32 groups per word, slots 3, 33 and
// 40 give word 1 the bits 1 and 8, that is 0x102.
uint32_t GetPolygonGroupWord(const Geometry* geometry, const GeometryPolygon* polygon, int32_t word) {
    if (!polygon || word < 0) return 0;
    const GroupSetSlots set = GetGeometryGroupSet(geometry, polygon->groupSet);
    const int32_t low = word * kGroupsPerWord;
    const int32_t* at = std::lower_bound(set.slots, set.slots + set.count, low);
    uint32_t value = 0;
    for (; at != set.slots + set.count && *at < low + kGroupsPerWord; ++at) value |= 1u << (*at - low);
    return value;
}

bool IsPolygonInGroupSlot(const Geometry* geometry, const GeometryPolygon* polygon, int32_t slot) {
    if (!polygon || slot < 0) return false;
    const GroupSetSlots set = GetGeometryGroupSet(geometry, polygon->groupSet);
    return std::binary_search(set.slots, set.slots + set.count, slot);
}

// Sets may be shared between polygons, so none is edited in place: the changed list is looked up
// or added, and only this polygon is pointed at it. On failure the polygon keeps its old set.
bool SetPolygonGroupWord(Geometry* geometry, GeometryPolygon* polygon, int32_t word, uint32_t value) {
    // The upper limit on word keeps low + kGroupsPerWord within 32 bits.
    if (!geometry || !polygon || word < 0 || word > INT32_MAX / kGroupsPerWord - 1) return false;
    const GroupSetSlots set = GetGeometryGroupSet(geometry, polygon->groupSet);
    const int32_t low = word * kGroupsPerWord;
    // The worst case keeps all old slots and adds a full word.
    const int32_t most = set.count + kGroupsPerWord;
    int32_t local[kLocalSetSlots];
    GeometryScratch<int32_t> scratch(most > kLocalSetSlots ? most : -1);
    int32_t* slots = most > kLocalSetSlots ? scratch.get() : local;
    if (!slots) return false;
    // The slots below the word, the word's bits, the slots above it.
    int32_t n = 0;
    // With 32 groups per word, slots {1, 35, 70} and the value 3 for word 1 become {1, 32, 33,
    // 70}: 35 belonged to the replaced word. The order stays ascending without a sort.
    int32_t i = 0;
    for (; i < set.count && set.slots[i] < low; ++i) slots[n++] = set.slots[i];
    for (uint32_t bits = value; bits; bits &= bits - 1) slots[n++] = low + std::countr_zero(bits);
    for (; i < set.count; ++i)
        if (set.slots[i] >= low + kGroupsPerWord) slots[n++] = set.slots[i];
    const int64_t entry = FindOrAddGeometryGroupSet(geometry, slots, n);
    if (entry < 0) return false;
    polygon->groupSet = static_cast<uint32_t>(entry);
    return true;
}

// Translates a set number between meshes, since numbers mean nothing outside their own pool. An
// empty or unknown set becomes kNoGroupSet; a null target gives -1.
int64_t CopyGeometryGroupSet(const Geometry* source, uint32_t groupSet, Geometry* target) {
    const GroupSetSlots set = GetGeometryGroupSet(source, groupSet);
    if (set.count == 0) return target ? int64_t{kNoGroupSet} : -1;
    // The pool may move while the set is added to the same mesh.
    if (source == target) return groupSet;
    return FindOrAddGeometryGroupSet(target, set.slots, set.count);
}

// Creates every basic array up front, even when empty, while texture data, materials and the group
// pool wait until needed. Gives null, with all partial work released, when one allocation fails.
Geometry* NewGeometry(int32_t groupCapacity) {
    auto* g = ga::NewRecord<Geometry>();
    if (!g) return nullptr;
    g->groupCapacity = RoundGroupCapacity(groupCapacity);
    g->vertices = static_cast<Vec3*>(ga::NewEmpty(sizeof(Vec3)));
    g->cornerVertexIndices = static_cast<int32_t*>(ga::NewEmpty(sizeof(int32_t)));
    g->polygons = static_cast<uint8_t*>(ga::NewEmpty(kGeometryPolygonBytes));
    g->groupNames = static_cast<GeometryGroupName*>(
        DynArray::Create(g->groupCapacity, static_cast<int32_t>(sizeof(GeometryGroupName)), 0));
    g->cornerNormalIndices = static_cast<int32_t*>(ga::NewEmpty(sizeof(int32_t)));
    g->polygonNormals = static_cast<Vec3*>(ga::NewEmpty(sizeof(Vec3)));
    g->vertexNormals = static_cast<Vec3*>(ga::NewEmpty(sizeof(Vec3)));
    // Vertex normal 0 is the default normal, so the zero that a corner without its own normal
    // carries names a real entry.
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
    FreeGroupSetRecord(geometry->groupSets);
    ga::DeleteRecord(geometry);
}

// The result belongs to no mesh until the caller stores it in textureData, so a failure has to
// release the pieces here and not through FreeGeometryTextureData.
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
    // Clearing the pointer lets the mesh live on without texture data and makes a second call do
    // nothing.
    geometry->textureData = nullptr;
}

// Copies as many elements as the source record's counts state. Optional parts are copied only when
// the source has them, and any failure frees the partial copy and gives null.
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
    // The copy owns an ordinary vertex array, so the block flag is dropped; otherwise FreeGeometry
    // would leave those vertices unreleased. Without the option the dirty mark of the normals is
    // not carried over either.
    g->flags = (options & kCopyGeometryFlags) ? (source->flags & ~kGeometryBlockVertices) : 0;

    g->vertices = ga::Copy(source->vertices, source->vertexCount, !(source->flags & kGeometryBlockVertices));
    g->cornerVertexIndices = ga::Copy(source->cornerVertexIndices, source->cornerCount);
    g->polygons = static_cast<uint8_t*>(ga::CopyRaw(source->polygons, source->polygonCount, kGeometryPolygonBytes));
    g->polygonNormals = ga::Copy(source->polygonNormals, source->polygonCount);
    g->vertexNormals = ga::Copy(source->vertexNormals, source->vertexNormalCount);
    g->groupNames = ga::Copy(source->groupNames, source->groupCapacity);
    // Without the source's array the copy gets zeros.
    g->cornerNormalIndices = ga::Copy(source->cornerNormalIndices, source->cornerCount);
    ok = g->vertices && g->cornerVertexIndices && g->polygons && g->polygonNormals && g->vertexNormals &&
         g->groupNames && g->cornerNormalIndices;
    // The group sets whole, so that every polygon keeps its entry.
    if (ok && source->groupSets) {
        const GeometryGroupSets* ss = source->groupSets;
        auto* sets = ga::NewRecord<GeometryGroupSets>();
        // Attached before its arrays are filled, so that FreeGeometry can release a partly copied
        // pool.
        g->groupSets = sets;
        ok = sets != nullptr;
        if (ok) {
            sets->slots = ga::Copy(ss->slots, ga::CountOf(ss->slots));
            sets->entries = ga::Copy(ss->entries, ga::CountOf(ss->entries));
            // The index holds entry numbers, not pointers, and the copy has the same size, so the
            // probe positions stay right without rehashing.
            sets->index = ss->index ? ga::Copy(ss->index, ga::CountOf(ss->index)) : nullptr;
            ok = sets->slots && sets->entries && (sets->index || !ss->index);
        }
    }

    if (ok && source->textureData) {
        const GeometryTextureData* st = source->textureData;
        auto* t = ga::NewRecord<GeometryTextureData>();
        if (!t) {
            ok = false;
        } else {
            // Attached at once for the same reason: the failure path below frees it through the
            // mesh.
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
        // Without this option the material entries lose their record pointers, so the copy does
        // not refer to the source's records; with it both meshes name the same ones.
        if (ok && !(options & kCopyGeometryRecords))
            for (int32_t i = 0; i < g->materialCount; ++i) g->materials[i].record = nullptr;
    }
    if (!ok) {
        FreeGeometry(g);
        return nullptr;
    }
    return g;
}

// The caller sets the counts in the record first; this sizes the arrays to match. The code
// returned names the first group of arrays that failed, and arrays sized before it keep their new
// size.
int32_t AllocateGeometryArrays(Geometry* geometry) {
    if (!geometry) return kGeometryArraysNoMesh;
    Geometry* g = geometry;
    if (!(g->flags & kGeometryBlockVertices) && !ga::Size(g->vertices, g->vertexCount))
        return kGeometryArraysNoVertices;
    if (!ga::Size(g->vertexNormals, g->vertexNormalCount)) return kGeometryArraysNoVertices;
    if (!ga::Size(g->cornerVertexIndices, g->cornerCount) || !ga::Size(g->cornerNormalIndices, g->cornerCount))
        return kGeometryArraysNoCorners;
    void* polygons = g->polygons;
    const bool polygonsOk = ga::SizeRaw(polygons, kGeometryPolygonBytes, g->polygonCount);
    // The pointer is stored back before the result is tested, because sizing may have replaced the
    // array.
    g->polygons = static_cast<uint8_t*>(polygons);
    if (!polygonsOk || !ga::Size(g->polygonNormals, g->polygonCount)) return kGeometryArraysNoPolygons;
    if (GeometryTextureData* t = g->textureData) {
        if (!ga::Size(t->textureVertices, t->textureVertexCount)) return kGeometryArraysNoTextureVertices;
        if (!ga::Size(t->textureCornerIndices, t->textureCornerCount)) return kGeometryArraysNoTextureCorners;
        if (!ga::Size(t->texturePolygons, t->texturePolygonCount)) return kGeometryArraysNoTexturePolygons;
    }
    if (!ga::Size(g->materials, g->materialCount)) return kGeometryArraysNoMaterials;
    if (g->materialCount > 0) {
        // One block serves all materials, entry k pointing at its element k. When it cannot be
        // made the pointers are set to null, so none is left over from before.
        MaterialRecord* block = NewMaterialRecordBlock(g->materialCount);
        for (int32_t k = 0; k < g->materialCount; ++k) g->materials[k].record = block ? &block[k] : nullptr;
        if (!block) return kGeometryArraysNoRecords;
    }
    return kGeometryArraysDone;
}

// Leaves an empty but usable mesh. The record's flags stay, and a vertex array of the block suite
// is not touched; only its count goes to 0.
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
    FreeGroupSetRecord(g->groupSets);
    // The pool was freed by pointer value, so the field must be reset or the next lookup would
    // read released memory.
    g->groupSets = nullptr;
    void* polygons = ga::NewEmpty(kGeometryPolygonBytes);
    void* names =
        DynArray::Create(kDefaultGroupCapacity, static_cast<int32_t>(sizeof(GeometryGroupName)), 0);
    // Both replacements must exist before either old array goes, so the name slots and
    // groupCapacity change together.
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
        // Restores the state NewGeometry sets up, with the default normal at index 0. The array's
        // count decides, not the resize result; if it is not 1, the list is emptied and the record
        // says 0.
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

// Gives 1 on success and 0 on failure. Vertex, normal and texture indices are stored without a
// range check, which ValidateGeometry does later; groupWords must hold as many words as the mesh's
// group capacity needs.
int16_t AddGeometryPolygon(Geometry* geometry, const int32_t* cornerIndices, int32_t cornerCount,
                           const int32_t* textureIndices, int32_t textureCount, int32_t kind,
                           const uint32_t* groupWords, int32_t material, const int32_t* normalIndices,
                           uint32_t smoothing) {
    if (!geometry || cornerCount < 0 || (cornerCount > 0 && !cornerIndices)) return 0;
    Geometry* g = geometry;
    const int32_t firstCorner = g->cornerCount;

    if (!ga::Append(g->cornerVertexIndices, cornerIndices, cornerCount)) return 0;
    g->cornerCount = DynArray::Count(g->cornerVertexIndices);

    // One normal index per corner keeps this array parallel to the corners; without given normals
    // the zeros select vertex normal 0.
    const bool normalsOk = normalIndices ? ga::Append(g->cornerNormalIndices, normalIndices, cornerCount)
                                         : ga::AppendZeros(g->cornerNormalIndices, cornerCount);
    if (!normalsOk) return 0;

    // The set first, so that a set that cannot be added appends nothing.
    int64_t groupSet = kNoGroupSet;
    if (groupWords) {
        groupSet = FindOrAddGeometryGroupSetOfWords(g, groupWords, GeometryGroupWordCount(g));
        if (groupSet < 0) return 0;
    }
    const int32_t size = kGeometryPolygonBytes;
    void* polygons = g->polygons;
    const bool recordOk = ga::AppendZerosRaw(polygons, size, 1);
    // Stored back even after a failure, since the raw append works on a local copy of the pointer
    // that may have changed.
    g->polygons = static_cast<uint8_t*>(polygons);
    if (!recordOk) return 0;
    g->polygonCount = DynArray::Count(g->polygons);
    // Good only until the polygon array grows again.
    GeometryPolygon* p = GeometryPolygonAt(g, g->polygonCount - 1);
    p->firstCorner = firstCorner;
    p->cornerCount = cornerCount;
    p->flags = 0;
    // Just the low 8 bits of kind and, below, the low 16 bits of material are kept.
    p->kind = static_cast<uint8_t>(kind);
    p->material = static_cast<uint16_t>(material);
    p->smoothing = smoothing;
    p->groupSet = static_cast<uint32_t>(groupSet);

    // A placeholder that keeps one normal per polygon; the dirty mark set next says that it is not
    // computed yet.
    if (!ga::Append(g->polygonNormals, &kDefaultNormal, 1)) return 0;
    MarkGeometryNormalsDirty(g);

    if (GeometryTextureData* t = g->textureData) {
        // A polygon without texture indices still gets a texture record, with 0 corners, because
        // texture polygon i belongs to polygon i.
        if (textureCount < 0 || !textureIndices) textureCount = 0;
        // The start is taken before the indices are appended, while textureCornerCount is still
        // the position of the first new one.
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

// The triangle shares nothing with its neighbours: it brings three new vertices, normals and
// texture vertices. The mesh must already have texture data, and the result code tells which part
// could not be added.
int32_t AddGeometryTriangle(Geometry* geometry, const TriangleRecord* triangle, int32_t material) {
    if (!geometry || !triangle || !geometry->textureData) return kTriangleNoMesh;
    Geometry* g = geometry;
    GeometryTextureData* t = g->textureData;
    // The old counts are the indices of the first new elements: with 6 vertices present the
    // corners become 6, 7 and 8.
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

// Appends the positions, and the normals if given, as new elements and joins them into one polygon
// in the given order. Gives 1 on success, 0 for an empty or failing call.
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
    // One allocation cut into three runs: for count 4 the corners take elements 0 to 3, the
    // normals 4 to 7 and the texture indices 8 to 11. The limit on count keeps 3 * count from
    // overflowing.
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
            // The texture coordinates are the x and y of the position, a flat projection along z.
            const TextureVertex uv{positions[i].x, positions[i].y};
            ok = ga::Append(t->textureVertices, &uv, 1);
            textureIndices[i] = tv + i;
        }
        // Read from the array and not computed, so the count is right even when the loop stopped
        // early.
        t->textureVertexCount = ga::CountOf(t->textureVertices);
        textureCount = count;
    }
    if (ok)
        ok = AddGeometryPolygon(g, corners, count, textureIndices, textureCount, kind, nullptr, 0,
                                normals ? normalIndices : nullptr, 0) != 0;
    return ok ? 1 : 0;
}

// The polygon stays in the table with its corners, so the numbers of the others do not shift. An
// index outside the table is ignored.
void HidePolygon(Geometry* geometry, int32_t polygon) {
    if (!geometry || !InRange(polygon, geometry->polygonCount)) return;
    GeometryPolygonAt(geometry, polygon)->flags |= kPolygonHidden;
}

// Repairs what it can in place and tells whether anything changed; a null mesh counts as valid.
// The order matters: counts are clamped first, because the later loops use them as array bounds.
int32_t ValidateGeometry(Geometry* geometry) {
    if (!geometry) return kGeometryValid;
    Geometry* g = geometry;
    // These three faults are reported and not repaired, and they are tested before anything is
    // changed.
    if (g->groupCapacity < 0 || g->groupCapacity % kGroupsPerWord != 0) return kGeometryMalformed;
    if (g->polygons && DynArray::ElementSize(g->polygons) != kGeometryPolygonBytes) return kGeometryMalformed;
    if (ga::CountOf(g->groupNames) < g->groupCapacity) return kGeometryMalformed;

    bool repaired = false;
    // Vertices of the block suite are not one of the counted arrays, so there is no used count to
    // compare with.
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
        // A name that fills its slot without a terminator loses its last byte to one, so string
        // functions stop inside the slot.
        if (!std::memchr(name, 0, kGroupNameBytes)) {
            name[kGroupNameBytes - 1] = 0;
            repaired = true;
        }
    }

    const int32_t sets = GeometryGroupSetCount(g);
    for (int32_t i = 0; i < g->polygonCount; ++i) {
        GeometryPolygon* p = GeometryPolygonAt(g, i);
        // Material 0 is accepted even in a mesh without materials; otherwise such a mesh would be
        // reported as repaired on each call.
        if (p->material >= g->materialCount && p->material != 0) {
            p->material = 0;
            repaired = true;
        }
        if (p->groupSet >= static_cast<uint32_t>(sets)) {
            p->groupSet = kNoGroupSet;
            repaired = true;
        }
        const int32_t first = p->firstCorner, count = p->cornerCount;
        // The sum is formed in 64 bits because a damaged start near the 32-bit limit would wrap
        // and seem to fit. The index loop runs only once the range is known to be inside the
        // array.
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
        // Polygons already hidden are skipped, so a second call does not report them again.
        if ((p->flags & kPolygonHidden) || count < 2) continue;
        for (int32_t c = 0; c + 1 < count; ++c) {
            // Two neighbouring corners on one vertex make an edge without length: corners 4, 7, 7,
            // 9 hide the polygon. The last corner is not compared with the first.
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
                // Texture records have no hidden flag, so a bad one is only emptied; the polygon
                // itself stays visible.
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
    // The append above can fail, so the loop is bounded by what the array really holds.
    const int32_t checked = std::min(ga::CountOf(g->cornerNormalIndices), g->cornerCount);
    for (int32_t i = 0; i < checked; ++i) {
        // Zero passes even when there are no vertex normals, since it is also the value a repair
        // writes.
        if (g->cornerNormalIndices[i] != 0 && !InRange(g->cornerNormalIndices[i], g->vertexNormalCount)) {
            g->cornerNormalIndices[i] = 0;
            repaired = true;
        }
    }
    return repaired ? kGeometryRepaired : kGeometryValid;
}

// Only marks the normals as out of date; nothing is recomputed here.
void MarkGeometryNormalsDirty(Geometry* geometry) {
    if (geometry) geometry->flags |= kGeometryNormalsDirty;
}

void ClearGeometryNormalsDirty(Geometry* geometry) {
    if (geometry) geometry->flags &= ~kGeometryNormalsDirty;
}

int32_t AreGeometryNormalsDirty(const Geometry* geometry) {
    return geometry && (geometry->flags & kGeometryNormalsDirty) ? 1 : 0;
}

// Brings the normal arrays to the current polygon and corner counts. True only when the polygon
// normals already had the right length and the corner indices could be provided, so false tells
// the caller that the stored normals cannot be used as they are.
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
            // Existing normals keep their values and the new entries are zero vectors.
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
            // A failed shrink is tolerated: surplus entries lie beyond cornerCount and the loop
            // below does not reach them.
            if (void* r = DynArray::Resize(g->cornerNormalIndices, g->cornerCount))
                g->cornerNormalIndices = static_cast<int32_t*>(r);
        }
    }
    // Repairs indices that no longer name a vertex normal, for example after the normal list was
    // shortened; this does not change the result.
    for (int32_t i = 0; i < g->cornerCount; ++i)
        if (!InRange(g->cornerNormalIndices[i], g->vertexNormalCount)) g->cornerNormalIndices[i] = 0;
    return unchanged && g->polygonNormals != nullptr;
}
