// Handle and record types shared by the user, GDI and shell calls of the
// Windows stand-in.
//
// Handles are pointers to the stand-in's own records (opaque to callers).
// Some Windows conventions pass small numbers where a handle or a name is
// expected (a colour index as a brush, a resource number as a name, a child
// id as a menu); those values are never dereferenced by the stand-in.
#pragma once

#include <cstdint>

struct Win32Window;
using HWND = Win32Window*;
struct Win32Module;
using HINSTANCE = Win32Module*;
using HMODULE = HINSTANCE;
struct Win32Icon;
using HICON = Win32Icon*;
struct Win32Cursor;
using HCURSOR = Win32Cursor*;
struct Win32Menu;
using HMENU = Win32Menu*;
struct Win32AcceleratorTable;
using HACCEL = Win32AcceleratorTable*;
struct Win32Brush;
using HBRUSH = Win32Brush*;
struct Win32DeviceContext;
using HDC = Win32DeviceContext*;
struct GlobalMemoryObject;
using HGLOBAL = GlobalMemoryObject*;

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using ATOM = uint16_t;

struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct POINT {
    int32_t x = 0;
    int32_t y = 0;
};

using WNDPROC = LRESULT (*)(HWND window, uint32_t message, WPARAM first, LPARAM second);

// A resource number where a name is expected (MAKEINTRESOURCE).
inline const char* MakeIntResource(uint16_t id) { return reinterpret_cast<const char*>(uintptr_t{id}); }
// True when name is a resource number rather than a text (IS_INTRESOURCE).
inline bool IsIntResource(const char* name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }
inline uint16_t IntResourceId(const char* name) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name)); }
