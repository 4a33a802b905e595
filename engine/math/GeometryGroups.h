// Named polygon groups of a Geometry. Group slot i is bit (i mod 32) of group
// word (i / 32) of a polygon's membership (its group set, Geometry.h); a mesh
// has groupCapacity slots (a multiple of 32), each with a name of at most 15
// bytes (empty: free slot). Passes over every polygon work out a change of
// membership once per distinct group set.
// Names are compared exactly (case-sensitive).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/Geometry.h"

// Copies a group name into target (16 bytes) without white space, at most
// 15 bytes: bytes 1 to 127 that are white space are skipped, a double-byte
// character (lead byte and trail byte) is copied only when both bytes fit
// (the copy stops at the lead byte otherwise), any other byte is copied. The
// engine runs on a single-byte code page, where no byte is a lead byte.
void NormalizeGroupName(const char* source, char* target);
// The same with the lead bytes of a double-byte code page given by
// isLeadByte.
void NormalizeGroupNameForCodePage(const char* source, char* target, bool (*isLeadByte)(uint8_t));

// Squeezes a name (buffer of at least 16 bytes) in place: NormalizeGroupName
// drops the white space and keeps at most 15 bytes. Returns name.
char* CompactName(char* name);

// Finds the group of the normalised name or adds it (in the first free slot,
// else in a new slot after growing the capacity by 32). Returns the bit mask
// 1 << (slot mod 32) and stores slot / 32 in *word; 0 (word 0) for a null
// mesh, name or word, an empty name or a failed growth.
uint32_t FindOrAddGeometryGroup(Geometry* geometry, const char* name, int32_t* word);
// FindOrAddGeometryGroup over one mesh at a constant cost per name: the
// names are indexed once, and free slots are taken in the same order. Valid
// while the mesh's group names change only through it.
class GeometryGroupLookup {
public:
    explicit GeometryGroupLookup(Geometry* geometry);
    uint32_t FindOrAdd(const char* name, int32_t* word);

private:
    Geometry* geometry_;
    std::unordered_map<std::string, int32_t> slots_;  // first slot of each name
    std::vector<int32_t> free_;                       // free slots, ascending
    size_t nextFree_ = 0;
};
// Grows the group capacity to capacity rounded up to a multiple of 32 (nothing
// when not above the current one): new slots are free and no polygon belongs
// to them. The polygons are not touched. On failure the mesh is left as it
// was.
void SetGeometryGroupCapacity(Geometry* geometry, int32_t capacity);
// Mask (and word) of the first slot named exactly name (not normalised); 0
// with word 0 when absent, or for an empty or null name.
uint32_t FindGeometryGroup(const Geometry* geometry, const char* name, int32_t* word);
// No group slot.
inline constexpr int32_t kNoGeometryGroup = -1;
// Slot index of that group, or kNoGeometryGroup.
int32_t FindGeometryGroupIndex(const Geometry* geometry, const char* name);

// Finds or adds the group and sets its bit in the polygon / in every polygon.
void AddPolygonToGroup(Geometry* geometry, const char* name, int32_t polygon);
void AddAllPolygonsToGroup(Geometry* geometry, const char* name);
// True when the group exists and the polygon belongs to it.
bool IsPolygonInGroup(const Geometry* geometry, const char* name, int32_t polygon);
// Every polygon of group A leaves group B (nothing when either is missing).
void RemoveGroupFromGroup(Geometry* geometry, const char* groupA, const char* groupB);
// Every polygon whose material entry is named materialName joins the
// existing group groupName.
void GroupPolygonsByMaterial(Geometry* geometry, const char* materialName, const char* groupName);
// Every polygon of the existing group takes the index of the first material
// entry named materialName (which must exist).
void SetGroupMaterial(Geometry* geometry, const char* materialName, const char* groupName);
// Reverses the corner vertex indices of every polygon of the group with two or
// more corners, and its texture corners when there are any. Corner normal
// indices and the normals-out-of-date bit are left as they are.
void ReverseGroupPolygons(Geometry* geometry, const char* groupName);
// Frees every slot that no polygon belongs to; the capacity stays.
void PruneUnusedGroups(Geometry* geometry);
// Sets polygon flag kPolygonNoGroup or kPolygonManyGroups on every visible
// polygon that belongs to no group or to several; clears both elsewhere.
void FlagPolygonGroupMembership(Geometry* geometry);
