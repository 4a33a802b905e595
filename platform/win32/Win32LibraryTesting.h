// Test controls of Win32Library.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Library.h"

// Loads that the library of that handle holds (0: not loaded or unknown).
WIN32_EXPORT int32_t Win32LibraryLoadCount(HMODULE module);
// The system loader's message of the last load that failed.
WIN32_EXPORT std::string Win32LastLoaderMessage();
