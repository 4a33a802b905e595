// Test controls of Win32System.h: settings and inspection that only tests use.
#pragma once

#include <cstdint>

#include "platform/win32/Win32System.h"

// Test control.
void Win32SetVersion(uint32_t version);
// Pins the calendar time to unixSeconds (seconds since 1970); a negative
// value gives the host's clock back.
void Win32SetCalendarSeconds(int64_t unixSeconds);
// 0 restores the host's count.
void Win32SetProcessorCount(uint32_t count);
// The milliseconds Sleep was asked for since the last reset.
uint64_t Win32SleptMilliseconds();
LPTOP_LEVEL_EXCEPTION_FILTER Win32UnhandledExceptionFilter();
