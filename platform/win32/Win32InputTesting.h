// Test controls of Win32Input.h: settings and inspection that only tests use.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Types.h"

// Test control.
// A key going down is also marked as pressed since the last query.
WIN32_EXPORT void Win32SetKeyDown(int32_t virtualKey, bool down);
// Marks the key as pressed since the last GetAsyncKeyState.
WIN32_EXPORT void Win32MarkKeyPressed(int32_t virtualKey);
WIN32_EXPORT void Win32SetKeyToggled(int32_t virtualKey, bool on);
WIN32_EXPORT int32_t Win32CursorDisplayCount();
WIN32_EXPORT HCURSOR Win32CurrentCursor();

// Scripted input: applied, in order, by the first read of the millisecond
// clock (timeGetTime, GetTickCount) that answers its time or later.
enum class Win32TimedInputKind { KeyDown, KeyUp, CursorMove, PostMessage };
struct Win32TimedInput {
    Win32TimedInputKind kind = Win32TimedInputKind::KeyDown;
    int32_t virtualKey = 0;  // KeyDown, KeyUp (mouse buttons are VK_LBUTTON, VK_RBUTTON)
    POINT cursor;            // CursorMove, in screen coordinates
    HWND window = nullptr;   // PostMessage
    uint32_t message = 0;
    WPARAM first = 0;
    LPARAM second = 0;
};
// Queues input for the clock value time; inputs of equal time keep their order.
WIN32_EXPORT void Win32QueueTimedInput(uint32_t time, const Win32TimedInput& input);
// Scripted input not yet applied.
WIN32_EXPORT int32_t Win32PendingTimedInputCount();
