/*
 * Keeps an off-screen drawing world, its pixel map and, for some worlds, a render context that
 * draws into the same pixels. BeginDrawing and EndDrawing switch the port and the current renderer
 * around drawing. pixelMap is fetched from the world again and again, since LockWithRetry or
 * Recreate may replace the world. A non-null descriptor means LockPixels has given out the pixel
 * address, so drawing, copying and remaking then leave the pixels locked. Resize and SetDepth do
 * their work through Recreate, while the temporary and copy pixel maps give a 32-bit version of
 * the world.
 */
#include "render/preview/OffscreenWorld.h"

#include <cstring>
#include <new>

#include "engine/figures/FiguresState.h"
#include "engine/port/DynArray.h"
#include "engine/port/PixelChannels.h"
#include "engine/port/PortStartup.h"
#include "engine/scene/SceneState.h"
#include "platform/toolbox/ToolboxMemory.h"
#include "platform/win32/Win32Gdi.h"
#include "render/context/RenderContext.h"
#include "render/context/RenderState.h"
#include "render/image/BlitContext.h"

namespace {

constexpr int16_t kDirectPixelType = 16;
constexpr int16_t kGreyDepth = 8;
constexpr int32_t kForeColourBlack = 33;
constexpr int32_t kBackColourWhite = 30;
constexpr int32_t kExactDepthClearOption = 1;
constexpr int32_t kRendererStages = 4;

ToolboxRect RectOf(int32_t width, int32_t height) {
    ToolboxRect r;
    ToolboxSetRect(&r, 0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height));
    return r;
}

void MarkDirect32(ToolboxPixelMap* map) {
    if (!map || map->pixelSize != 32) return;
    map->pixelType = kDirectPixelType;
    map->componentCount = 4;
    map->componentSize = 8;
}

ImageDescriptor DescribePixelMap(const ToolboxPixelMap& map, uint8_t topDown) {
    ImageDescriptor d;
    const int32_t rows = map.bounds.bottom - map.bounds.top;
    d.Init(static_cast<uint8_t*>(map.baseAddress), map.rowBytes & kToolboxRowBytesMask,
           map.bounds.right - map.bounds.left, rows < 0 ? -rows : rows, map.pixelSize, map.pixelSize, map.pixelSize / 8,
           topDown, 0);
    return d;
}

PortRect ToPortRect(const ToolboxRect& r) { return PortRect{r.left, r.top, r.right, r.bottom}; }

// A copy between the current port and the world, with the colours that
// make it a plain copy.
class CopyColours {
public:
    CopyColours() {
        ToolboxGetForeColor(fore_);
        ToolboxGetBackColor(back_);
        ToolboxForeColorCode(kForeColourBlack);
        ToolboxBackColorCode(kBackColourWhite);
        ToolboxPrepareCopy();
    }
    ~CopyColours() {
        ToolboxForeColor(fore_[0], fore_[1], fore_[2]);
        ToolboxBackColor(back_[0], back_[1], back_[2]);
    }
    CopyColours(const CopyColours&) = delete;
    CopyColours& operator=(const CopyColours&) = delete;

private:
    uint16_t fore_[3] = {};
    uint16_t back_[3] = {};
};

// The renderer the engine draws through, and the scene model's view of
// it, always together.
void MakeRendererCurrent(RenderContext* renderer) {
    CurrentRenderState().renderer = renderer;
    GetSceneState().GlobalRenderer = renderer;
}

// Another renderer may have become current meanwhile, and it must stay. GlobalRenderer is tested
// separately, so a scene pointer to some other renderer is left alone.
void ClearRendererIfCurrent(const RenderContext* renderer) {
    if (!renderer || CurrentRenderState().renderer != renderer) return;
    CurrentRenderState().renderer = nullptr;
    if (GetSceneState().GlobalRenderer == renderer) GetSceneState().GlobalRenderer = nullptr;
}

}  // namespace

OffscreenWorld::~OffscreenWorld() {
    Dispose();
    mask.Free();
}

