// Moving and measuring a Geometry: vertex transforms, bounds and texture
// coordinate bounds. Every operation does nothing for a null mesh. Vertices
// are stored in single precision; intermediate sums are double.
#pragma once

#include <cstdint>

#include "engine/math/BoundingBox.h"
#include "engine/math/Geometry.h"

// Every vertex times factor; nothing when factor is exactly 1.0.
void ScaleGeometry(Geometry* geometry, float factor);
// (dx, dy, dz) added to every vertex.
void TranslateGeometry(Geometry* geometry, float dx, float dy, float dz);
// Translated by minus the centre of GetGeometryBounds.
void CenterGeometry(Geometry* geometry);
// y - (lowest vertex y) added to every vertex's y.
void DropGeometryToFloor(Geometry* geometry, float y);
// Centres the mesh on the origin and scales it so that its largest extent is
// 0.75. The box is taken from min (100000, 100000, 100000) and max
// (-100000, -100000, -100000), so coordinates beyond that range do not widen
// it. Nothing when the largest extent is 0 or there are no vertices.
void NormalizeGeometrySize(Geometry* geometry);
// Fixed unit conversions: x' = x k, y' = (y + dy) k, z' = (z + dz) k with
// (k, dy, dz) = (0.01595507, 4.307405, -0.6555152) for A and
// (0.01631606, 4.791225, -0.5134778) for B.
void ConvertGeometryUnitsA(Geometry* geometry);
void ConvertGeometryUnitsB(Geometry* geometry);

// Bounds and centre ((min + max) / 2 per axis) of all vertices; all nine
// outputs 0 for a null mesh or one without vertices.
void GetGeometryBounds(const Geometry* geometry, float* minX, float* minY, float* minZ, float* maxX, float* maxY,
                       float* maxZ, float* centreX, float* centreY, float* centreZ);
// The same over the vertices of the visible faces (kind 0 or 2, three or more
// corners), starting from the empty box. A mesh without vertices leaves the
// outputs unwritten.
void GetFaceBounds(const Geometry* geometry, float* minX, float* minY, float* minZ, float* maxX, float* maxY,
                   float* maxZ, float* centreX, float* centreY, float* centreZ);
// Grows box to contain the mesh's vertices.
void ExtendBoxByGeometry(const Geometry* geometry, BoundingBox& box);

// Results of GetTextureBounds.
inline constexpr int32_t kTextureBoundsDone = 0;
inline constexpr int32_t kTextureBoundsNone = -1;

// Bounds of the texture vertices, starting from min (0, 0) and max (1, 1), so
// the unit square is always inside. kTextureBoundsNone for a null mesh, a
// mesh without texture part or a null output; else kTextureBoundsDone.
int32_t GetTextureBounds(const Geometry* geometry, float min[2], float max[2]);
// Mirrors the texture coordinates within their bounds: u becomes
// min u + max u - u when flipU is set, likewise v. kTextureBoundsDone when
// neither is set, else the result of GetTextureBounds.
int32_t MirrorTextureCoordinates(Geometry* geometry, int32_t flipU, int32_t flipV);
