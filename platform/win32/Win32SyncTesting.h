// Test controls of Win32Sync.h: settings and inspection that only tests use.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Sync.h"

// Test control: the next count event creations fail; the number of open events.
WIN32_EXPORT void Win32FailEventCreations(uint32_t count);
WIN32_EXPORT uint32_t Win32OpenEventCount();
