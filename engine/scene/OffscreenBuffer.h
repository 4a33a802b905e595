// OffscreenBuffer: the drawing surface interface that the scene model owns;
// the renderer implements it over a graphics world of the toolbox library.
//
// Calling order: Create; then BeginDrawing ... EndDrawing pairs (drawing,
// copies and pixel reads in between) and LockPixels ... UnlockPixels spans
// (direct access through the locked descriptor); finally Dispose, which
// may be called in any state. The buffer also carries a mask plane.
//
// The operations that not every surface has answer as a surface without a
// world: no bounds, no pixels (GetPixel answers 0 and 65535s), nothing
// drawn.
#pragma once

#include <cstdint>

#include "engine/port/ImageDescriptor.h"
#include "engine/scene/MaskPlane.h"
#include "platform/toolbox/ToolboxRegions.h"

inline constexpr uint16_t kOffscreenOutsidePixel = 65535;

class OffscreenBuffer {
public:
    virtual ~OffscreenBuffer() = default;
    // Makes the world: width x height at the requested depth (0: the main
    // screen's, -1: 32 bits with a renderer of its own, 72: 8-bit grey).
    // unused is not read. Success shows as HasWorld.
    virtual void Create(int16_t /*width*/, int16_t /*height*/, int32_t /*unused*/, int16_t /*requestedDepth*/) {}
    virtual bool HasWorld() const { return false; }
    // Releases everything the buffer holds (leaves drawing when it is the
    // current surface, restores the port, unlocks the pixels).
    virtual void Dispose() = 0;
    // Puts the saved pixel map back when a temporary one is in place.
    virtual void RestorePort() = 0;
    // Makes the world the current port (and its renderer the current one)
    // until the matching EndDrawing.
    virtual void BeginDrawing() {}
    virtual void EndDrawing() {}
    // Locks the pixels and describes them (LockedPixels) until UnlockPixels;
    // a second lock keeps the first descriptor.
    virtual void LockPixels() = 0;
    virtual void UnlockPixels() = 0;
    // The descriptor of the locked pixels; null when none is held.
    virtual ImageDescriptor* LockedPixels() = 0;
    // The world's bounds (top, left, bottom, right).
    virtual void GetBounds(ToolboxRect* out) {
        if (out) *out = ToolboxRect{};
    }
    // Copies the world's source rectangle onto the destination rectangle of
    // the current port's pixels, scaling when the sizes differ.
    virtual void CopyToPort(const ToolboxRect* /*source*/, const ToolboxRect* /*destination*/,
                            const ToolboxRegion* /*mask*/) {}
    // Red, green and blue (0-255) of the pixel at (x, y) from the top; 0 and
    // kOffscreenOutsidePixel three times outside the buffer.
    virtual int32_t GetPixel(int32_t /*x*/, int32_t /*y*/, uint16_t out[3]) {
        out[0] = out[1] = out[2] = kOffscreenOutsidePixel;
        return 0;
    }

    MaskPlane mask;
};

// Makes the buffers of image maps: the scene model owns the interface, the
// renderer implements it, and the engine universe's start (or a test)
// installs one (SceneState).
struct DualPathSpec;
class OffscreenBufferMaker {
public:
    virtual ~OffscreenBufferMaker() = default;
    // A new buffer without a world (delete it when done); null when it
    // cannot be had.
    virtual OffscreenBuffer* NewBuffer() = 0;
    // Reads the picture of the map file into the whole of buffer, stretched
    // to its size; false when the file cannot be read or decoded.
    virtual bool LoadPicture(OffscreenBuffer* buffer, const DualPathSpec& file) = 0;
};
