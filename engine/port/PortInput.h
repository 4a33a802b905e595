// Key, mouse-button and cursor queries of the port layer.
//
// Each key query answers 0 or 1. "Down" is bit 15 of the key's
// asynchronous state; the lock keys answer their toggle. Mouse buttons are
// numbered 0 (primary) and 1 (secondary); their physical keys follow the
// system's swap setting (SM_SWAPBUTTON): button 0 is the left button unless
// the buttons are swapped. Window arguments are optional: a null window means
// screen coordinates.
#pragma once

#include <cstdint>

#include "engine/port/PortRect.h"
#include "platform/win32/Win32Types.h"

// Down now.
int32_t IsKeyDown(int32_t virtualKey);
// Down now, or pressed since the last query of the key.
int32_t WasKeyPressed(int32_t virtualKey);
// Down as of the input messages read so far.
int32_t IsKeyDownInQueue(int32_t virtualKey);
int32_t IsNumLockOn();
int32_t IsCapsLockOn();
int32_t IsScrollLockOn();
int32_t IsControlKeyDown();
int32_t IsControlKeyHeld();
int32_t IsShiftKeyDown();
int32_t IsAltKeyDown();
int32_t IsEscapeKeyDown();

// Button 0 or 1 is down; false for other buttons.
bool IsMouseButtonDown(int32_t button);
// The cursor position, in the window's client coordinates when a window is
// given. False for a null point.
bool GetMousePosition(HWND window, PortPoint* point);
// Moves the cursor to point, taken as the window's client coordinates when a
// window is given, else as screen coordinates. False for a null point.
bool SetMousePosition(HWND window, const PortPoint* point);
// Sets the cursor to the position it has.
void RefreshMousePosition();

// The platform's SetCursor: makes cursor current and answers the previous.
HCURSOR SetPortCursor(HCURSOR cursor);
// Show and hide the cursor in step with the current PortEnvironment: with
// an environment, only a change of its cursor-hidden flag moves the
// platform's display counter, so any run of calls moves it one step at most.
// Without a context or environment every call moves the counter.
void ShowPortCursor();
void HidePortCursor();
