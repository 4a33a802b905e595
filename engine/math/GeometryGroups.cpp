/*
 * Turns group names into slots of a mesh's name table and changes which groups its polygons belong
 * to. A polygon stores only the number of a group set, so joining or leaving a group means finding
 * the set that equals the old one with a single bit changed and storing its number. Operations
 * first resolve the name to a word and mask, then turn these back into a slot for the membership
 * test or change. Passes that change membership over the mesh share one memo per set. Adding a
 * name can grow the name table, so capacity and names are read again afterwards.
 */
#include "engine/math/GeometryGroups.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/math/GeometryArrays.h"
#include "engine/math/GeometryScratch.h"
#include "engine/port/DynArray.h"

namespace ga = geometry_arrays;

namespace {

// The last byte of a name slot is kept for the terminating zero.
constexpr int32_t kMaxGroupNameLength = kGroupNameBytes - 1;

bool SingleByteCodePage(uint8_t) { return false; }

// The range from tab to carriage return covers codes 9 to 13, and the test does not depend on the
// locale.
bool IsBlank(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool NameEquals(const GeometryGroupName& slot, const char* name) {
    // The bounded compare does not read past the slot. The length test turns down a longer name
    // that agrees with the slot only in the bytes compared.
    return std::strncmp(slot.name, name, kGroupNameBytes) == 0 && std::strlen(name) < kGroupNameBytes;
}

bool ValidPolygon(const Geometry* g, int32_t polygon) { return polygon >= 0 && polygon < g->polygonCount; }

// Undoes the split into word and mask: word 1 with mask 1 << 3 gives slot 35. The mask must not be
// 0, since that would count 32 zero bits and name a slot of the next word.
int32_t SlotOf(int32_t word, uint32_t mask) { return word * kGroupsPerWord + std::countr_zero(mask); }

// Moves polygons from their group set to the set a change makes of it,
// working out the change once per set (so a pass over every polygon costs
// one lookup per distinct set, not one per polygon).
class GroupSetChange {
public:
    // The memo has one entry for each set that exists now; sets created during the pass get none.
    explicit GroupSetChange(const Geometry* g) : known_(GeometryGroupSetCount(g)) {
        if (known_.Ok())
            for (int32_t i = 0; i < known_.Count(); ++i) known_[i] = kUnknown;
    }
    // change(set) gives the new set's entry (or -1 to leave the polygon).
    template <typename Change>
    void Apply(GeometryPolygon* p, Change change) {
        // A set number without a memo entry leaves its polygon as it is, and so does a memo that
        // could not be allocated.
        if (!known_.Ok() || p->groupSet >= static_cast<uint32_t>(known_.Count())) return;
        int64_t& to = known_[static_cast<int32_t>(p->groupSet)];
        // A result of -1 is remembered too, so a change that failed for a set is not tried again
        // for the next polygon of that set.
        if (to == kUnknown) to = change(p->groupSet);
        if (to >= 0) p->groupSet = static_cast<uint32_t>(to);
    }

private:
    // The 64-bit type holds every 32-bit set number as well as the negative marks, so neither -2
    // (not worked out yet) nor -1 (leave the polygon) can be mistaken for a set.
    static constexpr int64_t kUnknown = -2;
    GeometryScratch<int64_t> known_;
};

// The entry of set with slot added (joined) or removed.
int64_t WithSlot(Geometry* g, uint32_t set, int32_t slot, bool joined) {
    // Slot 35 gives word 1 and bit 1 << 3.
    const int32_t word = slot / kGroupsPerWord;
    const uint32_t bit = 1u << (slot % kGroupsPerWord);
    // The group word functions work on a polygon, so a temporary one carries the set number in and
    // the resulting number out. No polygon of the mesh changes until the caller stores the result.
    GeometryPolygon probe;
    probe.groupSet = set;
    const uint32_t words = GetPolygonGroupWord(g, &probe, word);
    if (!SetPolygonGroupWord(g, &probe, word, joined ? (words | bit) : (words & ~bit))) return -1;
    return probe.groupSet;
}

// Moves one polygon without a memo. When the new set cannot be made, the polygon keeps its old
// one.
void Join(Geometry* g, GeometryPolygon* p, int32_t slot) {
    if (IsPolygonInGroupSlot(g, p, slot)) return;
    const int64_t to = WithSlot(g, p->groupSet, slot, true);
    if (to >= 0) p->groupSet = static_cast<uint32_t>(to);
}

}  // namespace

// The target is terminated on every path, and a null source gives an empty name. Blanks are
// skipped before the length is tested, so they use up none of the 15 bytes.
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
                // A lead byte right before the terminator ends the copy, otherwise s += 2 would
                // step over the end of the string. With 14 bytes written a pair would need 16, so
                // the name stays at 14 rather than holding half a character.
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
    // The work is done in a second buffer and copied back. The result is never longer than the
    // original, so it fits with its terminator: "left arm" becomes "leftarm".
    char squeezed[kMaxGroupNameLength + 1];
    NormalizeGroupName(name, squeezed);
    std::memcpy(name, squeezed, std::strlen(squeezed) + 1);
    return name;
}

