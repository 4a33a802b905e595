// Geometry: the engine's polygon mesh record.
//
// Every array of the record is a DynArray (engine/port/DynArray.h) owned by
// the mesh, and each count field equals the used count of its array after
// every operation. A failed allocation sets the sticky OutOfMemoryFlag; the
// operations report it through their own results as well.
//
// Polygons are packed records: 19 bytes of fields and the number of the
// polygon's group set. Group membership is kept once per distinct set of
// groups (GeometryGroupSets: the slots of each set, ascending), so a polygon
// costs the same whatever the group capacity, and the memberships cost what
// their own groups need. The group words of a polygon (bit i mod 32 of word
// i / 32 for group slot i) are read and written through the accessors below;
// stored formats keep them in the record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/math/MaterialRecord.h"
#include "engine/math/Vec3.h"

// Polygon kinds.
inline constexpr uint8_t kPolygonFaceOutline = 0;  // "fo"
inline constexpr uint8_t kPolygonLine = 1;         // "l"
inline constexpr uint8_t kPolygonFace = 2;         // "f"
inline constexpr uint8_t kPolygonPoints = 3;       // "p"

// Polygon flag bits.
inline constexpr uint32_t kPolygonHidden = 0x1;      // skipped by normals, triangulation, the OBJ writer
inline constexpr uint32_t kPolygonFacesAway = 0x2;   // set by the facing pass
inline constexpr uint32_t kPolygonNoGroup = 0x8;     // belongs to no group
inline constexpr uint32_t kPolygonManyGroups = 0x10; // belongs to two or more groups

// Mesh flag bits; other bits are kept and copied.
inline constexpr uint32_t kGeometryIncluded = 0x1;       // mirrors the owning actor's included flag
inline constexpr uint32_t kGeometryBlockVertices = 0x2;  // vertices are a plug-in suite block, not a DynArray
inline constexpr uint32_t kGeometryNormalsDirty = 0x4;   // polygon normals out of date

inline constexpr int32_t kGroupsPerWord = 32;
inline constexpr int32_t kGroupNameBytes = 16;  // at most 15 bytes and a terminator
inline constexpr int32_t kDefaultGroupCapacity = 32;
inline constexpr int32_t kPolygonFixedBytes = 19;

#pragma pack(push, 1)
// A polygon record: the fields that stored formats keep in this order
// (kPolygonFixedBytes), then the polygon's group set.
struct GeometryPolygon {
    int32_t firstCorner = 0;  // position of the first corner in the corner arrays
    int32_t cornerCount = 0;
    uint32_t flags = 0;
    uint8_t kind = kPolygonFaceOutline;
    uint16_t material = 0;    // index into the material entries
    uint32_t smoothing = 0;   // bit n: OBJ smoothing group n mod 32
    uint32_t groupSet = 0;    // entry of the mesh's group sets; 0: no group
};
#pragma pack(pop)
inline constexpr int32_t kGeometryPolygonBytes = kPolygonFixedBytes + 4;
static_assert(sizeof(GeometryPolygon) == kGeometryPolygonBytes, "polygon records are packed");

// The empty group set, which every mesh has without storing it.
inline constexpr uint32_t kNoGroupSet = 0;

// One distinct membership: slots[first .. first + count) of the pool.
struct GeometryGroupSetEntry {
    int32_t first = 0;
    int32_t count = 0;
    uint32_t hash = 0;
};

// The distinct group memberships of a mesh's polygons, each stored once and
// found again through a hash index, so that polygons of the same groups
// share one entry. Entry 0 is the empty set. Sets are never changed in
// place: a polygon that changes groups takes another entry.
struct GeometryGroupSets {
    int32_t* slots = nullptr;                  // DynArray: the slots of every entry, each ascending
    GeometryGroupSetEntry* entries = nullptr;  // DynArray
    int32_t* index = nullptr;                  // DynArray: open-addressing table of entries (-1 free)
};

struct TextureVertex {
    float u = 0.0f;
    float v = 0.0f;
};

// The texture corners of one polygon; 0 corners: no texture coordinates.
struct TexturePolygon {
    int32_t firstCorner = 0;
    int32_t cornerCount = 0;
};

