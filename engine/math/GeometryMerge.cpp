#include "engine/math/GeometryMerge.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>

#include "base/FixedField.h"
#include "base/LocaleFreeNumbers.h"
#include "engine/math/GeometryArrays.h"
#include "engine/math/GeometryGroups.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/math/GeometryScratch.h"
#include "engine/port/DynArray.h"

namespace ga = geometry_arrays;

namespace {

constexpr Vec3 kDefaultNormal{0.0f, 0.0f, 1.0f};
constexpr int32_t kInvalidIndex = -1;  // ValidateGeometry hides what names it
constexpr int32_t kMaxGroupNameLength = kGroupNameBytes - 1;
constexpr int32_t kMaxMaterialNameLength = kMaterialNameBytes - 1;

int32_t Usable(int32_t count, const void* array) { return std::max(0, std::min(count, ga::CountOf(array))); }

bool RangeInside(int32_t first, int32_t count, int32_t limit) {
    return first >= 0 && count >= 0 && int64_t{first} + count <= limit;
}

// What one input contributes: its counts, cut to the arrays it really has.
struct InputCounts {
    int32_t vertices = 0;
    int32_t corners = 0;
    int32_t normalIndices = 0;  // corner normal indices present
    int32_t polygons = 0;
    int32_t polygonNormals = 0;
    int32_t materials = 0;
    int32_t groupSlots = 0;
    int32_t namedSlots = 0;
    int32_t normals = 0;  // vertex normals, counted only when above 1
    int32_t textureVertices = 0;
    int32_t textureCorners = 0;
    int32_t texturePolygons = 0;
};

InputCounts CountInput(const Geometry* g) {
    InputCounts c;
    if (!g) return c;
    c.vertices =
        (g->flags & kGeometryBlockVertices) ? std::max(g->vertexCount, 0) : Usable(g->vertexCount, g->vertices);
    if (!g->vertices) c.vertices = 0;
    c.corners = Usable(g->cornerCount, g->cornerVertexIndices);
    c.normalIndices = std::min(c.corners, ga::CountOf(g->cornerNormalIndices));
    c.polygons = Usable(g->polygonCount, g->polygons);
    // An array of other records cannot be stepped through.
    if (g->polygons && DynArray::ElementSize(g->polygons) != kGeometryPolygonBytes) c.polygons = 0;
    c.polygonNormals = std::min(c.polygons, ga::CountOf(g->polygonNormals));
    c.materials = Usable(g->materialCount, g->materials);
    c.groupSlots = std::max(0, std::min(g->groupCapacity, ga::CountOf(g->groupNames)));
    for (int32_t s = 0; s < c.groupSlots; ++s)
        if (g->groupNames[s].name[0] != 0) ++c.namedSlots;
    const int32_t normals = Usable(g->vertexNormalCount, g->vertexNormals);
    c.normals = normals > 1 ? normals : 0;
    if (const GeometryTextureData* t = g->textureData) {
        c.textureVertices = Usable(t->textureVertexCount, t->textureVertices);
        c.textureCorners = Usable(t->textureCornerCount, t->textureCornerIndices);
        c.texturePolygons = Usable(t->texturePolygonCount, t->texturePolygons);
    }
    return c;
}

// Running sums of the inputs before input i (the offsets) and in all.
struct Offsets {
    int32_t vertices = 0, corners = 0, polygons = 0, materials = 0, groupSlots = 0, namedSlots = 0, normals = 0,
            textureVertices = 0, textureCorners = 0, texturePolygons = 0;

