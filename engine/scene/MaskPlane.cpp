/*
 * Draws lines into a plane of bytes with a pen that remembers where the last line ended. Init
 * sizes the plane, MoveTo places the pen, and LineTo marks bytes from there and moves the pen on,
 * so successive LineTo calls join up. Clamp holds both pen and target inside the plane, which is
 * why LineTo writes without bounds checks.
 */
#include "engine/scene/MaskPlane.h"

#include <algorithm>
#include <cmath>

#include "engine/port/PortMemory.h"

void MaskPlane::Init(const ToolboxRect& rect) {
    Free();
    width = std::max(0, rect.right - rect.left);
    height = std::max(0, rect.bottom - rect.top);
    const int64_t size = int64_t{width} * height;
    // The size is multiplied in 64 bits; beyond INT32_MAX bytes stays null, and LineTo then does
    // nothing.
    if (size > 0 && size <= INT32_MAX) bytes = static_cast<uint8_t*>(PortNewBlock(static_cast<int32_t>(size), 1));
    penX = penY = 0;
}

void MaskPlane::Free() {
    PortDisposeBlock(bytes);
    bytes = nullptr;
}

// In a plane 10 wide, x = 1 gives 0 and x = 50 gives 9.
void MaskPlane::Clamp(int32_t x, int32_t y, int32_t* outX, int32_t* outY) const {
    *outX = std::clamp(x <= 0 ? 0 : x - 1, 0, std::max(0, width - 1));
    *outY = std::clamp(y, 0, std::max(0, height - 1));
}

void MaskPlane::MoveTo(int32_t x, int32_t y) { Clamp(x, y, &penX, &penY); }

void MaskPlane::LineTo(int32_t x, int32_t y) {
    if (!bytes) return;
    int32_t targetX = 0, targetY = 0;
    Clamp(x, y, &targetX, &targetY);
    const float dx = std::fabs(float(penX - targetX));
    const float dy = std::fabs(float(penY - targetY));
    const bool xMajor = dx >= dy;
    const float slope = dy == 0.0f ? 0.0f : dx <= dy ? dx / dy : dy / dx;
    const int32_t stepX = penX < targetX ? 1 : -1;
    const int32_t stepY = penY < targetY ? 1 : -1;
    float fx = float(penX), fy = float(penY);
    // Each pass moves the pen one step along the major axis: the walk ends
    // within max(dx, dy) steps.
    while (penX != targetX || penY != targetY) {
        bytes[int64_t{penY} * width + penX] = 255;
        if (xMajor) {
            if (penX != targetX) penX += stepX;
            fy += slope * float(stepY);
            // From (0, 0) to (4, 2) the slope is 0.5, so penY steps in the first and third passes.
            if (std::fabs(fy - float(penY)) >= 0.5f && penY != targetY) penY += stepY;
        } else {
            if (penY != targetY) penY += stepY;
            fx += slope * float(stepX);
            if (std::fabs(fx - float(penX)) >= 0.5f && penX != targetX) penX += stepX;
        }
    }
    bytes[int64_t{targetY} * width + targetX] = 255;
}
