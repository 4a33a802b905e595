// Kernel object handles of the Windows stand-in.
//
// Provides: HANDLE, CloseHandle.
//
// Every kernel object of the stand-in (events now, files later) derives from
// Win32Object and is registered while it is open, so that a stale or foreign
// handle is refused instead of being dereferenced. Closing a handle while
// another thread still uses it is the caller's error, as on Windows.
#pragma once

#include "platform/win32/Win32Export.h"

struct WIN32_EXPORT Win32Object {
    Win32Object() = default;
    Win32Object(const Win32Object&) = delete;
    Win32Object& operator=(const Win32Object&) = delete;
    virtual ~Win32Object() = default;
};

using HANDLE = Win32Object*;

// Closes an open handle: false for null, unknown or already closed handles.
WIN32_EXPORT bool CloseHandle(HANDLE handle);

// For the stand-in's own areas: registers a newly opened object (the registry
// takes ownership; CloseHandle deletes it) and looks open objects up.
WIN32_EXPORT HANDLE Win32RegisterObject(Win32Object* object);
// The object when the handle is open, else null.
WIN32_EXPORT Win32Object* Win32FindObject(HANDLE handle);
