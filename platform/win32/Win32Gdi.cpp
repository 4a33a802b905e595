/*
 * Draws into ordinary memory in place of a graphics device. Bitmaps, windows and pixel data that a
 * caller describes are each turned into a Surface, a borrowed view that hides row order and depth;
 * copies, fills and single pixels then go through ReadRaw and WriteRaw, by way of 0x00RRGGBB where
 * layouts differ. The state behind Win32Gdi() owns bitmaps, brushes and memory contexts, whose
 * handles are their addresses and are looked up before use. A bitmap can be selected into one
 * memory context at a time and cannot be deleted until it is released. Views must not outlive the
 * call that makes them, because deleting a bitmap or resizing a window surface frees the pixels.
 */
#include "platform/win32/Win32Gdi.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "platform/win32/Win32DrawDib.h"
#include "platform/win32/Win32GdiState.h"
#include "platform/win32/Win32GdiTesting.h"
#include "platform/win32/Win32Screen.h"
#include "platform/win32/Win32ScreenTesting.h"
#include "platform/win32/Win32State.h"
#include "platform/win32/Win32Window.h"

namespace {

// Red, green and blue in that order, as in every masks array here: five bits each, with the top
// bit unused.
constexpr uint32_t kDefault16Masks[3] = {0x7C00, 0x03E0, 0x001F};
constexpr uint32_t kDefault32Masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
constexpr uint32_t kInfoHeaderSize = 40;

// A view of pixels that a copy reads or writes.
struct Surface {
    uint8_t* top = nullptr;  // displayed row 0
    // Negative for a bottom-up image, whose top row lies last in memory. Row y is at top + step *
    // y in both orders.
    int64_t step = 0;        // bytes from a displayed row to the one below
    int32_t width = 0;
    int32_t height = 0;
    uint32_t bits = 0;
    uint32_t masks[3] = {};
    // Borrowed from the bitmap or from the caller's BITMAPINFO, and used only at depths up to 8
    // bits.
    const RGBQUAD* colours = nullptr;
    uint32_t colourCount = 0;

