// The screen of the Windows stand-in: its size and depth, the work area,
// system metrics and the screen's device context.
//
// Provides: GetSystemMetrics, SystemParametersInfoA (SPI_GETWORKAREA),
// GetDC, ReleaseDC, GetDeviceCaps.
//
// There is no display: the screen is a record of fixed figures, by default
// 1024 x 768 pixels at 32 bits per pixel, with a 28-pixel task bar at the
// bottom (work area 0, 0, 1024, 740). Tests set other figures. The metrics
// of window frames are those of a classic Windows NT 4 desktop.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Types.h"

inline constexpr int32_t SM_CXSCREEN = 0;
inline constexpr int32_t SM_CYSCREEN = 1;
inline constexpr int32_t SM_CXVSCROLL = 2;
inline constexpr int32_t SM_CYHSCROLL = 3;
inline constexpr int32_t SM_CYCAPTION = 4;
inline constexpr int32_t SM_CXBORDER = 5;
inline constexpr int32_t SM_CYBORDER = 6;
inline constexpr int32_t SM_CXDLGFRAME = 7;
inline constexpr int32_t SM_CYDLGFRAME = 8;
inline constexpr int32_t SM_CYMENU = 15;
inline constexpr int32_t SM_SWAPBUTTON = 23;
inline constexpr int32_t SM_CXFRAME = 32;
inline constexpr int32_t SM_CYFRAME = 33;
inline constexpr int32_t SM_CXEDGE = 45;
inline constexpr int32_t SM_CYEDGE = 46;
inline constexpr int32_t SM_CYSMCAPTION = 51;
inline constexpr int32_t kWin32SystemMetricCount = 100;

inline constexpr uint32_t SPI_GETWORKAREA = 48;

inline constexpr int32_t HORZRES = 8;
inline constexpr int32_t VERTRES = 10;
inline constexpr int32_t BITSPIXEL = 12;
inline constexpr int32_t PLANES = 14;
inline constexpr int32_t LOGPIXELSX = 88;
inline constexpr int32_t LOGPIXELSY = 90;

inline constexpr int32_t kWin32DefaultScreenWidth = 1024;
inline constexpr int32_t kWin32DefaultScreenHeight = 768;
inline constexpr int32_t kWin32DefaultScreenBits = 32;
inline constexpr int32_t kWin32TaskBarHeight = 28;

// The metric's value; 0 for an index the stand-in does not know.
WIN32_EXPORT int32_t GetSystemMetrics(int32_t index);
// SPI_GETWORKAREA writes the work area (a RECT) to data; other actions are
// not provided (false).
WIN32_EXPORT bool SystemParametersInfoA(uint32_t action, uint32_t parameter, void* data, uint32_t winIni);
// A device context of the screen (null window) or of a window's client
// area; null when the test has taken the screen away or the window is not
// a window. Release it with ReleaseDC.
WIN32_EXPORT HDC GetDC(HWND window);
// 1 when the context was released, 0 for an unknown context.
WIN32_EXPORT int32_t ReleaseDC(HWND window, HDC context);
// HORZRES, VERTRES, BITSPIXEL, PLANES, LOGPIXELSX/Y of the screen; 0 for
// other indices and unknown contexts.
WIN32_EXPORT int32_t GetDeviceCaps(HDC context, int32_t index);
