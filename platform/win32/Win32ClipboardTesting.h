// Test controls of Win32Clipboard.h: settings and inspection that only tests use.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32Export.h"

// Test control.
WIN32_EXPORT std::vector<HWND> Win32ClipboardViewers();
// True: SetClipboardData refuses every block.
WIN32_EXPORT void Win32SetClipboardRefusesData(bool refuse);
WIN32_EXPORT bool Win32ClipboardIsOpen();