    bool Contains(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // True when raw values can be copied unconverted. Depths below 16 never qualify, because the
    // same index can mean different colours in two tables.
    bool SameLayout(const Surface& o) const {
        return bits >= 16 && bits == o.bits && std::equal(std::begin(masks), std::end(masks), std::begin(o.masks));
    }
};

// Rows are padded to a multiple of four bytes. Three 24-bit pixels take 72 bits: (72 + 31) / 32 =
// 3 words, so 12 bytes with 9 of them used.
uint64_t RowPitch(uint32_t bits, int64_t width) { return ((uint64_t(bits) * uint64_t(width) + 31) / 32) * 4; }

bool SupportedDepth(uint32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The raw value is a table index up to 8 bits and a masked pixel above. Nothing is checked here:
// the caller must keep x and y inside the surface.
uint32_t ReadRaw(const Surface& s, int32_t x, int32_t y) {
    const uint8_t* row = s.top + s.step * y;
    switch (s.bits) {
        case 32: {
            uint32_t v;
            // memcpy, because a row in caller memory need not be aligned for a 32-bit load.
            std::memcpy(&v, row + size_t(x) * 4, 4);
            return v;
        }
        case 24: {
            const uint8_t* p = row + size_t(x) * 3;
            return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
        }
        case 16: {
            uint16_t v;
            std::memcpy(&v, row + size_t(x) * 2, 2);
            return v;
        }
        case 8: return row[x];
        // The left pixel of a pair is in the high half: byte 0xA5 holds 0xA at even x and 5 at odd
        // x. One-bit pixels likewise start at the top bit.
        case 4: return (row[x / 2] >> ((x & 1) ? 0 : 4)) & 0xF;
        default: return (row[x / 8] >> (7 - (x & 7))) & 1;
    }
}

// The counterpart of ReadRaw, with the same packing and the same demand on x and y.
void WriteRaw(const Surface& s, int32_t x, int32_t y, uint32_t v) {
    uint8_t* row = s.top + s.step * y;
    switch (s.bits) {
        case 32: std::memcpy(row + size_t(x) * 4, &v, 4); break;
        case 24: {
            uint8_t* p = row + size_t(x) * 3;
            p[0] = uint8_t(v);
            p[1] = uint8_t(v >> 8);
            p[2] = uint8_t(v >> 16);
            break;
        }
        case 16: {
            const uint16_t w = uint16_t(v);
            std::memcpy(row + size_t(x) * 2, &w, 2);
            break;
        }
        case 8: row[x] = uint8_t(v); break;
        case 4: {
            const int shift = (x & 1) ? 0 : 4;
            // Two pixels share the byte, so the other half is kept: writing 3 at even x into 0xA5
            // gives 0x35.
            row[x / 2] = uint8_t((row[x / 2] & ~(0xFu << shift)) | ((v & 0xF) << shift));
            break;
        }
        default: {
            const int shift = 7 - (x & 7);
            row[x / 8] = uint8_t((row[x / 8] & ~(1u << shift)) | ((v & 1) << shift));
            break;
        }
    }
}

// A channel of a masked pixel widened to 8 bits: its bits at the top, the
// low bits zero (a 5-bit 31 reads as 248).
uint32_t ChannelTo8(uint32_t raw, uint32_t mask) {
    // An empty mask has no lowest bit; countr_zero would give 32, and shifting a 32-bit value by
    // that is undefined.
    if (!mask) return 0;
    const int low = std::countr_zero(mask);
    const int count = std::popcount(mask);
    const uint32_t v = (raw & mask) >> low;
    // Channels wider than 8 bits lose their low bits: a 10-bit 1023 becomes 255.
    return count >= 8 ? v >> (count - 8) : v << (8 - count);
}

// The reverse of ChannelTo8. A narrow field drops the low bits: 207 in five bits is stored as 25
// and reads back as 200.
uint32_t ChannelFrom8(uint32_t v, uint32_t mask) {
    if (!mask) return 0;
    const int low = std::countr_zero(mask);
    const int count = std::popcount(mask);
    const uint32_t field = count >= 8 ? v << (count - 8) : v >> (8 - count);
    return (field << low) & mask;
}

// Pixel value <-> 0x00RRGGBB.
uint32_t ToRgb(const Surface& s, uint32_t raw) {
    if (s.bits <= 8) {
        // A pixel may hold an index beyond a short colour table; it reads as black and not as
        // memory past the table.
        if (raw >= s.colourCount) return 0;
        const RGBQUAD& q = s.colours[raw];
        return (uint32_t{q.rgbRed} << 16) | (uint32_t{q.rgbGreen} << 8) | q.rgbBlue;
    }
    return (ChannelTo8(raw, s.masks[0]) << 16) | (ChannelTo8(raw, s.masks[1]) << 8) | ChannelTo8(raw, s.masks[2]);
}

// Packs the channels for masked pixels. At palette depths it searches the whole table for the
// smallest squared distance; the first of equal entries wins, and an empty table gives index 0.
uint32_t FromRgb(const Surface& s, uint32_t rgb) {
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    if (s.bits <= 8) {
        uint32_t best = 0;
        int64_t bestDistance = INT64_MAX;
        for (uint32_t i = 0; i < s.colourCount; ++i) {
            const RGBQUAD& q = s.colours[i];
            // Signed 64-bit differences, so that 0 - 255 is -255 and does not wrap.
            const int64_t dr = int64_t{q.rgbRed} - r, dg = int64_t{q.rgbGreen} - g, db = int64_t{q.rgbBlue} - b;
            const int64_t d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) bestDistance = d, best = i;
        }
        return best;
    }
    return ChannelFrom8(r, s.masks[0]) | ChannelFrom8(g, s.masks[1]) | ChannelFrom8(b, s.masks[2]);
}

// The view points into the bitmap's own memory and colour table, so it holds only while the bitmap
// exists.
Surface BitmapSurface(Win32Bitmap& b) {
    Surface s;
    s.width = b.width;
    s.height = b.height;
    s.bits = b.bits;
    s.step = b.topDown ? int64_t{b.pitch} : -int64_t{b.pitch};
    // For a bottom-up bitmap of three rows with pitch 8, the displayed top row starts at byte 16
    // and step is -8.
    s.top = b.topDown ? b.memory.get() : b.memory.get() + size_t(b.pitch) * size_t(b.height - 1);
    std::copy(std::begin(b.masks), std::end(b.masks), s.masks);
    s.colours = b.colours.data();
    s.colourCount = uint32_t(b.colours.size());
    return s;
}

// Masks of a layout given as bit counts, red highest.
void LayoutMasks(const int32_t layout[3], uint32_t masks[3]) {
    const int32_t r = layout[0], g = layout[1], b = layout[2];
    // The counts 5, 6, 5 give 0xF800, 0x07E0 and 0x001F.
    masks[0] = ((1u << r) - 1) << (g + b);
    masks[1] = ((1u << g) - 1) << b;
    masks[2] = (1u << b) - 1;
}

// Takes one forced failure from the counter, if there is one left.
bool TakeFailure(uint32_t& counter) {
    if (counter == 0) return false;
    --counter;
    return true;
}

// Compares addresses without following dc, so a stale handle can be tested as well.
bool IsWindowContext(HDC dc) {
    for (const auto& c : Win32CurrentState().screen.contexts)
        if (c.get() == dc) return true;
    return false;
}

bool IsMemoryContext(HDC dc) { return dc && Win32Gdi().memoryContexts.count(dc) != 0; }

Win32Bitmap* FindBitmap(const void* object) {
    if (!object) return nullptr;
    // The stock bitmap is a member of the state and not in the map, so it needs its own test.
    if (object == &Win32Gdi().stock) return &Win32Gdi().stock;
    const auto it = Win32Gdi().bitmaps.find(object);
    return it == Win32Gdi().bitmaps.end() ? nullptr : it->second.get();
}

// The window's surface at the window's current client size (the screen's
// size for null); its pixels are cleared when the size changes.
Win32WindowSurface* WindowSurface(HWND window) {
    int32_t width, height;
    if (window) {
        RECT client;
        if (!GetClientRect(window, &client)) return nullptr;
        width = client.right - client.left;
        height = client.bottom - client.top;
    } else {
        width = GetSystemMetrics(SM_CXSCREEN);
        height = GetSystemMetrics(SM_CYSCREEN);
    }
    // A window without client area has no surface. The size is worked out in 64 bits, so the limit
    // is tested on the true product.
    if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) * 4 > kWin32MaxBitmapBytes) return nullptr;
    // Makes the entry on first use; the null key is the screen's.
    Win32WindowSurface& s = Win32Gdi().surfaces[window];
    if (s.width != width || s.height != height) {
        s.width = width;
        s.height = height;
        // This may move the pixels, so a view taken at the old size must not be used afterwards.
        s.pixels.assign(size_t(width) * size_t(height), 0);
    }
    return &s;
}