// Turns the special requests into bits a pixel: the main device's depth, or 8 without a device,
// and 32 for a renderer. kRequestedDepthGrey passes through unchanged and Create turns it into 8.
int16_t OffscreenWorld::DepthFor(int16_t requested) const {
    if (requested == kRequestedDepthScreen) {
        ToolboxDevice* device = ToolboxMainDevice();
        return device && device->pixelMap ? device->pixelMap->pixelSize : kGreyDepth;
    }
    return requested == kRequestedDepthRenderer ? int16_t{32} : requested;
}

// If the first lock fails, the world is updated at the present size and depth. That may put
// another world in the field, so the map is fetched again. A returned map does not prove that
// there are pixels; BindRenderer and LockPixels learn that from PixelsOf.
ToolboxPixelMap* OffscreenWorld::LockWithRetry(bool retryNeedsPixelMap) {
    if (!world) return nullptr;
    ToolboxPixelMap* map = ToolboxWorldPixelMap(world);
    ToolboxPreparePixelMap(map);
    if (ToolboxLockPixels(map)) return map;
    ToolboxRect bounds = RectOf(width, height);
    ToolboxUpdateWorld(&world, depth, &bounds, nullptr, nullptr, 0);
    map = ToolboxWorldPixelMap(world);
    if (!map && retryNeedsPixelMap) return nullptr;
    ToolboxPreparePixelMap(map);
    ToolboxLockPixels(map);
    return map;
}

bool OffscreenWorld::PixelsOf(ToolboxPixelMap* map, uint8_t** pixels, int32_t* pitch, int32_t* topDown) const {
    DIBSECTION dib;
    // Only a full DIBSECTION counts: with a plain bitmap GetBitmapInfo returns 1 and the map's own
    // base address is used. The two sources differ in row order, so topDown must travel with the
    // pointer and pitch.
    if (GetBitmapInfo(map, &dib) == 0) {
        *pixels = static_cast<uint8_t*>(dib.dsBm.bmBits);
        *pitch = dib.dsBm.bmWidthBytes;
        *topDown = 0;
    } else {
        *pixels = static_cast<uint8_t*>(ToolboxPixelBaseAddress(map));
        *pitch = map ? map->rowBytes & kToolboxRowBytesMask : 0;
        *topDown = 1;
    }
    return *pixels != nullptr;
}

void OffscreenWorld::Describe(ImageDescriptor* out, uint8_t* pixels, int32_t pitch, int32_t topDown) const {
    const int32_t rows = height < 0 ? -height : height;
    out->Init(pixels, pitch, width, rows, GetDepth(), GetDepth(), GetDepth() / 8, topDown, 0);
}

// Resets the fields without releasing what they held, so an existing world has to go through
// Dispose first. The new world is current only while its port is set up, then the caller's port
// returns. On failure world stays null and BeginDrawing and the copies do nothing.
void OffscreenWorld::Create(int16_t newWidth, int16_t newHeight, int32_t, int16_t requested) {
    ToolboxGetWorld(&savedPort, &savedDevice);
    width = newWidth;
    height = newHeight;
    requestedDepth = requested;
    drawingLevel = 0;
    renderer = nullptr;
    descriptor = nullptr;
    world = nullptr;
    pixelMap = nullptr;
    ToolboxRect bounds = RectOf(width, height);
    mainDevice = ToolboxMainDevice();
    depth = DepthFor(requested);
    const ToolboxColorTable* table = nullptr;
    if (depth == kRequestedDepthGrey) {
        depth = kGreyDepth;
        table = ToolboxGetColorTable(kToolboxGreyTableId);
    }
    if (depth < 0) depth = 0;
    if (!table) ToolboxSetCopyHint(0, 0, 4, 4);
    if (ToolboxNewWorld(&world, depth, &bounds, table, nullptr, 0) != kToolboxNoError || !world) {
        world = nullptr;
        OutOfMemoryFlag() = 1;
        return;
    }
    temporaryPixMap = savedPixMap = copyPixMap = nullptr;
    ToolboxSetWorld(world, nullptr);
    pixelMap = LockWithRetry(false);
    if (pixelMap) depth = pixelMap->pixelSize;
    MarkDirect32(pixelMap);
    ToolboxPortSize(width, height);
    ToolboxMovePortTo(0, 0);
    if (pixelMap) ToolboxClipRect(&pixelMap->bounds);
    ToolboxRectRegion(world->region, &bounds);
    DIBSECTION dib;
    void* dibPixels = GetBitmapInfo(pixelMap, &dib) == 0 ? dib.dsBm.bmBits : nullptr;
    ToolboxSetWorld(savedPort, savedDevice);
    transferMode = 0;
    if (requested == kRequestedDepthRenderer && dibPixels) {
        renderer = new RenderContext();
        if (renderer && renderer->GetRefCount() < 1) {
            delete renderer;
            renderer = nullptr;
        }
    }
    ToolboxUnlockPixels(pixelMap);
}

