#include "platform/win32/Win32Time.h"

#include <chrono>

namespace {

struct Win32TimeState {
    bool started = false;
    std::chrono::steady_clock::time_point start{};
    int64_t figure = -1;  // < 0: the running clock
};

Win32TimeState gTime;

}  // namespace

uint32_t timeGetTime() {
    if (gTime.figure >= 0) return static_cast<uint32_t>(gTime.figure);
    auto now = std::chrono::steady_clock::now();
    if (!gTime.started) {
        gTime.started = true;
        gTime.start = now;
    }
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - gTime.start).count();
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

void Win32SetTimeFigure(int64_t ms) { gTime.figure = ms < 0 ? -1 : ms; }