    void Add(const InputCounts& c) {
        vertices += c.vertices;
        corners += c.corners;
        polygons += c.polygons;
        materials += c.materials;
        groupSlots += c.groupSlots;
        namedSlots += c.namedSlots;
        normals += c.normals;
        textureVertices += c.textureVertices;
        textureCorners += c.textureCorners;
        texturePolygons += c.texturePolygons;
    }
};

// One record per input material entry, in running order.
struct MaterialMapRecord {
    const MaterialRecord* record = nullptr;
    int32_t merged = 0;
    int32_t leader = 0;  // running index of the first entry with the same record
    int32_t input = 0;
    int32_t entry = 0;
};

// A merged material's name while the names are made unique.
struct MaterialName {
    char text[kMaterialNameBytes] = {};
    int32_t merged = 0;
};

struct GroupNameText {
    char text[kMaterialNameBytes] = {};  // "%.15s:%d" fits
};

// Numbers the merged materials in order of first appearance: entries that
// share one record (all entries without a record count as sharing one)
// take the number of the first of them. Returns the merged count.
int32_t NumberMaterials(MaterialMapRecord* map, int32_t count, int32_t* byRecord) {
    for (int32_t r = 0; r < count; ++r) byRecord[r] = r;
    std::sort(byRecord, byRecord + count, [map](int32_t a, int32_t b) {
        if (map[a].record != map[b].record) return std::less<const MaterialRecord*>()(map[a].record, map[b].record);
        return a < b;
    });
    for (int32_t k = 0; k < count; ++k) {
        const int32_t r = byRecord[k];
        const bool first = k == 0 || map[byRecord[k - 1]].record != map[r].record;
        map[r].leader = first ? r : map[byRecord[k - 1]].leader;
    }
    int32_t merged = 0;
    for (int32_t r = 0; r < count; ++r) map[r].merged = map[r].leader == r ? merged++ : map[map[r].leader].merged;
    return merged;
}

// Writes "name:number" into target (bytes with the terminator), name cut to
// nameLimit characters and the whole cut to fit.
void FormatNumberedName(char* target, size_t bytes, const char* name, size_t nameLimit, int32_t number) {
    char text[kMaterialNameBytes + 16];
    const size_t length = strnlen(name, std::min(nameLimit, sizeof text - 13));
    std::memcpy(text, name, length);
    text[length] = ':';
    char* end = std::to_chars(text + length + 1, text + sizeof text, number).ptr;
    const size_t total = std::min(static_cast<size_t>(end - text), bytes - 1);
    std::memcpy(target, text, total);
    target[total] = 0;
}

// Gives repeated names the suffixes ":0", ":1" ... in merged order; the first
// of each name keeps it.
void MakeMaterialNamesUnique(MaterialName* names, int32_t count) {
    std::sort(names, names + count, [](const MaterialName& a, const MaterialName& b) {
        if (int c = std::strcmp(a.text, b.text)) return c < 0;
        return a.merged < b.merged;
    });
    for (int32_t k = 0; k < count;) {
        int32_t end = k + 1;
        while (end < count && std::strcmp(names[end].text, names[k].text) == 0) ++end;
        for (int32_t r = k + 1, counter = 0; r < end; ++r, ++counter)
            FormatNumberedName(names[r].text, sizeof names[r].text, names[k].text, kMaxMaterialNameLength, counter);
        k = end;
    }
    std::sort(names, names + count, [](const MaterialName& a, const MaterialName& b) { return a.merged < b.merged; });
}

// One merge, step by step; the steps run in the order of MergeGeometries and
// each leaves what the later ones read in the members.
class Merger {
public:
    Merger(int32_t count, Geometry* const* geometries)
        : count_(count), geometries_(geometries), inputs_(count), offsets_(count) {}
    ~Merger() { FreeGeometryWithMaterials(g_); }
    Merger(const Merger&) = delete;
    Merger& operator=(const Merger&) = delete;

    // Counts and offsets of every input, and the totals.
    bool CountInputs() {
        if (!inputs_.Ok() || !offsets_.Ok()) return false;
        for (int32_t i = 0; i < count_; ++i) {
            inputs_[i] = CountInput(geometries_[i]);
            offsets_[i] = total_;
            total_.Add(inputs_[i]);
        }
        return true;
    }