// The order matters. Open drawing levels are closed while the world still exists. RestorePort then
// gives the world its own pixel map back, and clears copyPixMap where that is the temporary map,
// so that DisposeCopyPixMap does not free it twice.
void OffscreenWorld::Dispose() {
    while (world && drawingLevel > 0 && ToolboxCurrentPort() == world) EndDrawing();
    RestorePort();
    DisposeCopyPixMap();
    if (world) ToolboxUnlockPixels(ToolboxWorldPixelMap(world));
    if (renderer) {
        // The global pointers must go before the reference does, or they could name a deleted
        // context.
        ClearRendererIfCurrent(renderer);
        renderer->Release();
    }
    ToolboxDisposeWorld(world);
    delete descriptor;
    world = nullptr;
    pixelMap = nullptr;
    renderer = nullptr;
    descriptor = nullptr;
    drawingLevel = 0;
}

// Makes the world the current port with its pixels locked, and its render context the current
// renderer unless customRenderedDisplay or inDepthPass is set. Only a call that gets through
// raises drawingLevel, so after a failed bind EndDrawing at level 0 does nothing.
void OffscreenWorld::BeginDrawing() {
    if (!world) return;
    ToolboxGetWorld(&savedPort, &savedDevice);
    ToolboxSetWorld(world, nullptr);
    pixelMap = LockWithRetry(false);
    if (renderer && !GetSceneState().options.customRenderedDisplay && !GetFiguresState().inDepthPass) {
        if (!BindRenderer()) {
            // Nothing to bind: leave as before, port and lock included.
            if (!descriptor) ToolboxUnlockPixels(pixelMap);
            ToolboxSetWorld(savedPort, savedDevice);
            return;
        }
        MakeRendererCurrent(renderer);
    }
    ++drawingLevel;
}

// Points the render context at the world's present pixels. It has to run again whenever these
// move, as Recreate does for a bound renderer. Without pixels it returns false before touching the
// context.
bool OffscreenWorld::BindRenderer() {
    uint8_t* pixels = nullptr;
    int32_t pitch = 0, topDown = 0;
    if (!PixelsOf(pixelMap, &pixels, &pitch, &topDown)) return false;
    ImageDescriptor target;
    Describe(&target, pixels, pitch, topDown);
    renderer->SetColorTarget(&target);
    renderer->CreateDepthBuffer();
    renderer->SetClipRect(0, 0, width, height);
    for (int32_t stage = 0; stage < kRendererStages; ++stage) renderer->UpdateStage(stage);
    return true;
}

void OffscreenWorld::EndDrawing() {
    if (drawingLevel <= 0) return;
    --drawingLevel;
    pixelMap = ToolboxWorldPixelMap(world);
    if (!descriptor) ToolboxUnlockPixels(pixelMap);
    ToolboxSetWorld(savedPort, savedDevice);
    ClearRendererIfCurrent(renderer);
}

// The descriptor doubles as the sign that the pixels are held. A second call changes nothing, so
// calls are not counted and one UnlockPixels ends them all.
void OffscreenWorld::LockPixels() {
    if (descriptor) return;
    pixelMap = LockWithRetry(true);
    uint8_t* pixels = nullptr;
    int32_t pitch = 0, topDown = 0;
    if (!PixelsOf(pixelMap, &pixels, &pitch, &topDown)) return;
    descriptor = new (std::nothrow) ImageDescriptor();
    if (descriptor) Describe(descriptor, pixels, pitch, topDown);
}

