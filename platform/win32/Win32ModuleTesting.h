// Test controls of Win32Module.h: settings and inspection that only tests use.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Module.h"

// Test control: sets (text) or removes (null) a string of the executable's
// string table; ResetAllProcessState empties the table.
WIN32_EXPORT void Win32SetModuleString(uint32_t id, const char* text);