    // The material map (merged number of every input entry) and the merged
    // names, made unique unless they are kept.
    bool MapMaterials(bool keepMaterialNames) {
        map_.emplace(total_.materials);
        GeometryScratch<int32_t> byRecord(total_.materials);
        if (!map_->Ok() || !byRecord.Ok()) return false;
        MaterialMapRecord* map = map_->get();
        for (int32_t i = 0, r = 0; i < count_; ++i)
            for (int32_t e = 0; e < inputs_[i].materials; ++e, ++r)
                map[r] = MaterialMapRecord{geometries_[i]->materials[e].record, 0, r, i, e};
        mergedMaterials_ = NumberMaterials(map, total_.materials, byRecord.get());
        names_.emplace(mergedMaterials_);
        if (!names_->Ok()) return false;
        for (int32_t r = 0; r < total_.materials; ++r) {
            if (map[r].leader != r) continue;
            MaterialName& name = (*names_)[map[r].merged];
            name = MaterialName{};
            CopyToField(name.text, geometries_[map[r].input]->materials[map[r].entry].name);
            name.merged = map[r].merged;
        }
        if (!keepMaterialNames) MakeMaterialNamesUnique(names_->get(), mergedMaterials_);
        return true;
    }

    // The result mesh with every array at its final size. Returns a merge
    // result code.
    int32_t MakeMesh() {
        g_ = NewGeometry(total_.namedSlots > 0 ? total_.namedSlots : kDefaultGroupCapacity);
        if (!g_) return kMergeNoMesh;
        if (total_.textureVertices > 0 && total_.textureCorners > 0 && total_.texturePolygons > 0) {
            g_->textureData = NewGeometryTextureData();
            if (!g_->textureData) return kMergeNoTexturePart;
            g_->textureData->textureVertexCount = total_.textureVertices;
            g_->textureData->textureCornerCount = total_.textureCorners;
            g_->textureData->texturePolygonCount = std::max(total_.texturePolygons, total_.polygons);
        }
        g_->vertexCount = total_.vertices;
        g_->cornerCount = total_.corners;
        g_->polygonCount = total_.polygons;
        if (total_.normals > 0) g_->vertexNormalCount = total_.normals;
        g_->materialCount = mergedMaterials_;
        g_->flags = 0;
        if (AllocateGeometryArrays(g_) != kGeometryArraysDone) return kMergeArraysFailed;
        return kMergeDone;
    }

    // The merged name of every input group slot: "name:i" for input i, or
    // "name" when the names are kept; free slots give empty names.
    bool NameGroups(bool keepGroupNames) {
        groupNames_.emplace(total_.groupSlots, true);
        if (!groupNames_->Ok()) return false;
        for (int32_t i = 0; i < count_; ++i) {
            for (int32_t s = 0; s < inputs_[i].groupSlots; ++s) {
                const char* name = geometries_[i]->groupNames[s].name;
                if (name[0] == 0) continue;
                char* text = (*groupNames_)[offsets_[i].groupSlots + s].text;
                if (keepGroupNames)
                    CopyToField(text, sizeof(GroupNameText), name, kMaxGroupNameLength);
                else
                    FormatNumberedName(text, sizeof(GroupNameText), name, kMaxGroupNameLength, i);
            }
        }
        return true;
    }

    // The OR of the inputs' flags, less the plug-in block bit.
    void MergeFlags() {
        for (int32_t i = 0; i < count_; ++i)
            if (geometries_[i]) g_->flags |= geometries_[i]->flags;
        g_->flags &= ~kGeometryBlockVertices;
    }