void OffscreenWorld::UnlockPixels() {
    delete descriptor;
    descriptor = nullptr;
    if (world) ToolboxUnlockPixels(ToolboxWorldPixelMap(world));
}

void OffscreenWorld::GetBounds(ToolboxRect* out) {
    if (!out) return;
    pixelMap = ToolboxWorldPixelMap(world);
    *out = pixelMap ? pixelMap->bounds : ToolboxRect{};
}

void OffscreenWorld::MoveBoundsTo(int16_t left, int16_t top) {
    if (!world) return;
    pixelMap = ToolboxWorldPixelMap(world);
    if (!pixelMap) {
        OutOfMemoryFlag() = 1;
        return;
    }
    ToolboxRect& b = pixelMap->bounds;
    // Right and bottom are worked out before left and top are overwritten, as they need the old
    // values: bounds 10 to 110 moved to 0 become 0 to 100.
    b.right = static_cast<int16_t>(b.right + left - b.left);
    b.bottom = static_cast<int16_t>(b.bottom + top - b.top);
    b.left = left;
    b.top = top;
}

void OffscreenWorld::CopyFromPort(const ToolboxRect* source, const ToolboxRect* destination,
                                  const ToolboxRegion* maskRegion) {
    if (!world) return;
    pixelMap = ToolboxWorldPixelMap(world);
    ToolboxLockPixels(pixelMap);
    {
        const CopyColours colours;
        ToolboxCopyPixels(ToolboxCurrentPixelMap(), pixelMap, source, destination, transferMode, maskRegion);
    }
    if (!descriptor) ToolboxUnlockPixels(pixelMap);
}

void OffscreenWorld::CopyToPort(const ToolboxRect* source, const ToolboxRect* destination,
                                const ToolboxRegion* maskRegion) {
    if (!world) return;
    pixelMap = LockWithRetry(false);
    {
        const CopyColours colours;
        ToolboxCopyPixels(pixelMap, GetPortGlobals().CurrentPortPixMap(), source, destination, transferMode,
                          maskRegion);
    }
    if (!descriptor) ToolboxUnlockPixels(pixelMap);
}

// Counts 16-bit words a row, plus 2 spare ones, times rows and 2 bytes. 100 by 50 pixels of 32
// bits need (200 + 2) x 50 x 2 = 20200 bytes. The present world's bytes count as available, so
// with 20000 held only 200 more have to be free.
bool OffscreenWorld::MemoryAllows(int32_t newWidth, int32_t newDepth, int32_t newHeight) const {
    const int64_t needed = ((int64_t{newWidth} * newDepth + 15) / 16 + 2) * newHeight * 2;
    const ToolboxPixelMap* map = ToolboxWorldPixelMap(world);
    const int64_t held =
        map ? int64_t{map->rowBytes & kToolboxRowBytesMask} * (map->bounds.bottom - map->bounds.top) : 0;
    return needed <= held + ToolboxFreeMemory();
}