// Window pixels are 32-bit values in 0x00RRGGBB form, top row first and without padding.
Surface FromWindowSurface(Win32WindowSurface& w) {
    Surface s;
    s.top = reinterpret_cast<uint8_t*>(w.pixels.data());
    s.step = int64_t{w.width} * 4;
    s.width = w.width;
    s.height = w.height;
    s.bits = 32;
    std::copy(std::begin(kDefault32Masks), std::end(kDefault32Masks), s.masks);
    return s;
}

// The target of a drawing call: the selected bitmap for a memory context, the window's surface for
// a window context. The latter is fetched anew each time and so follows the current client size.
// On failure out is left alone.
bool ContextSurface(HDC dc, Surface* out) {
    if (!dc) return false;
    if (IsMemoryContext(dc)) {
        if (!dc->bitmap) return false;
        *out = BitmapSurface(*dc->bitmap);
        return true;
    }
    if (!IsWindowContext(dc)) return false;
    Win32WindowSurface* w = WindowSurface(dc->window);
    if (!w) return false;
    *out = FromWindowSurface(*w);
    return true;
}

// A view of caller memory that info describes; false for a layout that is
// not provided.
bool InfoSurface(const BITMAPINFO* info, const void* bits, Surface* out) {
    if (!info || !bits) return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // INT32_MIN is refused because its negation, needed for the row count below, does not fit 32
    // bits.
    if (h.biSize < kInfoHeaderSize || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN ||
        !SupportedDepth(h.biBitCount))
        return false;
    const bool masked = h.biCompression == BI_BITFIELDS;
    if (h.biCompression != BI_RGB && !(masked && (h.biBitCount == 16 || h.biBitCount == 32))) return false;
    const int32_t height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const uint64_t pitch = RowPitch(h.biBitCount, h.biWidth);
    // Tested before the size is used to compute the address of the last row.
    if (pitch * uint64_t(height) > kWin32MaxBitmapBytes) return false;
    // What follows the header depends on the format: three masks, a colour table or nothing that
    // is read. biSize gives its place, so longer headers work too.
    const uint8_t* tail = reinterpret_cast<const uint8_t*>(info) + h.biSize;
    Surface s;
    s.width = h.biWidth;
    s.height = height;
    s.bits = h.biBitCount;
    uint8_t* memory = static_cast<uint8_t*>(const_cast<void*>(bits));  // read only
    s.step = h.biHeight < 0 ? int64_t(pitch) : -int64_t(pitch);
    s.top = h.biHeight < 0 ? memory : memory + pitch * uint64_t(height - 1);
    if (masked) {
        std::memcpy(s.masks, tail, sizeof s.masks);
    } else if (h.biBitCount == 16) {
        std::copy(std::begin(kDefault16Masks), std::end(kDefault16Masks), s.masks);
    } else if (h.biBitCount >= 24) {
        std::copy(std::begin(kDefault32Masks), std::end(kDefault32Masks), s.masks);
    } else {
        const uint32_t full = 1u << h.biBitCount;
        // Zero means a full table, and larger counts are cut: a 4-bit image that claims 300
        // colours gets 16.
        s.colourCount = h.biClrUsed ? std::min(h.biClrUsed, full) : full;
        s.colours = reinterpret_cast<const RGBQUAD*>(tail);
    }
    *out = s;
    return true;
}

