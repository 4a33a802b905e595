// Welding the vertices of a Geometry: exact welding, which drops repeated
// positions from the vertex array, and near merging, which points the corners
// of vertices closer than a tolerance at one of them but keeps every vertex.
//
// Both sort once and compare only neighbours, so they stay close to
// n log n on ordinary meshes, including flat ones whose vertices share a
// coordinate.
#pragma once

#include <cstdint>

#include "engine/math/Geometry.h"
#include "engine/math/Vec3.h"

// A vertex index with its position, as SortPointsXYZ hands them out.
struct IndexedPoint {
    int32_t index = 0;
    Vec3 point;
};

// Sorts the count points by x, then y, then z (equal points by index; NaN
// components after every number) and writes them in that order into
// sortedPoints (room for count; null: not written). When pairs is given,
// *pairs receives a DynArray of count sorted (index, point) pairs that the
// caller frees with DynArray::Free (null on failure). kSortPointsDone, or
// kSortPointsFailed when an allocation fails or the arguments are bad
// (count < 0, no points).
inline constexpr int32_t kSortPointsDone = 0;
inline constexpr int32_t kSortPointsFailed = -1;
int32_t SortPointsXYZ(int32_t count, const Vec3* points, Vec3* sortedPoints, IndexedPoint** pairs);

// The resize operation of the plug-in block suite: resizes block to newSize
// bytes and stores the (possibly moved) block in *resized, which keeps the
// old block when the call fails. Returns 0 or an error code.
using GeometryBlockResizeFn = int32_t (*)(void* block, int32_t newSize, void** resized);

// Welds vertices with exactly equal positions (0.0 and -0.0 are equal; a NaN
// component is equal to nothing): the unique positions, in xyz order, are
// written over the start of the vertex array, the array is shortened to them
// and every corner is renumbered. A corner index outside [0, vertex count) is
// left as it is (it stays outside the new range). When the vertices are a
// block of the plug-in block suite (kGeometryBlockVertices), resizeBlock
// shortens the block; without it, or when it fails, the block keeps its room.
// Returns one of the results below; on a failure the mesh is unchanged.
inline constexpr int32_t kWeldDone = 0;
inline constexpr int32_t kWeldNoMesh = -1;
inline constexpr int32_t kWeldNoScratch = -2;      // scratch copy of the vertices not made
inline constexpr int32_t kWeldSortFailed = -3;
inline constexpr int32_t kWeldNoIndexMap = -4;
inline constexpr int32_t kWeldNotShortened = -5;   // the vertex array could not be shortened
int32_t WeldGeometryVertices(Geometry* geometry, GeometryBlockResizeFn resizeBlock = nullptr);

// Tolerance of the near merge.
inline constexpr float kCoincidentTolerance = 1e-5f;

// Points corners at a shared vertex where vertices nearly coincide. Two
// vertices match when each position component differs by less than the
// tolerance or, with an attribute (one Vec3 per vertex, e.g. a normal), when
// each of the six components differs by at most it and the x components by
// less than it. Visiting the vertices in x order (equal x by index), a vertex
// takes the target of the last earlier vertex that matches it, else keeps
// its own index; so chains of matches end at their first vertex.
// Corners of every polygon are renumbered, or with groupName only those of
// the group's polygons (none when the group is missing). Without attribute,
// map (room for vertex-count int32) receives every vertex's target. The
// vertex array keeps its length. Corners outside the vertex range are left
// as they are.
// Returns kNearMergeDone, kNearMergeNoMesh for a null mesh, kNearMergeNoScratch
// when the scratch cannot be made (the mesh is then unchanged).
inline constexpr int32_t kNearMergeDone = 0;
inline constexpr int32_t kNearMergeNoMesh = -1;
inline constexpr int32_t kNearMergeNoScratch = -2;
int32_t MergeCoincidentVertices(Geometry* geometry, const Vec3* attribute, const char* groupName, int32_t* map);
// MergeCoincidentVertices over every polygon.
int32_t MergeCoincidentVerticesAll(Geometry* geometry, const Vec3* attribute, int32_t* map);
// MergeCoincidentVertices over the polygons of one group, without map.
int32_t MergeCoincidentVerticesInGroup(Geometry* geometry, const Vec3* attribute, const char* groupName);
