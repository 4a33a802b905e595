// Test controls of Win32Module.h: settings and inspection that only tests use.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Module.h"

// Test control: sets (text) or removes (null) a string of the executable's
// string table; ResetAllProcessState empties the table.
WIN32_EXPORT void Win32SetModuleString(uint32_t id, const char* text);
// Puts size bytes as the resource of that type and name into the module's
// store (null module: the executable), replacing one of the same type and
// name; null bytes remove it. Reached by the plug-in host and the module as
// well as tests; ResetAllProcessState empties the store.
WIN32_EXPORT void Win32SetModuleResource(HMODULE module, const char* type, const char* name, const void* bytes,
                                         uint32_t size);
// Removes every resource of a module.
WIN32_EXPORT void Win32RemoveModuleResources(HMODULE module);
