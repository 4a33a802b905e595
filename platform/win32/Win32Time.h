// The multimedia timer: milliseconds since the system started.
//
// Provides timeGetTime and GetTickCount (the same clock). The count starts at the first call in this process
// (a steady clock) and wraps modulo 2^32 like the real counter. Tests can pin
// the value with Win32SetTimeFigure and make every read advance it by a
// fixed step (Win32SetTimeStep). Each read also applies the scripted input
// whose time has come (Win32InputTesting.h).
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"

WIN32_EXPORT uint32_t timeGetTime();
WIN32_EXPORT uint32_t GetTickCount();
