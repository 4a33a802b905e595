#include "platform/win32/Win32DrawDib.h"

#include <algorithm>
#include <memory>
#include <vector>

struct Win32DrawDib {
    int32_t unused = 0;
};

namespace {

struct Win32DrawDibState {
    std::vector<std::unique_ptr<Win32DrawDib>> open;
    uint32_t failOpens = 0;
};

Win32DrawDibState gDrawDib;

}  // namespace

HDRAWDIB DrawDibOpen() {
    if (gDrawDib.failOpens > 0) {
        --gDrawDib.failOpens;
        return nullptr;
    }
    gDrawDib.open.push_back(std::make_unique<Win32DrawDib>());
    return gDrawDib.open.back().get();
}

bool DrawDibClose(HDRAWDIB handle) {
    auto it = std::find_if(gDrawDib.open.begin(), gDrawDib.open.end(),
                           [handle](const auto& p) { return p.get() == handle; });
    if (!handle || it == gDrawDib.open.end()) return false;
    gDrawDib.open.erase(it);
    return true;
}

int32_t Win32OpenDrawDibCount() { return static_cast<int32_t>(gDrawDib.open.size()); }

void Win32FailDrawDibOpens(uint32_t count) { gDrawDib.failOpens = count; }

void Win32ResetDrawDibState() { gDrawDib.failOpens = 0; }
