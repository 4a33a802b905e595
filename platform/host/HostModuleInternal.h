// Lookups of module instances inside the host library.
#pragma once

#include <cstdint>

#include "platform/host/HostState.h"

// The record of instance (null: the host's own), or null when not loaded.
const ModuleInstance* FindModuleInstance(HINSTANCE instance);
// Dialog id of a module, or null.
const HostDialogCopy* FindDialogTemplate(HINSTANCE instance, uint32_t id);
