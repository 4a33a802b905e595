// Wavefront OBJ writer: a Geometry as an OBJ text file that the OBJ reader
// reads back to the same mesh. A material named "" is written as "usemtl"
// without a name, which the reader takes as that material in our files.
//
// The file holds a comment header with the counts, the "v", "vt" and "vn"
// lines, then the polygons in order, each preceded by a "usemtl", "s" or "g"
// line whenever its material, smoothing group or group membership differs
// from the polygon written before. Corners are v, v/t, v/t/n or v//n,
// 1-based. Hidden polygons are not written (their "usemtl" and "s" lines
// are).
//
// - Texture indices: only for a polygon whose texture polygon has as many
//   corners as the polygon itself; any other texture polygon (fewer texture
//   corners than corners, as "f 1/1 2 3/3" reads) cannot be paired with its
//   corners, and the polygon is written without texture indices.
// - Smoothing: "s n" with the group number whose bit the mask holds (the
//   lowest set bit; bit 0 is written as 32), "s 0" for no smoothing; the
//   reader turns n back into the same mask.
// - Normals: the mesh's default normal at position 0 is not written when it
//   is (0, 0, 1); a corner on it gets no normal index, and normal position i
//   is written as index i, as the reader numbers them. When position 0 holds
//   another normal every normal is written and position i is index i + 1.
// - Text goes through OpenStream with the compressed-output setting, so it
//   is gzip when GetCompressOutput is set (under the same file name), and
//   replaces the file only once all of it was written. Then the file's
//   compressed twin is removed (RemoveCompressedTwin), so a stale twin
//   cannot be read in its place; a failed write leaves both as they were.
#pragma once

#include <cstdint>

#include "engine/math/Geometry.h"

// The start of the first line the writer writes. The reader knows a file of
// this writer by it, and reads its "usemtl" lines without a name as the
// material named "" (in other files such a line keeps the current material).
inline constexpr char kObjWriterHeader[] = "#\t\tnumbVerts";

// Writes geometry to path (a Windows path). The mesh's normal arrays are
// brought to size (EnsureGeometryNormalArrays) and a texture part without
// texture vertices is dropped, so the mesh may change. 1 when the file was
// written; 0 for a null mesh or path, a file that cannot be opened, or a
// write or close that failed.
uint8_t WriteObjGeometry(const char* path, Geometry* geometry);
