// The frame buffer (a DIB, or the DirectDraw back buffer), the depth buffer
// with its advancing base, clears, the depth visibility test, the frame's
// device context, the zoom, and presentation to a window or a DC.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/port/PortBlit.h"
#include "engine/port/PortInput.h"
#include "engine/port/PortMemory.h"
#include "engine/port/PortScreen.h"
#include "engine/port/PortWindow.h"
#include "render/context/FrameRect.h"
#include "render/context/PixelFormat16.h"
#include "render/context/RenderContext.h"
#include "render/context/WindowDCGuard.h"
#include "render/image/DibImage.h"
#include "render/raster/RowFill.h"

namespace {

// A background channel as 0..255.
uint32_t Channel8(float c) {
    // 0.5 becomes 128, while 1.0 becomes 256 and is capped at 255 below.
    const float scaled = std::trunc(c * 256.0f);
    // Written as a negated comparison so that NaN also ends as 0 and never reaches the cast.
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
}

// The coarsest pass of IsRectVisible steps 2^6 = 64 rows.
constexpr int32_t kVisibilityCoarsestLevel = 6;

}  // namespace

// Zoom.

void RenderContext::SetViewportZoom(float zoom) {
    // A zoom is a positive factor; no frame buffer, no zoom.
    if (!buffers.colorTarget.valid || !std::isfinite(zoom) || zoom <= 0.0f) return;
    // Rectangles given to the clears are multiplied by this factor and PresentToWindow divides by
    // it, which is why zero is refused.
    transformState.viewportZoom = zoom;
}

// Frame and depth buffers.

bool RenderContext::SetFrameBuffer(int32_t width, int32_t height, int32_t depth, HWND window, bool useDirectDraw) {
    // A depth of zero takes the screen's. Any depth other than 16 ends up as 32 in the DIB.
    if (depth == 0) depth = GetScreenBitsPerPixel();
    width = std::max(width, 2);
    height = std::max(height, 2);
    // After a failed attempt the same request counts as a DIB request, so it matches the existing
    // frame and does not retry every time. ReleaseFrameBuffer clears the flag, so a new size or
    // depth tries DirectDraw again.
    const bool wantDirectDraw = useDirectDraw && !present.directDrawFailed;
    // A request for 24 bits compares as 32 and so keeps an existing 32-bit frame.
    if (width == GetWidth() && height == GetHeight() && (depth == 16 ? 16 : 32) == GetDepth() &&
        wantDirectDraw == IsDirectDraw() && (buffers.frameImage || present.backBuffer))
        return true;
    ReleaseFrameBuffer();
    if (useDirectDraw) {
        if (depth == 16 || GetScreenBitsPerPixel() == 32) {
            // The steps depend on each other: the back buffer needs the DirectDraw object, and the
            // clipper needs the primary surface.
            if (OpenDirectDraw(window, present.directDraw == nullptr) && CreateBackBuffer(width, height) &&
                AttachClipper(window)) {
                present.directDrawFailed = 0;
                return true;
            }
            // Removes whatever the failed steps left behind. It also zeroes directDrawFailed, so
            // the flag has to be set after it.
            ReleaseFrameBuffer();
        }
        present.directDrawFailed = 1;
    }
    buffers.frameImage = new DibImage;
    if (!buffers.frameImage || !buffers.frameImage->Create(width, height, depth == 16 ? 0 : 32, 0, 1) ||
        !buffers.frameImage->valid)
        return false;
    buffers.frameImage->Describe();
    return SetColorTarget(&buffers.frameImage->descriptor);
}

