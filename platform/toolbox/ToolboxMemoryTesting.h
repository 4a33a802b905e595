// Test controls of ToolboxMemory.h: settings and inspection that only tests use.
#pragma once

#include <cstdint>

#include "platform/toolbox/ToolboxMemory.h"

// Test control: the free-byte figure and the purgeable bytes. A negative
// free figure restores the default behaviour.
void ToolboxSetFreeMemoryFigure(int32_t freeBytes, int32_t purgeableBytes);
