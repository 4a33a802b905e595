#include "platform/win32/Win32Time.h"

#include <chrono>

#include "platform/win32/Win32State.h"
#include "platform/win32/Win32TimeTesting.h"

namespace {

Win32TimeState& Time() { return Win32CurrentState().time; }

}  // namespace

uint32_t timeGetTime() {
    if (Time().figure >= 0) return static_cast<uint32_t>(Time().figure);
    auto now = std::chrono::steady_clock::now();
    if (!Time().started) {
        Time().started = true;
        Time().start = now;
    }
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - Time().start).count();
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

void Win32SetTimeFigure(int64_t ms) { Time().figure = ms < 0 ? -1 : ms; }
