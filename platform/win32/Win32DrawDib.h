// DrawDib (Video for Windows) of the Windows stand-in.
//
// Provides: DrawDibOpen, DrawDibClose. A DrawDib handle is only opened and
// closed: nothing draws through it here.
#pragma once

#include <cstdint>

struct Win32DrawDib;
using HDRAWDIB = Win32DrawDib*;

// A new handle; null when a test makes the open fail.
HDRAWDIB DrawDibOpen();
// False for a handle that is not open.
bool DrawDibClose(HDRAWDIB handle);
