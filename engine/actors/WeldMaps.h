// Weld maps: the seams between the meshes of body parts. For each of up to
// eight partner actors an actor keeps a map giving, for every vertex of its
// own mesh, the index of the partner's vertex at the same place (all three
// coordinates within kWeldTolerance, strictly), or -1. The deformation pass
// copies the partners' deformed vertices through the maps so seams stay
// closed however each part bends.
//
// The actor's side (Actor::AddWeldActor, BuildWeldMap, RebuildWeldMaps,
// CountEdgeUse) is declared in Actor.h; the fields are Actor::weldPartners,
// weldMaps (DynArrays of int32_t) and weldCount.
//
// Maps go stale when a mesh is replaced without a rebuild: a map may be
// shorter or longer than the actor's vertex count, and its entries may name
// vertices beyond the partner's current count. Every reader goes through
// ForEachWeldedVertex, which skips what lies outside either array.
#pragma once

#include <cstdint>

#include "engine/math/Vec3.h"

class Actor;

// Coincidence tolerance on each axis, compared in double precision.
inline constexpr double kWeldTolerance = 1e-5;

// One record of the array the partner's vertices are sorted in: the
// vertex's x and its index.
struct WeldKey {
    float x = 0.0f;
    int32_t index = 0;
};

// SortWithCallbacks callbacks over an array of WeldKey (the context): by x
// ascending (-1, 0, 1), and the exchange of two records.
int32_t CompareWeldKeys(void* keys, uint32_t i, uint32_t j);
void SwapWeldKeys(void* keys, uint32_t i, uint32_t j);

// The search of the sorted records keys[0 .. count - 1] for point: the
// partner vertex index of the first record, in sorted order, whose vertex
// lies within kWeldTolerance of point on all three axes, or -1. The walk
// starts at position start (clamped into the array) and moves to the run of
// records whose x lies within the tolerance, so a start near the answer
// keeps it short; any start gives the same answer. Records must index
// vertices below the partner's vertex count.
int32_t FindCoincidentVertex(const WeldKey* keys, int32_t start, const Vec3* vertices, const Vec3& point,
                             int32_t count);

// Calls visit(vertex, partnerVertex) for every vertex below vertexCount that
// the map (mapCount entries) links to a partner vertex below
// partnerVertexCount, in vertex order. A null map visits nothing.
template <class Visit>
void ForEachWeldedVertex(const int32_t* map, int32_t mapCount, int32_t vertexCount, int32_t partnerVertexCount,
                         Visit&& visit) {
    if (!map) return;
    const int32_t n = mapCount < vertexCount ? mapCount : vertexCount;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t r = map[i];
        if (r >= 0 && r < partnerVertexCount) visit(i, r);
    }
}

// Entries of a weld map (a DynArray); 0 for none.
int32_t WeldMapCount(const int32_t* map);
