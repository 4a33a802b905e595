// Where an actor's mesh comes from: the alternate-geometry record that an
// "alternateGeom" block makes, and the loader of the stock geometry files
// that props use (an OBJ file through its companion resource file).
#pragma once

#include <cstdint>

class Actor;

inline constexpr int32_t kAlternateGeomTextBytes = 128;
// The path keeps at most 126 characters.
inline constexpr int32_t kAlternateGeomPathChars = 126;
// Geometry source kinds.
inline constexpr int32_t kGeometrySourceNone = 1;
inline constexpr int32_t kGeometrySourceFigureFile = 2;
inline constexpr int32_t kGeometrySourceResource = 3;
inline constexpr int32_t kGeometrySourceFileGroup = 4;
inline constexpr int32_t kGeometrySourceCustom = 5;
inline constexpr int32_t kGeometrySourceObjFile = 6;
// The reference LoadActorGeometry gives when no resource file could be had.
inline constexpr int16_t kNoActorGeometryFile = -1;  // 0xFFFF

// One alternate geometry of an actor, owned by the actor's list.
struct AlternateGeom {
    char name[kAlternateGeomTextBytes] = {};
    char blockName[kAlternateGeomTextBytes] = {};  // the list is searched by this (exact compare)
    char path[kAlternateGeomTextBytes] = {};       // ':' form; empty for none
    int32_t number = 0;
    int32_t reserved = 0;
};

// The resource file holding the geometry of the OBJ file path in (volume,
// folder) as 'ACTR' resource 13: its companion resource file, written from
// the OBJ file first when it lacks the resource (only inside the writable
// folders). kNoActorGeometryFile for a null or empty path or when none can
// be had (the path is then reported through the message sink). The current
// resource file is the one that was current before.
int16_t LoadActorGeometry(const char* path, int16_t volume, int32_t folder);

// Loads 'ACTR' resource id of the OBJ file path in (volume, folder) into the
// actor through LoadActorGeometry, then closes that resource file unless the
// scene read holds it open ("useResFile", "figureResFile"). The actor keeps
// its own resource reference.
void LoadActorGeometryResource(Actor* actor, const char* path, int16_t volume, int32_t folder, int16_t id);