// Texture coordinates of a mesh. Texture polygon i belongs to polygon i.
struct GeometryTextureData {
    TextureVertex* textureVertices = nullptr;  // DynArray
    int32_t textureVertexCount = 0;
    int32_t* textureCornerIndices = nullptr;  // DynArray of indices into textureVertices
    int32_t textureCornerCount = 0;
    TexturePolygon* texturePolygons = nullptr;  // DynArray
    int32_t texturePolygonCount = 0;
};

struct GeometryMaterialEntry {
    char name[kMaterialNameBytes] = {};
    MaterialRecord* record = nullptr;  // attached by the figure or actor code; not owned
    uint32_t reserved = 0;             // read by nothing in this subsystem
};

// One group slot: a name of at most 15 bytes; a slot whose first byte is 0 is
// free.
struct GeometryGroupName {
    char name[kGroupNameBytes] = {};
};

struct Geometry {
    Vec3* vertices = nullptr;  // DynArray (a plug-in block with kGeometryBlockVertices)
    int32_t vertexCount = 0;
    int32_t* cornerVertexIndices = nullptr;  // DynArray: the corners of all polygons end to end
    int32_t cornerCount = 0;
    uint8_t* polygons = nullptr;  // DynArray of packed polygon records (GeometryPolygonSize bytes)
    int32_t polygonCount = 0;
    GeometryTextureData* textureData = nullptr;  // null: no texture coordinates
    int32_t materialCount = 0;
    GeometryMaterialEntry* materials = nullptr;  // DynArray, null until the first material
    int32_t groupCapacity = 0;                   // a multiple of 32
    GeometryGroupName* groupNames = nullptr;     // DynArray of groupCapacity slots
    uint32_t flags = 0;
    int32_t vertexNormalCount = 0;
    int32_t* cornerNormalIndices = nullptr;  // DynArray parallel to cornerVertexIndices
    Vec3* vertexNormals = nullptr;           // DynArray; element 0 is the default (0, 0, 1)
    Vec3* polygonNormals = nullptr;          // DynArray, one per polygon
    GeometryGroupSets* groupSets = nullptr;  // null: every polygon in the empty set
};

// Bytes of one polygon record in the stored formats that keep the group
// words in the record (19 and 4 per 32 group slots).
constexpr int32_t StoredPolygonSize(int32_t groupCapacity) {
    return kPolygonFixedBytes + 4 * (groupCapacity / kGroupsPerWord);
}
inline int32_t GeometryGroupWordCount(const Geometry* g) { return g->groupCapacity / kGroupsPerWord; }

inline GeometryPolygon* GeometryPolygonAt(Geometry* g, int32_t polygon) {
    return reinterpret_cast<GeometryPolygon*>(g->polygons + static_cast<ptrdiff_t>(polygon) * kGeometryPolygonBytes);
}
inline const GeometryPolygon* GeometryPolygonAt(const Geometry* g, int32_t polygon) {
    return reinterpret_cast<const GeometryPolygon*>(g->polygons +
                                                    static_cast<ptrdiff_t>(polygon) * kGeometryPolygonBytes);
}

// Group sets -----------------------------------------------------------------

// The slots of a group set, ascending; an unknown set reads as empty.
struct GroupSetSlots {
    const int32_t* slots = nullptr;
    int32_t count = 0;
};
GroupSetSlots GetGeometryGroupSet(const Geometry* geometry, uint32_t groupSet);
// Entries of the mesh's group sets, the empty set included (at least 1).
int32_t GeometryGroupSetCount(const Geometry* geometry);
// The set of count ascending, distinct slots, found or added; -1 when it
// cannot be added (an allocation failed, or the slots are not ascending).
int64_t FindOrAddGeometryGroupSet(Geometry* geometry, const int32_t* slots, int32_t count);
// The same for wordCount group words (bit i mod 32 of word i / 32: slot i).
int64_t FindOrAddGeometryGroupSetOfWords(Geometry* geometry, const uint32_t* words, int32_t wordCount);

