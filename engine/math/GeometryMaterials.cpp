#include "engine/math/GeometryMaterials.h"

#include <cstdlib>
#include <cstring>

#include "base/FixedField.h"
#include "engine/math/GeometryArrays.h"
#include "engine/port/DynArray.h"

namespace ga = geometry_arrays;

namespace {

constexpr int32_t kMaxMaterialNameLength = kMaterialNameBytes - 1;
constexpr const char* kPreviewMaterialName = "Preview";

// A malloc'd copy of text (freed with free), or null.
char* DuplicateText(const char* text) {
    const size_t bytes = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(bytes));
    if (copy) std::memcpy(copy, text, bytes);
    return copy;
}

void FreeBufferTexts(MaterialRecord* record) {
    for (MaterialBuffer& buffer : record->buffers) {
        std::free(buffer.text);
        buffer.text = nullptr;
    }
}

}  // namespace

bool CopyMaterialRecord(MaterialRecord* target, const MaterialRecord* source) {
    if (!target || !source) return false;
    if (target == source) return true;
    MaterialRecord* const next = target->next;
    char* texts[2] = {target->buffers[0].text, target->buffers[1].text};
    bool ok = true;
    for (int i = 0; i < 2; ++i) {
        if (!source->buffers[i].text) continue;
        char* copy = DuplicateText(source->buffers[i].text);
        if (!copy) {
            OutOfMemoryFlag() = 1;
            ok = false;
            continue;
        }
        std::free(texts[i]);
        texts[i] = copy;
    }
    *target = *source;
    target->name[kMaxMaterialNameLength] = 0;
    target->next = next;
    target->buffers[0].text = texts[0];
    target->buffers[1].text = texts[1];
    return ok;
}

int32_t FindOrAddGeometryMaterial(Geometry* geometry, const char* name) {
    if (!geometry || !name) return -1;
    Geometry* g = geometry;
    for (int32_t i = 0; i < g->materialCount; ++i)
        if (std::strcmp(g->materials[i].name, name) == 0) return i;
    GeometryMaterialEntry entry;
    CopyToField(entry.name, name);
    if (!ga::Append(g->materials, &entry, 1)) return -1;
    g->materialCount = DynArray::Count(g->materials);
    return g->materialCount - 1;
}

int32_t AddPreviewMaterial(Geometry* geometry) { return FindOrAddGeometryMaterial(geometry, kPreviewMaterialName); }

void PruneUnusedMaterials(Geometry* geometry) {
    if (!geometry || geometry->materialCount < 1 || !geometry->materials) return;
    Geometry* g = geometry;
    const int32_t count = g->materialCount;
    auto* map = static_cast<int32_t*>(std::calloc(static_cast<size_t>(count), sizeof(int32_t)));
    if (!map) {
        OutOfMemoryFlag() = 1;
        return;
    }
    // map[k] is 1 while entry k is used, then its new position.
    for (int32_t i = 0; i < g->polygonCount; ++i) {
        const uint16_t m = GeometryPolygonAt(g, i)->material;
        if (m < count) map[m] = 1;
    }
    int32_t kept = 0;
    for (int32_t k = 0; k < count; ++k) {
        if (!map[k]) {
            map[k] = -1;
            continue;
        }
        if (kept != k) g->materials[kept] = g->materials[k];
        map[k] = kept++;
    }
    if (void* r = DynArray::Resize(g->materials, kept)) g->materials = static_cast<GeometryMaterialEntry*>(r);
    g->materialCount = kept;
    for (int32_t i = 0; i < g->polygonCount; ++i) {
        GeometryPolygon* p = GeometryPolygonAt(g, i);
        if (p->material < count && map[p->material] >= 0) p->material = static_cast<uint16_t>(map[p->material]);
        else p->material = 0;
    }
    std::free(map);
}

Geometry* CopyGeometryWithMaterials(const Geometry* source) {
    if (!source) return nullptr;
    Geometry* g = CopyGeometry(source, 0);
    if (!g) return nullptr;
    if (source->vertexNormalCount <= 0 && g->cornerNormalIndices)
        std::memset(g->cornerNormalIndices, 0, static_cast<size_t>(g->cornerCount) * sizeof(int32_t));
    if (g->materialCount <= 0) return g;

    // One zero-filled block of records; MaterialRecord is an implicit-lifetime
    // aggregate, so calloc gives records whose every field is zero.
    auto* block = static_cast<MaterialRecord*>(std::calloc(static_cast<size_t>(g->materialCount),
                                                           sizeof(MaterialRecord)));
    if (!block) {
        OutOfMemoryFlag() = 1;
        FreeGeometry(g);
        return nullptr;
    }
    bool ok = true;
    for (int32_t k = 0; k < g->materialCount; ++k) {
        block[k].next = k + 1 < g->materialCount ? &block[k + 1] : nullptr;
        g->materials[k].record = &block[k];
        if (const MaterialRecord* from = source->materials[k].record) ok &= CopyMaterialRecord(&block[k], from);
    }
    if (!ok) {
        FreeGeometryWithMaterials(g);
        return nullptr;
    }
    return g;
}

void FreeGeometryWithMaterials(Geometry* geometry) {
    if (!geometry) return;
    if (geometry->materials && geometry->materialCount > 0) {
        for (int32_t k = 0; k < geometry->materialCount; ++k)
            if (MaterialRecord* record = geometry->materials[k].record) FreeBufferTexts(record);
        std::free(geometry->materials[0].record);
    }
    FreeGeometry(geometry);
}