// Returns 0 when the depth already matches or a new world was swapped in, -1 when the old one
// stays and -3 when the resulting map has no pixels. Only the depth is compared, so a caller that
// changes just the size must first spoil it, as Resize does. The picture is not carried over into
// the new world.
int32_t OffscreenWorld::Recreate() {
    pixelMap = ToolboxWorldPixelMap(world);
    if (!descriptor) ToolboxUnlockPixels(pixelMap);
    mainDevice = ToolboxMainDevice();
    const int16_t newDepth = DepthFor(requestedDepth);
    if (temporaryPixMap) {
        if (newDepth != 32)
            RestorePort();
        else
            depth = 32;  // the temporary pixel map serves
    }
    if (newDepth == depth) return 0;
    // A refusal leaves depth, width and height those of the world.
    const ToolboxRect held = pixelMap ? pixelMap->bounds : ToolboxRect{};
    if (!world || !MemoryAllows(width, newDepth, height)) {
        // Resize has already stored the size it wants, so after a refusal the real size must come
        // from the map's bounds.
        if (pixelMap) {
            depth = pixelMap->pixelSize;
            width = static_cast<int16_t>(held.right - held.left);
            height = static_cast<int16_t>(held.bottom - held.top);
        }
        return -1;
    }
    ToolboxWorld* made = nullptr;
    ToolboxRect bounds = RectOf(width, height);
    const bool remade = ToolboxNewWorld(&made, newDepth, &bounds, nullptr, nullptr, 0) == kToolboxNoError && made;
    if (remade) {
        // Both the current port and the port EndDrawing will return to may be the old world. They
        // are moved over before it is disposed, or they would point to a world that is gone.
        if (ToolboxCurrentPort() == world) ToolboxSetPort(made);
        if (savedPort == world) savedPort = made;
        ToolboxDisposeWorld(world);
        world = made;
        temporaryPixMap = savedPixMap = nullptr;
    }
    pixelMap = ToolboxWorldPixelMap(world);
    ToolboxLockPixels(pixelMap);
    void* base = ToolboxPixelBaseAddress(pixelMap);
    depth = pixelMap ? pixelMap->pixelSize : depth;
    if (!remade && pixelMap) {
        // The old world stays: so do its size and depth.
        width = static_cast<int16_t>(pixelMap->bounds.right - pixelMap->bounds.left);
        height = static_cast<int16_t>(pixelMap->bounds.bottom - pixelMap->bounds.top);
    }
    if (!base) return -3;
    transferMode = 0;
    MarkDirect32(pixelMap);
    // A held descriptor follows the new pixels.
    uint8_t* pixels = nullptr;
    int32_t pitch = 0, topDown = 0;
    if (descriptor && PixelsOf(pixelMap, &pixels, &pitch, &topDown)) Describe(descriptor, pixels, pitch, topDown);
    if (!descriptor) ToolboxUnlockPixels(pixelMap);
    // A renderer bound while the world is remade draws into the new pixels,
    // not the disposed ones.
    if (remade && renderer && CurrentRenderState().renderer == renderer) BindRenderer();
    if (renderer) {
        // The option is set to 1 for this one clear, and the setting found before is put back.
        const int32_t exact = renderer->GetIntOption(kExactDepthClearOption);
        renderer->SetIntOption(kExactDepthClearOption, 1);
        renderer->ClearDepth(nullptr);
        renderer->SetIntOption(kExactDepthClearOption, exact);
    }
    return remade ? 0 : -1;
}

// Nothing is changed until the memory test has passed. If Recreate then refuses, it takes width
// and height back from the world's bounds, and the result is -1.
int32_t OffscreenWorld::Resize(int16_t newWidth, int16_t newHeight) {
    pixelMap = ToolboxWorldPixelMap(world);
    if (!pixelMap) return -1;
    ToolboxLockPixels(pixelMap);
    const bool allowed = MemoryAllows(newWidth, pixelMap->pixelSize, newHeight);
    if (!descriptor) ToolboxUnlockPixels(pixelMap);
    if (!allowed) return -1;
    width = newWidth;
    height = newHeight;
    depth = -1;  // so that Recreate sees a change
    return Recreate() == 0 ? 0 : -1;
}

int32_t OffscreenWorld::SetDepth(int16_t requested) {
    if (requestedDepth == kRequestedDepthRenderer) return 0;
    requestedDepth = requested;
    return Recreate();
}

// Gives made its own pixel memory at the world's size; a width of 100 makes row bytes of 400 plus
// the flag bit. If the memory is refused, made itself is disposed, so the caller must not use it
// after false.
bool OffscreenWorld::Fill32(ToolboxPixelMap* made, const ToolboxPixelMap* source) const {
    if (source && source->colorTable) ToolboxCopyColorTable(source, made);
    made->componentSize = 8;
    made->pixelType = kDirectPixelType;
    made->pixelSize = 32;
    made->componentCount = 4;
    made->direct = true;
    made->packType = 0;
    made->packSize = 0;
    made->planeBytes = 0;
    made->reserved = 0;
    made->bounds = RectOf(width, height);
    made->rowBytes = (int32_t{width} * 4) | kToolboxPixelMapFlag;
    made->baseAddress = ToolboxNewPixelMemory(int32_t{width} * 4 * height);
    if (made->baseAddress) return true;
    ToolboxDisposePixelMap(made);
    return false;
}

