// Test controls of the plug-in host.
#pragma once

#include "base/ProcessState.h"
#include "engine/plugins/PluginHostState.h"

// A fresh host record for the length of a scope; the records it made are
// freed with it.
using PluginHostScope = ScopedState<PluginHostState>;
