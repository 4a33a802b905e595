// Test controls of PortStartup.h.
#pragma once

#include "base/ProcessState.h"
#include "engine/port/PortStartup.h"

// Scoped fresh start-up record: installs a new one, restores the previous one.
using PortStartupScope = ScopedState<PortStartupState>;
