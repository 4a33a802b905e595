// Who holds the geometry cache's meshes. Every live actor is listed, so
// that the references a cache counts can be matched with the actors that
// hold them: a reference nobody holds (a hand-out never given back) or a
// holder the cache does not count (a mesh kept without its reference).
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "base/ProcessState.h"
#include "engine/math/Geometry.h"

class Actor;

// The actors alive in the process, whatever universe or scene they belong
// to (a mesh belongs to one cache, so counting all of them is exact).
struct LiveActorsState {
    static constexpr bool kKeptByStateReset = true;  // actors may outlive a test's reset
    std::mutex mutex;
    std::unordered_set<const Actor*> actors;
};

inline LiveActorsState& GetLiveActors() { return ProcessState<LiveActorsState>::Current(); }

void AddLiveActor(const Actor* actor);
void RemoveLiveActor(const Actor* actor);

// Per mesh, the live actors that hold it (their mesh and their saved first
// mesh each count once).
std::unordered_map<const Geometry*, int32_t> CountMeshHolders();

// The current geometry cache's counts match the live actors' holds (true
// without a cache). Check builds stop the process on a mismatch, naming the
// entry, its count and when (where the check ran).
bool GeometryCacheReferencesMatch(const char* when);
// GeometryCacheReferencesMatch in the check builds only
// (GeometryCache::ChecksSharedMeshes): the engine's own checkpoints, which
// other builds pass over at no cost.
void CheckGeometryCacheReferences(const char* when);
