/*
 * Serves both clock calls from one reading, either a pinned figure or a steady clock counted from
 * its first use. Each reading then applies the input due at that time.
 */
#include "platform/win32/Win32Time.h"

#include <chrono>

#include "platform/win32/Win32State.h"
#include "platform/win32/Win32TimeTesting.h"

namespace {

Win32TimeState& Time() { return Win32CurrentState().time; }

uint32_t RunningClock() {
    auto now = std::chrono::steady_clock::now();
    if (!Time().started) {
        Time().started = true;
        // The first reading therefore answers 0.
        Time().start = now;
    }
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - Time().start).count();
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

uint32_t ReadClock() {
    Win32TimeState& time = Time();
    uint32_t now = 0;
    if (time.figure >= 0) {
        // The figure is answered before it advances: 4294967290 with step 10 is returned, and the
        // next reading gives 4.
        now = static_cast<uint32_t>(time.figure);
        // The figure wraps like the counter it stands for.
        time.figure = static_cast<int64_t>(static_cast<uint32_t>(now + time.step));
    } else {
        now = RunningClock();
    }
    Win32ApplyDueInput(now);
    return now;
}

}  // namespace

uint32_t timeGetTime() { return ReadClock(); }

uint32_t GetTickCount() { return ReadClock(); }

void Win32SetTimeFigure(int64_t ms) {
    Time().figure = ms < 0 ? -1 : ms;
    if (ms < 0) Time().step = 0;
}

void Win32SetTimeStep(uint32_t step) {
    // A step acts on a pinned figure alone, so the running clock is frozen first, without applying
    // input.
    if (Time().figure < 0) Time().figure = RunningClock();
    Time().step = step;
}
