// Test controls of Win32Time.h: settings and inspection that only tests use.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Time.h"

// Test control: timeGetTime answers ms from now on; a negative value restores
// the running clock.
WIN32_EXPORT void Win32SetTimeFigure(int64_t ms);
