/*
 * Keeps the open DrawDib handles in a list in the current Win32 state and passes each draw on to
 * Win32StretchPixels. A handle is the address of a record that the list owns, so closing it frees
 * the record, and a handle passed in is only compared with the list, not dereferenced.
 */
#include "platform/win32/Win32DrawDib.h"

#include "platform/win32/Win32DrawDibTesting.h"
#include "platform/win32/Win32GdiState.h"
#include "platform/win32/Win32State.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

Win32DrawDibState& DrawDibs() { return Win32CurrentState().drawDib; }

}  // namespace

HDRAWDIB DrawDibOpen() {
    // Each refused open uses up one of the failures set by Win32FailDrawDibOpens: after a count of
    // 2, the third call succeeds.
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

bool DrawDibDraw(HDRAWDIB handle, HDC context, int32_t x, int32_t y, int32_t width, int32_t height,
                 const BITMAPINFOHEADER* header, const void* bits, int32_t sourceX, int32_t sourceY,
                 int32_t sourceWidth, int32_t sourceHeight, uint32_t) {
    const bool open = std::any_of(DrawDibs().open.begin(), DrawDibs().open.end(),
                                  [handle](const auto& p) { return p.get() == handle; });
    if (!handle || !open || !header) return false;
    if (sourceWidth == -1) sourceWidth = header->biWidth;
    // A top-down image has a negative height. The absolute value is taken in 64 bits because
    // INT32_MIN has no positive 32-bit counterpart; it is then capped at INT32_MAX.
    if (sourceHeight == -1)
        sourceHeight = int32_t(std::min<int64_t>(INT32_MAX, std::abs(int64_t{header->biHeight})));
    // Must follow the source defaults: with all extents -1 and a 320 by -240 header, source and
    // destination both become 320 by 240.
    if (width == -1) width = sourceWidth;
    if (height == -1) height = sourceHeight;
    // The header starts the info record: its colour table or masks follow it.
    return Win32StretchPixels(context, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight, bits,
                              reinterpret_cast<const BITMAPINFO*>(header), false);
}
