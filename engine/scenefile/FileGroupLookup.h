// How the scene lines that name a group of an OBJ file by the file's path
// ("geomGroupFromFile", "geomVertFromFile") find it in the geometry cache.
//
// A line gives the path in ':' form (or as a Windows path) taken in its
// (volume, folder), and the group as the scene writes it. The cache keeps a
// file's groups under the Windows path joined in that folder and under the
// name the OBJ reader keeps (GeometryCache::GroupEntryName). Every such line
// asks through FindFileGroup, so a group one line finds another finds too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/port/MacPath.h"

class GeometryCache;
struct Geometry;

// How a lookup of a file's group ended.
enum class GroupLookup {
    Found,
    FileUnread,   // the file did not open
    FileRefused,  // the OBJ reader refused the file; the cache has said why
    NoSuchGroup,
    PathTooLong,  // the joined Windows path is longer than the engine carries
};

// What a lookup may do with the cache.
enum class GroupUse {
    // The mesh with a reference added. A group that is not cached has its
    // file read first, so the answer does not depend on what the cache holds.
    Share,
    // The mesh the cache holds, without a reference; nothing is read.
    Peek,
};

// The group of the OBJ file that path names in (volume, folder; 0 is the
// engine current volume or folder), or null; result says why not (a Peek
// that finds nothing answers NoSuchGroup).
Geometry* FindFileGroup(GeometryCache* cache, const char* group, const char* path, int32_t volume, int32_t folder,
                        GroupUse use, GroupLookup* result);