// Nearest-pixel copy of a source rectangle onto a destination rectangle,
// visiting only the destination pixels inside the destination surface.
bool Transfer(const Surface& d, int32_t x, int32_t y, int32_t w, int32_t h, const Surface& s, int32_t sx, int32_t sy,
              int32_t sw, int32_t sh) {
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return false;
    const bool raw = d.SameLayout(s);
    // Clips before the loop, so large off-surface areas cost nothing. For columns, x = -5 and w =
    // 20 on a surface 10 wide give i from 5 to 14, which land on 0 to 9.
    const int64_t firstRow = std::max<int64_t>(0, -int64_t{y}), endRow = std::min<int64_t>(h, int64_t{d.height} - y);
    const int64_t firstCol = std::max<int64_t>(0, -int64_t{x}), endCol = std::min<int64_t>(w, int64_t{d.width} - x);
    for (int64_t j = firstRow; j < endRow; ++j) {
        // Scales by integer division in 64 bits. Two source rows onto four destination rows read
        // 0, 0, 1, 1.
        const int64_t sourceRow = sy + j * sh / h;
        // Destination pixels whose source lies outside keep their old value; the copy still counts
        // as done.
        if (sourceRow < 0 || sourceRow >= s.height) continue;
        for (int64_t i = firstCol; i < endCol; ++i) {
            const int64_t sourceCol = sx + i * sw / w;
            if (sourceCol < 0 || sourceCol >= s.width) continue;
            const uint32_t v = ReadRaw(s, int32_t(sourceCol), int32_t(sourceRow));
            WriteRaw(d, int32_t(x + i), int32_t(y + j), raw ? v : FromRgb(d, ToRgb(s, v)));
        }
    }
    return true;
}

// A COLORREF has red in its lowest byte and blue in the third, the reverse of 0x00RRGGBB, so pure
// red 0xFF0000 becomes 0x0000FF.
COLORREF RgbToColorRef(uint32_t rgb) { return RGB(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)); }
uint32_t ColorRefToRgb(COLORREF c) {
    return (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c);
}

// Pixel memory for a bitmap; null past the limit or when memory runs out.
std::unique_ptr<uint8_t[]> NewPixels(uint64_t bytes) {
    // The forced failure is tested last, so a request refused for its size does not use one up.
    if (bytes == 0 || bytes > kWin32MaxBitmapBytes || TakeFailure(Win32Gdi().failBitmaps)) return nullptr;
    // The trailing parentheses zero the memory, so new bitmaps start with every pixel 0.
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size_t(bytes)]());
}

// Hands the bitmap over to the state. The object itself stays where it is when its pointer moves,
// so its address serves as the handle until DeleteObject.
HBITMAP Keep(std::unique_ptr<Win32Bitmap> b) {
    HBITMAP handle = b.get();
    Win32Gdi().bitmaps.emplace(handle, std::move(b));
    return handle;
}

}  // namespace