GeometryGroupLookup::GeometryGroupLookup(Geometry* geometry) : geometry_(geometry) {
    if (!geometry || !geometry->groupNames) return;
    // Slots are visited in ascending order and emplace ignores a name already present, so a
    // duplicated name keeps its lowest slot, the one FindOrAddGeometryGroup would also find.
    for (int32_t i = 0; i < geometry->groupCapacity; ++i) {
        const char* name = geometry->groupNames[i].name;
        if (name[0] == 0)
            free_.push_back(i);
        else
            slots_.emplace(std::string(name, strnlen(name, kGroupNameBytes)), i);
    }
}

uint32_t GeometryGroupLookup::FindOrAdd(const char* name, int32_t* word) {
    if (word) *word = 0;
    if (!geometry_ || !name || !word) return 0;
    // Zero filling matters because the whole buffer is copied into the slot, which clears whatever
    // followed a shorter name there.
    char normalized[kGroupNameBytes] = {};
    NormalizeGroupName(name, normalized);
    if (normalized[0] == 0) return 0;
    int32_t slot = -1;
    std::string key(normalized);
    if (auto found = slots_.find(key); found != slots_.end()) {
        slot = found->second;
    } else {
        // Taken slots stay in the list behind nextFree_, so reaching its end means that the table
        // is full.
        if (nextFree_ == free_.size()) {
            const int32_t oldCapacity = geometry_->groupCapacity;
            SetGeometryGroupCapacity(geometry_, oldCapacity + kGroupsPerWord);
            // Growth reports nothing itself; an unchanged capacity is the sign that it failed.
            if (geometry_->groupCapacity == oldCapacity) return 0;
            for (int32_t i = oldCapacity; i < geometry_->groupCapacity; ++i) free_.push_back(i);
        }
        slot = free_[nextFree_++];
        std::memcpy(geometry_->groupNames[slot].name, normalized, kGroupNameBytes);
        slots_.emplace(std::move(key), slot);
    }
    *word = slot / kGroupsPerWord;
    return 1u << (slot % kGroupsPerWord);
}

void SetGeometryGroupCapacity(Geometry* geometry, int32_t capacity) {
    if (!geometry || capacity <= geometry->groupCapacity) return;
    Geometry* g = geometry;
    // A capacity of 33 becomes (1 + 1) * 32 = 64, while 64 stays 64.
    if (capacity % kGroupsPerWord != 0) capacity = (capacity / kGroupsPerWord + 1) * kGroupsPerWord;
    // Only the name slots grow: polygons name their groups through their
    // sets, whatever the capacity.
    if (!ga::AppendZeros(g->groupNames, capacity - ga::CountOf(g->groupNames))) return;
    // Written only after the names have grown, so the capacity never promises slots that the array
    // lacks.
    g->groupCapacity = capacity;
}

