/*
 * Builds milliseconds, microseconds and sixtieths on one wrap-extended timer reading, whose state
 * in PortState is updated by each read; calendar seconds come separately from the system time, and
 * the rest wraps delay, random number and thread calls.
 */
#include "engine/port/PortClock.h"

#include "engine/port/PortState.h"
#include "platform/crt/CrtRand.h"
#include "platform/win32/Win32System.h"
#include "platform/win32/Win32Thread.h"
#include "platform/win32/Win32Time.h"

namespace {

constexpr uint64_t kMicrosecondsPerMillisecond = 1000;
constexpr uint64_t kTicksPerSecond = 60;
constexpr uint64_t kMillisecondsPerSecond = 1000;
constexpr float kRandomScale = 3.0518509e-05f;  // about 1 / 32767

}  // namespace

uint64_t PortMilliseconds() {
    PortClockState& clock = GetPortState().clock;
    const uint32_t now = timeGetTime();
    // A reading below the previous one counts as one wrap: after 4294967290, a reading of 5 makes
    // wraps 1 and the result 4294967301.
    if (clock.started && now < clock.lastMilliseconds) ++clock.wraps;
    clock.started = true;
    clock.lastMilliseconds = now;
    return (clock.wraps << 32) | now;
}

uint64_t PortMicroseconds() { return PortMilliseconds() * kMicrosecondsPerMillisecond; }

uint32_t PortTicks() {
    // Multiplying first keeps the fraction: 50 ms gives 3000 / 1000 = 3, while dividing first
    // would give 0.
    return static_cast<uint32_t>(PortMilliseconds() * kTicksPerSecond / kMillisecondsPerSecond);
}

int64_t PortSeconds() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const uint64_t units = uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime;
    return static_cast<int64_t>(units / kWin32FileTimeUnitsPerSecond) - kWin32FileTimeEpochSeconds;
}

double PortSecondsBetween(int64_t later, int64_t earlier) {
    // Converting before subtracting keeps extreme values from overflowing int64_t.
    return static_cast<double>(later) - static_cast<double>(earlier);
}

void PortDelay(uint32_t milliseconds) { Sleep(milliseconds); }

float PortRandomUnit() { return static_cast<float>(CrtRand()) * kRandomScale; }

void PortSeedRandom(uint32_t seed) { CrtSrand(seed); }

uintptr_t PortStartThread(PortThreadRoutine routine, uint32_t stackSize, void* argument) {
    const uintptr_t handle = BeginThread(routine, stackSize, argument);
    return handle == kBeginThreadFailed ? 0 : handle;
}

void PortEndThread() { EndThread(); }
