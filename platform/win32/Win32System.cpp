#include "platform/win32/Win32System.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr uint32_t kPageBytes = 4096;
constexpr uint32_t kAllocationGranularity = 65536;
constexpr uint32_t kProcessorTypePentium = 586;
constexpr uint16_t kProcessorLevel = 6;

struct Win32SystemState {
    uint32_t version = kWin32VersionNT4;
    uint32_t processors = 0;  // 0: the host's
    LPTOP_LEVEL_EXCEPTION_FILTER filter = nullptr;
    int64_t calendarSeconds = -1;  // < 0: the host's clock
};

Win32SystemState gSystem;
std::atomic<uint64_t> gSlept{0};  // threads may sleep too

uint32_t ProcessorCount() {
    if (gSystem.processors != 0) return gSystem.processors;
    const unsigned host = std::thread::hardware_concurrency();
    return host == 0 ? 1 : host;
}

}  // namespace

uint32_t GetVersion() { return gSystem.version; }

void GetSystemInfo(SYSTEM_INFO* info) {
    if (!info) return;
    *info = SYSTEM_INFO();
    info->dwPageSize = kPageBytes;
    info->dwNumberOfProcessors = ProcessorCount();
    info->dwActiveProcessorMask =
        info->dwNumberOfProcessors >= 64 ? ~uintptr_t{0} : (uintptr_t{1} << info->dwNumberOfProcessors) - 1;
    info->dwProcessorType = kProcessorTypePentium;
    info->dwAllocationGranularity = kAllocationGranularity;
    info->wProcessorLevel = kProcessorLevel;
}

void GetSystemTimeAsFileTime(FILETIME* time) {
    if (!time) return;
    int64_t units;
    if (gSystem.calendarSeconds >= 0) {
        units = (gSystem.calendarSeconds + kWin32FileTimeEpochSeconds) * kWin32FileTimeUnitsPerSecond;
    } else {
        const auto sinceUnixEpoch = std::chrono::system_clock::now().time_since_epoch();
        const int64_t hundreds = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceUnixEpoch).count() / 100;
        units = hundreds + kWin32FileTimeEpochSeconds * kWin32FileTimeUnitsPerSecond;
    }
    const auto value = static_cast<uint64_t>(units);
    time->dwLowDateTime = static_cast<uint32_t>(value);
    time->dwHighDateTime = static_cast<uint32_t>(value >> 32);
}

void Sleep(uint32_t milliseconds) {
    gSlept += milliseconds;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
    LPTOP_LEVEL_EXCEPTION_FILTER previous = gSystem.filter;
    gSystem.filter = filter;
    return previous;
}

void Win32SetVersion(uint32_t version) { gSystem.version = version; }

void Win32SetCalendarSeconds(int64_t unixSeconds) { gSystem.calendarSeconds = unixSeconds < 0 ? -1 : unixSeconds; }

void Win32SetProcessorCount(uint32_t count) { gSystem.processors = count; }

uint64_t Win32SleptMilliseconds() { return gSlept; }

LPTOP_LEVEL_EXCEPTION_FILTER Win32UnhandledExceptionFilter() { return gSystem.filter; }

void Win32ResetSystemState() {
    gSystem = Win32SystemState();
    gSlept = 0;
}
