#include "engine/math/GeometryMerge.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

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
    // Records that do not match the group capacity cannot be stepped through.
    if (g->polygons && DynArray::ElementSize(g->polygons) != GeometryPolygonSize(g->groupCapacity)) c.polygons = 0;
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
        for (int32_t r = k + 1, counter = 0; r < end; ++r, ++counter) {
            char renamed[kMaterialNameBytes + 16];
            FormatText(renamed, sizeof renamed, "%s:%d", names[k].text, counter);
            CopyToField(names[r].text, renamed);
        }
        k = end;
    }
    std::sort(names, names + count, [](const MaterialName& a, const MaterialName& b) { return a.merged < b.merged; });
}

// Resizes *array to count elements of elementSize bytes (made when missing);
// new elements are zero. False on failure.
bool SizeArray(void*& array, int32_t elementSize, int32_t count) {
    count = std::max(count, 0);
    if (!array) {
        array = DynArray::Create(count, elementSize, 0);
        if (!array) return false;
        DynArray::SetGrowStep(array, ga::kGrowStep);
        return true;
    }
    const int32_t old = DynArray::Count(array);
    void* resized = DynArray::Resize(array, count);
    if (!resized) return false;
    array = resized;
    if (DynArray::Count(array) != count) return false;
    if (count > old)
        std::memset(static_cast<unsigned char*>(array) + static_cast<size_t>(old) * static_cast<size_t>(elementSize), 0,
                    static_cast<size_t>(count - old) * static_cast<size_t>(elementSize));
    return true;
}

template <typename T>
bool Size(T*& array, int32_t count) {
    void* raw = array;
    const bool ok = SizeArray(raw, static_cast<int32_t>(sizeof(T)), count);
    array = static_cast<T*>(raw);
    return ok;
}

// The concatenation of count per-input arrays of counts[i] elements each
// (a null or short array gives zeros), or null.
Vec3* Concatenate(int32_t inputs, Vec3* const* arrays, const int32_t* counts, int32_t total) {
    auto* merged = static_cast<Vec3*>(DynArray::Create(total, sizeof(Vec3), 0));
    if (!merged) return nullptr;
    int32_t at = 0;
    for (int32_t i = 0; i < inputs; ++i) {
        const int32_t available = std::min(counts[i], ga::CountOf(arrays[i]));
        if (available > 0) std::memcpy(merged + at, arrays[i], static_cast<size_t>(available) * sizeof(Vec3));
        at += counts[i];
    }
    return merged;
}

}  // namespace

int32_t AllocateGeometryArrays(Geometry* geometry) {
    if (!geometry) return -1;
    Geometry* g = geometry;
    auto fail = [g](int32_t code) {
        FreeGeometryWithMaterials(g);
        return code;
    };
    if (!(g->flags & kGeometryBlockVertices) && !Size(g->vertices, g->vertexCount)) return -2;
    if (!Size(g->vertexNormals, g->vertexNormalCount)) return -2;
    if (!Size(g->cornerVertexIndices, g->cornerCount) || !Size(g->cornerNormalIndices, g->cornerCount)) return fail(-3);
    void* polygons = g->polygons;
    const bool polygonsOk = SizeArray(polygons, GeometryPolygonSize(g->groupCapacity), g->polygonCount);
    g->polygons = static_cast<uint8_t*>(polygons);
    if (!polygonsOk || !Size(g->polygonNormals, g->polygonCount)) return fail(-4);
    if (GeometryTextureData* t = g->textureData) {
        if (!Size(t->textureVertices, t->textureVertexCount)) return fail(-5);
        if (!Size(t->textureCornerIndices, t->textureCornerCount)) return fail(-6);
        if (!Size(t->texturePolygons, t->texturePolygonCount)) return fail(-7);
    }
    if (!Size(g->materials, g->materialCount)) return fail(-8);
    if (g->materialCount > 0) {
        // MaterialRecord is an implicit-lifetime aggregate: calloc gives
        // records whose every field is zero.
        auto* block =
            static_cast<MaterialRecord*>(std::calloc(static_cast<size_t>(g->materialCount), sizeof(MaterialRecord)));
        if (!block) {
            OutOfMemoryFlag() = 1;
            for (int32_t k = 0; k < g->materialCount; ++k) g->materials[k].record = nullptr;
            return fail(-9);
        }
        for (int32_t k = 0; k < g->materialCount; ++k) {
            g->materials[k].record = &block[k];
            block[k].next = k + 1 < g->materialCount ? &block[k + 1] : nullptr;
        }
    }
    return 0;
}

