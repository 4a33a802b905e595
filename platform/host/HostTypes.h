// Plain Windows and class-library types used by the host classes.
//
// Handles (HINSTANCE, HWND) are those of the Windows stand-in; a module
// instance handed out by LoadModule is an opaque value of the same type.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Types.h"

using BOOL = int32_t;
using UINT = uint32_t;
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Dialog results and the command ids of the two standard buttons.
inline constexpr int32_t IDOK = 1;
inline constexpr int32_t IDCANCEL = 2;

// Reasons passed to a module's entry.
inline constexpr uint32_t DLL_PROCESS_DETACH = 0;
inline constexpr uint32_t DLL_PROCESS_ATTACH = 1;
