// Test controls of LoadedSceneCache.h.
#pragma once

#include "base/ProcessState.h"
#include "host/LoadedSceneCache.h"

struct LoadedSceneCacheControls {
    // Called by StartUniverse between making the universe and starting it
    // (an exception it raises stands for one raised by the start).
    void (*beforeUniverseStart)(VorizUniverse* universe) = nullptr;
};

LoadedSceneCacheControls& GetLoadedSceneCacheControls();

using LoadedSceneCacheControlsScope = ScopedState<LoadedSceneCacheControls>;