// The bitmap that each new memory context starts with: one pixel of one bit, black, with the
// four-byte row that RowPitch gives for it.
Win32GdiState::Win32GdiState() {
    stock.width = stock.height = 1;
    stock.bits = 1;
    stock.pitch = 4;
    stock.memory.reset(new uint8_t[4]());
    stock.colours = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
}

HBITMAP CreateDIBSection(HDC context, const BITMAPINFO* info, uint32_t usage, void** bits, void* section,
                         uint32_t offset) {
    // Cleared first, so that every later failure leaves the caller with a null pointer.
    if (bits) *bits = nullptr;
    if ((context && !IsMemoryContext(context) && !IsWindowContext(context)) || usage != DIB_RGB_COLORS || section ||
        offset || !bits)
        return nullptr;
    Surface layout;
    // Any non-null address describes the layout; no pixel is read.
    if (!InfoSurface(info, info, &layout) || info->bmiHeader.biPlanes != 1) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    auto b = std::make_unique<Win32Bitmap>();
    b->width = layout.width;
    b->height = layout.height;
    b->topDown = h.biHeight < 0;
    b->bits = h.biBitCount;
    b->pitch = uint32_t(RowPitch(h.biBitCount, h.biWidth));
    b->memory = NewPixels(uint64_t{b->pitch} * uint64_t(b->height));
    if (!b->memory) return nullptr;
    std::copy(std::begin(layout.masks), std::end(layout.masks), b->masks);
    // The colours are copied, so the caller's info may go away after the call.
    b->colours.assign(layout.colours, layout.colours + layout.colourCount);
    b->section = true;
    b->header = h;
    // Only the basic header is kept, whatever longer one the caller passed, so the size reported
    // later by GetObjectA must say so.
    b->header.biSize = kInfoHeaderSize;
    b->header.biSizeImage = b->pitch * uint32_t(b->height);
    *bits = b->memory.get();
    // The address stored in bits belongs to the bitmap and ends with it; the caller must not free
    // it.
    return Keep(std::move(b));
}

HBITMAP CreateCompatibleBitmap(HDC context, int32_t width, int32_t height) {
    if (!context || (!IsMemoryContext(context) && !IsWindowContext(context)) || width <= 0 || height <= 0)
        return nullptr;
    int32_t bits = Win32CurrentState().screen.bits;
    // Any other screen depth, such as 4, gets 32-bit bitmaps.
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) bits = 32;
    auto b = std::make_unique<Win32Bitmap>();
    b->width = width;
    b->height = height;
    b->topDown = true;
    b->bits = uint16_t(bits);
    const uint64_t pitch = RowPitch(uint32_t(bits), width);
    // Must come before the pitch is narrowed to 32 bits.
    if (pitch * uint64_t(height) > kWin32MaxBitmapBytes) return nullptr;
    b->pitch = uint32_t(pitch);
    b->memory = NewPixels(pitch * uint64_t(height));
    if (!b->memory) return nullptr;
    if (bits == 16) {
        // The layout is fixed at creation; a later Win32SetScreen16BitLayout does not change
        // existing bitmaps.
        LayoutMasks(Win32Gdi().screenLayout, b->masks);
    } else if (bits == 8) {
        // An 8-bit screen's bitmaps hold a grey ramp.
        for (uint32_t i = 0; i < 256; ++i) b->colours.push_back(RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0});
    } else {
        std::copy(std::begin(kDefault32Masks), std::end(kDefault32Masks), b->masks);
    }
    return Keep(std::move(b));
}

HDC CreateCompatibleDC(HDC context) {
    if (context && !IsMemoryContext(context) && !IsWindowContext(context)) return nullptr;
    if (TakeFailure(Win32Gdi().failMemoryDCs)) return nullptr;
    auto dc = std::make_unique<Win32DeviceContext>();
    dc->memory = true;
    // A memory context always has a bitmap, so the first SelectObject has one to return and the
    // caller can put it back before DeleteDC.
    dc->bitmap = &Win32Gdi().stock;
    HDC handle = dc.get();
    Win32Gdi().memoryContexts.emplace(handle, std::move(dc));
    return handle;
}

HDC GetWindowDC(HWND window) { return GetDC(window); }