// Makes the frame's depth target, with one 32-bit value a pixel. Call it once the frame size is
// set, because a frame without area is refused when a block has to be allocated.
bool RenderContext::CreateDepthBuffer() {
    const int32_t width = GetWidth(), height = std::abs(GetHeight());
    // The block is kept while its capacity, counted in pixels, equals depthBlockArea.
    if (!buffers.depthBlock || buffers.depthBlockCapacity != buffers.depthBlockArea) {
        ReleaseDepthBuffer();
        const uint64_t capacity = uint64_t(uint32_t(std::max(width, 0))) * uint32_t(height);
        // PortNewBlock takes its size as an int32_t, so the byte count must fit one.
        if (capacity == 0 || capacity * 4 > uint64_t{INT32_MAX}) return false;
        buffers.depthBlockCapacity = static_cast<uint32_t>(capacity);
        buffers.depthBlock = PortNewBlock(static_cast<int32_t>(capacity * 4), 1);
        if (!buffers.depthBlock) {
            // The capacity goes back to zero with the failed block, so the two fields never
            // disagree.
            buffers.depthBlockCapacity = 0;
            return false;
        }
    }
    ImageDescriptor description;
    // The pitch is exactly four bytes a column, which lets FillDepth and IsRectVisible step rows
    // by the target's width.
    description.Init(static_cast<uint8_t*>(buffers.depthBlock), width * 4, width, height, 32, 32, 4, 1, 0);
    return SetDepthTarget(&description);
}

void RenderContext::ReleaseDepthBuffer() {
    // The depth target is cleared only if it lies in this block; one set from other memory stays.
    // This happens before the block is disposed of, so no freed address remains in depthPixels.
    if (buffers.depthBlock && buffers.depthPixels == static_cast<int32_t*>(buffers.depthBlock)) {
        buffers.depthPixels = nullptr;
        buffers.depthTarget = ImageDescriptor{};
        UpdateDepthBuffer();
    }
    PortDisposeBlock(buffers.depthBlock);
    buffers.depthBlock = nullptr;
    buffers.depthBlockCapacity = 0;
}

// Drops the DIB or the back buffer together with what refers to it. The DirectDraw object and
// primary surface stay open for the next SetFrameBuffer.
void RenderContext::ReleaseFrameBuffer() {
    // A DC of the frame goes with the frame.
    if (present.frameDCCount > 0) {
        // However many callers hold the DC, a count of 1 makes the single call below really
        // release it, while the image or surface that owns it still exists.
        present.frameDCCount = 1;
        ReleaseFrameDC();
    }
    delete buffers.frameImage;
    buffers.frameImage = nullptr;
    ReleaseSurfaces();
    present.directDrawFailed = 0;
    // The target still describes the released pixels, so it is emptied and UpdateTargets passes
    // that on.
    buffers.colorTarget = ImageDescriptor{};
    UpdateTargets();
}

// Swaps the back buffer for a DIB of the same size and depth. ReleaseSurfaces leaves colorTarget
// alone, so the getters still report the old frame. The picture is not carried over.
bool RenderContext::GiveUpDirectDraw() {
    ReleaseSurfaces();
    return SetFrameBuffer(GetWidth(), GetHeight(), GetDepth(), nullptr, false);
}

// Clears.