// Group word `word` of a polygon (0 beyond the set's slots).
uint32_t GetPolygonGroupWord(const Geometry* geometry, const GeometryPolygon* polygon, int32_t word);
// True when the polygon belongs to group slot `slot`.
bool IsPolygonInGroupSlot(const Geometry* geometry, const GeometryPolygon* polygon, int32_t slot);
// Gives the polygon the set its groups make with word `word` replaced by
// value. False (the polygon unchanged) when the set cannot be added.
bool SetPolygonGroupWord(Geometry* geometry, GeometryPolygon* polygon, int32_t word, uint32_t value);
// The entry in target of group set `groupSet` of source (the same slots),
// found or added; -1 when it cannot be added.
int64_t CopyGeometryGroupSet(const Geometry* source, uint32_t groupSet, Geometry* target);

// Creation, copy and release -------------------------------------------------

// An empty mesh with the group capacity rounded up to a multiple of 32
// (0 stays 0, negative counts as 0): no vertices, corners or polygons, every
// group slot free, vertex normals holding the default (0, 0, 1), no texture
// part, no material table, flags 0. Null when an allocation fails.
Geometry* NewGeometry(int32_t groupCapacity);
// NewGeometry(32).
Geometry* NewDefaultGeometry();
// Frees the texture part, the material table (not the records it points at),
// every array and the record. Null is allowed.
void FreeGeometry(Geometry* geometry);
// A texture part with three empty arrays, or null.
GeometryTextureData* NewGeometryTextureData();
// Frees the mesh's texture part and clears its pointer.
void FreeGeometryTextureData(Geometry* geometry);

// Option bits of CopyGeometry.
inline constexpr uint32_t kCopyGeometryFlags = 0x1;      // keep the flags (less kGeometryBlockVertices)
inline constexpr uint32_t kCopyGeometryRecords = 0x2;    // keep the material entries' record pointers

// A deep copy with the same group capacity, or null (null source, or an
// allocation failed; the partial copy is then freed). Corner normal indices
// are copied when the source has them, else the copy gets zeros.
Geometry* CopyGeometry(const Geometry* source, uint32_t options);
// Results of AllocateGeometryArrays.
inline constexpr int32_t kGeometryArraysDone = 0;
inline constexpr int32_t kGeometryArraysNoMesh = -1;
inline constexpr int32_t kGeometryArraysNoVertices = -2;  // vertices or vertex normals
inline constexpr int32_t kGeometryArraysNoCorners = -3;   // corner vertex or normal indices
inline constexpr int32_t kGeometryArraysNoPolygons = -4;  // polygon records or polygon normals
inline constexpr int32_t kGeometryArraysNoTextureVertices = -5;
inline constexpr int32_t kGeometryArraysNoTextureCorners = -6;
inline constexpr int32_t kGeometryArraysNoTexturePolygons = -7;
inline constexpr int32_t kGeometryArraysNoMaterials = -8;  // the material table
inline constexpr int32_t kGeometryArraysNoRecords = -9;    // the block of material records

// Gives every array of a mesh whose count fields are set exactly its count
// elements (missing arrays are made, new elements are zero) and each material
// entry a zero-filled MaterialRecord from one block (NewMaterialRecordBlock:
// entry k -> record k, chained in order), as FreeGeometryWithMaterials
// expects. The corner normal indices follow the corner count, the polygon
// normals the polygon count. Returns one of the results above, at the first
// array that cannot be had.
// Ownership: the mesh stays the caller's whatever the result; it is never
// freed here. After a failure every array it holds is still a valid DynArray
// (some already resized), entries without a record have a null one, and the
// caller frees the mesh with FreeGeometryWithMaterials.
int32_t AllocateGeometryArrays(Geometry* geometry);

// Empties the mesh in place: no vertices, corners, polygons or polygon
// normals; group capacity 32, all slots free; no texture part; no materials;
// vertex normals back to the default. The flags stay.
void ClearGeometry(Geometry* geometry);

// Polygons -----------------------------------------------------------------------

// Appends one polygon: its corner vertex indices, normal indices (zeros when
// null), the record (in the group set of the first group-capacity / 32
// words of groupWords, no group when null; a set that cannot be added fails
// the append),
// the polygon normal (0, 0, 1) and, when the mesh has a texture part, its
// texture corners and texture polygon. Marks the normals out of date.
// Returns 1, or 0 when an append fails (what was appended before stays).
// Indices are not checked; ValidateGeometry checks them.
int16_t AddGeometryPolygon(Geometry* geometry, const int32_t* cornerIndices, int32_t cornerCount,
                           const int32_t* textureIndices, int32_t textureCount, int32_t kind,
                           const uint32_t* groupWords, int32_t material, const int32_t* normalIndices,
                           uint32_t smoothing);