HGDIOBJ SelectObject(HDC context, HGDIOBJ object) {
    Win32Bitmap* b = FindBitmap(object);
    if (!IsMemoryContext(context) || !b) return nullptr;
    Win32Bitmap* const stock = &Win32Gdi().stock;
    // A bitmap belongs to one context at a time; selecting it again into its own is allowed. The
    // stock bitmap is shared and carries no mark.
    if (b != stock && b->selectedInto && b->selectedInto != context) return nullptr;
    Win32Bitmap* previous = context->bitmap;
    // Releasing the old bitmap must come before marking the new one. When both are the same, the
    // other order would leave a selected bitmap unmarked, and DeleteObject would free it under the
    // context.
    if (previous && previous != stock) previous->selectedInto = nullptr;
    if (b != stock) b->selectedInto = context;
    context->bitmap = b;
    return previous;
}

bool DeleteDC(HDC context) {
    if (!IsMemoryContext(context)) return false;
    // The bitmap outlives the context. Without this release it would point to a deleted context
    // and could not be deleted any more.
    if (context->bitmap && context->bitmap != &Win32Gdi().stock) context->bitmap->selectedInto = nullptr;
    Win32Gdi().memoryContexts.erase(context);
    return true;
}

namespace {

bool DeleteBitmap(Win32Bitmap* b) {
    if (b == &Win32Gdi().stock) return true;
    // The context still holds a pointer to the bitmap, so it must be deselected first, by
    // SelectObject or DeleteDC.
    if (b->selectedInto) return false;
    Win32Gdi().bitmaps.erase(b);
    return true;
}

}  // namespace

bool DeleteObject(HGDIOBJ object) {
    // Each kind of GDI object deletes its own handles (brushes join here).
    if (Win32Bitmap* b = FindBitmap(object)) return DeleteBitmap(b);
    // The count of erased entries is the answer, so an unknown handle gives false.
    return Win32Gdi().brushes.erase(object) != 0;
}

int32_t GetObjectA(HGDIOBJ object, int32_t size, void* out) {
    Win32Bitmap* b = FindBitmap(object);
    if (!b) return 0;
    constexpr int32_t kBitmapSize = sizeof(BITMAP), kSectionSize = sizeof(DIBSECTION);
    // Without a buffer the call only tells the size to provide.
    if (!out) return b->section ? kSectionSize : kBitmapSize;
    if (size < kBitmapSize) return 0;
    DIBSECTION record;
    record.dsBm.bmType = 0;
    record.dsBm.bmWidth = b->width;
    record.dsBm.bmHeight = b->height;
    record.dsBm.bmWidthBytes = int32_t(b->pitch);
    record.dsBm.bmPlanes = 1;
    record.dsBm.bmBitsPixel = b->bits;
    // Only a section gives its pixel address away; other bitmaps report null.
    record.dsBm.bmBits = b->section ? b->memory.get() : nullptr;
    // A section asked with room for a BITMAP alone gets just that part, from the copy below.
    if (b->section && size >= kSectionSize) {
        record.dsBmih = b->header;
        if (b->header.biCompression == BI_BITFIELDS) std::copy(std::begin(b->masks), std::end(b->masks), record.dsBitfields);
        std::memcpy(out, &record, sizeof record);
        return kSectionSize;
    }
    std::memcpy(out, &record.dsBm, sizeof record.dsBm);
    return kBitmapSize;
}

bool BitBlt(HDC destination, int32_t x, int32_t y, int32_t width, int32_t height, HDC source, int32_t sourceX,
            int32_t sourceY, uint32_t operation) {
    // With equal sizes the scaling in Transfer maps each pixel to itself.
    return StretchBlt(destination, x, y, width, height, source, sourceX, sourceY, width, height, operation);
}

bool StretchBlt(HDC destination, int32_t x, int32_t y, int32_t width, int32_t height, HDC source, int32_t sourceX,
                int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, uint32_t operation) {
    Surface d, s;
    if (operation != SRCCOPY || !ContextSurface(destination, &d) || !ContextSurface(source, &s)) return false;
    return Transfer(d, x, y, width, height, s, sourceX, sourceY, sourceWidth, sourceHeight);
}

