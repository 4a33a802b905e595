// Keyboard, mouse and cursor state of the Windows stand-in.
//
// Provides: GetAsyncKeyState, GetKeyState, GetCursorPos, SetCursorPos,
// ShowCursor, SetCursor, LoadCursorA (the system cursors), VkKeyScanA and
// MapVirtualKeyA (a fixed US keyboard layout).
//
// Nothing is pressed and no lock key is on unless a test says so. The
// stand-in's input does not pass through the message queue, so the state
// "as of the messages read" (GetKeyState) is the same as the asynchronous
// state. The cursor starts at
// the top-left corner of the screen and stays on the screen.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Types.h"

inline constexpr int32_t VK_LBUTTON = 0x01;
inline constexpr int32_t VK_RBUTTON = 0x02;
inline constexpr int32_t VK_MBUTTON = 0x04;
inline constexpr int32_t VK_SHIFT = 0x10;
inline constexpr int32_t VK_CONTROL = 0x11;
inline constexpr int32_t VK_MENU = 0x12;  // Alt
inline constexpr int32_t VK_CAPITAL = 0x14;
inline constexpr int32_t VK_ESCAPE = 0x1B;
inline constexpr int32_t VK_NUMLOCK = 0x90;
inline constexpr int32_t VK_SCROLL = 0x91;
inline constexpr int32_t kWin32VirtualKeyCount = 256;
inline constexpr uint32_t MAPVK_VK_TO_CHAR = 2;
inline constexpr int16_t kWin32ShiftedKey = 0x0100;  // VkKeyScanA: shift held

inline constexpr uint16_t IDC_ARROW_ID = 32512;
inline constexpr uint16_t IDC_IBEAM_ID = 32513;
inline constexpr uint16_t IDC_WAIT_ID = 32514;
inline constexpr uint16_t IDC_CROSS_ID = 32515;
inline const char* const IDC_ARROW = MakeIntResource(IDC_ARROW_ID);

// Bit 15: the key is down; bit 0: it was pressed since the last call (the
// call clears that mark). 0 for keys outside 0..255.
WIN32_EXPORT int16_t GetAsyncKeyState(int32_t virtualKey);
// Bit 15: the key is down; bit 0: its toggle (lock keys) is on.
WIN32_EXPORT int16_t GetKeyState(int32_t virtualKey);
WIN32_EXPORT bool GetCursorPos(POINT* point);
// Moves the cursor, clamped to the screen.
WIN32_EXPORT bool SetCursorPos(int32_t x, int32_t y);
// Raises (show) or lowers the cursor's display counter and answers the new
// count; the cursor shows while the count is 0 or more. It starts at 0.
WIN32_EXPORT int32_t ShowCursor(bool show);
// Makes cursor current and answers the previous one.
WIN32_EXPORT HCURSOR SetCursor(HCURSOR cursor);
// The system cursor of that number with a null instance (IDC_ARROW ...);
// null otherwise.
WIN32_EXPORT HCURSOR LoadCursorA(HINSTANCE instance, const char* name);

// The US layout's key of a character: the virtual key in the low byte,
// kWin32ShiftedKey when shift produces it; -1 for a character without a key.
WIN32_EXPORT int16_t VkKeyScanA(char character);
// Mode MAPVK_VK_TO_CHAR: the unshifted character of a virtual key (letters
// upper case), 0 when it has none. The scan-code modes are not kept by the
// stand-in and answer 0.
WIN32_EXPORT uint32_t MapVirtualKeyA(uint32_t code, uint32_t mode);