    // Vertices, vertex normals and corners, indices offset.
    void CopyVerticesAndCorners() {
        for (int32_t i = 0; i < count_; ++i) {
            const Geometry* in = geometries_[i];
            const InputCounts& c = inputs_[i];
            const Offsets& o = offsets_[i];
            if (c.vertices > 0)
                std::memcpy(g_->vertices + o.vertices, in->vertices, static_cast<size_t>(c.vertices) * sizeof(Vec3));
            if (c.normals > 0)
                std::memcpy(g_->vertexNormals + o.normals, in->vertexNormals,
                            static_cast<size_t>(c.normals) * sizeof(Vec3));
            for (int32_t k = 0; k < c.corners; ++k) {
                const int32_t v = in->cornerVertexIndices[k];
                g_->cornerVertexIndices[o.corners + k] = v >= 0 && v < c.vertices ? v + o.vertices : kInvalidIndex;
                const int32_t n = k < c.normalIndices ? in->cornerNormalIndices[k] : 0;
                g_->cornerNormalIndices[o.corners + k] = c.normals > 0 && n >= 0 && n < c.normals ? n + o.normals : 0;
            }
        }
    }

    // Merged materials: name and a copy of the first entry's record, chained
    // in entry order.
    void CopyMaterials() {
        const MaterialMapRecord* map = map_->get();
        for (int32_t r = 0; r < total_.materials; ++r) {
            if (map[r].leader != r) continue;
            GeometryMaterialEntry& entry = g_->materials[map[r].merged];
            CopyToField(entry.name, (*names_)[map[r].merged].text);
            if (map[r].record) CopyMaterialRecord(entry.record, map[r].record);
        }
        for (int32_t k = 0; k < mergedMaterials_; ++k)
            g_->materials[k].record->next = k + 1 < mergedMaterials_ ? g_->materials[k + 1].record : nullptr;
    }

    // Group slots of the merged mesh, each name once, and the scratch that
    // finds the merged group of every input slot on first use.
    bool AddGroupSlots() {
        // The new mesh's slots are all free: they fill in order, each name
        // once.
        std::unordered_set<std::string> named;
        int32_t next = 0;
        for (int32_t s = 0; s < total_.groupSlots; ++s) {
            char name[kGroupNameBytes] = {};
            std::memcpy(name, (*groupNames_)[s].text, kMaxGroupNameLength);
            if (name[0] == 0 || !named.emplace(name).second) continue;
            while (next < g_->groupCapacity && g_->groupNames[next].name[0] != 0) ++next;
            if (next == g_->groupCapacity) continue;
            std::memcpy(g_->groupNames[next].name, name, kGroupNameBytes);
        }
        groupLookup_.emplace(g_);
        slotWord_.emplace(total_.groupSlots);
        slotMask_.emplace(total_.groupSlots);
        slotKnown_.emplace(total_.groupSlots, true);
        return slotWord_->Ok() && slotMask_->Ok() && slotKnown_->Ok();
    }

    // Polygons, their group bits and texture polygons, then the texture
    // vertices and corners.
    void CopyPolygons() {
        for (int32_t i = 0; i < count_; ++i) {
            // The merged set of each of the input's group sets, worked out once.
            GeometryScratch<int64_t> mergedSets(GeometryGroupSetCount(geometries_[i]));
            for (int32_t e = 0; mergedSets.Ok() && e < mergedSets.Count(); ++e) mergedSets[e] = kSetUnknown;
            for (int32_t k = 0; k < inputs_[i].polygons; ++k) CopyPolygon(i, k, mergedSets);
            CopyTextureCorners(i);
        }
    }

    // Hands the mesh over.
    Geometry* Release() {
        Geometry* g = g_;
        g_ = nullptr;
        return g;
    }

    // The concatenation of the per-input arrays (one element per vertex, or
    // per polygon, of each input), or null.
    Vec3* ConcatenatePerVertex(Vec3* const* arrays) const {
        return Concatenate(arrays, &InputCounts::vertices, total_.vertices);
    }
    Vec3* ConcatenatePerPolygon(Vec3* const* arrays) const {
        return Concatenate(arrays, &InputCounts::polygons, total_.polygons);
    }

private:
    // Polygon k of input i.
    static constexpr int64_t kSetUnknown = -2;

