// GeometryWorkingCopy: what an actor keeps beside each mesh it shows: the
// positions its deformation passes overwrite every frame, scratch arrays per
// polygon and per vertex, polygon and vertex normals, and the mesh's
// connectivity as half-edges with their twins and an EdgeTable.
//
// The connectivity is built once and never changes; positions, normals and
// flags are rewritten by the actor code. Every array is a DynArray.
//
// Working copies of one mesh shape (the same polygons over the same
// corners) share one half-edge array, read-only and counted by its holders;
// code that changes a copy's half-edges calls MakeHalfEdgesPrivate first.
#pragma once

#include <cstdint>

#include "engine/math/EdgeTable.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vec3.h"

inline constexpr uint32_t kHalfEdgeOutline = 0x1;  // drawn as an outline (set by the actor code)

// One side of a polygon edge. next and previous chain every half-edge of the
// mesh in creation order, across polygons (walk from element 0 until null).
struct HalfEdge {
    int32_t from = 0;
    int32_t to = 0;
    int32_t polygon = 0;
    int32_t twin = -1;  // the neighbouring polygon's half-edge on this edge, -1: none
    uint32_t flags = 0;
    HalfEdge* next = nullptr;
    HalfEdge* previous = nullptr;
    HalfEdge* twinPointer = nullptr;
};

struct GeometryWorkingCopy {
    HalfEdge* halfEdges = nullptr;  // in creation order
    int32_t halfEdgeCount = 0;
    Vec3* positions = nullptr;        // copy of the vertices, overwritten by deformation
    Vec3* secondPositions = nullptr;  // the world-space vertices the collision code reads
    uint32_t* vertexWords = nullptr;  // one per vertex, 0
    int32_t vertexCount = 0;
    Vec3* polygonVectors = nullptr;    // one per polygon, zero
    uint8_t* polygonFacing = nullptr;  // one per polygon: front/back flags of the actor code
    void* reserved = nullptr;          // not built here; freed when present
    Vec3* polygonNormals = nullptr;
    Vec3* vertexNormals = nullptr;
    EdgeTable* edgeTable = nullptr;             // owned
    uint8_t* polygonBytes = nullptr;            // one per polygon, 0
    void* actorArrays[2] = {nullptr, nullptr};  // filled later by the actor code; freed when present
};

// Builds the working copy of a mesh: positions and second positions copied
// from the vertices, zeroed scratch, polygon normals and facing bits
// (ComputePolygonNormalsAndFacing), vertex normals (computed when the mesh has
// only the default one, else a copy of its own), and for every polygon but
// points the half-edges of its consecutive corners (closing the ring for
// faces, not for lines) with their edges and twins. The mesh is first put
// through ValidateGeometry, which hides (and empties) a polygon whose
// corners lie outside the mesh, so it gets no half-edges. Null for a null
// mesh, a mesh whose polygon records do not match its group capacity, or on
// failure (OutOfMemoryFlag is then set and nothing stays allocated).
GeometryWorkingCopy* BuildGeometryWorkingCopy(Geometry* geometry);
// Frees every array present, the edge table and the record. Null is allowed.
void FreeGeometryWorkingCopy(GeometryWorkingCopy* copy);
// Lowest and highest z of the positions, starting from 1000000.0 and
// -1000000.0 (an empty or null copy leaves those).
void GetWorkingCopyZRange(const GeometryWorkingCopy* copy, float* minZ, float* maxZ);
// Hook the actor code calls before it first flags a mesh's normals out of
// date; does nothing.
void OnGeometryNormalsDirty();
// Gives the copy half-edges of its own when it shares them, before they
// change (next, previous and twin pointers then name its own array). False
// (OutOfMemoryFlag set, the copy as it was) when they cannot be copied.
bool MakeHalfEdgesPrivate(GeometryWorkingCopy* copy);
// How many working copies hold the copy's half-edges (1: its own; 0: none).
int32_t HalfEdgeHolders(const GeometryWorkingCopy* copy);
// Appends the half-edge {from, to, polygon} (no twin, flags 0) and chains it
// after the last one. When the array has to move, every next, previous and
// twin pointer is rebuilt from the indices. Shared half-edges are made the
// copy's own first. False (nothing counted) when the append fails.
bool AddHalfEdge(GeometryWorkingCopy* copy, int32_t from, int32_t to, int32_t polygon);
