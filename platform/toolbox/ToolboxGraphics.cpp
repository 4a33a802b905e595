/*
 * Creates offscreen worlds with their pixel maps and copies pixels between maps, scaling and
 * converting the depth on the way. The toolbox state owns the worlds, keyed by address; calls
 * given a port look it up there and mostly fall back to the screen port when it is no world.
 * MakePixels supplies the pixels both when a world is created and when it is updated, and the copy
 * reads them through baseAddress, rowBytes and bounds. The graphics log in the same state counts
 * updates, copies and locks for tests.
 */
#include "platform/toolbox/ToolboxGraphics.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/toolbox/ToolboxGraphicsTesting.h"
#include "platform/toolbox/ToolboxMemory.h"
#include "platform/toolbox/ToolboxState.h"
#include "platform/win32/Win32Gdi.h"

namespace {

constexpr int16_t kDirectPixelType = 16;

ToolboxScreenState& Screen() { return ToolboxCurrentState().screen; }

ToolboxColorTable MakeGreyTable() {
    ToolboxColorTable table;
    table.id = kToolboxGreyTableId;
    table.count = 256;
    // Multiplying by 257 repeats the byte in both halves of the 16-bit level: 0x80 becomes 0x8080
    // and 255 becomes 0xFFFF. Shifting right by 8 gives the index back.
    for (int32_t i = 0; i < 256; ++i)
        for (uint16_t& c : table.rgb[i]) c = static_cast<uint16_t>(i * 257);
    return table;
}

bool KnownDepth(int32_t depth) { return depth == 8 || depth == 16 || depth == 24 || depth == 32; }

// Falls back to 8 bits while there is no main device or it has no pixel map.
int32_t MainDeviceDepth() {
    ToolboxDevice* device = ToolboxMainDevice();
    return device && device->pixelMap ? device->pixelMap->pixelSize : 8;
}

// Tested before allocating, so a request above the library's own free memory figure fails even if
// the process could still supply it.
bool Fits(int64_t bytes) { return bytes >= 0 && bytes <= ToolboxFreeMemory(); }

// Makes the pixels of depth over bounds into map (and memory or a DIB
// section); false, nothing changed, when they cannot be had.
bool MakePixels(int32_t depth, const ToolboxRect& bounds, const ToolboxColorTable* table, ToolboxPixelMap* map,
                std::unique_ptr<uint8_t[]>* memory) {
    const int32_t width = bounds.right - bounds.left;
    const int32_t height = bounds.bottom - bounds.top;
    // An empty or inverted rectangle has no pixels to make. The size computations below rely on
    // both sides being positive.
    if (width <= 0 || height <= 0) return false;
    // Rows are padded to whole 32-bit words, as a DIB needs: 3 pixels of 24 bits are 72 bits, (72
    // + 31) / 32 = 3 words, so 12 bytes.
    const int64_t pitch = (int64_t{width} * depth + 31) / 32 * 4;
    // The pitch shares rowBytes with a flag, so it must fit under the mask or the two would run
    // into each other.
    if (pitch > kToolboxRowBytesMask || !Fits(pitch * height)) return false;
    ToolboxPixelMap made;
    std::unique_ptr<uint8_t[]> bytes;
    // Only 32-bit pixels become a DIB section, whose memory belongs to the bitmap handle. Other
    // depths use a plain array handed out through memory.
    if (depth == 32) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;  // bottom-up, as Windows makes them
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        made.bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!made.bitmap || !bits) return false;
        made.baseAddress = bits;
        made.version = kToolboxPixelMapDibVersion;
        made.bitmapInUse = 1;
    } else {
        // The trailing parentheses zero the array, so a new map starts with cleared pixels.
        bytes.reset(new (std::nothrow) uint8_t[size_t(pitch * height)]());
        if (!bytes) return false;
        made.baseAddress = bytes.get();
    }
    made.rowBytes = static_cast<int32_t>(pitch) | kToolboxPixelMapFlag;
    made.bounds = bounds;
    made.pixelSize = static_cast<int16_t>(depth);
    made.direct = depth > 8;
    made.pixelType = made.direct ? kDirectPixelType : 0;
    made.componentCount = static_cast<int16_t>(depth == 8 ? 1 : 3);
    made.componentSize = static_cast<int16_t>(depth == 16 ? 5 : 8);
    // The map keeps the pointer to the table, not a copy, so the caller's table must outlive it.
    // Without one, 8-bit maps use the shared grey table; deeper maps have none.
    made.colorTable = depth == 8 ? (table ? table : ToolboxGetColorTable(kToolboxGreyTableId)) : nullptr;
    made.table = made.colorTable;
    // The old pixels go only now that the new ones exist, which is what leaves the map intact on
    // failure. For a DIB section bytes is empty, so the move below also frees an array left from
    // another depth.
    if (map->bitmap) DeleteObject(map->bitmap);
    *map = made;
    *memory = std::move(bytes);
    return true;
}

