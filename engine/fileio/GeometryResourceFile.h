// The resource geometry cache on disk: an OBJ file's mesh kept as 'ACTR'
// resource 13 in its companion resource file (the OBJ file's name with the
// extension replaced by "rsr", as OpenCompanionResourceFile names it, so
// "figure.old.obj" has "figure.old.rsr" and never shares "figure.rsr").
//
// The companion is written the first time the OBJ file is needed and decoded
// instead of the OBJ text afterwards; it is not compared with the OBJ file's
// date. Companions are made and opened only inside the writable folders
// (engine/port/WritableRoots.h); elsewhere the OBJ file is read each time
// and nothing is written. A companion that does not decode is not trusted:
// the OBJ file is read instead and the companion is built again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/fileio/ObjReader.h"
#include "engine/port/CompanionResourceFile.h"
#include "engine/math/Geometry.h"

// String lists and entries of the messages shown through ShowPStrMessage.
inline constexpr int16_t kCacheOpenMessageList = 1031;
inline constexpr int16_t kCacheOpenMessageIndex = 37;      // companion cannot be opened (path)
inline constexpr int16_t kCacheWriteMessageList = 3014;
inline constexpr int16_t kCacheNoGroupMessageIndex = 7;    // no named group to write
inline constexpr int16_t kCacheCreateMessageIndex = 8;     // companion cannot be made (source name)
// Name of the record of a single-mesh block.
inline constexpr char kResourceGeometryName[] = "ResourceGeom";

// The mesh of an OBJ file (engine ':' or Windows path) through its companion
// resource file in (volume, folder): decoded from resource 13 when the
// companion has it, else the companion is built from the OBJ file first.
// Outside the writable folders the OBJ file is read directly. A companion
// that is not a resource file, or whose resource is malformed, is not
// trusted: it is deleted and built again from the OBJ file, whose mesh is
// returned with status kGeometryResourceCorrupt (later loads decode the new
// companion). Whatever keeps the companion from being made, opened or
// decoded (a folder, FIFO or device of its name, which is never opened, a
// folder the file system refuses, a failed write), the OBJ file's mesh is
// returned and status tells the companion's failure; when the companion
// cannot be opened the message (1031, 37) is shown. Null only when the OBJ
// file cannot be read either (kGeometryResourceNoSource, or NoMemory).
// status may be null.
Geometry* LoadGeometryViaResourceCache(const char* fileName, uint32_t volume, uint32_t folder,
                                       int32_t* status = nullptr);

// Reads the OBJ file fileName (engine ':' or Windows path) in (volume,
// folder) and writes it with WriteGeometryResourceCache (the resource named
// and the companion found by sourceName). 1 when done (status, which may be
// null, tells whether the write succeeded); 0 when the OBJ file cannot be
// read.
int32_t CacheObjGeometry(const char* fileName, const char* sourceName, int16_t resourceId, bool onePerGroup,
                         uint32_t volume, uint32_t folder, ObjProgressCallback progress,
                         int32_t* status = nullptr);

// Writes geometry as 'ACTR' resource resourceId (format 7) into the
// companion of sourceName, replacing a resource of that id; the companion is
// made when missing and stays open and current. One mesh named
// kResourceGeometryName, or with onePerGroup one record per named group slot
// (the group's polygons, named by the group). The resource is named
// resourceName. kGeometryResourceOk, or: NotWritable (companion outside the
// writable folders, nothing shown), NoGroups (message (3014, 7)),
// FileError (message (3014, 8) formatted with sourceName), NoMemory (the
// block's handle cannot be had: OutOfMemoryFlag set and the out-of-memory
// report made, as for every failed engine allocation).
int32_t WriteGeometryResourceCache(const Geometry* geometry, const char* sourceName, int16_t resourceId,
                                   const char* resourceName, bool onePerGroup);

// The first mesh of 'ACTR' resource resourceId in the resource chain
// (DecodeGeometryBlock), or null with the reason in status (may be null).
Geometry* DecodeResourceGeometry(int16_t resourceId, int32_t* status = nullptr);
