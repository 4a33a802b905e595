// Test controls of VorizUniverse.h.
#pragma once

#include "base/ProcessState.h"
#include "host/VorizUniverse.h"

// The host's universe registry: the current universe and parameters, and
// refusals of the objects a start makes.
struct UniverseRegistryState {
    VorizUniverse* currentUniverse = nullptr;
    UniverseParameters* currentParameters = nullptr;
    bool refuseGeometryCache = false;
    bool refuseImageMaps = false;
};

UniverseRegistryState& GetUniverseRegistry();

using UniverseRegistryScope = ScopedState<UniverseRegistryState>;
