// DrawDib (Video for Windows) of the Windows stand-in.
//
// Provides: DrawDibOpen, DrawDibClose. A DrawDib handle is only opened and
// closed: nothing draws through it here.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"

struct Win32DrawDib;
using HDRAWDIB = Win32DrawDib*;

// A new handle; null when a test makes the open fail.
WIN32_EXPORT HDRAWDIB DrawDibOpen();
// False for a handle that is not open.
WIN32_EXPORT bool DrawDibClose(HDRAWDIB handle);
