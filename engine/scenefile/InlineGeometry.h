// Inline geometry blocks of the scene text format: a mesh stored inside a
// scene file as a block in braces, count lines first and then OBJ-like lines
// ("v", "vt", "f", "fo", "l", "p", "usemtl", "s", "g").
//
// Every block starts with material 0 ("Preview"), smoothing group 0 and no
// group; nothing carries over from an earlier block. Count lines
// ("numbVerts", "numbTVerts", "numbElems", "numbSets", "numbTSets") are
// hints: they reserve room (ReservationForCount: at most
// kCountReservationCeiling elements, none for a count past the read budget)
// and never drop what was read; a negative or overflowing count is ignored, and
// a reservation that cannot be had is no failure. The finished mesh goes
// through ValidateGeometry, so a polygon naming a vertex outside the vertex
// array is hidden and the rest loads. A texture vertex number below 1 or
// above the texture vertex count, or texture data without texture vertices,
// is reported (message 62 of list 1031) and the mesh keeps no texture data.
#pragma once

#include <cstdint>

class FileStream;
class Scene;
struct Geometry;

inline constexpr int32_t kInlineGeometryLineBytes = 1024;  // lines of at most 1,023 characters
inline constexpr int16_t kInlineTextureMessage = 62;       // bad texture data of a block

// Reads one block in braces into a new mesh (material 0 "Preview"); null
// when the block reader or the mesh cannot be made.
Geometry* ReadGeometryBlock(FileStream* stream, Scene* scene);
