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
// The virtual key that types character (the low byte of VkKeyScanA).
int32_t VirtualKeyOfChar(char character);
// The character a virtual key types (MapVirtualKeyA mode 2), 0 when none.
int32_t CharOfVirtualKey(int32_t virtualKey);

// Button 0 or 1 is down; false for other buttons.
bool IsMouseButtonDown(int32_t button);
// The button is down and no button-up message of it waits in the queue.
bool IsMouseButtonStillDown(int32_t button);
// A button-up (WM_LBUTTONUP for button 0, WM_RBUTTONUP for 1) or button-down
// message of the button waits; false for other buttons. These queries, and
// the two below, look at the queue without removing anything.
bool IsMouseUpPending(int32_t button);
bool IsMouseDownPending(int32_t button);
// A WM_KEYUP waits.
bool IsKeyUpPending();
// Any message waits.
bool IsMessagePending();
// Remove every waiting mouse message (0x200..0x209), key message
// (0x100..0x108), or both, mouse first.
void FlushMouseMessages();
void FlushKeyMessages();
void FlushInputMessages();

// Outcome of WaitForDragOrRelease.
enum PortDragOutcome : int32_t { kPortReleased = 0, kPortDragged = 1, kPortTimedOut = 2 };
// Polls, without sleeping, until the button is released or a button-up
// message of it waits (kPortReleased), the cursor is more than distance from
// start in x or in y (kPortDragged; distance 0 never drags) or more than
// limit ms have passed on the millisecond clock (kPortTimedOut; limit 0 never
// times out). The cursor is read in the window's client coordinates when a
// window is given. kPortReleased at once for a null start and for buttons
// other than 0 and 1.
int32_t WaitForDragOrRelease(HWND window, int32_t button, const PortPoint* start, int32_t distance, uint32_t limit);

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
