// OffscreenBuffer: the drawing surface interface that the scene model owns;
// the renderer implements it. Pixels are rows of 32-bit values with a row
// stride, valid while locked.
#pragma once

#include <cstdint>

class OffscreenBuffer {
public:
    virtual ~OffscreenBuffer() = default;
    // Releases everything the buffer holds (leaves drawing when it is the
    // current surface, restores the port, unlocks the pixels).
    virtual void Dispose() = 0;
    // Puts the saved pixel map back when this buffer's is the current one.
    virtual void RestorePort() = 0;
    // Locks the pixels: base and row stride in bytes; false when there are
    // none.
    virtual bool LockPixels(uint32_t** base, int32_t* rowBytes) = 0;
    virtual void UnlockPixels() = 0;
    // Width and height in pixels.
    virtual void GetPixelSize(int32_t* width, int32_t* height) const = 0;
};