bool Win32StretchPixels(HDC context, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX,
                        int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, const void* bits,
                        const BITMAPINFO* info, bool bottomLeftOrigin) {
    Surface d, s;
    if (!ContextSurface(context, &d) || !InfoSurface(info, bits, &s)) return false;
    // A bottom-up image counts sourceY from its lowest row, while a Surface counts from the top.
    // Of 100 rows, 20 taken from sourceY 10 start at displayed row 100 - 10 - 20 = 70. The clamp
    // keeps extreme arguments within 32 bits.
    if (bottomLeftOrigin && info->bmiHeader.biHeight > 0)
        sourceY = int32_t(std::clamp<int64_t>(int64_t{s.height} - sourceY - sourceHeight, INT32_MIN, INT32_MAX));
    return Transfer(d, x, y, width, height, s, sourceX, sourceY, sourceWidth, sourceHeight);
}

int32_t StretchDIBits(HDC context, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX,
                      int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, const void* bits,
                      const BITMAPINFO* info, uint32_t usage, uint32_t operation) {
    if (usage != DIB_RGB_COLORS || operation != SRCCOPY) return 0;
    // Reports the source rows asked for, even when clipping left fewer or none to draw.
    return Win32StretchPixels(context, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight, bits, info,
                              true)
               ? sourceHeight
               : 0;
}

int32_t GetDIBits(HDC context, HBITMAP bitmap, uint32_t first, uint32_t count, void* bits, BITMAPINFO* info,
                  uint32_t usage) {
    Win32Bitmap* b = FindBitmap(bitmap);
    if (!context || (!IsMemoryContext(context) && !IsWindowContext(context)) || !b || !info ||
        usage != DIB_RGB_COLORS)
        return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    // Without bits this is a query: it fills in the header so that the caller can allocate
    // biSizeImage bytes and call again. A biBitCount of 0 takes the bitmap's own depth.
    if (!bits) {
        if (h.biSize < kInfoHeaderSize) return 0;
        if (h.biBitCount == 0) h.biBitCount = b->bits;
        h.biWidth = b->width;
        h.biHeight = b->height;
        h.biPlanes = 1;
        h.biCompression = BI_RGB;
        h.biSizeImage = uint32_t(RowPitch(h.biBitCount, b->width) * uint64_t(b->height));
        return 1;
    }
    Surface out;
    // Rows are copied one to one, so the widths must agree; palette formats are not written.
    if (h.biBitCount < 16 || !InfoSurface(info, bits, &out) || out.width != b->width) return 0;
    const Surface in = BitmapSurface(*b);
    const bool bottomUp = h.biHeight > 0;
    const int64_t rows = std::min<int64_t>(out.height, in.height);
    // The sign is dropped because lines are laid out upwards from the start of bits in either
    // order.
    const int64_t pitch = out.step < 0 ? -out.step : out.step;
    int32_t copied = 0;
    for (int64_t k = 0; k < count && first + k < rows; ++k) {
        const int64_t scan = first + k;
        const int32_t sourceRow = int32_t(bottomUp ? in.height - 1 - scan : scan);
        // Scan line `first` lands at the start of bits, later ones after it.
        Surface row = out;
        // Moves the view so that the line is its row 0, which means that bits needs room only for
        // the lines asked for.
        row.top = static_cast<uint8_t*>(bits) + pitch * k;
        for (int32_t x = 0; x < in.width; ++x) {
            const uint32_t v = ReadRaw(in, x, sourceRow);
            WriteRaw(row, x, 0, out.SameLayout(in) ? v : FromRgb(out, ToRgb(in, v)));
        }
        ++copied;
    }
    return copied;
}

COLORREF GetPixel(HDC context, int32_t x, int32_t y) {
    Surface s;
    if (!ContextSurface(context, &s) || !s.Contains(x, y)) return CLR_INVALID;
    return RgbToColorRef(ToRgb(s, ReadRaw(s, x, y)));
}

COLORREF SetPixel(HDC context, int32_t x, int32_t y, COLORREF colour) {
    Surface s;
    if (!ContextSurface(context, &s) || !s.Contains(x, y)) return CLR_INVALID;
    const uint32_t raw = FromRgb(s, ColorRefToRgb(colour));
    WriteRaw(s, x, y, raw);
    // Returns the colour as stored, which may differ from the one given: red 255 in a 5-bit
    // channel comes back as 248.
    return RgbToColorRef(ToRgb(s, raw));
}

int32_t GetStretchBltMode(HDC context) {
    if (!context || (!IsMemoryContext(context) && !IsWindowContext(context))) return 0;
    return context->stretchMode;
}

