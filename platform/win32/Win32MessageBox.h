// Message boxes, beeps and system colours of the Windows stand-in.
//
// Provides: MessageBoxA, MessageBeep, GetSysColor.
//
// There is no screen: a message box is recorded (text, caption, owner, style)
// and answers 1 (the OK button) at once; a beep is recorded and makes no
// sound. System colours are the classic Windows defaults unless a test sets
// others (Win32MessageBoxTesting.h).
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Types.h"

inline constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
inline constexpr int32_t COLOR_BTNFACE = 15;
inline constexpr int32_t kWin32SysColorCount = 31;

// Shows text in a box with caption (null: none) and answers the button that
// closed it: always 1 here. Null text shows an empty box.
WIN32_EXPORT int32_t MessageBoxA(HWND owner, const char* text, const char* caption, uint32_t type);
// Sounds the beep of type (0xFFFFFFFF: the speaker's plain beep); true.
WIN32_EXPORT bool MessageBeep(uint32_t type);
// The colour of a display element as 0x00BBGGRR; 0 for an unknown index.
WIN32_EXPORT uint32_t GetSysColor(int32_t index);
