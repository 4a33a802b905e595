// Merging several Geometry meshes into one: the body parts of a figure, or
// the posed meshes of a scene handed to the host.
#pragma once

#include <cstdint>

#include "engine/math/Geometry.h"
#include "engine/math/Vec3.h"

// Results of MergeGeometries.
inline constexpr int32_t kMergeDone = 0;
inline constexpr int32_t kMergeNoPerVertexArray = 1;   // mesh made, merged per-vertex array not
inline constexpr int32_t kMergeNoPerPolygonArray = 2;  // mesh made, merged per-polygon array not
inline constexpr int32_t kMergeNullResult = -1;
inline constexpr int32_t kMergeNoInput = -2;
inline constexpr int32_t kMergeNoMaterialMap = -3;
inline constexpr int32_t kMergeNoMesh = -4;
inline constexpr int32_t kMergeNoTexturePart = -5;
inline constexpr int32_t kMergeArraysFailed = -6;
inline constexpr int32_t kMergeNoGroupNames = -7;

// Merges count meshes (null entries count as empty) into *result, a new mesh
// to be freed with FreeGeometryWithMaterials:
// - vertices, corners, polygons, texture data and polygon normals are
//   concatenated with their indices offset; vertex normals come from the
//   inputs that have more than the default one (the others' corners get
//   normal 0);
// - material entries that share one MaterialRecord (and all entries without
//   one) become one merged material, numbered in order of first appearance
//   (input by input, entry by entry). Each merged entry owns a copy of the
//   first such entry's record (one block of records, chained in entry
//   order) and its name; repeated names become "name:0", "name:1" ...
//   unless keepMaterialNames is set;
// - group slots become merged groups named "name:i" for input i, or "name"
//   with keepGroupNames (equal names then share a group), cut to 15 bytes;
// - the flags are the OR of the inputs' flags less kGeometryBlockVertices.
// A polygon whose corner range lies outside its input's corners is kept
// hidden with 0 corners; a material index beyond its input's table counts as
// 0. When perVertex (count DynArrays, one Vec3 per vertex of each input; null
// entries or short arrays give zeros) and mergedPerVertex are given,
// *mergedPerVertex receives their concatenation; likewise perPolygon. The
// outputs are set to null first.
// Returns a result code above: -1 null result, -2 count 0 or no list; -3 to
// -7 allocation failures, after which nothing is left allocated.
int32_t MergeGeometries(int32_t count, Geometry* const* geometries, Geometry** result, Vec3* const* perVertex,
                        Vec3** mergedPerVertex, Vec3* const* perPolygon, Vec3** mergedPerPolygon, bool keepGroupNames,
                        bool keepMaterialNames);