int32_t MergeGeometries(int32_t count, Geometry* const* geometries, Geometry** result, Vec3* const* perVertex,
                        Vec3** mergedPerVertex, Vec3* const* perPolygon, Vec3** mergedPerPolygon, bool keepGroupNames,
                        bool keepMaterialNames) {
    if (!result) return kMergeNullResult;
    *result = nullptr;
    if (count <= 0 || !geometries) return kMergeNoInput;
    if (mergedPerVertex) *mergedPerVertex = nullptr;
    if (mergedPerPolygon) *mergedPerPolygon = nullptr;

    // Counts and offsets of every input, and the totals.
    GeometryScratch<InputCounts> inputs(count);
    GeometryScratch<Offsets> offsets(count);
    if (!inputs.Ok() || !offsets.Ok()) return kMergeNoMaterialMap;
    Offsets total;
    for (int32_t i = 0; i < count; ++i) {
        inputs[i] = CountInput(geometries[i]);
        offsets[i] = total;
        total.Add(inputs[i]);
    }

    // Material map and merged names.
    GeometryScratch<MaterialMapRecord> map(total.materials);
    GeometryScratch<int32_t> byRecord(total.materials);
    if (!map.Ok() || !byRecord.Ok()) return kMergeNoMaterialMap;
    for (int32_t i = 0, r = 0; i < count; ++i)
        for (int32_t e = 0; e < inputs[i].materials; ++e, ++r)
            map[r] = MaterialMapRecord{geometries[i]->materials[e].record, 0, r, i, e};
    const int32_t mergedMaterials = NumberMaterials(map.get(), total.materials, byRecord.get());
    GeometryScratch<MaterialName> names(mergedMaterials);
    if (!names.Ok()) return kMergeNoMaterialMap;
    for (int32_t r = 0; r < total.materials; ++r) {
        if (map[r].leader != r) continue;
        MaterialName& name = names[map[r].merged];
        name = MaterialName{};
        CopyToField(name.text, geometries[map[r].input]->materials[map[r].entry].name);
        name.merged = map[r].merged;
    }
    if (!keepMaterialNames) MakeMaterialNamesUnique(names.get(), mergedMaterials);

    // The result mesh.
    Geometry* g = NewGeometry(total.namedSlots > 0 ? total.namedSlots : kDefaultGroupCapacity);
    if (!g) return kMergeNoMesh;
    if (total.textureVertices > 0 && total.textureCorners > 0 && total.texturePolygons > 0) {
        g->textureData = NewGeometryTextureData();
        if (!g->textureData) {
            FreeGeometry(g);
            return kMergeNoTexturePart;
        }
        g->textureData->textureVertexCount = total.textureVertices;
        g->textureData->textureCornerCount = total.textureCorners;
        g->textureData->texturePolygonCount = std::max(total.texturePolygons, total.polygons);
    }
    g->vertexCount = total.vertices;
    g->cornerCount = total.corners;
    g->polygonCount = total.polygons;
    if (total.normals > 0) g->vertexNormalCount = total.normals;
    g->materialCount = mergedMaterials;
    g->flags = 0;
    const int32_t allocated = AllocateGeometryArrays(g);
    if (allocated != 0) {
        if (allocated > -3) FreeGeometryWithMaterials(g);  // from -3 on it is freed already
        return kMergeArraysFailed;
    }

    // Group names, input by input: "name:i" unless they are kept.
    GeometryScratch<GroupNameText> groupNames(total.groupSlots, true);
    if (!groupNames.Ok()) {
        FreeGeometryWithMaterials(g);
        return kMergeNoGroupNames;
    }
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t s = 0; s < inputs[i].groupSlots; ++s) {
            const char* name = geometries[i]->groupNames[s].name;
            if (name[0] == 0) continue;
            char* text = groupNames[offsets[i].groupSlots + s].text;
            if (keepGroupNames)
                FormatText(text, sizeof(GroupNameText), "%.*s", kMaxGroupNameLength, name);
            else
                FormatText(text, sizeof(GroupNameText), "%.*s:%d", kMaxGroupNameLength, name, i);
        }
    }

    for (int32_t i = 0; i < count; ++i) {
        if (geometries[i]) g->flags |= geometries[i]->flags;
    }
    g->flags &= ~kGeometryBlockVertices;

    // Vertices, vertex normals and corners.
    for (int32_t i = 0; i < count; ++i) {
        const Geometry* in = geometries[i];
        const InputCounts& c = inputs[i];
        const Offsets& o = offsets[i];
        if (c.vertices > 0)
            std::memcpy(g->vertices + o.vertices, in->vertices, static_cast<size_t>(c.vertices) * sizeof(Vec3));
        if (c.normals > 0)
            std::memcpy(g->vertexNormals + o.normals, in->vertexNormals, static_cast<size_t>(c.normals) * sizeof(Vec3));
        for (int32_t k = 0; k < c.corners; ++k) {
            const int32_t v = in->cornerVertexIndices[k];
            g->cornerVertexIndices[o.corners + k] = v >= 0 && v < c.vertices ? v + o.vertices : kInvalidIndex;
            const int32_t n = k < c.normalIndices ? in->cornerNormalIndices[k] : 0;
            g->cornerNormalIndices[o.corners + k] = c.normals > 0 && n >= 0 && n < c.normals ? n + o.normals : 0;
        }
    }

    // Merged materials: name and a copy of the first entry's record, chained
    // in entry order.
    for (int32_t r = 0; r < total.materials; ++r) {
        if (map[r].leader != r) continue;
        GeometryMaterialEntry& entry = g->materials[map[r].merged];
        CopyToField(entry.name, names[map[r].merged].text);
        if (map[r].record) CopyMaterialRecord(entry.record, map[r].record);
    }
    for (int32_t k = 0; k < mergedMaterials; ++k)
        g->materials[k].record->next = k + 1 < mergedMaterials ? g->materials[k + 1].record : nullptr;

    // Group slots of the merged mesh, each name once.
    for (int32_t s = 0; s < total.groupSlots; ++s) {
        char name[kGroupNameBytes] = {};
        std::memcpy(name, groupNames[s].text, kMaxGroupNameLength);
        if (name[0] == 0 || FindGeometryGroupIndex(g, name) >= 0) continue;
        for (int32_t slot = 0; slot < g->groupCapacity; ++slot) {
            if (g->groupNames[slot].name[0] != 0) continue;
            std::memcpy(g->groupNames[slot].name, name, kGroupNameBytes);
            break;
        }
    }
    // Merged group of every input slot (word and mask), found on first use.
    GeometryScratch<int32_t> slotWord(total.groupSlots);
    GeometryScratch<uint32_t> slotMask(total.groupSlots);
    GeometryScratch<uint8_t> slotKnown(total.groupSlots, true);
    if (!slotWord.Ok() || !slotMask.Ok() || !slotKnown.Ok()) {
        FreeGeometryWithMaterials(g);
        return kMergeNoGroupNames;
    }

    // Polygons and texture polygons.
    GeometryTextureData* t = g->textureData;
    const int32_t words = GeometryGroupWordCount(g);
    for (int32_t i = 0; i < count; ++i) {
        const Geometry* in = geometries[i];
        const InputCounts& c = inputs[i];
        const Offsets& o = offsets[i];
        const GeometryTextureData* it = in ? in->textureData : nullptr;
        for (int32_t k = 0; k < c.polygons; ++k) {
            const GeometryPolygon* p = GeometryPolygonAt(in, k);
            // The merged mesh may have grown its group capacity on the way.
            GeometryPolygon* q = GeometryPolygonAt(g, o.polygons + k);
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
            q->material = c.materials > 0 ? static_cast<uint16_t>(map[o.materials + material].merged) : 0;
            g->polygonNormals[o.polygons + k] = k < c.polygonNormals ? in->polygonNormals[k] : kDefaultNormal;
            for (int32_t w = 0; w < words; ++w) SetPolygonGroupWord(q, w, 0);

            for (int32_t s = 0; s < c.groupSlots; ++s) {
                if (!(GetPolygonGroupWord(p, s / kGroupsPerWord) & (1u << (s % kGroupsPerWord)))) continue;
                const int32_t at = o.groupSlots + s;
                if (!slotKnown[at]) {
                    slotMask[at] = FindOrAddGeometryGroup(g, groupNames[at].text, &slotWord[at]);
                    slotKnown[at] = 1;
                }
                if (!slotMask[at]) continue;
                GeometryPolygon* grown = GeometryPolygonAt(g, o.polygons + k);
                SetPolygonGroupWord(grown, slotWord[at], GetPolygonGroupWord(grown, slotWord[at]) | slotMask[at]);
            }

            if (t) {
                TexturePolygon tp{o.textureCorners, 0};
                if (it && k < c.texturePolygons) {
                    const TexturePolygon& source = it->texturePolygons[k];
                    if (source.cornerCount > 0 && RangeInside(source.firstCorner, source.cornerCount, c.textureCorners))
                        tp = TexturePolygon{source.firstCorner + o.textureCorners, source.cornerCount};
                }
                t->texturePolygons[o.polygons + k] = tp;
            }
        }
        if (t && it) {
            if (c.textureVertices > 0)
                std::memcpy(t->textureVertices + o.textureVertices, it->textureVertices,
                            static_cast<size_t>(c.textureVertices) * sizeof(TextureVertex));
            for (int32_t k = 0; k < c.textureCorners; ++k) {
                const int32_t uv = it->textureCornerIndices[k];
                t->textureCornerIndices[o.textureCorners + k] =
                    uv >= 0 && uv < c.textureVertices ? uv + o.textureVertices : kInvalidIndex;
            }
        }
    }

    *result = g;
    int32_t code = kMergeDone;
    if (perVertex && mergedPerVertex) {
        GeometryScratch<int32_t> counts(count);
        if (counts.Ok())
            for (int32_t i = 0; i < count; ++i) counts[i] = inputs[i].vertices;
        *mergedPerVertex = counts.Ok() ? Concatenate(count, perVertex, counts.get(), total.vertices) : nullptr;
        if (!*mergedPerVertex) code = kMergeNoPerVertexArray;
    }
    if (perPolygon && mergedPerPolygon) {
        GeometryScratch<int32_t> counts(count);
        if (counts.Ok())
            for (int32_t i = 0; i < count; ++i) counts[i] = inputs[i].polygons;
        *mergedPerPolygon = counts.Ok() ? Concatenate(count, perPolygon, counts.get(), total.polygons) : nullptr;
        if (!*mergedPerPolygon && code == kMergeDone) code = kMergeNoPerPolygonArray;
    }
    ValidateGeometry(g);
    EnsureGeometryNormalArrays(g);
    return code;
}