// The mode is only kept for GetStretchBltMode; Transfer takes the nearest pixel whatever it is.
int32_t SetStretchBltMode(HDC context, int32_t mode) {
    if (!context || (!IsMemoryContext(context) && !IsWindowContext(context)) || mode < BLACKONWHITE ||
        mode > HALFTONE)
        return 0;
    const int32_t previous = context->stretchMode;
    context->stretchMode = mode;
    return previous;
}

// Acts on 16-bit bitmaps created from now on. At least one bit per channel keeps each mask from
// being empty.
void Win32SetScreen16BitLayout(int32_t red, int32_t green, int32_t blue) {
    int32_t* layout = Win32Gdi().screenLayout;
    layout[0] = std::clamp(red, 1, 14);
    layout[1] = std::clamp(green, 1, 14);
    layout[2] = std::clamp(blue, 1, 14);
}

// Looks without creating or resizing a surface, so a test sees what was last drawn. A missing
// surface or an outside position reads as 0, the same as black.
uint32_t Win32SurfacePixel(HWND window, int32_t x, int32_t y) {
    const auto it = Win32Gdi().surfaces.find(window);
    if (it == Win32Gdi().surfaces.end()) return 0;
    const Win32WindowSurface& s = it->second;
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return 0;
    return s.pixels[size_t(y) * size_t(s.width) + size_t(x)];
}

void Win32SetSurfacePixel(HWND window, int32_t x, int32_t y, uint32_t rgb) {
    // Unlike the reader above, this makes the surface or fits it to the current client size, which
    // can clear its pixels.
    Win32WindowSurface* s = WindowSurface(window);
    if (!s || x < 0 || y < 0 || x >= s->width || y >= s->height) return;
    s->pixels[size_t(y) * size_t(s->width) + size_t(x)] = rgb & 0xFFFFFF;
}

int32_t Win32BitmapCount() { return int32_t(Win32Gdi().bitmaps.size()); }
int32_t Win32MemoryDCCount() { return int32_t(Win32Gdi().memoryContexts.size()); }
// Sets, and does not add to, the number of coming CreateCompatibleDC calls that fail.
void Win32FailMemoryDCs(uint32_t count) { Win32Gdi().failMemoryDCs = count; }
// The count is shared by CreateDIBSection and CreateCompatibleBitmap, which both allocate through
// NewPixels.
void Win32FailBitmaps(uint32_t count) { Win32Gdi().failBitmaps = count; }

// The brush keeps its colour as given; FillRect fits it to each surface it fills.
HBRUSH CreateSolidBrush(COLORREF colour) {
    auto brush = std::make_unique<Win32Brush>();
    brush->colour = colour;
    HBRUSH handle = brush.get();
    Win32Gdi().brushes.emplace(handle, std::move(brush));
    return handle;
}

bool FillRect(HDC context, const RECT* rect, HBRUSH brush) {
    const auto found = Win32Gdi().brushes.find(brush);
    Surface s;
    if (!rect || found == Win32Gdi().brushes.end() || !ContextSurface(context, &s)) return false;
    // Converted once for the whole rectangle, since at palette depths this searches the colour
    // table.
    const uint32_t raw = FromRgb(s, ColorRefToRgb(found->second->colour));
    // Negative edges are cut to 0, and right and bottom are exclusive: left -5 and right 3 fill
    // columns 0 to 2. An empty rectangle fills nothing and still succeeds.
    const int32_t left = std::max(rect->left, 0), top = std::max(rect->top, 0);
    for (int32_t y = top; y < rect->bottom; ++y) {
        // Rows only go down from here, so the first one outside ends the fill.
        if (!s.Contains(left, y)) break;
        for (int32_t x = left; x < rect->right && s.Contains(x, y); ++x) WriteRaw(s, x, y, raw);
    }
    return true;
}

// Returns the previous colour so that the caller can restore it; CLR_INVALID means that the
// context is unknown.
COLORREF SetBkColor(HDC context, COLORREF colour) {
    if (!context || (!IsMemoryContext(context) && !IsWindowContext(context))) return CLR_INVALID;
    const COLORREF previous = context->background;
    context->background = colour;
    return previous;
}

COLORREF GetBkColor(HDC context) {
    if (!context || (!IsMemoryContext(context) && !IsWindowContext(context))) return CLR_INVALID;
    return context->background;
}
