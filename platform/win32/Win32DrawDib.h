// DrawDib (Video for Windows) of the Windows stand-in.
//
// Provides: DrawDibOpen, DrawDibClose, DrawDibDraw. DrawDibDraw draws as
// StretchDIBits does (Win32Gdi.h), its source rectangle measured from the
// image's top-left corner.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Types.h"

struct Win32DrawDib;
using HDRAWDIB = Win32DrawDib*;

// A new handle; null when a test makes the open fail.
WIN32_EXPORT HDRAWDIB DrawDibOpen();
// False for a handle that is not open.
WIN32_EXPORT bool DrawDibClose(HDRAWDIB handle);

struct BITMAPINFOHEADER;

inline constexpr uint32_t DDF_BACKGROUNDPAL = 0x200;

// Draws the pixels that header describes (its colour table or masks follow
// it) into a DC. A destination extent of -1 takes the source's, a source
// extent of -1 the image's. False for a handle that is not open, an unknown
// DC or a layout StretchDIBits refuses.
WIN32_EXPORT bool DrawDibDraw(HDRAWDIB handle, HDC context, int32_t x, int32_t y, int32_t width, int32_t height,
                              const BITMAPINFOHEADER* header, const void* bits, int32_t sourceX, int32_t sourceY,
                              int32_t sourceWidth, int32_t sourceHeight, uint32_t flags);
