// Settings of the port layer's current context that a host may change after
// start-up. Each answers false without a current context (and, for the
// last two, without its environment).
#pragma once

#include <cstdint>

#include "engine/port/PortContext.h"
#include "engine/port/PortEnvironment.h"

// The idle callback that PortContextSetup stores.
bool SetPortContextIdleCallback(PortIdleCallback idle);
// The event callback that PortEnvironmentCreate stores.
bool SetPortEnvironmentEventCallback(PortEventCallback callback);
// Registers the host program's path under kPortExecutablePathId for owner;
// the result of PortEnvironment::AddPath.
bool RegisterHostProgramPath(uint32_t owner);