// Depth 0 asks for the main device's depth.
int32_t DepthOf(int16_t depth) { return depth == 0 ? MainDeviceDepth() : depth; }

// Pixel reads and writes of the copy, as 0x00RRGGBB (32-bit: as stored).
uint32_t ReadRgb(const ToolboxPixelMap& map, const uint8_t* p) {
    switch (map.pixelSize) {
        case 8: {
            const ToolboxColorTable* t = map.colorTable;
            // An index beyond the table, or a map without one, is read as a grey level: 0x40 gives
            // 0x404040.
            if (!t || *p >= t->count) return uint32_t{*p} * 0x010101u;
            return uint32_t(t->rgb[*p][0] >> 8) << 16 | uint32_t(t->rgb[*p][1] >> 8) << 8 | uint32_t(t->rgb[*p][2] >> 8);
        }
        case 16: {
            // The low byte comes first, with five bits each for red, green and blue from bit 14
            // down.
            const uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8;
            // Repeating the top bits in the low ones stretches five bits to the full range: 31
            // gives 248 | 7 = 255 and 16 gives 128 | 4 = 132.
            auto five = [](uint32_t c) { return (c << 3) | (c >> 2); };
            return five(v >> 10 & 31) << 16 | five(v >> 5 & 31) << 8 | five(v & 31);
        }
        // Red is stored first here, and WriteRgb must keep the same byte order.
        case 24: return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        default: {
            uint32_t v = 0;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
}

// The nearest grey entry of an 8-bit table (the grey table: the level).
uint8_t NearestIndex(const ToolboxColorTable* t, uint32_t rgb) {
    const int32_t r = int32_t(rgb >> 16 & 0xFF), g = int32_t(rgb >> 8 & 0xFF), b = int32_t(rgb & 0xFF);
    // In the grey table the index is the level, so a weighted sum replaces the search. The weights
    // add up to 256, so white stays 255; pure green gives 255 * 151 >> 8 = 150. A missing table is
    // treated as grey.
    if (!t || t->id == kToolboxGreyTableId) return static_cast<uint8_t>((r * 77 + g * 151 + b * 28) >> 8);
    int32_t best = 0, bestDistance = INT32_MAX;
    for (int32_t i = 0; i < t->count; ++i) {
        const int32_t dr = r - (t->rgb[i][0] >> 8), dg = g - (t->rgb[i][1] >> 8), db = b - (t->rgb[i][2] >> 8);
        const int32_t d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index among equally near entries. An empty table
        // gives 0.
        if (d < bestDistance) bestDistance = d, best = i;
    }
    return static_cast<uint8_t>(best);
}

void WriteRgb(const ToolboxPixelMap& map, uint8_t* p, uint32_t rgb) {
    switch (map.pixelSize) {
        case 8: *p = NearestIndex(map.colorTable, rgb); break;
        case 16: {
            // Keeps the top five bits of each channel: 0xFF8040 becomes 31, 16 and 8, packed as
            // 0x7E08 and stored as 08 7E.
            const uint32_t v = (rgb >> 19 & 31) << 10 | (rgb >> 11 & 31) << 5 | (rgb >> 3 & 31);
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v >> 8);
            break;
        }
        case 24:
            p[0] = static_cast<uint8_t>(rgb >> 16);
            p[1] = static_cast<uint8_t>(rgb >> 8);
            p[2] = static_cast<uint8_t>(rgb);
            break;
        default: {
            // The top byte is set to 0xFF because the copy strips it from the colour before
            // calling here.
            const uint32_t v = rgb | 0xFF000000u;
            std::memcpy(p, &v, 4);
        }
    }
}

}  // namespace

