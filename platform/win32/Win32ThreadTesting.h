// Test controls of Win32Thread.h: settings and inspection that only tests use.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Thread.h"

// Test control.
// The next count starts fail.
WIN32_EXPORT void Win32FailThreadStarts(uint32_t count);
// Waits (up to milliseconds) until the thread of handle has ended; true when
// it has. Unknown handles count as ended.
WIN32_EXPORT bool Win32WaitForThread(uintptr_t handle, uint32_t milliseconds);
