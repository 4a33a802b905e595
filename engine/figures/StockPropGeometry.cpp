/*
 * Swaps a prop's mesh for a stock one and copies meshes into tracking boxes. The old mesh is
 * dropped first, so prop->geometry being set afterwards is what decides success, whichever loader
 * ran.
 */
#include "engine/figures/StockPropGeometry.h"

#include "engine/actors/Actor.h"
#include "engine/actors/ActorGeometrySource.h"
#include "engine/actors/ActorMeshSupport.h"
#include "engine/actors/ActorState.h"
#include "engine/fileio/FileIoState.h"
#include "engine/math/Geometry.h"
#include "engine/port/FileSpec.h"
#include "engine/scene/Scene.h"
#include "platform/toolbox/ToolboxResources.h"

void FreePropMesh(Actor* prop) {
    if (!prop || !prop->geometry) return;
    ReleaseActorMesh(prop->geometry);
    // Reset because LoadStockPropGeometry takes a mesh found afterwards as newly loaded.
    prop->geometry = nullptr;
}

bool LoadStockPropGeometry(Actor* prop, const char* path, StockSource record) {
    if (!prop) return false;
    FreePropMesh(prop);
    // The engine's current folder is the Voriz folder.
    int16_t volume = 0;
    int32_t folder = 0;
    GetEngineCurrentFolder(&volume, &folder);
    if (const StockGeometryLoader loader = GetStockPropGeometryState().loader)
        loader(prop, path);
    else
        LoadActorGeometryResource(prop, path, volume, folder, kStockGeometryResource);
    const bool loaded = prop->geometry != nullptr;
    // With kAlways a failed load still records the path, yet returns false.
    if (loaded || record == StockSource::kAlways)
        prop->SetGeometrySource(kGeometrySourceObjFile, 0, nullptr, volume, folder, path);
    return loaded;
}

void CopyMeshToTrackingBox(Actor* prop) {
    if (!prop) return;
    // Freed even when there is no mesh to copy, so no stale box remains.
    FreeGeometry(prop->trackingBox);
    prop->trackingBox = prop->geometry ? CopyGeometry(prop->geometry, 0) : nullptr;
}
