// Version and system facts, sleeping and the unhandled-exception filter of
// the Windows stand-in.
//
// Provides: GetVersion, GetSystemInfo, GetSystemTimeAsFileTime, Sleep,
// SetUnhandledExceptionFilter, and the exception records the filter receives.
//
// The stand-in reports Windows NT 4.0 (build 1381) and the host's number of
// processors, and the host's calendar time; tests set other figures. Sleep
// really sleeps. The stand-in
// raises no exceptions: the installed filter is only kept.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"

// GetVersion: major version in the low byte, minor in the next, build in the
// high word; the top bit is clear on Windows NT.
inline constexpr uint32_t kWin32VersionNT4 = 0x05650004;

struct SYSTEM_INFO {
    uint16_t wProcessorArchitecture = 0;  // 0: x86
    uint16_t wReserved = 0;
    uint32_t dwPageSize = 0;
    void* lpMinimumApplicationAddress = nullptr;
    void* lpMaximumApplicationAddress = nullptr;
    uintptr_t dwActiveProcessorMask = 0;
    uint32_t dwNumberOfProcessors = 0;
    uint32_t dwProcessorType = 0;
    uint32_t dwAllocationGranularity = 0;
    uint16_t wProcessorLevel = 0;
    uint16_t wProcessorRevision = 0;
};

inline constexpr int32_t kWin32FloatSaveBytes = 80;

struct FLOATING_SAVE_AREA {
    uint32_t ControlWord = 0;
    uint32_t StatusWord = 0;
    uint32_t TagWord = 0;
    uint32_t ErrorOffset = 0;
    uint32_t ErrorSelector = 0;
    uint32_t DataOffset = 0;
    uint32_t DataSelector = 0;
    uint8_t RegisterArea[kWin32FloatSaveBytes] = {};
    uint32_t Cr0NpxState = 0;
};

// The processor state at the exception; only the floating-point save area
// is kept here.
struct CONTEXT {
    uint32_t ContextFlags = 0;
    FLOATING_SAVE_AREA FloatSave;
};

struct EXCEPTION_RECORD {
    uint32_t ExceptionCode = 0;
    uint32_t ExceptionFlags = 0;
    EXCEPTION_RECORD* ExceptionRecord = nullptr;
    void* ExceptionAddress = nullptr;
};

struct EXCEPTION_POINTERS {
    EXCEPTION_RECORD* ExceptionRecord = nullptr;
    CONTEXT* ContextRecord = nullptr;
};

inline constexpr int32_t EXCEPTION_CONTINUE_EXECUTION = -1;
inline constexpr int32_t EXCEPTION_CONTINUE_SEARCH = 0;
inline constexpr uint32_t EXCEPTION_ACCESS_VIOLATION = 0xC0000005;
inline constexpr uint32_t EXCEPTION_FLT_DENORMAL_OPERAND = 0xC000008D;
inline constexpr uint32_t EXCEPTION_FLT_STACK_CHECK = 0xC0000092;
inline constexpr uint32_t EXCEPTION_FLT_UNDERFLOW = 0xC0000093;

// 100-nanosecond intervals since 1 January 1601 (UTC).
struct FILETIME {
    uint32_t dwLowDateTime = 0;
    uint32_t dwHighDateTime = 0;
};
// Seconds from 1601 to 1970.
inline constexpr int64_t kWin32FileTimeEpochSeconds = 11644473600;
inline constexpr int64_t kWin32FileTimeUnitsPerSecond = 10000000;

using LPTOP_LEVEL_EXCEPTION_FILTER = int32_t (*)(EXCEPTION_POINTERS* pointers);

WIN32_EXPORT uint32_t GetVersion();
WIN32_EXPORT void GetSystemInfo(SYSTEM_INFO* info);
WIN32_EXPORT void GetSystemTimeAsFileTime(FILETIME* time);
WIN32_EXPORT void Sleep(uint32_t milliseconds);
// Installs filter (null removes it) and answers the previous one.
WIN32_EXPORT LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);
