/*
 * Maintains a mesh's material table and the records its entries point to. Polygons refer to
 * entries by index, so removing entries also rewrites the polygons. A deep copy takes all its
 * records from one block, and the release code depends on that layout: it frees the block through
 * entry 0.
 */
#include "engine/math/GeometryMaterials.h"

#include <cstring>

#include "base/FixedField.h"
#include "engine/math/GeometryArrays.h"
#include "engine/math/GeometryScratch.h"
#include "engine/port/DynArray.h"

namespace ga = geometry_arrays;

namespace {

void FreeBufferTexts(MaterialRecord* record) {
    // Clearing each pointer keeps a freed text from being reached again through the record.
    for (MaterialBuffer& buffer : record->buffers) {
        FreeMaterialText(buffer.text);
        buffer.text = nullptr;
    }
}

}  // namespace

int32_t FindOrAddGeometryMaterial(Geometry* geometry, const char* name) {
    if (!geometry || !name) return kNoGeometryMaterial;
    Geometry* g = geometry;
    GeometryMaterialEntry entry;
    CopyToField(entry.name, name);
    for (int32_t i = 0; i < g->materialCount; ++i)
        if (std::strcmp(g->materials[i].name, entry.name) == 0) return i;
    return AppendGeometryMaterial(g, entry.name);
}

int32_t AppendGeometryMaterial(Geometry* geometry, const char* name) {
    if (!geometry || !name) return kNoGeometryMaterial;
    GeometryMaterialEntry entry;
    CopyToField(entry.name, name);
    if (!ga::Append(geometry->materials, &entry, 1)) return kNoGeometryMaterial;
    geometry->materialCount = DynArray::Count(geometry->materials);
    return geometry->materialCount - 1;
}

int32_t AddPreviewMaterial(Geometry* geometry) { return FindOrAddGeometryMaterial(geometry, kPreviewMaterialName); }

void PruneUnusedMaterials(Geometry* geometry) {
    if (!geometry || geometry->materialCount < 1 || !geometry->materials) return;
    Geometry* g = geometry;
    const int32_t count = g->materialCount;
    GeometryScratch<int32_t> map(count, true);
    if (!map.Ok()) return;
    // map[k] is 1 while entry k is used, then its new position.
    for (int32_t i = 0; i < g->polygonCount; ++i) {
        const uint16_t m = GeometryPolygonAt(g, i)->material;
        // An index beyond the table marks nothing, so it keeps no entry alive.
        if (m < count) map[m] = 1;
    }
    int32_t kept = 0;
    for (int32_t k = 0; k < count; ++k) {
        if (!map[k]) {
            map[k] = -1;
            continue;
        }
        // kept never exceeds k, so moving entries down overwrites none still to be read. With
        // entries 0 and 2 of 4 in use, the map ends as 0, -1, 1, -1.
        if (kept != k) g->materials[kept] = g->materials[k];
        map[k] = kept++;
    }
    // If the resize gives nothing, the old table stays, with the kept entries already at its
    // front.
    if (void* r = DynArray::Resize(g->materials, kept)) g->materials = static_cast<GeometryMaterialEntry*>(r);
    g->materialCount = kept;
    for (int32_t i = 0; i < g->polygonCount; ++i) {
        GeometryPolygon* p = GeometryPolygonAt(g, i);
        // Entries in use all have a new position, so only an index that was outside the old table
        // falls back to 0.
        if (p->material < count && map[p->material] >= 0) p->material = static_cast<uint16_t>(map[p->material]);
        else p->material = 0;
    }
}

Geometry* CopyGeometryWithMaterials(const Geometry* source) {
    if (!source) return nullptr;
    Geometry* g = CopyGeometry(source, 0);
    if (!g) return nullptr;
    if (source->vertexNormalCount <= 0 && g->cornerNormalIndices)
        std::memset(g->cornerNormalIndices, 0, static_cast<size_t>(g->cornerCount) * sizeof(int32_t));
    if (g->materialCount <= 0) return g;

    MaterialRecord* block = NewMaterialRecordBlock(g->materialCount);
    if (!block) {
        // The copy has no record block yet, so freeing the mesh is enough here.
        FreeGeometry(g);
        return nullptr;
    }
    bool ok = true;
    for (int32_t k = 0; k < g->materialCount; ++k) {
        g->materials[k].record = &block[k];
        // The loop runs on after a failed copy, so that every entry points into the new block
        // before the cleanup walks the table.
        if (const MaterialRecord* from = source->materials[k].record) ok &= CopyMaterialRecord(&block[k], from);
    }
    if (!ok) {
        FreeGeometryWithMaterials(g);
        return nullptr;
    }
    return g;
}

void ReleaseGeometryMaterialRecords(Geometry* geometry) {
    if (!geometry || !geometry->materials || geometry->materialCount <= 0) return;
    // The texts are reached through the records, so they must go before the block.
    for (int32_t k = 0; k < geometry->materialCount; ++k)
        if (MaterialRecord* record = geometry->materials[k].record) FreeBufferTexts(record);
    FreeMaterialRecordBlock(geometry->materials[0].record);
    for (int32_t k = 0; k < geometry->materialCount; ++k) geometry->materials[k].record = nullptr;
}

void FreeGeometryWithMaterials(Geometry* geometry) {
    if (!geometry) return;
    // The records are found through the material table, so they are released while the mesh still
    // exists.
    ReleaseGeometryMaterialRecords(geometry);
    FreeGeometry(geometry);
}
