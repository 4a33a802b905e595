// Test controls of Win32Input.h: settings and inspection that only tests use.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Input.h"

// Test control.
// A key going down is also marked as pressed since the last query.
void Win32SetKeyDown(int32_t virtualKey, bool down);
// Marks the key as pressed since the last GetAsyncKeyState.
void Win32MarkKeyPressed(int32_t virtualKey);
void Win32SetKeyToggled(int32_t virtualKey, bool on);
int32_t Win32CursorDisplayCount();
HCURSOR Win32CurrentCursor();
