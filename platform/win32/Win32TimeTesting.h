// Test controls of Win32Time.h: settings and inspection that only tests use.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Time.h"

// Test control: timeGetTime answers ms from now on; a negative value restores
// the running clock (and stops any step).
WIN32_EXPORT void Win32SetTimeFigure(int64_t ms);
// Test control: from now on every read of the clock answers the pinned
// figure and then advances it by step ms (the running clock is pinned at its
// current value first). Step 0 stops the advance and keeps the figure.
WIN32_EXPORT void Win32SetTimeStep(uint32_t step);
