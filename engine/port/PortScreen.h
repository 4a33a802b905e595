// Screen facts of the port layer: the screen rectangle, the work area, the
// bounds of the active screen and the centring of a rectangle on it; the
// kind of Windows and the number of processors.
//
// 16-bit rectangles (ShortRect) are in the toolbox's order: top, left,
// bottom, right.
#pragma once

#include <cstdint>

#include "engine/port/PortRect.h"
#include "engine/port/ShortRect.h"

// (0, 0, screen width, screen height); false for null.
bool GetScreenRect(PortRect* rect);
// The bounds of the screen holding the library's current point: of the
// screen devices that are active screens and contain the point, the last
// one in the device list; the main screen's bounds (as bound into the
// port's mirror variables at start-up) when none does.
ShortRect GetActiveScreenBounds();
// Centres rect horizontally on the active screen (below the library's top
// margin) and places it a third of the way from centre towards the top: the
// gap above it shrinks by a third. Halvings and thirds truncate toward zero;
// coordinates wrap at 16 bits. Null is ignored.
void CenterRectOnScreen(ShortRect* rect);
// The screen's colour depth in bits per pixel (BITSPIXEL of the screen's
// DC); 0 when no screen DC can be had.
int32_t GetScreenBitsPerPixel();
// The desktop work area (SPI_GETWORKAREA); false for null.
bool GetWorkArea(PortRect* rect);
// 1 Windows NT, 2 Win32s, 3 Windows 95 (PortOSKind's rule).
uint32_t GetOSKind();
uint32_t GetProcessorCount();
