#include "engine/math/GeometryGroups.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/math/GeometryArrays.h"
#include "engine/port/DynArray.h"

namespace ga = geometry_arrays;

namespace {

constexpr int32_t kMaxGroupNameLength = kGroupNameBytes - 1;

bool SingleByteCodePage(uint8_t) { return false; }

bool IsBlank(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool NameEquals(const GeometryGroupName& slot, const char* name) {
    return std::strncmp(slot.name, name, kGroupNameBytes) == 0 && std::strlen(name) < kGroupNameBytes;
}

bool ValidPolygon(const Geometry* g, int32_t polygon) { return polygon >= 0 && polygon < g->polygonCount; }

bool InGroup(const GeometryPolygon* p, int32_t word, uint32_t mask) {
    return (GetPolygonGroupWord(p, word) & mask) != 0;
}

void Join(GeometryPolygon* p, int32_t word, uint32_t mask) {
    SetPolygonGroupWord(p, word, GetPolygonGroupWord(p, word) | mask);
}

}  // namespace

void NormalizeGroupNameForCodePage(const char* source, char* target, bool (*isLeadByte)(uint8_t)) {
    int32_t length = 0;
    if (source) {
        for (const char* s = source; *s;) {
            const auto c = static_cast<uint8_t>(*s);
            if (c >= 1 && c <= 127 && IsBlank(c)) {
                ++s;
                continue;
            }
            if (isLeadByte && isLeadByte(c)) {
                if (s[1] == 0 || length + 2 > kMaxGroupNameLength) break;
                target[length++] = s[0];
                target[length++] = s[1];
                s += 2;
                continue;
            }
            if (length == kMaxGroupNameLength) break;
            target[length++] = *s++;
        }
    }
    target[length] = 0;
}

void NormalizeGroupName(const char* source, char* target) {
    NormalizeGroupNameForCodePage(source, target, SingleByteCodePage);
}

char* CompactName(char* name) {
    if (!name) return name;
    char squeezed[kMaxGroupNameLength + 1];
    NormalizeGroupName(name, squeezed);
    std::memcpy(name, squeezed, std::strlen(squeezed) + 1);
    return name;
}

void SetGeometryGroupCapacity(Geometry* geometry, int32_t capacity) {
    if (!geometry || capacity <= geometry->groupCapacity) return;
    Geometry* g = geometry;
    if (capacity % kGroupsPerWord != 0) capacity = (capacity / kGroupsPerWord + 1) * kGroupsPerWord;

    // The new name slots first; nothing else changes when they cannot grow.
    const int32_t oldCapacity = g->groupCapacity;
    if (!ga::AppendZeros(g->groupNames, capacity - ga::CountOf(g->groupNames))) return;

    // Rebuild the polygon table with the wider record, keeping the old table's
    // room and grow step.
    const int32_t oldSize = GeometryPolygonSize(oldCapacity);
    const int32_t newSize = GeometryPolygonSize(capacity);
    const int32_t room = g->polygons ? DynArray::Capacity(g->polygons) - g->polygonCount : 0;
    const int32_t step = g->polygons ? DynArray::GrowStep(g->polygons) : ga::kGrowStep;
    void* table = DynArray::CreateWithGrowStep(g->polygonCount, newSize, std::max(room, 0));
    if (!table) return;  // the name slots grew; the capacity keeps its old value
    DynArray::SetGrowStep(table, step);
    auto* bytes = static_cast<uint8_t*>(table);
    for (int32_t i = 0; i < g->polygonCount; ++i) {
        uint8_t* dst = bytes + static_cast<ptrdiff_t>(i) * newSize;
        std::memcpy(dst, g->polygons + static_cast<ptrdiff_t>(i) * oldSize, static_cast<size_t>(oldSize));
        std::memset(dst + oldSize, 0, static_cast<size_t>(newSize - oldSize));
    }
    ga::Free(g->polygons);
    g->polygons = bytes;
    g->groupCapacity = capacity;
}

uint32_t FindOrAddGeometryGroup(Geometry* geometry, const char* name, int32_t* word) {
    if (word) *word = 0;
    if (!geometry || !name || !word) return 0;
    char normalized[kGroupNameBytes];
    NormalizeGroupName(name, normalized);
    if (normalized[0] == 0) return 0;

    Geometry* g = geometry;
    int32_t freeSlot = -1;
    int32_t slot = -1;
    for (int32_t i = 0; i < g->groupCapacity; ++i) {
        if (g->groupNames[i].name[0] == 0) {
            if (freeSlot < 0) freeSlot = i;
        } else if (NameEquals(g->groupNames[i], normalized)) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        if (freeSlot >= 0) {
            slot = freeSlot;
        } else {
            const int32_t oldCapacity = g->groupCapacity;
            SetGeometryGroupCapacity(g, oldCapacity + kGroupsPerWord);
            if (g->groupCapacity == oldCapacity) return 0;
            slot = oldCapacity;
        }
        std::memcpy(g->groupNames[slot].name, normalized, kGroupNameBytes);
    }
    *word = slot / kGroupsPerWord;
    return 1u << (slot % kGroupsPerWord);
}

int32_t FindGeometryGroupIndex(const Geometry* geometry, const char* name) {
    if (!geometry || !name || name[0] == 0) return kNoGeometryGroup;
    for (int32_t i = 0; i < geometry->groupCapacity; ++i)
        if (geometry->groupNames[i].name[0] != 0 && NameEquals(geometry->groupNames[i], name)) return i;
    return kNoGeometryGroup;
}

uint32_t FindGeometryGroup(const Geometry* geometry, const char* name, int32_t* word) {
    if (word) *word = 0;
    const int32_t slot = FindGeometryGroupIndex(geometry, name);
    if (slot < 0) return 0;
    if (word) *word = slot / kGroupsPerWord;
    return 1u << (slot % kGroupsPerWord);
}

void AddPolygonToGroup(Geometry* geometry, const char* name, int32_t polygon) {
    int32_t word = 0;
    const uint32_t mask = FindOrAddGeometryGroup(geometry, name, &word);
    if (!mask || !ValidPolygon(geometry, polygon)) return;
    Join(GeometryPolygonAt(geometry, polygon), word, mask);
}

void AddAllPolygonsToGroup(Geometry* geometry, const char* name) {
    int32_t word = 0;
    const uint32_t mask = FindOrAddGeometryGroup(geometry, name, &word);
    if (!mask) return;
    for (int32_t i = 0; i < geometry->polygonCount; ++i) Join(GeometryPolygonAt(geometry, i), word, mask);
}

bool IsPolygonInGroup(const Geometry* geometry, const char* name, int32_t polygon) {
    int32_t word = 0;
    const uint32_t mask = FindGeometryGroup(geometry, name, &word);
    if (!mask || !ValidPolygon(geometry, polygon)) return false;
    return InGroup(GeometryPolygonAt(geometry, polygon), word, mask);
}

void RemoveGroupFromGroup(Geometry* geometry, const char* groupA, const char* groupB) {
    int32_t wordA = 0, wordB = 0;
    const uint32_t maskA = FindGeometryGroup(geometry, groupA, &wordA);
    const uint32_t maskB = FindGeometryGroup(geometry, groupB, &wordB);
    if (!maskA || !maskB) return;
    for (int32_t i = 0; i < geometry->polygonCount; ++i) {
        GeometryPolygon* p = GeometryPolygonAt(geometry, i);
        if (InGroup(p, wordA, maskA)) SetPolygonGroupWord(p, wordB, GetPolygonGroupWord(p, wordB) & ~maskB);
    }
}

void GroupPolygonsByMaterial(Geometry* geometry, const char* materialName, const char* groupName) {
    int32_t word = 0;
    const uint32_t mask = FindGeometryGroup(geometry, groupName, &word);
    if (!mask || !materialName) return;
    for (int32_t i = 0; i < geometry->polygonCount; ++i) {
        GeometryPolygon* p = GeometryPolygonAt(geometry, i);
        if (p->material < geometry->materialCount &&
            std::strcmp(geometry->materials[p->material].name, materialName) == 0)
            Join(p, word, mask);
    }
}

void SetGroupMaterial(Geometry* geometry, const char* materialName, const char* groupName) {
    int32_t word = 0;
    const uint32_t mask = FindGeometryGroup(geometry, groupName, &word);
    if (!mask || !materialName) return;
    int32_t material = -1;
    for (int32_t m = 0; m < geometry->materialCount && material < 0; ++m)
        if (std::strcmp(geometry->materials[m].name, materialName) == 0) material = m;
    if (material < 0) return;
    for (int32_t i = 0; i < geometry->polygonCount; ++i) {
        GeometryPolygon* p = GeometryPolygonAt(geometry, i);
        if (InGroup(p, word, mask)) p->material = static_cast<uint16_t>(material);
    }
}

void ReverseGroupPolygons(Geometry* geometry, const char* groupName) {
    int32_t word = 0;
    const uint32_t mask = FindGeometryGroup(geometry, groupName, &word);
    if (!mask) return;
    Geometry* g = geometry;
    GeometryTextureData* t = g->textureData;
    for (int32_t i = 0; i < g->polygonCount; ++i) {
        const GeometryPolygon* p = GeometryPolygonAt(g, i);
        if (!InGroup(p, word, mask) || p->cornerCount < 2) continue;
        if (p->firstCorner < 0 || int64_t{p->firstCorner} + p->cornerCount > g->cornerCount) continue;
        std::reverse(g->cornerVertexIndices + p->firstCorner,
                     g->cornerVertexIndices + p->firstCorner + p->cornerCount);
        if (t && i < t->texturePolygonCount) {
            const TexturePolygon& tp = t->texturePolygons[i];
            if (tp.firstCorner >= 0 && tp.cornerCount > 0 &&
                int64_t{tp.firstCorner} + tp.cornerCount <= t->textureCornerCount)
                std::reverse(t->textureCornerIndices + tp.firstCorner,
                             t->textureCornerIndices + tp.firstCorner + tp.cornerCount);
        }
    }
}

void PruneUnusedGroups(Geometry* geometry) {
    if (!geometry) return;
    Geometry* g = geometry;
    const int32_t words = GeometryGroupWordCount(g);
    for (int32_t w = 0; w < words; ++w) {
        uint32_t used = 0;
        for (int32_t i = 0; i < g->polygonCount; ++i) used |= GetPolygonGroupWord(GeometryPolygonAt(g, i), w);
        for (int32_t b = 0; b < kGroupsPerWord; ++b)
            if (!(used & (1u << b))) g->groupNames[w * kGroupsPerWord + b] = GeometryGroupName{};
    }
}

void FlagPolygonGroupMembership(Geometry* geometry) {
    if (!geometry) return;
    Geometry* g = geometry;
    const int32_t words = GeometryGroupWordCount(g);
    for (int32_t i = 0; i < g->polygonCount; ++i) {
        GeometryPolygon* p = GeometryPolygonAt(g, i);
        uint32_t flags = p->flags & ~(kPolygonNoGroup | kPolygonManyGroups);
        if (!(flags & kPolygonHidden)) {
            int32_t groups = 0;
            for (int32_t w = 0; w < words; ++w) groups += std::popcount(GetPolygonGroupWord(p, w));
            if (groups == 0) flags |= kPolygonNoGroup;
            if (groups >= 2) flags |= kPolygonManyGroups;
        }
        p->flags = flags;
    }
}