    // The merged mesh's set for group set `set` of input i: each slot of the
    // input that has a name, in the merged slot of that name. -1 on failure.
    int64_t MergedSet(int32_t i, uint32_t set) {
        const GroupSetSlots source = GetGeometryGroupSet(geometries_[i], set);
        GeometryScratch<int32_t> slots(source.count);
        if (!slots.Ok()) return -1;
        int32_t n = 0;
        for (int32_t m = 0; m < source.count; ++m) {
            const int32_t s = source.slots[m];
            if (s >= inputs_[i].groupSlots) continue;
            const int32_t at = offsets_[i].groupSlots + s;
            GeometryScratch<int32_t>& slotWord = *slotWord_;
            GeometryScratch<uint32_t>& slotMask = *slotMask_;
            if (!(*slotKnown_)[at]) {
                slotMask[at] = groupLookup_->FindOrAdd((*groupNames_)[at].text, &slotWord[at]);
                (*slotKnown_)[at] = 1;
            }
            if (slotMask[at]) slots[n++] = slotWord[at] * kGroupsPerWord + std::countr_zero(slotMask[at]);
        }
        std::sort(slots.get(), slots.get() + n);
        n = static_cast<int32_t>(std::unique(slots.get(), slots.get() + n) - slots.get());
        return FindOrAddGeometryGroupSet(g_, slots.get(), n);
    }

    void CopyPolygon(int32_t i, int32_t k, GeometryScratch<int64_t>& mergedSets) {
        const Geometry* in = geometries_[i];
        const InputCounts& c = inputs_[i];
        const Offsets& o = offsets_[i];
        const GeometryPolygon* p = GeometryPolygonAt(in, k);
        GeometryPolygon* q = GeometryPolygonAt(g_, o.polygons + k);
        q->kind = p->kind;
        q->flags = p->flags;
        q->smoothing = p->smoothing;
        q->firstCorner = p->firstCorner + o.corners;
        q->cornerCount = p->cornerCount;
        if (!RangeInside(p->firstCorner, p->cornerCount, c.corners)) {
            // Its corners would run into another input's.
            q->firstCorner = o.corners;
            q->cornerCount = 0;
            q->flags |= kPolygonHidden;
        }
        const int32_t material = p->material < c.materials ? p->material : 0;
        q->material = c.materials > 0 ? static_cast<uint16_t>((*map_)[o.materials + material].merged) : 0;
        g_->polygonNormals[o.polygons + k] = k < c.polygonNormals ? in->polygonNormals[k] : kDefaultNormal;
        q->groupSet = kNoGroupSet;
        if (mergedSets.Ok() && p->groupSet < static_cast<uint32_t>(mergedSets.Count())) {
            int64_t& merged = mergedSets[static_cast<int32_t>(p->groupSet)];
            if (merged == kSetUnknown) merged = MergedSet(i, p->groupSet);
            if (merged > 0) q->groupSet = static_cast<uint32_t>(merged);
        }

        if (GeometryTextureData* t = g_->textureData) {
            const GeometryTextureData* it = in->textureData;
            TexturePolygon tp{o.textureCorners, 0};
            if (it && k < c.texturePolygons) {
                const TexturePolygon& source = it->texturePolygons[k];
                if (source.cornerCount > 0 && RangeInside(source.firstCorner, source.cornerCount, c.textureCorners))
                    tp = TexturePolygon{source.firstCorner + o.textureCorners, source.cornerCount};
            }
            t->texturePolygons[o.polygons + k] = tp;
        }
    }

