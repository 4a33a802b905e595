/*
 * Answers version, processor, time and exception-filter queries from one shared state record that
 * the test controls write. A processor count of 0 or a negative calendar time means that no figure
 * is pinned, and the host is asked instead.
 */
#include "platform/win32/Win32System.h"

#include "platform/win32/Win32State.h"
#include "platform/win32/Win32SystemTesting.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr uint32_t kPageBytes = 4096;
constexpr uint32_t kAllocationGranularity = 65536;
constexpr uint32_t kProcessorTypePentium = 586;
constexpr uint16_t kProcessorLevel = 6;

Win32SystemState& System() { return Win32CurrentState().system; }

uint32_t ProcessorCount() {
    if (System().processors != 0) return System().processors;
    const unsigned host = std::thread::hardware_concurrency();
    // The host may answer 0 for unknown; reporting 1 keeps the processor mask from being empty.
    return host == 0 ? 1 : host;
}

}  // namespace

uint32_t GetVersion() { return System().version; }

void GetSystemInfo(SYSTEM_INFO* info) {
    if (!info) return;
    *info = SYSTEM_INFO();
    info->dwPageSize = kPageBytes;
    info->dwNumberOfProcessors = ProcessorCount();
    // Four processors give (1 << 4) - 1 = 0xF. From 64 on all bits are set directly, because
    // shifting a 64-bit value by 64 is undefined.
    info->dwActiveProcessorMask =
        info->dwNumberOfProcessors >= 64 ? ~uintptr_t{0} : (uintptr_t{1} << info->dwNumberOfProcessors) - 1;
    info->dwProcessorType = kProcessorTypePentium;
    info->dwAllocationGranularity = kAllocationGranularity;
    info->wProcessorLevel = kProcessorLevel;
}

void GetSystemTimeAsFileTime(FILETIME* time) {
    if (!time) return;
    int64_t units;
    // Zero is a valid pinned time, the start of 1970.
    if (System().calendarSeconds >= 0) {
        units = (System().calendarSeconds + kWin32FileTimeEpochSeconds) * kWin32FileTimeUnitsPerSecond;
    } else {
        const auto sinceUnixEpoch = std::chrono::system_clock::now().time_since_epoch();
        // Nanoseconds divided by 100 are FILETIME units, still counted from 1970.
        const int64_t hundreds = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceUnixEpoch).count() / 100;
        units = hundreds + kWin32FileTimeEpochSeconds * kWin32FileTimeUnitsPerSecond;
    }
    // Pinned second 0 gives 116444736000000000 units, or 0x019DB1DED53E8000: the low half is
    // 0xD53E8000 and the high half 0x019DB1DE.
    const auto value = static_cast<uint64_t>(units);
    time->dwLowDateTime = static_cast<uint32_t>(value);
    time->dwHighDateTime = static_cast<uint32_t>(value >> 32);
}

void Sleep(uint32_t milliseconds) {
    // Counted before sleeping, so the total includes a sleep still in progress.
    System().slept += milliseconds;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
    LPTOP_LEVEL_EXCEPTION_FILTER previous = System().filter;
    System().filter = filter;
    return previous;
}

void Win32SetVersion(uint32_t version) { System().version = version; }

// Negative inputs are folded into -1, the mark for the host's clock.
void Win32SetCalendarSeconds(int64_t unixSeconds) { System().calendarSeconds = unixSeconds < 0 ? -1 : unixSeconds; }

void Win32SetProcessorCount(uint32_t count) { System().processors = count; }

uint64_t Win32SleptMilliseconds() { return System().slept; }

LPTOP_LEVEL_EXCEPTION_FILTER Win32UnhandledExceptionFilter() { return System().filter; }