// Only the grey table is known; another id gives null. The table is built on the first call and
// stays valid until the program ends, so maps can hold its address.
const ToolboxColorTable* ToolboxGetColorTable(int16_t id) {
    static const ToolboxColorTable grey = MakeGreyTable();
    return id == kToolboxGreyTableId ? &grey : nullptr;
}

void ToolboxCopyColorTable(const ToolboxPixelMap* source, ToolboxPixelMap* destination) {
    if (!source || !destination) return;
    // Both maps then share one table. Equal pointers also let ToolboxCopyPixels move 8-bit pixels
    // without converting them.
    destination->colorTable = source->colorTable;
    destination->table = source->colorTable;
}

int16_t ToolboxNewWorld(ToolboxWorld** out, int16_t depth, const ToolboxRect* bounds, const ToolboxColorTable* table,
                        ToolboxDevice*, uint32_t) {
    if (!out) return kToolboxBadDepth;
    *out = nullptr;
    const int32_t bits = DepthOf(depth);
    if (!bounds || !KnownDepth(bits)) return kToolboxBadDepth;
    auto world = std::unique_ptr<ToolboxWorld>(new (std::nothrow) ToolboxWorld());
    // MakePixels gives no reason for a failure, so empty bounds or too wide a row are answered as
    // out of memory too.
    if (!world || !MakePixels(bits, *bounds, table, &world->own, &world->memory)) return kToolboxOutOfMemory;
    // This points into the world itself, which holds because the world stays at one heap address
    // while its ownership passes to the state.
    world->portPixMap = &world->own;
    world->port.portRect = *bounds;
    world->port.clip = *bounds;
    world->region = ToolboxNewRegion();
    ToolboxRectRegion(world->region, bounds);
    *out = world.get();
    // The move is only a cast until the assignment runs, so world.get() still yields the address
    // for the key.
    Screen().worlds[world.get()] = std::move(world);
    return kToolboxNoError;
}

int16_t ToolboxUpdateWorld(ToolboxWorld** world, int16_t depth, const ToolboxRect* bounds,
                           const ToolboxColorTable* table, ToolboxDevice*, uint32_t) {
    // Counted before the checks, so failed updates are included.
    ++Screen().graphicsLog.updates;
    // The lookup compares addresses only, so a pointer to a world already disposed of is refused
    // without being read.
    ToolboxWorld* w = world ? ToolboxFindWorld(*world) : nullptr;
    const int32_t bits = DepthOf(depth);
    if (!w || !bounds || !KnownDepth(bits)) return kToolboxBadDepth;
    const ToolboxRect& now = w->own.bounds;
    const bool same = w->own.baseAddress && w->own.pixelSize == bits && now.top == bounds->top &&
                      now.left == bounds->left && now.bottom == bounds->bottom && now.right == bounds->right;
    // Our pixels are never purged: the same depth and bounds keep them.
    if (!same && !MakePixels(bits, *bounds, table, &w->own, &w->memory)) return kToolboxOutOfMemory;
    w->portPixMap = &w->own;
    w->port.portRect = *bounds;
    ToolboxRectRegion(w->region, bounds);
    return kToolboxNoError;
}

