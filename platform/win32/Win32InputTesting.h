// Test controls of Win32Input.h: settings and inspection that only tests use.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Input.h"

// Test control.
// A key going down is also marked as pressed since the last query.
WIN32_EXPORT void Win32SetKeyDown(int32_t virtualKey, bool down);
// Marks the key as pressed since the last GetAsyncKeyState.
WIN32_EXPORT void Win32MarkKeyPressed(int32_t virtualKey);
WIN32_EXPORT void Win32SetKeyToggled(int32_t virtualKey, bool on);
WIN32_EXPORT int32_t Win32CursorDisplayCount();
WIN32_EXPORT HCURSOR Win32CurrentCursor();
