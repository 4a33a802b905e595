// The host executable's module handle and the resources read from it.
//
// Provides: GetModuleHandleA, LoadStringA, LoadAcceleratorsA, LoadIconA,
// LoadMenuA, FindResourceA, LoadResource, LockResource, SizeofResource,
// FreeResource.
//
// Only the executable is a module here (GetModuleHandleA of a null name).
// Its string table is empty unless a test fills it; it has no accelerators,
// icons or menus, so those loads answer null, as they do on Windows for a
// resource that is absent.
//
// Raw resources (bitmaps and typed data) live in one store keyed by module
// handle, filled by whoever has them for that module (tests, a plug-in's
// side-car, the module's own bitmap): Win32ModuleTesting.h. A module handle
// here is any value; nothing is dereferenced.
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

struct Win32ResourceRecord;
using HRSRC = Win32ResourceRecord*;

inline const char* const RT_BITMAP = MakeIntResource(2);

// The resource of that type and name (each a text, compared ignoring case,
// or a number made with MakeIntResource; "#123" names number 123) in the
// module's store (a null module is the executable); null when absent.
WIN32_EXPORT HRSRC FindResourceA(HMODULE module, const char* name, const char* type);
// A handle whose LockResource is the resource's first byte; null for null.
WIN32_EXPORT HGLOBAL LoadResource(HMODULE module, HRSRC resource);
WIN32_EXPORT void* LockResource(HGLOBAL loaded);
// Bytes of the resource; 0 for null or an unknown resource.
WIN32_EXPORT uint32_t SizeofResource(HMODULE module, HRSRC resource);
// Resources stay with their module: nothing is freed (false, as on Windows).
WIN32_EXPORT bool FreeResource(HGLOBAL loaded);