// Gives the world's port a 32-bit copy of its pixel map to draw into. The port is switched last,
// so an earlier return leaves it as it was, and savedPixMap keeps the original for RestorePort.
void OffscreenWorld::InstallTemporaryPixMap() {
    // Row bytes of 15 bits hold 8191 pixels of 4 bytes: a wider map would
    // wrap to a short pitch.
    if (temporaryPixMap || !world || width <= 0 || width > kWidestPixelMap) return;
    ToolboxPixelMap* made = ToolboxNewPixelMap();
    if (!made) return;
    ToolboxPixelMap* saved = world->portPixMap;
    ToolboxLockPixels(saved);
    if (!Fill32(made, saved)) {
        ToolboxUnlockPixels(saved);
        return;
    }
    ToolboxLockPixels(made);
    const ToolboxRect bounds = RectOf(width, height);
    BlitPixMaps(saved, made, &bounds, &bounds, 1, 0);
    ToolboxUnlockPixels(made);
    ToolboxUnlockPixels(saved);
    savedPixMap = saved;
    temporaryPixMap = made;
    world->portPixMap = made;
}

// Undoes InstallTemporaryPixMap, but only while the port still shows the temporary map. Nothing is
// copied back, so what was drawn into that map is lost.
void OffscreenWorld::RestorePort() {
    if (!savedPixMap || !world || !temporaryPixMap || world->portPixMap != temporaryPixMap) return;
    world->portPixMap = savedPixMap;
    // copyPixMap may be this same map, borrowed by MakeCopyPixMap; left set, it would later be
    // freed a second time.
    if (copyPixMap == temporaryPixMap) copyPixMap = nullptr;
    ToolboxDisposePixelMemory(temporaryPixMap->baseAddress);
    temporaryPixMap->baseAddress = nullptr;
    ToolboxDisposePixelMap(temporaryPixMap);
    temporaryPixMap = nullptr;
    savedPixMap = nullptr;
}

// Borrows the temporary map if there is one, otherwise makes a 32-bit copy of from or, when that
// is null, of the port's map. An existing copy is kept, even if the world has been drawn on since,
// until DisposeCopyPixMap.
void OffscreenWorld::MakeCopyPixMap(const ToolboxRect* source, const ToolboxRect* destination, ToolboxPixelMap* from) {
    if (temporaryPixMap) {
        copyPixMap = temporaryPixMap;
        return;
    }
    if (copyPixMap || !world || width <= 0 || width > kWidestPixelMap) return;
    ToolboxPixelMap* made = ToolboxNewPixelMap();
    if (!made) return;
    ToolboxPixelMap* original = from ? from : world->portPixMap;
    ToolboxLockPixels(original);
    if (!Fill32(made, original)) {
        ToolboxUnlockPixels(original);
        return;
    }
    ToolboxLockPixels(made);
    const int64_t bytes = int64_t{width} * 4 * height;
    // The rows can be copied as one block only if layout and pitch already match: at width 100 the
    // original must step 400 bytes and have at least height rows. Otherwise the toolbox copy
    // converts the pixels and follows the two rectangles.
    const bool asTheyStand = original && original->componentCount == 4 && original->baseAddress &&
                             (original->rowBytes & kToolboxRowBytesMask) == width * 4 &&
                             original->bounds.bottom - original->bounds.top >= height;
    if (asTheyStand) {
        std::memcpy(made->baseAddress, original->baseAddress, size_t(bytes));
    } else {
        ToolboxSetCopyHint(0, 0, 512, 512);
        ToolboxCopyPixels(original, made, source, destination, transferMode, nullptr);
        ToolboxSetCopyHint(0, 0, 512, 0);
    }
    ToolboxUnlockPixels(made);
    ToolboxUnlockPixels(original);
    copyPixMap = made;
}