void ToolboxDisposeWorld(ToolboxWorld* world) {
    auto found = Screen().worlds.find(world);
    if (found == Screen().worlds.end()) return;
    // The current port must not keep pointing at a world about to be freed; with null the port
    // calls work on the screen port.
    if (Screen().port.current == world) Screen().port.current = nullptr;
    // The bitmap and the region are released by hand while the world still exists. Erasing the
    // entry then frees the world and its pixel array.
    if (world->own.bitmap) DeleteObject(world->own.bitmap);
    ToolboxDisposeRegion(world->region);
    Screen().worlds.erase(found);
}

ToolboxPixelMap* ToolboxWorldPixelMap(ToolboxWorld* world) {
    ToolboxWorld* w = ToolboxFindWorld(world);
    return w ? w->portPixMap : nullptr;
}

ToolboxWorld* ToolboxFindWorld(const void* port) {
    if (!port) return nullptr;
    auto found = Screen().worlds.find(port);
    return found == Screen().worlds.end() ? nullptr : found->second.get();
}

void ToolboxGetWorld(void** port, ToolboxDevice** device) {
    if (port) *port = ToolboxCurrentPort();
    // A null current device stands for the main device, so passing null to ToolboxSetWorld selects
    // that one.
    if (device) *device = Screen().currentDevice ? Screen().currentDevice : ToolboxMainDevice();
}

void ToolboxSetWorld(void* port, ToolboxDevice* device) {
    ToolboxSetPort(port);
    Screen().currentDevice = device;
}

// The result is not null: a port that is no world, null included, gives the screen port's one
// shared map.
ToolboxPixelMap* ToolboxPortPixMapOf(const void* port) {
    ToolboxWorld* world = ToolboxFindWorld(port);
    return world && world->portPixMap ? world->portPixMap : &Screen().portPixelMap;
}

ToolboxPixelMap* ToolboxCurrentPixelMap() { return ToolboxPortPixMapOf(ToolboxCurrentPort()); }

void* ToolboxPixelBaseAddress(const ToolboxPixelMap* map) { return map ? map->baseAddress : nullptr; }

bool ToolboxLockPixels(ToolboxPixelMap* map) {
    ++Screen().graphicsLog.locks;
    // Forced failures are used up first, one per call, whatever map was passed.
    if (Screen().failLocks > 0) {
        --Screen().failLocks;
        ++Screen().graphicsLog.failedLocks;
        return false;
    }
    if (!map || !map->baseAddress) return false;
    // A flag, not a count: one unlock undoes several locks.
    map->locked = true;
    return true;
}

void ToolboxUnlockPixels(ToolboxPixelMap* map) {
    if (map) map->locked = false;
}

void ToolboxPreparePixelMap(ToolboxPixelMap*) {}

// The new map has no pixels yet, and the state owns it until ToolboxDisposePixelMap. Memory
// assigned to it as its pixels is not freed with it.
ToolboxPixelMap* ToolboxNewPixelMap() {
    if (!Fits(sizeof(ToolboxPixelMap))) return nullptr;
    auto map = std::unique_ptr<ToolboxPixelMap>(new (std::nothrow) ToolboxPixelMap());
    if (!map) return nullptr;
    ToolboxPixelMap* made = map.get();
    Screen().pixelMaps[made] = std::move(map);
    return made;
}

// Erases only maps made by ToolboxNewPixelMap. The map inside a world is not in this list, so
// passing it changes nothing.
void ToolboxDisposePixelMap(ToolboxPixelMap* map) { Screen().pixelMaps.erase(map); }

void* ToolboxNewPixelMemory(int32_t bytes) {
    if (bytes <= 0 || !Fits(bytes)) return nullptr;
    // The block is zeroed and belongs to the caller, who must return it through
    // ToolboxDisposePixelMemory, as it was allocated as a byte array.
    return new (std::nothrow) uint8_t[size_t(bytes)]();
}

