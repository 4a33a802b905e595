// Test controls of Win32Memory.h: settings and inspection that only tests use.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Memory.h"

// Test control.
WIN32_EXPORT void Win32SetMemoryStatus(const Win32MemoryStatus& status);
WIN32_EXPORT void Win32ResetMemoryStatus();
// The next count allocations and resizes fail, once the next succeeding
// ones have been granted.
WIN32_EXPORT void Win32FailGlobalAllocations(uint32_t count, uint32_t succeeding = 0);
// Blocks currently allocated, and the flags a block was allocated with.
WIN32_EXPORT size_t Win32GlobalBlockCount();
WIN32_EXPORT uint32_t Win32GlobalAllocFlags(HGLOBAL block);
