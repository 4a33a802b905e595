// Test controls of Win32System.h: settings and inspection that only tests use.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32System.h"

// Test control.
WIN32_EXPORT void Win32SetVersion(uint32_t version);
// Pins the calendar time to unixSeconds (seconds since 1970); a negative
// value gives the host's clock back.
WIN32_EXPORT void Win32SetCalendarSeconds(int64_t unixSeconds);
// 0 restores the host's count.
WIN32_EXPORT void Win32SetProcessorCount(uint32_t count);
// The milliseconds Sleep was asked for since the last reset.
WIN32_EXPORT uint64_t Win32SleptMilliseconds();
WIN32_EXPORT LPTOP_LEVEL_EXCEPTION_FILTER Win32UnhandledExceptionFilter();