void OffscreenWorld::DisposeCopyPixMap() {
    if (!copyPixMap) return;
    if (copyPixMap != temporaryPixMap) {
        ToolboxDisposePixelMemory(copyPixMap->baseAddress);
        copyPixMap->baseAddress = nullptr;
        ToolboxDisposePixelMap(copyPixMap);
    }
    copyPixMap = nullptr;
}

// Gives 8-bit channel values in 16-bit slots. Outside the world, without pixels or below 8 bits a
// pixel, the slots get kOffscreenOutsidePixel and the result is 0.
int32_t OffscreenWorld::GetPixel(int32_t x, int32_t y, uint16_t out[3]) {
    ToolboxPixelMap* map = world ? ToolboxWorldPixelMap(world) : nullptr;
    if (x < 0 || y < 0 || x >= width || y >= height || !map || !map->baseAddress || map->pixelSize < 8) {
        out[0] = out[1] = out[2] = kOffscreenOutsidePixel;
        return 0;
    }
    if (!descriptor) ToolboxLockPixels(map);
    // Each depth steps by its own pixel size.
    const uint8_t* p = static_cast<const uint8_t*>(map->baseAddress) +
                       int64_t{map->rowBytes & kToolboxRowBytesMask} * y + int64_t{map->pixelSize / 8} * x;
    uint8_t rgb[3];
    if (map->pixelSize == 8) {
        // Table entries have 16-bit channels, of which the high byte is kept: 0xFFFF gives 255. An
        // index past the table, or a missing table, gives the index itself in all three slots.
        const ToolboxColorTable* t = map->colorTable;
        for (int i = 0; i < 3; ++i)
            out[i] = t && *p < t->count ? static_cast<uint16_t>(t->rgb[*p][i] >> 8) : uint16_t{*p};
    } else {
        // The library's 16-bit worlds are 5-5-5; a depth without channels
        // is read as 32 bits.
        if (!ReadPixelChannels(p, map->pixelSize, 0, rgb)) ReadPixelChannels(p, 32, 0, rgb);
        for (int i = 0; i < 3; ++i) out[i] = rgb[i];
    }
    if (!descriptor) ToolboxUnlockPixels(map);
    return 1;
}

// Each side has its own row-order flag, the destination's first, so a bottom-up map can be copied
// to a top-down one. InstallTemporaryPixMap locks both maps before it calls this.
bool BlitPixMaps(const ToolboxPixelMap* source, const ToolboxPixelMap* destination, const ToolboxRect* sourceRect,
                 const ToolboxRect* destinationRect, uint8_t destinationTopDown, uint8_t sourceTopDown) {
    if (!source || !destination || !sourceRect || !destinationRect) return false;
    const ImageDescriptor from = DescribePixelMap(*source, sourceTopDown);
    const ImageDescriptor to = DescribePixelMap(*destination, destinationTopDown);
    const PortRect fromRect = ToPortRect(*sourceRect), toRect = ToPortRect(*destinationRect);
    BlitContext context;
    return context.StretchBlit(to, &toRect, from, &fromRect, 0, 0);
}

// Returns 0 only if out got a whole DIBSECTION, and 1 if GetObjectA filled just the BITMAP part of
// a plain bitmap. Negative results tell why nothing usable was read: -1 no out, -4 no suitable
// pixel map, -2 no bitmap in use, -3 another size written. out must have room for a DIBSECTION.
int32_t GetBitmapInfo(const ToolboxPixelMap* map, void* out) {
    if (!out) return -1;
    if (!map || !(map->rowBytes & kToolboxPixelMapFlag) || map->version != kToolboxPixelMapDibVersion) return -4;
    if (!map->bitmap || map->bitmapInUse == 0) return -2;
    const int32_t written = GetObjectA(map->bitmap, int32_t{sizeof(DIBSECTION)}, out);
    if (written == int32_t{sizeof(DIBSECTION)}) return 0;
    return written == int32_t{sizeof(BITMAP)} ? 1 : -3;
}