uint32_t RenderContext::BackgroundPixel() const {
    const uint32_t r = Channel8(buffers.background[0]), g = Channel8(buffers.background[1]),
                   b = Channel8(buffers.background[2]);
    if (buffers.colorTarget.depth == 16) return PackPixel16Full(r, g, b);
    // The top byte is set to 255 whatever the background.
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// A null rectangle means the whole frame and is already in frame pixels, so it is not zoomed. At
// zoom 2 a rectangle from 10 to 20 becomes 20 to 40 before it is cut to the clip.
PortRect RenderContext::ZoomedRectInClip(const PortRect* rect) const {
    PortRect r = rect ? *rect : GetFrameRect();
    if (rect && transformState.viewportZoom != 1.0f) r = ScaledRect(r, transformState.viewportZoom);
    return Intersection(r, buffers.clipRect);
}

void RenderContext::ClearColor(const PortRect* rect) {
    // Counts every call, even one that finds nothing to clear.
    ++buffers.frameCounter;
    if (!buffers.colorTarget.pixels || !buffers.colorTarget.valid) return;
    PortRect r = ZoomedRectInClip(rect);
    // The clip rectangle is the caller's; the pixels are the target's.
    r = Intersection(r, buffers.colorTarget.GetBounds());
    if (r.IsEmpty()) return;
    const uint32_t pixel = BackgroundPixel();
    // The back buffer is filled by a blit and needs no lock.
    if (present.backBuffer) {
        RestoreLostSurfaces();
        if (buffers.colorTarget.depth != 16 && buffers.colorTarget.depth != 32) return;
        DDBLTFX fx;
        fx.dwSize = sizeof fx;
        // A 16-bit surface takes its colour from the low word.
        fx.dwFillColor = buffers.colorTarget.depth == 16 ? (pixel & 0xFFFFu) : pixel;
        RECT fill{r.left, r.top, r.right, r.bottom};
        present.backBuffer->Blt(&fill, nullptr, nullptr, DDBLT_COLORFILL, &fx);
        return;
    }
    const size_t columns = size_t(r.right - r.left);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint8_t* row = buffers.colorTarget.PixelAddress(r.left, y);
        if (buffers.colorTarget.depth == 32) {
            FillRow32(reinterpret_cast<uint32_t*>(row), columns, pixel);
        } else if (buffers.colorTarget.depth == 16) {
            std::fill_n(reinterpret_cast<uint16_t*>(row), columns, static_cast<uint16_t>(pixel));
        } else {
            std::memset(row, 0, columns * size_t(buffers.colorTarget.bytesPerPixel));
        }
    }
}

// A cleared cell holds the current base, not zero, because IsRectVisible adds that base to the
// depths it compares.
void RenderContext::FillDepth(const PortRect& rect) {
    const PortRect r = Intersection(rect, buffers.depthTarget.GetBounds());
    for (int32_t y = r.top; y < r.bottom; ++y)
        std::fill_n(buffers.depthPixels + int64_t{y} * buffers.depthTarget.width + r.left, r.right - r.left,
                    raster.depthBase);
}

// Clears the whole buffer without writing it: once the base is raised by a step, older values
// count as farther away, as long as a frame's depths stay within one step. With a step of 1000 and
// a wrap of 2500 the bases run 0, 1000, 2000; the next would be 3000, so the cells are zeroed and
// the base returns to 0.
void RenderContext::AdvanceDepthBase() {
    // The sum is taken in 64 bits so that a base near the int32_t limit cannot overflow.
    const int64_t next = int64_t{raster.depthBase} + raster.depthStep;
    if (next < raster.depthWrap) {
        raster.depthBase = static_cast<int32_t>(next);
        return;
    }
    std::fill_n(buffers.depthPixels, int64_t{buffers.depthTarget.width} * buffers.depthTarget.height, 0);
    raster.depthBase = 0;
}

void RenderContext::ClearDepth(const PortRect* rect) {
    if (!buffers.depthPixels) return;
    // An exact clear covers frame pixels: the rectangle is zoomed as a
    // colour clear's is and cut to the clip rectangle.
    if (!raster.exactDepthClear) {
        // The cheap clear ignores the rectangle, since the base applies to every cell.
        AdvanceDepthBase();
    } else if (rect) {
        const PortRect r = ZoomedRectInClip(rect);
        if (r.IsEmpty()) return;
        // A rectangle covering the full frame can use the cheap clear too. A partial one must be
        // written, because raising the base would clear the rest as well.
        if (r == GetFrameRect())
            AdvanceDepthBase();
        else
            FillDepth(r);
    } else {
        FillDepth(buffers.clipRect);
    }
    // The base may have moved, and what draws next has to use the new one.
    HandOnDepthOffsets();
}

void RenderContext::Clear(const PortRect* rect) {
    ClearDepth(rect);
    ClearColor(rect);
}

