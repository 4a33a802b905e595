// The stock meshes of props (zones, deformers, base props): OBJ files under
// the Voriz folder, loaded through the actor geometry work's loader.
#pragma once

#include <cstdint>

#include "base/ProcessState.h"

class Actor;

// Test loader: loads the mesh at path (a Mac-style path under the Voriz
// folder) as the prop's mesh; true when the prop then has a mesh.
using StockGeometryLoader = bool (*)(Actor* prop, const char* path);

struct StockPropGeometryState {
    StockGeometryLoader loader = nullptr;
};

inline StockPropGeometryState& GetStockPropGeometryState() {
    return ProcessState<StockPropGeometryState>::Current();
}

// 'ACTR' resource of the companion file that holds an OBJ file's mesh.
inline constexpr int32_t kStockGeometryResource = 13;

// When a stock prop records its OBJ file as its geometry source: base and
// magnet props always, zones and waves only once the mesh has loaded (a
// prop without one has no source to write).
enum class StockSource { kAlways, kWithMesh };

// Frees the prop's mesh, then loads the stock mesh at path through the
// installed loader (tests), else from the OBJ file's companion resource
// file in the Voriz folder (the engine's current folder), which is closed
// again; the source is recorded as that OBJ file, as record says. True when
// the prop has a mesh afterwards.
bool LoadStockPropGeometry(Actor* prop, const char* path, StockSource record);
// Frees the prop's mesh unless the current geometry cache holds it.
void FreePropMesh(Actor* prop);
// The tracking box becomes a copy of the mesh (none without a mesh).
void CopyMeshToTrackingBox(Actor* prop);
