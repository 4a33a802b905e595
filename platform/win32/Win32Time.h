// The multimedia timer: milliseconds since the system started.
//
// Provides timeGetTime. The count starts at the first call in this process
// (a steady clock) and wraps modulo 2^32 like the real counter. Tests can pin
// the value with Win32SetTimeFigure.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"

WIN32_EXPORT uint32_t timeGetTime();