// Returns 0 for hidden, 1 for visible and 2 when there is no valid colour target. Larger stored
// values are nearer: the rectangle is visible as soon as one scanned cell holds less than the
// given depth.
int32_t RenderContext::IsRectVisible(const PortRect* rect, float depth, int32_t test, int32_t level) {
    PortRect r = GetFrameRect();
    if (rect) {
        r = ZoomedRectInClip(rect);
        if (r.IsEmpty()) return 0;
    }
    // Without a depth test, a rectangle that reaches the clip is enough.
    if (test == 0) return 1;
    if (!buffers.colorTarget.pixels || !buffers.colorTarget.valid) return 2;
    // With no depth buffer in use nothing can hide the rectangle.
    if (!buffers.depthPixels || !raster.depthEnabled) return 1;
    // The depth in 27 fraction bits, rounded to nearest, plus the base.
    const double fixed = static_cast<double>(depth) * double(1 << 27);
    // NaN and huge depths are tamed before the cast to an integer, which would be undefined for
    // them.
    const double held = std::isnan(fixed) ? 0.0 : std::clamp(fixed, -4294967296.0, 4294967296.0);
    // A depth of 0.5 becomes 67108864 above the base.
    const int64_t d = static_cast<int64_t>(held + (held < 0.0 ? -0.5 : 0.5)) + raster.depthBase;
    // No pass runs for a level above the coarsest, so the answer is hidden without reading a row.
    if (level > kVisibilityCoarsestLevel) return 0;
    // A level below 0 has no step 2^level: it scans as level 0, every row.
    level = std::max(level, 0);
    // The cells are read directly, so the rectangle must lie inside the depth target.
    r = Intersection(r, buffers.depthTarget.GetBounds());
    if (r.IsEmpty()) return 0;
    // Coarse to fine: level k visits the rows at odd multiples of 2^k from
    // the top (level 6 every multiple), so each row is read once.
    for (int32_t k = kVisibilityCoarsestLevel; k >= level; --k) {
        const int64_t step = int64_t{1} << k;
        // With level 4 the rows read are 0, 64, 128, then 32, 96, 160, then 16, 48, 80, counted
        // from the top. A visible rectangle is often found in the first sparse pass; only level 0
        // reads every row.
        const int64_t first = k == kVisibilityCoarsestLevel ? 0 : step;
        const int64_t stride = k == kVisibilityCoarsestLevel ? step : 2 * step;
        for (int64_t y = r.top + first; y < r.bottom; y += stride) {
            const int32_t* row = buffers.depthPixels + y * buffers.depthTarget.width;
            for (int32_t x = r.left; x < r.right; ++x)
                if (row[x] < d) return 1;
        }
    }
    return 0;
}

// The frame's device context.

HDC RenderContext::GetFrameDC() {
    // The first caller acquires the DC and later ones share it. The count rises only on success,
    // so a null result must not be paired with ReleaseFrameDC.
    if (present.frameDCCount == 0) {
        present.frameDC = nullptr;
        if (buffers.frameImage) {
            present.frameDC = buffers.frameImage->AcquireDC();
        } else if (present.backBuffer) {
            HDC dc = nullptr;
            if (present.backBuffer->GetDC(&dc) == DD_OK) present.frameDC = dc;
        }
        if (!present.frameDC) return nullptr;
    }
    ++present.frameDCCount;
    return present.frameDC;
}

void RenderContext::ReleaseFrameDC() {
    // An unmatched call is ignored, so the count cannot fall below zero.
    if (present.frameDCCount == 0) return;
    if (--present.frameDCCount > 0) return;
    if (buffers.frameImage)
        buffers.frameImage->ReleaseDC();
    else if (present.backBuffer)
        present.backBuffer->ReleaseDC(present.frameDC);
    present.frameDC = nullptr;
}

bool RenderContext::UsesDrawDib() const {
    return buffers.frameImage && buffers.frameImage->drawMode == kDibDrawDrawDib;
}

// The draw mode belongs to the DIB, so with a back buffer the request is refused.
bool RenderContext::SetUseDrawDib(bool on) {
    if (!buffers.frameImage) return false;
    buffers.frameImage->SetDrawMode(on ? kDibDrawDrawDib : kDibDrawGdi);
    return true;
}

void RenderContext::SetOutputOrigin(int32_t x, int32_t y) {
    present.outputOrigin[0] = x;
    present.outputOrigin[1] = y;
}

// Presentation.

