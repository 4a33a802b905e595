// OffscreenWorld: the renderer's OffscreenBuffer, a toolbox graphics world
// (platform/toolbox/ToolboxGraphics.h) made the current port for drawing,
// its pixels locked and described as an ImageDescriptor, copied to and from
// the current port, resized or redepthed, and, for depth -1, drawn into
// straight by a RenderContext of its own through the world's DIB section.
//
// Requested depths: 0 the main screen's, -1 32 bits with a renderer, 72
// 8-bit grey (the library's table 40), any other value that many bits.
//
// Widths whose pixel-map row bytes would pass 15 bits are refused: a world
// is not made for them, and a temporary or copy pixel map wider than 8191
// pixels counts as a failed allocation.
#pragma once

#include <cstdint>

#include "engine/scene/OffscreenBuffer.h"
#include "platform/toolbox/ToolboxGraphics.h"

class RenderContext;

inline constexpr int16_t kRequestedDepthScreen = 0;
inline constexpr int16_t kRequestedDepthRenderer = -1;
inline constexpr int16_t kRequestedDepthGrey = 72;
inline constexpr int32_t kWidestPixelMap = 8191;

class OffscreenWorld final : public OffscreenBuffer {
public:
    OffscreenWorld() = default;
    ~OffscreenWorld() override;
    OffscreenWorld(const OffscreenWorld&) = delete;
    OffscreenWorld& operator=(const OffscreenWorld&) = delete;

    void Create(int16_t width, int16_t height, int32_t unused, int16_t requestedDepth) override;
    bool HasWorld() const override { return world != nullptr; }
    void Dispose() override;
    void RestorePort() override;
    void BeginDrawing() override;
    void EndDrawing() override;
    void LockPixels() override;
    void UnlockPixels() override;
    ImageDescriptor* LockedPixels() override { return descriptor; }
    void GetBounds(ToolboxRect* out) override;
    void CopyToPort(const ToolboxRect* source, const ToolboxRect* destination, const ToolboxRegion* mask) override;
    int32_t GetPixel(int32_t x, int32_t y, uint16_t out[3]) override;

    // Moves the bounds' top-left corner, keeping the size.
    void MoveBoundsTo(int16_t left, int16_t top);
    void SetTransferMode(int16_t mode) { transferMode = mode; }
    int16_t GetTransferMode() const { return transferMode; }
    // Copies the current port's pixels into the world.
    void CopyFromPort(const ToolboxRect* source, const ToolboxRect* destination, const ToolboxRegion* mask);
    // Remakes the world at the depth the requested depth now gives: 0; -1
    // (not enough memory, or no new world); -3 (no pixel memory). A refusal
    // keeps the world and the depth, width and height it has.
    int32_t Recreate();
    // 0, or -1 when memory does not allow (nothing changed) or the world
    // cannot be remade.
    int32_t Resize(int16_t newWidth, int16_t newHeight);
    // A buffer with a renderer keeps its depth (0).
    int32_t SetDepth(int16_t requested);
    int16_t GetDepth() const { return depth; }
    void InstallTemporaryPixMap();
    void MakeCopyPixMap(const ToolboxRect* source, const ToolboxRect* destination, ToolboxPixelMap* from);
    void DisposeCopyPixMap();
    bool Unused(int32_t) const { return false; }

    int16_t requestedDepth = 0;
    ToolboxWorld* world = nullptr;
    void* savedPort = nullptr;
    ToolboxDevice* mainDevice = nullptr;
    ToolboxDevice* savedDevice = nullptr;
    ToolboxPixelMap* pixelMap = nullptr;
    ToolboxPixelMap* temporaryPixMap = nullptr;
    ToolboxPixelMap* savedPixMap = nullptr;
    ToolboxPixelMap* copyPixMap = nullptr;
    int16_t transferMode = 0;
    int16_t depth = 0;
    int16_t width = 0;
    int16_t height = 0;
    RenderContext* renderer = nullptr;
    ImageDescriptor* descriptor = nullptr;
    int32_t drawingLevel = 0;

private:
    // Fetches the world's pixel map and locks it, updating the world once
    // when the lock fails; the pixel map (null without a world).
    ToolboxPixelMap* LockWithRetry(bool retryNeedsPixelMap);
    // The pixel address, pitch and orientation the renderer and the
    // descriptor use; false without a pixel address.
    bool PixelsOf(ToolboxPixelMap* map, uint8_t** pixels, int32_t* pitch, int32_t* topDown) const;
    // Binds the pixel map's pixels to the renderer as its colour target,
    // with a depth buffer and clip of the world's size; false without a
    // pixel address (nothing bound).
    bool BindRenderer();
    void Describe(ImageDescriptor* out, uint8_t* pixels, int32_t pitch, int32_t topDown) const;
    // Fills a fresh 32-bit pixel map of the world's size from source
    // (table, fields, pixel memory); false (made disposed) when it cannot.
    bool Fill32(ToolboxPixelMap* made, const ToolboxPixelMap* source) const;
    int16_t DepthFor(int16_t requested) const;
    bool MemoryAllows(int32_t newWidth, int32_t newDepth, int32_t newHeight) const;
};

// The picture of source's rectangle stretched onto destination's through
// the image library (each map described top-down or not as given): the
// result of BlitContext::StretchBlit.
bool BlitPixMaps(const ToolboxPixelMap* source, const ToolboxPixelMap* destination, const ToolboxRect* sourceRect,
                 const ToolboxRect* destinationRect, uint8_t destinationTopDown, uint8_t sourceTopDown);

// What the Windows bitmap behind a pixel map is: 0 a DIB section (out, a
// DIBSECTION, filled), 1 a plain bitmap, -1 no out buffer, -2 no bitmap,
// -3 neither, -4 not a pixel map of a DIB-backed world.
int32_t GetBitmapInfo(const ToolboxPixelMap* map, void* out);
