// VorizUniverse: one complete set of engine state with the Voriz folder it
// was started on. The host starts a universe before the first scene is
// loaded and selects it before every engine call; selecting installs its
// state records (EngineGlobalState). Universes that have been made current
// form a list, newest first.
#pragma once

#include <cstdint>

#include "engine/port/DualPathSpec.h"
#include "engine/port/PortStartup.h"

class EngineGlobalState;

// Start failures: kUniverseClassesFailed and kUniverseAppInitFailed come
// from the port's part of the start (PortStartup.h), then:
inline constexpr int32_t kUniverseNoGeometryCache = -3;
inline constexpr int32_t kUniverseNoImageMaps = -4;
inline constexpr int32_t kUniverseNotStarted = -1;

// A copy of a universe's parameter block. Making one registers it as the
// current parameters; destroying the registered one clears that.
class UniverseParameters {
public:
    explicit UniverseParameters(const DualPathSpec& block);
    ~UniverseParameters();
    UniverseParameters(const UniverseParameters&) = delete;
    UniverseParameters& operator=(const UniverseParameters&) = delete;

    DualPathSpec block;
};

class VorizUniverse {
public:
    // The block's Windows path is the Voriz folder.
    explicit VorizUniverse(const DualPathSpec& block);
    ~VorizUniverse();
    VorizUniverse(const VorizUniverse&) = delete;
    VorizUniverse& operator=(const VorizUniverse&) = delete;

    // 0, or kUniverseClassesFailed, kUniverseAppInitFailed,
    // kUniverseNoGeometryCache, kUniverseNoImageMaps; the universe then stays
    // unstarted and its maker destroys it.
    int32_t Start();
    // Links this universe in front of the current one and installs it.
    int32_t MakeCurrent();
    // Installs this universe; the list is unchanged. Nothing when current.
    int32_t Select();
    // Hands the engine to a neighbour and leaves the list.
    int32_t Release();
    // -2 when no universe is current, -3 when another one is.
    int32_t Deactivate();

    int32_t started = 0;
    EngineGlobalState* state = nullptr;
    UniverseParameters* parameters = nullptr;
    DualPathSpec parameterBlock;
    VorizUniverse* previous = nullptr;
    VorizUniverse* next = nullptr;

private:
    // Whether the start took a port environment reference to give back.
    bool holdsEnvironment_ = false;
};

VorizUniverse* CurrentUniverse();
UniverseParameters* CurrentUniverseParameters();

