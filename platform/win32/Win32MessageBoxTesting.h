// Test controls of Win32MessageBox.h: settings and inspection that only tests use.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32MessageBox.h"

struct Win32MessageBoxShown {
    std::string text;
    std::string caption;
    bool hasCaption = false;
    bool hasOwner = false;
    uint32_t type = 0;
};

// Message boxes shown since the last reset and the last one (empty record
// when none).
WIN32_EXPORT int32_t Win32MessageBoxCount();
WIN32_EXPORT Win32MessageBoxShown Win32LastMessageBox();
// Beeps since the last reset and the type of the last one.
WIN32_EXPORT int32_t Win32BeepCount();
WIN32_EXPORT uint32_t Win32LastBeepType();
// Sets the colour GetSysColor answers for index (0x00BBGGRR).
WIN32_EXPORT void Win32SetSysColor(int32_t index, uint32_t color);