void ToolboxDisposePixelMemory(void* memory) { delete[] static_cast<uint8_t*>(memory); }

// Changes the port rectangle only, keeping its top left corner; the pixel map and its bounds stay
// as they were.
void ToolboxPortSize(int16_t width, int16_t height) {
    ToolboxWorld* world = ToolboxFindWorld(ToolboxCurrentPort());
    ToolboxRect& rect = world ? world->port.portRect : Screen().screenPort.portRect;
    rect.right = static_cast<int16_t>(rect.left + width);
    rect.bottom = static_cast<int16_t>(rect.top + height);
}

void ToolboxMovePortTo(int16_t left, int16_t top) {
    ToolboxWorld* world = ToolboxFindWorld(ToolboxCurrentPort());
    ToolboxRect& rect = world ? world->port.portRect : Screen().screenPort.portRect;
    // Passes the distance, not the target, so the size is kept: moving a rectangle from left 10 to
    // 30 shifts both sides by 20.
    ToolboxOffsetRect(&rect, static_cast<int16_t>(left - rect.left), static_cast<int16_t>(top - rect.top));
}

void ToolboxSetRect(ToolboxRect* rect, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    // The fields run top, left, bottom, right, unlike the parameters.
    if (rect) *rect = ToolboxRect{top, left, bottom, right};
}

void ToolboxRectRegion(ToolboxRegion* region, const ToolboxRect* rect) {
    if (!region || !rect) return;
    // Replaces the whole region with one outline of four corners, clockwise from the top left. The
    // offset is cleared below so that an earlier shift does not move the new outline.
    region->outlines = {{ToolboxPoint{rect->top, rect->left}, ToolboxPoint{rect->top, rect->right},
                         ToolboxPoint{rect->bottom, rect->right}, ToolboxPoint{rect->bottom, rect->left}}};
    region->dh = region->dv = 0;
}

