/*
 * Keeps a mutex-guarded set of actors and tallies from it how many holds each mesh has, for
 * comparison with the geometry cache's own counts. The tally is returned by value, so the lock is
 * already released when the cache checks it.
 */
#include "engine/actors/MeshHolders.h"

#include "engine/actors/Actor.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/GeometryCache.h"

void AddLiveActor(const Actor* actor) {
    LiveActorsState& live = GetLiveActors();
    const std::lock_guard lock(live.mutex);
    live.actors.insert(actor);
}

void RemoveLiveActor(const Actor* actor) {
    LiveActorsState& live = GetLiveActors();
    const std::lock_guard lock(live.mutex);
    live.actors.erase(actor);
}

std::unordered_map<const Geometry*, int32_t> CountMeshHolders() {
    std::unordered_map<const Geometry*, int32_t> held;
    LiveActorsState& live = GetLiveActors();
    const std::lock_guard lock(live.mutex);
    for (const Actor* actor : live.actors) {
        // An actor whose two pointers name the same mesh adds 2 to it.
        if (actor->geometry) ++held[actor->geometry];
        if (actor->savedMesh) ++held[actor->savedMesh];
    }
    return held;
}

bool GeometryCacheReferencesMatch(const char* when) {
    const GeometryCache* cache = GetFileIoState().geometryCache;
    return !cache || cache->CheckReferences(CountMeshHolders(), when);
}

void CheckGeometryCacheReferences(const char* when) {
    if (GeometryCache::ChecksSharedMeshes()) GeometryCacheReferencesMatch(when);
}