bool RenderContext::PresentToWindow(HWND window, bool centre) {
    if (!buffers.frameImage && !IsDirectDraw()) return false;
    const PortRect c = buffers.clipRect;
    WindowDCGuard guard(window);
    if (!guard.dc()) return false;
    PortRect w;
    GetWindowBounds(window, false, &w);
    // The frame is drawn enlarged by the zoom and shown at its inverse: at zoom 2, 640 columns
    // cover 320 in the window.
    const float inverse = transformState.viewportZoom != 1.0f ? 1.0f / transformState.viewportZoom : 1.0f;
    // The frame's top-left corner in the window: centred, the frame is
    // placed by its presented size (the frame size over the zoom).
    int32_t left = 0, top = 0;
    if (centre) {
        // A 640-wide frame at zoom 2 in a window from 0 to 800 gives -160 + 400 = 240, so it
        // covers 240 to 560.
        left =
            static_cast<int32_t>(std::trunc(-ScaledCoordinate(GetWidth(), inverse) * 0.5)) + ((w.left + w.right) >> 1);
        top =
            static_cast<int32_t>(std::trunc(-ScaledCoordinate(GetHeight(), inverse) * 0.5)) + ((w.top + w.bottom) >> 1);
    } else {
        left = present.outputOrigin[0];
        top = present.outputOrigin[1];
    }
    PortRect d = transformState.viewportZoom != 1.0f ? ScaledRect(c, inverse) : c;
    // Only the clip rectangle is shown. Scaling it before the move keeps it at its own place
    // within the frame.
    d = Moved(d, left, top);
    if (c.IsEmpty() || d.IsEmpty()) return true;
    if (IsDirectDraw()) {
        // A lost back buffer has no picture left to show, and restoring it would not bring one
        // back.
        if (present.backBuffer->IsLost() != DD_OK) return false;
        RestoreLostSurfaces();
        // The primary surface is the whole screen, so the destination has to be in screen
        // coordinates.
        ClientRectToScreen(window, &d);
        AttachClipper(window);
        RECT destination{d.left, d.top, d.right, d.bottom};
        RECT source{c.left, c.top, c.right, c.bottom};
        HidePortCursor();
        const DDRESULT blitted =
            present.primarySurface->Blt(&destination, present.backBuffer, &source, DDBLT_WAIT, nullptr);
        ShowPortCursor();
        if (blitted != DD_OK) {
            // The window's DC is given back before the frame is replaced.
            guard.Release();
            GiveUpDirectDraw();
            return false;
        }
        return true;
    }
    if (!buffers.frameImage) return false;
    // A 16-bit image is drawn through GDI here, whatever SetUseDrawDib chose.
    if (GetDepth() == 16) buffers.frameImage->SetDrawMode(kDibDrawGdi);
    buffers.frameImage->Draw(guard.dc(), d, c);
    return true;
}

// Copies the clip rectangle at its own size, moved by the output origin; the zoom plays no part.
bool RenderContext::PresentToDC(HDC dc) {
    if (!buffers.frameImage && !IsDirectDraw()) return false;
    const PortRect c = buffers.clipRect;
    const PortRect d = Moved(c, present.outputOrigin[0], present.outputOrigin[1]);
    if (c.IsEmpty() || d.IsEmpty()) return true;
    if (present.backBuffer) {
        // DirectDraw gives out no DC for a locked surface, so the copy is refused while locks are
        // held.
        if (present.lockCount > 0 || present.backBuffer->IsLost() != DD_OK) return false;
        RestoreLostSurfaces();
        if (HDC frame = GetFrameDC()) {
            const bool copied = StretchRectBlt(dc, frame, &d, &c);
            ReleaseFrameDC();
            return copied;
        }
        // The frame becomes a DIB, but this call still reports failure because the picture has to
        // be drawn again.
        GiveUpDirectDraw();
        return false;
    }
    if (!buffers.frameImage) return false;
    if (GetDepth() == 16) buffers.frameImage->SetDrawMode(kDibDrawGdi);
    buffers.frameImage->Draw(dc, d, c);
    return true;
}
