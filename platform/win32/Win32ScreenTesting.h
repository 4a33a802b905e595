// Test controls of Win32Screen.h: settings and inspection that only tests use.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Screen.h"

// Test control.
// Screen size; the work area becomes the screen less the task bar unless a
// work area was set.
WIN32_EXPORT void Win32SetScreenSize(int32_t width, int32_t height);
WIN32_EXPORT void Win32SetScreenBitsPerPixel(int32_t bits);
// The bits of red, green and blue of the screen's 16-bit layout (5, 5, 5
// by default), which 16-bit compatible bitmaps take (Win32Gdi.h).
WIN32_EXPORT void Win32SetScreen16BitLayout(int32_t red, int32_t green, int32_t blue);
WIN32_EXPORT void Win32SetWorkArea(const RECT& area);
// Overrides one metric (the screen size included); -1 restores its default.
WIN32_EXPORT void Win32SetSystemMetric(int32_t index, int32_t value);
// False: GetDC of the screen answers null.
WIN32_EXPORT void Win32SetScreenDCAvailable(bool available);
// Device contexts handed out and not yet released.
WIN32_EXPORT int32_t Win32OpenDCCount();
