// Images loaded from a module's resources.
//
// Provides: LoadImageA for bitmaps.
//
// LoadImageA (instance, name, IMAGE_BITMAP, ...) makes a DIB section from
// the module's RT_BITMAP resource of that name (Win32Module.h): a bitmap
// header (at least 40 bytes), its colour table or masks, then the pixels.
// The bitmap is released with DeleteObject. Null (with
// ERROR_RESOURCE_NAME_NOT_FOUND) when the resource is absent, and
// (ERROR_INVALID_DATA) when it is shorter than its header says or its
// header describes no bitmap CreateDIBSection makes. Other image types and
// loading from a file answer null (ERROR_INVALID_PARAMETER).
//
// Not performed: a requested width and height (the bitmap keeps its own
// size) and LR_LOADMAP3DCOLORS (there are no system 3D colours to map to:
// the pixels stay as stored).
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Types.h"

inline constexpr uint32_t IMAGE_BITMAP = 0;
inline constexpr uint32_t LR_LOADFROMFILE = 0x10;
inline constexpr uint32_t LR_LOADMAP3DCOLORS = 0x1000;
inline constexpr uint32_t ERROR_INVALID_DATA = 13;
inline constexpr uint32_t ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

WIN32_EXPORT HGDIOBJ LoadImageA(HINSTANCE instance, const char* name, uint32_t type, int32_t width, int32_t height,
                                uint32_t flags);
