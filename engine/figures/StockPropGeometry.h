// The stock meshes of props (zones, deformers, base props): OBJ files under
// the Voriz folder, loaded through the actor geometry work's loader.
#pragma once

#include <cstdint>

#include "base/ProcessState.h"

class Actor;

// Loads the mesh at path (a Mac-style path under the Voriz folder) as the
// prop's mesh and records it as the prop's geometry source; true when the
// prop then has a mesh.
using StockGeometryLoader = bool (*)(Actor* prop, const char* path);

struct StockPropGeometryState {
    StockGeometryLoader loader = nullptr;
};

inline StockPropGeometryState& GetStockPropGeometryState() {
    return ProcessState<StockPropGeometryState>::Current();
}

// Frees the prop's mesh, then loads the stock mesh at path. True when the
// prop has a mesh afterwards. Without a loader installed nothing is loaded
// and the missing loader is reported once.
bool LoadStockPropGeometry(Actor* prop, const char* path);
// Frees the prop's mesh unless the current geometry cache holds it.
void FreePropMesh(Actor* prop);
// The tracking box becomes a copy of the mesh (none without a mesh).
void CopyMeshToTrackingBox(Actor* prop);
// True while stock props are not drawn: the custom-rendered display style
// or the scene's no-prop-drawing change bit 0x800.
bool StockPropDrawSuppressed(const Actor* prop);

// Scene change bit while stock props are not drawn.
inline constexpr uint32_t kSceneNoPropDraw = 0x800;
