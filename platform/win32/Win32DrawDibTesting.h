// Test controls of Win32DrawDib.h: settings and inspection that only tests use.
#pragma once

#include <cstdint>

#include "platform/win32/Win32DrawDib.h"
#include "platform/win32/Win32Export.h"

// Test control.
WIN32_EXPORT int32_t Win32OpenDrawDibCount();
// The next count opens fail.
WIN32_EXPORT void Win32FailDrawDibOpens(uint32_t count);
