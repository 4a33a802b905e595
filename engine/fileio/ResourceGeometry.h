// 'ACTR' geometry blocks: block copies of meshes kept as resources so that an
// OBJ file need not be parsed again.
//
// The layout is described once, in engine/port/ActrLayout.h (the resource
// byte-order callback walks it too, turning the block around between a
// resource file and memory); here the block is in memory order. Fields a
// format lacks decode as 0 (smoothing everywhere but format 5, materials in
// format 2). The block holds no group names.
//
// Decoding is bounded: every count is checked against the bytes left before
// it is used, a group capacity must be a multiple of 32 no larger than
// kActrMaxGroupCapacity, a texture part must have one texture polygon per
// polygon, and a polygon kind must be one of the four (0 to 3). A malformed
// block gives kGeometryResourceCorrupt and no mesh;
// a decoded mesh has passed ValidateGeometry, so indices that point outside
// its arrays are repaired before any pass reads through them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/ByteCursor.h"
#include "engine/math/Geometry.h"
#include "engine/port/ActrLayout.h"

// The resource type 'ACTR' and the id of an OBJ file's cached copy.
inline constexpr uint32_t kActrResourceType = 0x41435452;
inline constexpr int16_t kGeometryResourceId = 13;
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

// A read cursor over a block in memory order (little-endian). status holds
// the first failure; once it is set every read fails.
struct ActrCursor {
    ActrCursor() = default;
    ActrCursor(const void* data, size_t size) : bytes(data, size, ByteOrder::Little) {}

    ByteCursor bytes;
    int32_t status = kGeometryResourceOk;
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
