// What the host's engine universe does with the port layer when it starts
// and ends: the first start in the process registers the window classes and
// runs PortAppInit with the host executable's instance; every start takes a
// PortEnvironment reference; every end gives one back.
#pragma once

#include <cstdint>

#include "engine/port/PortEnvironment.h"
#include "engine/port/PortStartup.h"

// 0, or the universe's failure code (kUniverseClassesFailed,
// kUniverseAppInitFailed).
inline int32_t StartTestUniverse() {
    if (const int32_t status = InitializePortForUniverse(); status != 0) return status;
    PortEnvironmentStartup(0, -1);  // the universe goes on whatever it answers
    return 0;
}

inline void EndTestUniverse() { PortEnvironmentShutdown(); }
