// Test controls of Win32Gdi.h: inspection of window surfaces and GDI objects.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Gdi.h"

// Test control.
// The surface pixel (0x00RRGGBB) of a window (null: the screen); 0 outside
// the surface or while nothing has drawn into it.
WIN32_EXPORT uint32_t Win32SurfacePixel(HWND window, int32_t x, int32_t y);
// Sets a surface pixel (0x00RRGGBB), making the surface when needed;
// ignored outside it.
WIN32_EXPORT void Win32SetSurfacePixel(HWND window, int32_t x, int32_t y, uint32_t rgb);
// Bitmaps alive (the stock bitmap not counted) and memory DCs alive.
WIN32_EXPORT int32_t Win32BitmapCount();
WIN32_EXPORT int32_t Win32MemoryDCCount();
// The next count CreateCompatibleDC calls fail.
WIN32_EXPORT void Win32FailMemoryDCs(uint32_t count);
// The next count bitmap creations (section or compatible) fail.
WIN32_EXPORT void Win32FailBitmaps(uint32_t count);
