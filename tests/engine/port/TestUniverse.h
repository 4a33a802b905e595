// What the host's engine universe does with the port layer when it starts
// and ends: the first start in the process registers the window classes and
// runs PortAppInit with the host executable's instance; every start takes a
// PortEnvironment reference; every end gives one back.
#pragma once

#include <cstdint>

#include "engine/port/PortEnvironment.h"
#include "engine/port/PortStartup.h"
#include "platform/win32/Win32Module.h"

inline constexpr int32_t kUniverseClassesFailed = -1;
inline constexpr int32_t kUniverseAppInitFailed = -2;

// 0, or the universe's failure code.
inline int32_t StartTestUniverse() {
    HINSTANCE host = GetModuleHandleA(nullptr);
    if (!PortInstanceHandle()) {
        if (!RegisterPortWindowClasses(host, kPortExtraClassStyle)) return kUniverseClassesFailed;
        if (!PortAppInit(host, kPortShowNormal)) return kUniverseAppInitFailed;
    }
    PortEnvironmentStartup(0, -1);  // the universe goes on whatever it answers
    return 0;
}

inline void EndTestUniverse() { PortEnvironmentShutdown(); }