// Walks the destination pixels and fetches the nearest source pixel for each, so enlarging repeats
// pixels and shrinking skips some. The unnamed mode parameter has no effect: pixels are replaced.
void ToolboxCopyPixels(const ToolboxPixelMap* source, ToolboxPixelMap* destination, const ToolboxRect* sourceRect,
                       const ToolboxRect* destinationRect, int16_t, const ToolboxRegion* mask) {
    ++Screen().graphicsLog.copies;
    if (!source || !destination || !sourceRect || !destinationRect || !source->baseAddress ||
        !destination->baseAddress)
        return;
    const int32_t sw = sourceRect->right - sourceRect->left, sh = sourceRect->bottom - sourceRect->top;
    const int32_t dw = destinationRect->right - destinationRect->left;
    const int32_t dh = destinationRect->bottom - destinationRect->top;
    // dw and dh are divisors below, so empty rectangles must leave here.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    // The written area: the destination rectangle within the bounds (and the mask).
    ToolboxRect area = destination->bounds;
    area.left = std::max(area.left, destinationRect->left);
    area.top = std::max(area.top, destinationRect->top);
    area.right = std::min(area.right, destinationRect->right);
    area.bottom = std::min(area.bottom, destinationRect->bottom);
    if (mask) {
        // Only the bounding box of the mask limits the copy, not its outline.
        const ToolboxRect m = ToolboxRegionBounds(mask);
        area.left = std::max(area.left, m.left);
        area.top = std::max(area.top, m.top);
        area.right = std::min(area.right, m.right);
        area.bottom = std::min(area.bottom, m.bottom);
    }
    const int32_t sourceBytes = std::max<int32_t>(source->pixelSize / 8, 1);
    const int32_t destinationBytes = std::max<int32_t>(destination->pixelSize / 8, 1);
    // The mask strips the flag that MakePixels stores in rowBytes, leaving the pitch in bytes.
    const int32_t sourcePitch = source->rowBytes & kToolboxRowBytesMask;
    const int32_t destinationPitch = destination->rowBytes & kToolboxRowBytesMask;
    // Pixels can be moved unchanged when the depths agree, but 8-bit indexes mean the same colour
    // only with the same table.
    const bool same = source->pixelSize == destination->pixelSize &&
                      (source->pixelSize != 8 || source->colorTable == destination->colorTable);
    for (int32_t y = area.top; y < area.bottom; ++y) {
        // With 4 source rows over 8 destination rows, row 5 reads 5 * 4 / 8 = 2. The 64-bit
        // product cannot overflow, and clipping keeps the offset between 0 and dh - 1.
        const int32_t sy = sourceRect->top + int32_t(int64_t{y - destinationRect->top} * sh / dh);
        // Where the source rectangle reaches outside its map, the destination pixels keep their
        // old content.
        if (sy < source->bounds.top || sy >= source->bounds.bottom) continue;
        const auto* sourceRow = static_cast<const uint8_t*>(source->baseAddress) +
                                int64_t{sy - source->bounds.top} * sourcePitch;
        auto* destinationRow = static_cast<uint8_t*>(destination->baseAddress) +
                               int64_t{y - destination->bounds.top} * destinationPitch;
        for (int32_t x = area.left; x < area.right; ++x) {
            const int32_t sx = sourceRect->left + int32_t(int64_t{x - destinationRect->left} * sw / dw);
            if (sx < source->bounds.left || sx >= source->bounds.right) continue;
            const uint8_t* s = sourceRow + int64_t{sx - source->bounds.left} * sourceBytes;
            uint8_t* d = destinationRow + int64_t{x - destination->bounds.left} * destinationBytes;
            // An unchanged move keeps the top byte of 32-bit pixels; the conversion masks it off
            // and WriteRgb sets its own.
            if (same) std::memcpy(d, s, size_t(sourceBytes));
            else WriteRgb(*destination, d, ReadRgb(*source, s) & 0xFFFFFFu);
        }
    }
}

void ToolboxPrepareCopy() {}
void ToolboxSetCopyHint(int32_t, int32_t, int32_t, int32_t) {}

namespace {

void ColourOfCode(int32_t code, uint16_t rgb[3]) {
    struct Code {
        int32_t code;
        uint16_t r, g, b;
    };
    static constexpr Code kCodes[] = {{30, 0xFFFF, 0xFFFF, 0xFFFF}, {205, 0xFFFF, 0, 0},   {341, 0, 0xFFFF, 0},
                                      {409, 0, 0, 0xFFFF},          {273, 0, 0xFFFF, 0xFFFF}, {137, 0xFFFF, 0, 0xFFFF},
                                      {69, 0xFFFF, 0xFFFF, 0}};
    // Black is set first and remains for a code that is not in the table.
    rgb[0] = rgb[1] = rgb[2] = 0;
    for (const Code& c : kCodes)
        if (c.code == code) rgb[0] = c.r, rgb[1] = c.g, rgb[2] = c.b;
}

}  // namespace

void ToolboxForeColorCode(int32_t code) {
    uint16_t rgb[3];
    ColourOfCode(code, rgb);
    ToolboxForeColor(rgb[0], rgb[1], rgb[2]);
}

void ToolboxBackColorCode(int32_t code) {
    uint16_t rgb[3];
    ColourOfCode(code, rgb);
    ToolboxBackColor(rgb[0], rgb[1], rgb[2]);
}

// The next count calls of ToolboxLockPixels fail, after which locking works normally again.
void ToolboxFailPixelLocks(int32_t count) { Screen().failLocks = count; }
// Returns a copy, so a test can keep it and compare it with a later one.
ToolboxGraphicsLog ToolboxGraphicsCalls() { return Screen().graphicsLog; }