uint32_t FindOrAddGeometryGroup(Geometry* geometry, const char* name, int32_t* word) {
    if (word) *word = 0;
    if (!geometry || !name || !word) return 0;
    char normalized[kGroupNameBytes] = {};
    NormalizeGroupName(name, normalized);
    if (normalized[0] == 0) return 0;

    Geometry* g = geometry;
    int32_t freeSlot = -1;
    int32_t slot = -1;
    // The search goes on past the first free slot, because the name may sit further up: with slot
    // 2 free and the name in slot 5, the answer is 5 and no duplicate is made.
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
            // The first new slot follows directly after the old ones, so a full table of 32 gives
            // slot 32, which is word 1, bit 0.
            slot = oldCapacity;
        }
        std::memcpy(g->groupNames[slot].name, normalized, kGroupNameBytes);
    }
    *word = slot / kGroupsPerWord;
    return 1u << (slot % kGroupsPerWord);
}

// Because the name is not normalised here, "left arm" is not found even though adding it stored
// "leftarm".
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
    // The mask is tested first because it is 0 for a null mesh, which ValidPolygon could not read.
    // By now the group exists, even when the polygon index turns out to be out of range.
    if (!mask || !ValidPolygon(geometry, polygon)) return;
    Join(geometry, GeometryPolygonAt(geometry, polygon), SlotOf(word, mask));
}

void AddAllPolygonsToGroup(Geometry* geometry, const char* name) {
    int32_t word = 0;
    const uint32_t mask = FindOrAddGeometryGroup(geometry, name, &word);
    if (!mask) return;
    const int32_t slot = SlotOf(word, mask);
    GroupSetChange change(geometry);
    for (int32_t i = 0; i < geometry->polygonCount; ++i)
        change.Apply(GeometryPolygonAt(geometry, i), [&](uint32_t set) { return WithSlot(geometry, set, slot, true); });
}

bool IsPolygonInGroup(const Geometry* geometry, const char* name, int32_t polygon) {
    int32_t word = 0;
    const uint32_t mask = FindGeometryGroup(geometry, name, &word);
    if (!mask || !ValidPolygon(geometry, polygon)) return false;
    return IsPolygonInGroupSlot(geometry, GeometryPolygonAt(geometry, polygon), SlotOf(word, mask));
}

void RemoveGroupFromGroup(Geometry* geometry, const char* groupA, const char* groupB) {
    int32_t wordA = 0, wordB = 0;
    const uint32_t maskA = FindGeometryGroup(geometry, groupA, &wordA);
    const uint32_t maskB = FindGeometryGroup(geometry, groupB, &wordB);
    if (!maskA || !maskB) return;
    const int32_t slotA = SlotOf(wordA, maskA), slotB = SlotOf(wordB, maskB);
    GroupSetChange change(geometry);
    for (int32_t i = 0; i < geometry->polygonCount; ++i)
        change.Apply(GeometryPolygonAt(geometry, i), [&](uint32_t set) -> int64_t {
            GeometryPolygon probe;
            probe.groupSet = set;
            // Returning the set itself records that nothing changes for it. With A in slot 2 and B
            // in slot 5, set {2, 5} becomes {2}, while set {5} stays.
            if (!IsPolygonInGroupSlot(geometry, &probe, slotA)) return set;
            return WithSlot(geometry, set, slotB, false);
        });
}

void GroupPolygonsByMaterial(Geometry* geometry, const char* materialName, const char* groupName) {
    int32_t word = 0;
    const uint32_t mask = FindGeometryGroup(geometry, groupName, &word);
    if (!mask || !materialName) return;
    const int32_t slot = SlotOf(word, mask);
    GroupSetChange change(geometry);
    for (int32_t i = 0; i < geometry->polygonCount; ++i) {
        GeometryPolygon* p = GeometryPolygonAt(geometry, i);
        // The material is tested for each polygon, outside the memo, because polygons sharing a
        // set can differ in material. The memo holds only what depends on the set.
        if (p->material < geometry->materialCount &&
            std::strcmp(geometry->materials[p->material].name, materialName) == 0)
            change.Apply(p, [&](uint32_t set) { return WithSlot(geometry, set, slot, true); });
    }
}

