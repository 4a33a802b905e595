#include "engine/figures/StockPropGeometry.h"

#include "engine/actors/Actor.h"
#include "engine/actors/ActorState.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/GeometryCache.h"
#include "engine/math/Geometry.h"
#include "engine/scene/Scene.h"

void FreePropMesh(Actor* prop) {
    if (!prop || !prop->geometry) return;
    GeometryCache* cache = CurrentGeometryCache();
    if (!(cache && cache->HoldsGeometry(prop->geometry))) FreeGeometry(prop->geometry);
    prop->geometry = nullptr;
}

bool LoadStockPropGeometry(Actor* prop, const char* path) {
    if (!prop) return false;
    FreePropMesh(prop);
    const StockGeometryLoader loader = GetStockPropGeometryState().loader;
    if (!loader) {
        ReportUnbuiltActorOperation("LoadActorGeometry");
        return false;
    }
    return loader(prop, path) && prop->geometry != nullptr;
}

void CopyMeshToTrackingBox(Actor* prop) {
    if (!prop) return;
    FreeGeometry(prop->trackingBox);
    prop->trackingBox = prop->geometry ? CopyGeometry(prop->geometry, 0) : nullptr;
}

bool StockPropDrawSuppressed(const Actor* prop) {
    const Scene* scene = prop ? prop->scene : nullptr;
    return scene && (scene->display.customRenderedDisplay || (scene->flags & kSceneNoPropDraw));
}
