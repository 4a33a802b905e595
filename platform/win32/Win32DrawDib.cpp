#include "platform/win32/Win32DrawDib.h"

#include "platform/win32/Win32DrawDibTesting.h"
#include "platform/win32/Win32State.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

Win32DrawDibState& DrawDibs() { return Win32CurrentState().drawDib; }

}  // namespace

HDRAWDIB DrawDibOpen() {
    if (DrawDibs().failOpens > 0) {
        --DrawDibs().failOpens;
        return nullptr;
    }
    DrawDibs().open.push_back(std::make_unique<Win32DrawDib>());
    return DrawDibs().open.back().get();
}

bool DrawDibClose(HDRAWDIB handle) {
    auto it = std::find_if(DrawDibs().open.begin(), DrawDibs().open.end(),
                           [handle](const auto& p) { return p.get() == handle; });
    if (!handle || it == DrawDibs().open.end()) return false;
    DrawDibs().open.erase(it);
    return true;
}

int32_t Win32OpenDrawDibCount() { return static_cast<int32_t>(DrawDibs().open.size()); }

void Win32FailDrawDibOpens(uint32_t count) { DrawDibs().failOpens = count; }
