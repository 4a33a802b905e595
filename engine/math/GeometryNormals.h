// Polygon and vertex normals, texture-space tangents, the facing test and the
// reversal and orientation of polygons of a Geometry.
//
// Normals are Newell normals (robust for non-planar and concave polygons);
// zero-length sums normalise to the zero vector, since InvSqrt(0) is 0. The
// passes trust the mesh's indices: run ValidateGeometry on meshes from
// outside first.
#pragma once

#include <cstdint>

#include "engine/math/Geometry.h"
#include "engine/math/Vec3.h"

// Object-space directions of increasing u and of increasing v.
struct TangentPair {
    Vec3 u;
    Vec3 v;
};

// Copies the positions of the polygon's corners in order into points (room
// for its corner count) and stores the corner count. Nothing for a null mesh
// or output, or a polygon index out of range.
void GetPolygonPoints(const Geometry* geometry, int32_t polygon, Vec3* points, int32_t* count);
// Newell normal of the closed loop of count points; unit length when
// normalise is set. Nothing for a null array or count <= 0.
void PolygonNormal(const Vec3* points, int32_t count, Vec3& out, bool normalise);
// The unit Newell normal in out[0..2] and, in out[3], the plane offset d
// (n . p + d = 0) averaged over the points.
void PolygonPlane(const Vec3* points, int32_t count, float out[4]);
// True when the polygon has three or more corners and the z of its Newell
// normal is above 0.
bool IsPolygonFacingPositiveZ(const Geometry* geometry, int32_t polygon);

// Results of the passes below that report one.
inline constexpr int32_t kNormalsDone = 0;
inline constexpr int32_t kNormalsFailed = -1;      // null mesh or output, or no scratch
inline constexpr int32_t kNormalsNotOriented = 1;  // OrientPolygonsToNormals without its arrays

// One normal per polygon into out: (0, 0, 1) for lines and points, the unit
// Newell normal for other polygons of three or more corners; other polygons
// are not written. kNormalsDone, or kNormalsFailed for a null mesh or output
// or when the scratch array cannot be made.
int32_t ComputePolygonNormals(const Geometry* geometry, Vec3* out);
// Unit Newell normals of the polygons that are not lines and have three or
// more corners, and their faces-away bit against the fixed eye (0, 0, 1.1):
// set when (first corner - eye) . n >= 0. Every other polygon gets the bit
// cleared and no normal. kNormalsDone, or kNormalsFailed as
// ComputePolygonNormals.
int32_t ComputePolygonNormalsAndFacing(Geometry* geometry, Vec3* out);

// Smoothed vertex normals: the unit sum of the normals of the faces (kinds 0
// and 2, three or more corners) around each vertex; along a line each vertex
// gets the direction of the line there; unused vertices get (0, 0, 1).
// Returns a DynArray of vertex-count normals, reusing reuse when given, or
// null on failure (reuse is then freed); a null mesh frees reuse and gives
// null.
Vec3* ComputeVertexNormals(const Geometry* geometry, const Vec3* polygonNormals, Vec3* reuse);
// ComputeVertexNormals; with a selector, a null mesh gives reuse back
// unchanged.
Vec3* ComputeVertexNormalsEx(const Geometry* geometry, const Vec3* polygonNormals, Vec3* reuse,
                             const void* selector);
// A zero-filled DynArray of one tangent pair per polygon, filled for every
// polygon of three or more corners whose texture polygon has three or more
// corners; null when the mesh has no texture part or on failure.
TangentPair* ComputePolygonTangents(const Geometry* geometry);
// Vertex normals into *outNormals (reusing the array there) and, when
// vertexTangents is given (vertex-count pairs), the unit sums of the polygon
// tangents of the faces around each vertex; unused vertices get (0, 0, 1),
// (1, 0, 0) and (0, 1, 0). False (and *outNormals null) for a null mesh or
// out pointer or on failure.
int16_t ComputeVertexNormalsAndTangents(const Geometry* geometry, const Vec3* polygonNormals, Vec3** outNormals,
                                        const TangentPair* polygonTangents, TangentPair* vertexTangents);

// Largest corner count of a polygon (0 without polygons). kNormalsFailed for
// a null output, else kNormalsDone.
int32_t GetMaxPolygonCorners(const Geometry* geometry, int32_t* max);
// Reverses the corner order of every polygon: corner vertex indices, corner
// normal indices and, when the mesh has texture data, texture corners. Marks
// the normals out of date. scratchSize (at least the largest corner count)
// is kept for callers; the reversal works in place. kNormalsDone, or
// kNormalsFailed for null.
int32_t ReverseAllPolygons(Geometry* geometry, int32_t scratchSize);
// Reverses every polygon whose face normal, from its first three corners
// (in order when cornerOrder is set, else backwards), points away from the sum
// of those corners' vertex normals (vertexNormals indexed through
// cornerNormalIndices). Marks the normals out of date. kNormalsNotOriented
// when either array (or the mesh) is null (nothing done), else kNormalsDone.
int32_t OrientPolygonsToNormals(Geometry* geometry, int32_t scratchSize, int32_t cornerOrder,
                                const Vec3* vertexNormals, const int32_t* cornerNormalIndices);
