// Test controls of Win32Clipboard.h: settings and inspection that only tests use.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/Win32Clipboard.h"

// Test control.
std::vector<HWND> Win32ClipboardViewers();
// True: SetClipboardData refuses every block.
void Win32SetClipboardRefusesData(bool refuse);
bool Win32ClipboardIsOpen();