    // Texture vertices and corners of input i, indices offset.
    void CopyTextureCorners(int32_t i) {
        GeometryTextureData* t = g_->textureData;
        const GeometryTextureData* it = geometries_[i] ? geometries_[i]->textureData : nullptr;
        if (!t || !it) return;
        const InputCounts& c = inputs_[i];
        const Offsets& o = offsets_[i];
        if (c.textureVertices > 0)
            std::memcpy(t->textureVertices + o.textureVertices, it->textureVertices,
                        static_cast<size_t>(c.textureVertices) * sizeof(TextureVertex));
        for (int32_t k = 0; k < c.textureCorners; ++k) {
            const int32_t uv = it->textureCornerIndices[k];
            t->textureCornerIndices[o.textureCorners + k] =
                uv >= 0 && uv < c.textureVertices ? uv + o.textureVertices : kInvalidIndex;
        }
    }

    // arrays[i] holds inputs_[i].*field elements (a null or short array gives
    // zeros); null when the result cannot be made.
    Vec3* Concatenate(Vec3* const* arrays, int32_t InputCounts::*field, int32_t total) const {
        auto* merged = static_cast<Vec3*>(DynArray::Create(total, sizeof(Vec3), 0));
        if (!merged) return nullptr;
        int32_t at = 0;
        for (int32_t i = 0; i < count_; ++i) {
            const int32_t elements = inputs_[i].*field;
            const int32_t available = std::min(elements, ga::CountOf(arrays[i]));
            if (available > 0) std::memcpy(merged + at, arrays[i], static_cast<size_t>(available) * sizeof(Vec3));
            at += elements;
        }
        return merged;
    }

    const int32_t count_;
    Geometry* const* const geometries_;
    GeometryScratch<InputCounts> inputs_;
    GeometryScratch<Offsets> offsets_;
    Offsets total_;
    std::optional<GeometryScratch<MaterialMapRecord>> map_;
    std::optional<GeometryScratch<MaterialName>> names_;
    int32_t mergedMaterials_ = 0;
    std::optional<GeometryScratch<GroupNameText>> groupNames_;
    std::optional<GeometryGroupLookup> groupLookup_;  // over g_, once its slots are named
    std::optional<GeometryScratch<int32_t>> slotWord_;
    std::optional<GeometryScratch<uint32_t>> slotMask_;
    std::optional<GeometryScratch<uint8_t>> slotKnown_;
    Geometry* g_ = nullptr;  // owned until Release
};

}  // namespace

int32_t MergeGeometries(int32_t count, Geometry* const* geometries, Geometry** result, Vec3* const* perVertex,
                        Vec3** mergedPerVertex, Vec3* const* perPolygon, Vec3** mergedPerPolygon, bool keepGroupNames,
                        bool keepMaterialNames) {
    if (!result) return kMergeNullResult;
    *result = nullptr;
    if (count <= 0 || !geometries) return kMergeNoInput;
    if (mergedPerVertex) *mergedPerVertex = nullptr;
    if (mergedPerPolygon) *mergedPerPolygon = nullptr;

    Merger merger(count, geometries);
    if (!merger.CountInputs() || !merger.MapMaterials(keepMaterialNames)) return kMergeNoMaterialMap;
    if (const int32_t made = merger.MakeMesh(); made != kMergeDone) return made;
    if (!merger.NameGroups(keepGroupNames)) return kMergeNoGroupNames;
    merger.MergeFlags();
    merger.CopyVerticesAndCorners();
    merger.CopyMaterials();
    if (!merger.AddGroupSlots()) return kMergeNoGroupNames;
    merger.CopyPolygons();

    Geometry* g = merger.Release();
    *result = g;
    int32_t code = kMergeDone;
    if (perVertex && mergedPerVertex) {
        *mergedPerVertex = merger.ConcatenatePerVertex(perVertex);
        if (!*mergedPerVertex) code = kMergeNoPerVertexArray;
    }
    if (perPolygon && mergedPerPolygon) {
        *mergedPerPolygon = merger.ConcatenatePerPolygon(perPolygon);
        if (!*mergedPerPolygon && code == kMergeDone) code = kMergeNoPerPolygonArray;
    }
    ValidateGeometry(g);
    EnsureGeometryNormalArrays(g);
    return code;
}