void SetGroupMaterial(Geometry* geometry, const char* materialName, const char* groupName) {
    int32_t word = 0;
    const uint32_t mask = FindGeometryGroup(geometry, groupName, &word);
    if (!mask || !materialName) return;
    int32_t material = -1;
    for (int32_t m = 0; m < geometry->materialCount && material < 0; ++m)
        if (std::strcmp(geometry->materials[m].name, materialName) == 0) material = m;
    // Leaving before the pass means that an unknown material name changes no polygon.
    if (material < 0) return;
    const int32_t slot = SlotOf(word, mask);
    for (int32_t i = 0; i < geometry->polygonCount; ++i) {
        GeometryPolygon* p = GeometryPolygonAt(geometry, i);
        if (IsPolygonInGroupSlot(geometry, p, slot)) p->material = static_cast<uint16_t>(material);
    }
}

void ReverseGroupPolygons(Geometry* geometry, const char* groupName) {
    int32_t word = 0;
    const uint32_t mask = FindGeometryGroup(geometry, groupName, &word);
    if (!mask) return;
    Geometry* g = geometry;
    const int32_t slot = SlotOf(word, mask);
    GeometryTextureData* t = g->textureData;
    for (int32_t i = 0; i < g->polygonCount; ++i) {
        const GeometryPolygon* p = GeometryPolygonAt(g, i);
        if (!IsPolygonInGroupSlot(g, p, slot) || p->cornerCount < 2) continue;
        // The sum is taken in 64 bits so that a large first corner cannot overflow and pass the
        // test. A polygon skipped here keeps its texture corners too.
        if (p->firstCorner < 0 || int64_t{p->firstCorner} + p->cornerCount > g->cornerCount) continue;
        std::reverse(g->cornerVertexIndices + p->firstCorner,
                     g->cornerVertexIndices + p->firstCorner + p->cornerCount);
        if (t && i < t->texturePolygonCount) {
            // Texture polygon i belongs to polygon i but has its own corner range. Reversing both
            // keeps the pairs together: vertices a b c with texture corners x y z become c b a
            // with z y x.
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
    // The sets in use, then the slots they name.
    GeometryScratch<uint8_t> setUsed(GeometryGroupSetCount(g), true);
    GeometryScratch<uint8_t> slotUsed(g->groupCapacity, true);
    // Both tables must exist before any name is cleared, so a failed allocation leaves the mesh
    // unchanged.
    if (!setUsed.Ok() || !slotUsed.Ok()) return;
    for (int32_t i = 0; i < g->polygonCount; ++i) {
        const uint32_t set = GeometryPolygonAt(g, i)->groupSet;
        if (set < static_cast<uint32_t>(setUsed.Count())) setUsed[static_cast<int32_t>(set)] = 1;
    }
    for (int32_t e = 0; e < setUsed.Count(); ++e) {
        // A set that no polygon uses may still be in the table; skipping it keeps it from holding
        // its groups alive.
        if (!setUsed[e]) continue;
        const GroupSetSlots set = GetGeometryGroupSet(g, static_cast<uint32_t>(e));
        for (int32_t k = 0; k < set.count; ++k)
            if (set.slots[k] < g->groupCapacity) slotUsed[set.slots[k]] = 1;
    }
    for (int32_t slot = 0; slot < g->groupCapacity; ++slot)
        if (!slotUsed[slot]) g->groupNames[slot] = GeometryGroupName{};
}

void FlagPolygonGroupMembership(Geometry* geometry) {
    if (!geometry) return;
    Geometry* g = geometry;
    for (int32_t i = 0; i < g->polygonCount; ++i) {
        GeometryPolygon* p = GeometryPolygonAt(g, i);
        // Both bits are cleared before the hidden test, so a hidden polygon loses old marks and
        // gets no new ones. A visible polygon in exactly one group also ends with neither.
        uint32_t flags = p->flags & ~(kPolygonNoGroup | kPolygonManyGroups);
        if (!(flags & kPolygonHidden)) {
            const int32_t groups = GetGeometryGroupSet(g, p->groupSet).count;
            if (groups == 0) flags |= kPolygonNoGroup;
            if (groups >= 2) flags |= kPolygonManyGroups;
        }
        p->flags = flags;
    }
}
