// The host executable's module handle and the resources read from it.
//
// Provides: GetModuleHandleA, LoadStringA, LoadAcceleratorsA, LoadIconA,
// LoadMenuA.
//
// Only the executable is a module here (GetModuleHandleA of a null name).
// Its string table is empty unless a test fills it; it has no accelerators,
// icons or menus, so those loads answer null, as they do on Windows for a
// resource that is absent.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Types.h"

// The executable's instance for a null name; null for any other name.
WIN32_EXPORT HMODULE GetModuleHandleA(const char* name);
// Copies string id of the module (a null instance means the executable) into
// buffer: at most size - 1 characters and a NUL. The result is the number of
// characters copied; 0 when the string is absent (the buffer then holds the
// empty text) or size is below 1.
WIN32_EXPORT int32_t LoadStringA(HINSTANCE instance, uint32_t id, char* buffer, int32_t size);
// Absent: null.
WIN32_EXPORT HACCEL LoadAcceleratorsA(HINSTANCE instance, const char* name);
WIN32_EXPORT HICON LoadIconA(HINSTANCE instance, const char* name);
WIN32_EXPORT HMENU LoadMenuA(HINSTANCE instance, const char* name);
