// Test controls of PortState.h.
#pragma once

#include "base/ProcessState.h"
#include "engine/port/PortState.h"

// Scoped fresh port state: installs a new record, restores the previous one.
using PortStateScope = ScopedState<PortState>;