// The triangle record of the 3D file format suite (104 bytes).
struct TriangleRecord {
    int16_t objectNumber = 0;
    int16_t flags = 0;
    float positions[3][3] = {};
    float normals[3][3] = {};
    float textureCoordinates[3][2] = {};
    int16_t material = 0;
    int16_t padding = 0;
};
static_assert(sizeof(TriangleRecord) == 104, "the suite's triangle record is 104 bytes");

// Results of AddGeometryTriangle.
inline constexpr int32_t kTriangleAdded = 0;
inline constexpr int32_t kTriangleNoMesh = -1;          // null mesh or record, or no texture part
inline constexpr int32_t kTriangleNoVertices = -2;      // vertex or vertex-normal append failed
inline constexpr int32_t kTriangleNoTexture = -3;       // texture-vertex append failed
inline constexpr int32_t kTriangleNoPolygon = -4;       // the polygon was not added

// Appends one textured triangle as three new vertices, vertex normals and
// texture vertices and one polygon of kind 0 over them. The mesh must have a
// texture part. Returns one of the results above.
int32_t AddGeometryTriangle(Geometry* geometry, const TriangleRecord* triangle, int32_t material);

// Appends count vertices (and count vertex normals when normals is given) and
// one polygon of that kind over the new vertices, without groups, material 0,
// smoothing 0. With withTexture and a texture part, count texture vertices
// (the x and y of the positions) are added and named by the polygon's texture
// corners. Returns 1, or 0 on failure.
int16_t AddPolygonWithVertices(Geometry* geometry, const Vec3* positions, int16_t withTexture, int32_t count,
                               int32_t kind, const Vec3* normals);

// Sets the hidden bit of a polygon (nothing for an index out of range).
void HidePolygon(Geometry* geometry, int32_t polygon);

// Validation and flags ---------------------------------------------------------

// Results of ValidateGeometry.
inline constexpr int32_t kGeometryValid = 0;
inline constexpr int32_t kGeometryRepaired = 1;
inline constexpr int32_t kGeometryMalformed = -1;

// Brings the mesh into the state that every later pass relies on, and answers
// kGeometryValid when it already was, kGeometryRepaired when something was
// repaired:
// - a count field above the used count of its array is lowered to it;
// - a group name slot without terminator is cut to 15 bytes;
// - a material index not below the material count becomes 0;
// - a polygon whose corner range leaves the corner array, or that names a
//   vertex outside [0, vertex count), is hidden and its corner count set to 0,
//   so no pass reads through it; a polygon of two or more corners with two
//   consecutive corners on one vertex is hidden;
// - a texture polygon whose corner range leaves the texture corner array or
//   names a texture vertex out of range gets texture corner count 0;
// - a corner normal index outside [0, vertex-normal count) becomes 0;
// - a polygon whose group set the mesh does not have gets no group.
// A repaired mesh validates clean: a polygon or texture polygon emptied for
// a bad range also gets its first corner moved into its array, so the next
// call finds nothing to repair.
// kGeometryMalformed for a mesh whose polygon array is not of polygon records
// or whose group capacity is not a multiple of 32 (it is left as it is). Null gives kGeometryValid.
int32_t ValidateGeometry(Geometry* geometry);

void MarkGeometryNormalsDirty(Geometry* geometry);
void ClearGeometryNormalsDirty(Geometry* geometry);
// 1 when the normals-out-of-date bit is set, else 0 (0 for null).
int32_t AreGeometryNormalsDirty(const Geometry* geometry);

// Makes the polygon-normal array hold polygon-count elements and the corner
// normal indices corner-count elements (new elements 0), and sets every
// corner normal index outside [0, vertex-normal count) to 0. False for null,
// or when the polygon-normal array had to be created or resized (its values
// are then not normals yet).
bool EnsureGeometryNormalArrays(Geometry* geometry);
