// 'ACTR' geometry blocks: block copies of meshes kept as resources so that an
// OBJ file need not be parsed again.
//
// Layout (integers 32-bit little-endian, floats 32-bit IEEE, in memory order;
// the resource byte-order callback turns the block around between a resource
// file and memory):
//   header   -N and the format (2 to 7); a positive first word is N itself
//            with format 2 and no format word;
//   N geometry records;
//   format 7 only: N material sections, one per record in order, each a
//            polygon count and per polygon a word whose low 16 bits are its
//            material index.
// Geometry record:
//   group capacity (formats >= 4; formats 2 and 3 have 32), 32-byte name,
//   V and V vertices (x, y, z), C and C corner vertex indices, P and P
//   polygon records, a texture flag and, when it is not 0, TV and TV (u, v),
//   TC and TC texture corner indices, TP and TP (first, count); with format
//   >= 3 M and M 40-byte material entries (31-character name and terminator
//   in 32 bytes, then 8 bytes written as 0); with format 6 P material words.
// Polygon records (W = group capacity / 32):
//   2: 30 bytes: first corner 0, corner count 4, kind (u8) 8, flags 10,
//      group word 14 (slots 0 to 31);
//   3: 18 bytes: first 0, count 4, flags 8, group word 12, kind 16,
//      material (u8) 17;
//   4, 6, 7: 14 + 4W bytes: first 0, count 4, flags 8, kind 12, material
//      (low byte) 13, W group words from 14;
//   5: 19 + 4W bytes, the GeometryPolygon record as it is in memory.
// Formats without a field decode it as 0 (smoothing everywhere but 5,
// materials in format 2). The block holds no group names.
//
// Decoding is bounded: every count is checked against the bytes left before
// it is used, a group capacity must be a multiple of 32 no larger than
// kActrMaxGroupCapacity, and a texture part must have one texture polygon
// per polygon. A malformed block gives kGeometryResourceCorrupt and no mesh;
// a decoded mesh has passed ValidateGeometry, so indices that point outside
// its arrays are repaired before any pass reads through them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/math/Geometry.h"

// The resource type 'ACTR' and the id of an OBJ file's cached copy.
inline constexpr uint32_t kActrResourceType = 0x41435452;
inline constexpr int16_t kGeometryResourceId = 13;
// Formats a block may have; the writer writes kActrWriteFormat.
inline constexpr int32_t kActrFirstFormat = 2;
inline constexpr int32_t kActrLastFormat = 7;
inline constexpr int32_t kActrWriteFormat = 7;
inline constexpr int32_t kActrNameBytes = 32;
inline constexpr int32_t kActrMaterialEntryBytes = 40;
// Largest group capacity a decoded record may ask for (512 KB of slots).
inline constexpr int32_t kActrMaxGroupCapacity = 32768;

// Status codes of the geometry resource operations.
inline constexpr int32_t kGeometryResourceOk = 0;
inline constexpr int32_t kGeometryResourceNotFound = -1;     // no such resource or record
inline constexpr int32_t kGeometryResourceCorrupt = -2;      // truncated or malformed block
inline constexpr int32_t kGeometryResourceNoMemory = -3;     // an allocation failed
inline constexpr int32_t kGeometryResourceNotWritable = -4;  // outside the writable folders
inline constexpr int32_t kGeometryResourceFileError = -5;    // the resource file cannot be made or written
inline constexpr int32_t kGeometryResourceNoGroups = -6;     // one mesh per group asked, no named group
inline constexpr int32_t kGeometryResourceNoSource = -7;     // the OBJ file cannot be read

// A bounded read cursor over a block in memory order. status holds the
// first failure; once it is set every read fails.
struct ActrCursor {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    int32_t status = kGeometryResourceOk;

    // True when count more bytes are there; otherwise marks the block
    // corrupt.
    bool Need(uint64_t count);
    // The next value, or 0 (and corrupt) past the end.
    int32_t ReadInt32();
    // The next count bytes (null and corrupt past the end).
    const uint8_t* Take(uint64_t count);
};

// Reads the header: the record count and the format. False (corrupt) for a
// short block, a negative count beyond the 32-bit range or a format outside
// 2..7.
bool ReadActrHeader(ActrCursor& cursor, int32_t* recordCount, int32_t* format);

// Decodes one record at the cursor into a new mesh and moves past it; name
// receives the record's 32-byte name (always terminated). The state's
// decodeOffset is added to every vertex. Material indices not below the
// material count become 0, and a mesh without materials gets "Preview". The
// format 7 material section is not read here. Null on failure (cursor.status
// says why; a failed allocation frees the partial mesh).
Geometry* DecodeEncodedGeometry(ActrCursor& cursor, char* name, int32_t format);
// Moves the cursor past one record. False when it is malformed.
bool SkipEncodedGeometry(ActrCursor& cursor, int32_t format);
// Reads one format 7 material section. With a mesh whose polygon count
// equals the section's, each polygon takes the low 16 bits of its word (0
// when not below the material count); with another count the section is
// skipped. With a mesh, unused materials are then pruned. Null only skips.
// False when the section runs past the block.
bool ReadPolygonMaterials(Geometry* geometry, ActrCursor& cursor);

// The first mesh of a whole block, decoded without the vertex offset: with
// format 7 the other records are skipped and the first material section is
// read into it; "Preview" is added when it has no material, then unused
// materials are pruned. Null on failure, with the reason in status (may be
// null).
Geometry* DecodeGeometryBlock(const void* data, size_t size, int32_t* status);

// Encodes count meshes as one block of the given format into out (capacity
// bytes), each record named by names[i] (cut to 31 characters). out null:
// nothing is written and the size is returned. Returns the block's size, or
// 0 when a mesh is null, the format is outside 2..7, a mesh of format 2 or 3
// has a group capacity above 32, or out is too small. Material indices are
// written as their low byte in the polygon records, whole in the format 6
// words and format 7 sections (there 0 when not below the material count).
size_t EncodeGeometryBlock(const Geometry* const* meshes, const char* const* names, int32_t count, int32_t format,
                           uint8_t* out, size_t capacity);
