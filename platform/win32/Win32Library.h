// Libraries loaded at run time, and the resources they carry.
//
// Provides: LoadLibraryA, GetProcAddress, FreeLibrary.
//
// A library is a shared object named by a Windows path (mapped as Win32Path.h
// describes) and loaded with the system loader. Its resources are a side-car
// beside it: the resource file (base/ResourceFork.h) of the same name with
// the extension ".rsr" ("x.arp" carries "x.rsr"). When the library is first
// loaded, every resource of its side-car is registered under its module
// handle with its type (four characters) and number, for FindResourceA and
// the rest of Win32Module.h; a missing or malformed side-car leaves the
// library without resources. When its last load is freed, they go.
//
// As on Windows, loading the same file again gives the same handle and
// counts a load; each FreeLibrary takes one away. A handle stays the same
// for the life of the process, whether the library is loaded or not.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Types.h"

inline constexpr uint32_t ERROR_MOD_NOT_FOUND = 126;
inline constexpr uint32_t ERROR_PROC_NOT_FOUND = 127;

// Companion resource files larger than this are not read.
inline constexpr uint64_t kLibraryResourceFileLimit = 1u << 25;

using FARPROC = void (*)();

// The library's module handle; null with ERROR_MOD_NOT_FOUND when the path
// cannot be mapped or the loader refuses the file (its message is kept for
// Win32LastLoaderMessage).
WIN32_EXPORT HMODULE LoadLibraryA(const char* path);
// The exported function of that name; null (ERROR_PROC_NOT_FOUND) when the
// library is not loaded or exports no such name. Names only: an ordinal
// (MakeIntResource) finds nothing.
WIN32_EXPORT FARPROC GetProcAddress(HMODULE module, const char* name);
// Takes one load away; at none the library is unloaded and its resources
// removed. False (ERROR_INVALID_HANDLE) for a handle that is not loaded.
WIN32_EXPORT bool FreeLibrary(HMODULE module);
