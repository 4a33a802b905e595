/*
 * Holds a device-independent bitmap and loads, captures, draws and converts it through GDI. A
 * single block carries the header, the masks or colour table and, without a section, the pixels;
 * with a section the pixels belong to GDI. The Init methods release the old image and go through
 * Create, which builds the block with SetHeader, and then Describe, which derives the cached sizes
 * and the descriptor from the header. Drawing into an image needs a section and a DC from
 * AcquireDC, which counts its holders and is paired with ReleaseDC. Release undoes all of this and
 * leaves an empty image.
 */
#include "render/image/DibImage.h"

#include <algorithm>
#include <cstring>

#include "base/ByteCursor.h"
#include "engine/port/PortContext.h"
#include "engine/port/PortEnvironment.h"
#include "engine/port/PortMemory.h"
#include "engine/port/PortScreen.h"
#include "platform/pictures/BmpPicture.h"
#include "platform/win32/Win32DrawDib.h"
#include "platform/win32/Win32Module.h"
#include "platform/win32/Win32Screen.h"

namespace {

constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kMaskedHeaderSize = 52;  // the header and three masks
constexpr int32_t kProbeSize = 32;
constexpr uint32_t kMaxColours = 256;
const char* const kWholeFileType = "FDIB";

struct Layout16 {
    int32_t red, green, blue, code;
};
// The first entry, 5-5-5, is also the fallback for a probe that matches none.
constexpr Layout16 kLayouts16[] = {
    {5, 5, 5, kPixelFormat555}, {6, 5, 5, kPixelFormat655}, {5, 5, 6, kPixelFormat556}, {5, 6, 5, kPixelFormat565}};

bool SupportedDepth(int64_t depth) { return depth == 1 || depth == 8 || depth == 16 || depth == 24 || depth == 32; }

// Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which round up to 4
// words or 16 bytes.
uint64_t PitchOf(int64_t bits, int64_t width) { return ((uint64_t(bits) * uint64_t(width) + 31) / 32) * 4; }

// Bits of one channel of the screen's 16-bit layout: the channel value
// 2^i + 2^(i-1) is set for i from 7 down; the first that reads back as
// black has fallen below the channel's lowest bit.
int32_t ProbeChannel(HDC dc, int32_t byteShift) {
    // A five-bit channel that drops the low bits still shows 8 for the value 12 at i = 3, but 0
    // for the value 6 at i = 2, and 7 - 2 gives 5.
    for (int32_t i = 7; i >= 1; --i) {
        const COLORREF value = ((1u << i) | (1u << (i - 1))) << byteShift;
        ::SetPixel(dc, 0, 0, value);
        if (::GetPixel(dc, 0, 0) == 0) return 7 - i;
    }
    return 7;
}

// The screen's 16-bit layout as (red, green, blue) bits; 5-5-5 when the
// probe's DC or bitmap cannot be made.
void ProbeScreenLayout(int32_t bitsOut[3]) {
    bitsOut[0] = bitsOut[1] = bitsOut[2] = 5;
    HDC screen = GetDC(nullptr);
    HDC dc = screen ? CreateCompatibleDC(screen) : nullptr;
    HBITMAP probe = screen ? CreateCompatibleBitmap(screen, kProbeSize, kProbeSize) : nullptr;
    if (screen) ::ReleaseDC(nullptr, screen);
    if (dc && probe) {
        HGDIOBJ previous = SelectObject(dc, probe);
        bitsOut[0] = ProbeChannel(dc, 0);
        bitsOut[1] = ProbeChannel(dc, 8);
        bitsOut[2] = ProbeChannel(dc, 16);
        SelectObject(dc, previous);
    }
    if (probe) DeleteObject(probe);
    if (dc) DeleteDC(dc);
}

int32_t ClampInt(int32_t v, int32_t low, int32_t high) { return v < low ? low : (v > high ? high : v); }

}  // namespace

// Because this is noexcept, a null return makes the new expression give null without running the
// constructor.
void* DibImage::operator new(size_t bytes) noexcept { return PortNewBlock(static_cast<int32_t>(bytes), 1); }

void DibImage::operator delete(void* block) noexcept { PortDisposeBlock(block); }

DibImage::DibImage(int32_t w, int32_t h, int32_t depth, uint8_t isTopDown, uint8_t withSection) {
    InitBlank(w, h, depth, isTopDown, withSection);
}

DibImage::DibImage(HMODULE module, int32_t id, int32_t depth, int32_t isTopDown, uint8_t withSection, uint8_t wholeFile,
                   DibLoader loader, DibReleaser releaser) {
    InitFromResource(module, id, depth, isTopDown, withSection, wholeFile, loader, releaser);
}

DibImage::DibImage(HWND window, const PortRect* rect, int32_t depth, uint8_t isTopDown, uint8_t withSection,
                   uint8_t useWindowDC) {
    InitFromWindow(window, rect, depth, isTopDown, withSection, useWindowDC);
}

DibImage::DibImage(HDC dc, const PortRect* rect, int32_t depth, uint8_t isTopDown, uint8_t withSection) {
    InitFromDC(dc, rect, depth, isTopDown, withSection);
}

DibImage::DibImage(const DibImage* other) { CopyFrom(other); }

DibImage::~DibImage() { Release(); }

// Drops the pointers without freeing what they refer to. Release and the failure path of Create
// free the resources first; valid and the cached sizes are left to the caller.
void DibImage::Forget() {
    dcLockCount = 0;
    memoryDC = nullptr;
    previousBitmap = nullptr;
    headerBlock = nullptr;
    bitmapInfo = nullptr;
    header = nullptr;
    colourTable = nullptr;
    bits = nullptr;
    section = nullptr;
}

void DibImage::Release() {
    if (valid || headerBlock) {
        // A DC still held goes first, so that the section can be deleted.
        if (dcLockCount > 0) {
            // Whatever the number of holders, one ReleaseDC must now delete the DC, so the count
            // is cut to 1.
            dcLockCount = 1;
            ReleaseDC();
        }
        // Takes back the usage Create counted for the section's pixels. The size is worked out
        // again from the header, so this has to come before the header block is disposed of.
        if (section && header) {
            const int64_t rows = header->biHeight < 0 ? -int64_t{header->biHeight} : header->biHeight;
            PortAddMemoryUsage(-static_cast<int32_t>(PitchOf(header->biBitCount, header->biWidth) * uint64_t(rows)));
            DeleteObject(section);
        }
        PortDisposeBlock(headerBlock);
        Forget();
    }
    valid = 0;
    drawMode = kDibDrawGdi;
    pixelFormat = 0;
    descriptor = ImageDescriptor{};
    width = height = bitsPerPixel = rowPitch = rowGap = bytesPerPixel = 0;
    pixelAddress = nullptr;
    topDown = 0;
}

// Nothing is freed here, so the block, the section and a held DC must be looked after by whoever
// kept their pointers.
int32_t DibImage::Detach() {
    Forget();
    return 0;
}

bool DibImage::Reset() {
    Forget();
    drawMode = kDibDrawGdi;
    pixelFormat = 0;
    return true;
}

bool DibImage::InitBlank(int32_t w, int32_t h, int32_t depth, uint8_t isTopDown, uint8_t withSection) {
    Release();
    if (!Create(w, h, depth, isTopDown, withSection)) return false;
    Describe();
    return true;
}

bool DibImage::InitFromResource(HMODULE module, int32_t id, int32_t depth, int32_t isTopDown, uint8_t withSection,
                                uint8_t wholeFile, DibLoader loader, DibReleaser releaser) {
    Release();
    return LoadFromResource(module, id, depth, isTopDown, withSection, wholeFile, loader, releaser);
}

bool DibImage::InitFromWindow(HWND window, const PortRect* rect, int32_t depth, uint8_t isTopDown, uint8_t withSection,
                              uint8_t useWindowDC) {
    Release();
    if (!rect) return false;
    // The window DC takes in the frame, the other just the client area. It is given back whether
    // or not the capture worked.
    HDC dc = useWindowDC ? GetWindowDC(window) : GetDC(window);
    if (!dc) return false;
    const bool captured = CaptureFromDC(dc, *rect, depth, isTopDown, withSection);
    ::ReleaseDC(window, dc);
    return captured;
}

bool DibImage::InitFromDC(HDC dc, const PortRect* rect, int32_t depth, uint8_t isTopDown, uint8_t withSection) {
    Release();
    if (!rect) return false;
    return CaptureFromDC(dc, *rect, depth, isTopDown, withSection);
}

bool DibImage::Create(int32_t w, int32_t h, int32_t depth, uint8_t isTopDown, uint8_t withSection) {
    Release();
    if (w <= 0 || h <= 0) return false;
    int32_t layout[3] = {};
    bool probed = false;
    // Depth 0 means the depth of the screen, and only then is a 16-bit layout probed; an explicit
    // 16 writes no masks and leaves pixelFormat at 0.
    if (depth == 0) {
        depth = GetScreenBitsPerPixel();
        if (depth == 16) {
            ProbeScreenLayout(layout);
            probed = true;
        }
    }
    if (!SupportedDepth(depth)) return false;
    // With both sides below 2^31 and at most 4 bytes a pixel the product stays within 64 bits, so
    // the limit below sees the true size.
    const uint64_t imageBytes = PitchOf(depth, w) * uint64_t(h);
    const uint32_t colourCount = depth == 1 ? 2 : (depth == 8 ? kMaxColours : 0);
    // An 8-bit header takes 40 + 4 x 256 = 1064 bytes. A 16-bit image has room for masks even when
    // none are written.
    const uint32_t headerSize = depth == 16 ? kMaskedHeaderSize : kInfoHeaderSize + 4 * colourCount;
    const uint64_t blockSize = headerSize + (withSection ? 0 : imageBytes);
    if (imageBytes > uint64_t{INT32_MAX} || blockSize > uint64_t{INT32_MAX}) return false;
    // A section's pixels lie outside the port block, so their bytes are counted by hand, before
    // the allocation; the failure paths after this point have to call undoUsage.
    if (withSection) {
        PortMakeRoom(static_cast<int32_t>(imageBytes));
        PortAddMemoryUsage(static_cast<int32_t>(imageBytes));
    }
    auto undoUsage = [&] {
        if (withSection) PortAddMemoryUsage(-static_cast<int32_t>(imageBytes));
    };
    headerBlock = PortNewBlock(static_cast<int32_t>(blockSize), 1);
    if (!headerBlock) {
        undoUsage();
        return false;
    }
    bitmapInfo = static_cast<BITMAPINFO*>(headerBlock);
    header = &bitmapInfo->bmiHeader;
    header->biSize = kInfoHeaderSize;
    header->biWidth = w;
    // By the DIB convention a negative height marks rows stored from the top down.
    header->biHeight = isTopDown ? -h : h;
    header->biPlanes = 1;
    header->biBitCount = static_cast<uint16_t>(depth);
    if (probed) {
        const Layout16* known = std::find_if(std::begin(kLayouts16), std::end(kLayouts16), [&](const Layout16& l) {
            return l.red == layout[0] && l.green == layout[1] && l.blue == layout[2];
        });
        if (known == std::end(kLayouts16)) known = &kLayouts16[0];
        const uint32_t r = uint32_t(known->red), g = uint32_t(known->green), b = uint32_t(known->blue);
        // For 5-6-5 this gives 0xF800, 0x07E0 and 0x001F. The masks go straight after the 40-byte
        // header, where BI_BITFIELDS expects them.
        const uint32_t masks[3] = {((1u << r) - 1) << (g + b), ((1u << g) - 1) << b, (1u << b) - 1};
        header->biCompression = BI_BITFIELDS;
        std::memcpy(static_cast<uint8_t*>(headerBlock) + kInfoHeaderSize, masks, sizeof masks);
        pixelFormat = known->code;
    }
    SetHeader();
    valid = 1;
    if (!withSection) return true;
    void* sectionBits = nullptr;
    // The section brings its own pixel memory, so bits, which SetHeader pointed into the block, is
    // replaced below.
    section = CreateDIBSection(nullptr, bitmapInfo, DIB_RGB_COLORS, &sectionBits, nullptr, 0);
    if (!section) {
        undoUsage();
        PortDisposeBlock(headerBlock);
        Forget();
        valid = 0;
        pixelFormat = 0;
        return false;
    }
    bits = static_cast<uint8_t*>(sectionBits);
    if (depth == 1) {
        colourTable[0] = RGBQUAD{0, 0, 0, 0};
        colourTable[1] = RGBQUAD{255, 255, 255, 0};
    }
    std::memset(bits, 0, static_cast<size_t>(imageBytes));
    return true;
}

void DibImage::SetHeader() {
    uint8_t* block = static_cast<uint8_t*>(headerBlock);
    // For a 16-bit image this address is that of the masks; with a colour count of 0 the loop
    // below leaves them alone.
    colourTable = reinterpret_cast<RGBQUAD*>(block + header->biSize);
    uint32_t count = header->biClrUsed;
    if (count == 0 && header->biBitCount < 9) count = 1u << header->biBitCount;
    if (header->biBitCount != 0) {
        for (uint32_t i = 0; i < count; ++i) {
            // The ramp runs downwards: with 256 entries index 0 is 255 and index 255 is 0.
            const uint8_t grey = static_cast<uint8_t>(count - 1 - i);
            colourTable[i] = RGBQUAD{grey, grey, grey, 0};
        }
    }
    const int64_t h = header->biHeight < 0 ? -int64_t{header->biHeight} : header->biHeight;
    if (header->biSizeImage == 0)
        header->biSizeImage = static_cast<uint32_t>(PitchOf(header->biBitCount, header->biWidth) * uint64_t(h));
    if (header->biClrUsed == 0) header->biClrUsed = count;
    // The pixels follow the header, the masks of a 16-bit image and the
    // colour table (the header size Create gave the block).
    bits = block + header->biSize + (header->biBitCount == 16 ? kMaskedHeaderSize - kInfoHeaderSize : 0) + 4 * count;
}

// Has to run again after a change to the header or bits, since the cached fields and the
// descriptor are copies.
void DibImage::Describe() {
    if (!header) {
        descriptor = ImageDescriptor{};
        return;
    }
    width = header->biWidth;
    height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    pixelAddress = bits;
    bitsPerPixel = header->biBitCount;
    rowPitch = static_cast<int32_t>(PitchOf(bitsPerPixel, width));
    rowGap = rowPitch - (bitsPerPixel * width) / 8;
    bytesPerPixel = bitsPerPixel / 8;
    topDown = header->biHeight < 1 ? 1 : 0;
    descriptor.Init(bits, rowPitch, width, height, bitsPerPixel, bitsPerPixel, bytesPerPixel, topDown, pixelFormat);
}

bool DibImage::LoadFromResource(HMODULE module, int32_t id, int32_t depth, int32_t isTopDown, uint8_t withSection,
                                uint8_t wholeFile, DibLoader loader, DibReleaser releaser) {
    if (loader && releaser) {
        const BITMAPINFOHEADER* loaded = nullptr;
        const void* pixels = nullptr;
        bool ok = loader(id, &loaded, &pixels) == 0 && loaded && pixels;
        if (ok) {
            // A loader's own header: no length to check it against.
            const BITMAPINFOHEADER source = *loaded;
            ok = LoadPixels(source, static_cast<const uint8_t*>(pixels), depth, isTopDown, withSection);
        }
        // Runs even when the loader failed, and not before LoadPixels has copied the pixels.
        releaser(id);
        return ok;
    }
    HRSRC found =
        FindResourceA(module, MakeIntResource(static_cast<uint16_t>(id)), wholeFile ? kWholeFileType : RT_BITMAP);
    if (!found) return false;
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
    const uint32_t length = SizeofResource(module, found);
    if (!data) return false;
    ByteCursor cursor(data, length, ByteOrder::Little);
    uint64_t headerAt = 0;
    if (wholeFile) {
        // The file header and what it says of the rows: the checks every
        // reader of bitmap files makes.
        BmpHeader file;
        if (!ParseBmpHeader(data, length, length, &file).Ok() || !cursor.Skip(kBmpFileHeaderSize)) return false;
        headerAt = kBmpFileHeaderSize;
    }
    const uint8_t* headerBytes = cursor.Take(kInfoHeaderSize);
    if (!headerBytes) return false;
    BITMAPINFOHEADER source;
    std::memcpy(&source, headerBytes, sizeof source);
    // INT32_MIN is refused because its negation does not fit; compressed and masked formats are
    // refused through biCompression.
    if (source.biSize < kInfoHeaderSize || source.biWidth <= 0 || source.biHeight == 0 ||
        source.biHeight == INT32_MIN || !SupportedDepth(source.biBitCount) || source.biPlanes != 1 ||
        source.biCompression != BI_RGB)
        return false;
    uint64_t colours = source.biClrUsed;
    if (colours == 0 && source.biBitCount < 9) colours = 1u << source.biBitCount;
    if (source.biBitCount < 9 && colours > kMaxColours) return false;
    const int64_t rows = source.biHeight < 0 ? -int64_t{source.biHeight} : source.biHeight;
    // Every size the header gives must lie inside the resource.
    const uint64_t pixelAt = headerAt + source.biSize + 4 * colours;
    const uint64_t pixelBytes = PitchOf(source.biBitCount, source.biWidth) * uint64_t(rows);
    // The first test must come first: it keeps length - pixelAt from wrapping in unsigned
    // arithmetic.
    if (pixelAt > length || pixelBytes > length - pixelAt) return false;
    return LoadPixels(source, data + pixelAt, depth, isTopDown, withSection);
}

bool DibImage::LoadPixels(const BITMAPINFOHEADER& source, const uint8_t* pixels, int32_t depth, int32_t isTopDown,
                          uint8_t withSection) {
    // Checked again because a header from a loader has not passed the tests in LoadFromResource.
    if (source.biPlanes != 1 || source.biCompression != BI_RGB || source.biWidth <= 0 || source.biHeight == 0 ||
        source.biHeight == INT32_MIN || !SupportedDepth(source.biBitCount))
        return false;
    const int32_t w = source.biWidth;
    const int32_t h = source.biHeight < 0 ? -source.biHeight : source.biHeight;
    const int32_t sourceDepth = source.biBitCount;
    const bool sourceTopDown = source.biHeight <= 0;
    // A depth of -1 keeps the source's own, as -1 does for the row order below; depth 0 passes
    // through to Create as the screen's depth.
    const int32_t targetDepth = depth == -1 ? sourceDepth : depth;
    const bool targetTopDown = isTopDown == -1 ? sourceTopDown : isTopDown != 0;
    if (!Create(w, h, targetDepth, targetTopDown ? 1 : 0, withSection)) return false;
    Describe();
    const uint64_t sourcePitch64 = PitchOf(sourceDepth, w);
    // Create has checked the target's size, but a 32-bit source for a 24-bit target is larger, so
    // the source is measured separately.
    if (sourcePitch64 * uint64_t(h) > uint64_t{INT32_MAX}) {
        Release();
        return false;
    }
    ImageDescriptor from;
    from.Init(const_cast<uint8_t*>(pixels), static_cast<int32_t>(sourcePitch64), w, h, sourceDepth, sourceDepth,
              sourceDepth / 8, sourceTopDown ? 1 : 0, 0);
    if (bitsPerPixel == sourceDepth) {
        // One copy is enough: equal depth and width give both images the same pitch.
        std::memcpy(bits, pixels, static_cast<size_t>(sourcePitch64) * static_cast<size_t>(h));
    } else if ((bitsPerPixel == 32 && sourceDepth == 24) || (bitsPerPixel == 24 && sourceDepth == 32)) {
        // Alpha 255 in a 32-bit target; then three bytes a pixel, rows in
        // memory order.
        if (bitsPerPixel == 32) std::memset(bits, 0xFF, size_t(rowPitch) * size_t(height));
        for (int32_t row = 0; row < h; ++row) {
            const uint8_t* in = from.pixels + int64_t{row} * from.pitch;
            uint8_t* out = bits + int64_t{row} * rowPitch;
            for (int32_t x = 0; x < w; ++x) {
                // Blue, green and red come first in both formats, so the fourth byte of a 32-bit
                // pixel is skipped on either side.
                std::memcpy(out, in, 3);
                in += from.bytesPerPixel;
                out += bytesPerPixel;
            }
        }
    } else {
        Release();
        return false;
    }
    // The pixels were copied in the source's row order while the header already states the
    // target's, so the rows are turned here if the two differ.
    if (sourceTopDown != targetTopDown && !ReverseRows()) {
        Release();
        return false;
    }
    return true;
}

// Swaps rows from the outside in, through one spare row; with 5 rows, 0 and 4, then 1 and 3 change
// places and row 2 stays. The header is left alone, so the caller has to keep the row order and
// the header in step.
bool DibImage::ReverseRows() {
    uint8_t* buffer = static_cast<uint8_t*>(PortNewBlock(rowPitch, 0));
    if (!buffer) return false;
    for (int32_t i = 0; i < height / 2; ++i) {
        uint8_t* a = bits + int64_t{i} * rowPitch;
        uint8_t* b = bits + int64_t{height - 1 - i} * rowPitch;
        std::memcpy(buffer, a, size_t(rowPitch));
        std::memcpy(a, b, size_t(rowPitch));
        std::memcpy(b, buffer, size_t(rowPitch));
    }
    PortDisposeBlock(buffer);
    return true;
}

bool DibImage::CaptureFromDC(HDC dc, const PortRect& rect, int32_t depth, uint8_t isTopDown, uint8_t withSection) {
    // Formed in 64 bits, since the difference of two 32-bit edges can overflow.
    const int64_t w = int64_t{rect.right} - rect.left, h = int64_t{rect.bottom} - rect.top;
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return false;
    if (!Create(int32_t(w), int32_t(h), depth, isTopDown, withSection)) return false;
    Describe();
    bool captured = false;
    if (withSection) {
        HDC memory = AcquireDC();
        captured = memory && BitBlt(memory, 0, 0, width, height, dc, rect.left, rect.top, SRCCOPY);
        if (memory) ReleaseDC();
    } else {
        // Without a section GDI cannot draw into the pixels, so the area goes into a bitmap like
        // the DC's first and GetDIBits converts it to this image's format.
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP copy = memory ? CreateCompatibleBitmap(dc, width, height) : nullptr;
        if (memory && copy) {
            HGDIOBJ previous = SelectObject(memory, copy);
            captured = BitBlt(memory, 0, 0, width, height, dc, rect.left, rect.top, SRCCOPY) &&
                       GetDIBits(memory, copy, 0, uint32_t(height), bits, bitmapInfo, DIB_RGB_COLORS) != 0;
            SelectObject(memory, previous);
        }
        if (copy) DeleteObject(copy);
        if (memory) DeleteDC(memory);
    }
    if (!captured) Release();
    return captured;
}

bool DibImage::CopyFrom(const DibImage* other) {
    // Must precede Release, which would destroy the source as well.
    if (other == this) return valid != 0;
    Release();
    if (!other || !other->valid) return false;
    if (!Create(other->width, other->height, other->bitsPerPixel, other->topDown, other->section ? 1 : 0)) return false;
    Describe();
    // The pixels are transferred by drawing, so the source needs a section: the copy takes after
    // it, and AcquireDC gives null without one.
    HDC dc = AcquireDC();
    if (!dc) {
        Release();
        return false;
    }
    other->Draw(dc);
    ReleaseDC();
    return true;
}

// The DrawDib mode needs a port context, an open DrawDib handle and a bottom-up image. Other
// values are stored unchecked; for an unknown mode Draw finds no branch and returns false.
bool DibImage::SetDrawMode(int32_t mode) {
    if (mode == kDibDrawDrawDib) {
        PortEnvironment* environment = CurrentPortEnvironment();
        if (!GetCurrentPortContext() || !environment || !environment->drawDib || topDown) return false;
    }
    drawMode = mode;
    return true;
}

bool DibImage::GetBounds(PortRect* rect) const {
    if (!rect) return false;
    *rect = GetBounds();
    return true;
}

// The y position counts from the displayed top. In a bottom-up image of height 10, y = 0 is memory
// row 9. Depths below 24 bits and positions outside give null.
uint8_t* DibImage::PixelAt(int32_t x, int32_t y) const {
    if (!valid || !pixelAddress || bytesPerPixel < 3 || x < 0 || y < 0 || x >= width || y >= height) return nullptr;
    const int32_t row = topDown ? y : height - 1 - y;
    return pixelAddress + int64_t{rowPitch} * row + int64_t{bytesPerPixel} * x;
}

// Bytes come out in memory order, blue first. A 24-bit image reports alpha 255, and a failed read
// clears out.
bool DibImage::GetPixel(int32_t x, int32_t y, uint8_t out[4]) const {
    const uint8_t* p = PixelAt(x, y);
    if (!p) {
        std::memset(out, 0, 4);
        return false;
    }
    std::memcpy(out, p, 3);
    out[3] = bytesPerPixel == 4 ? p[3] : 255;
    return true;
}

bool DibImage::SetPixel(int32_t x, int32_t y, const uint8_t in[4]) {
    uint8_t* p = PixelAt(x, y);
    if (!p) return false;
    std::memcpy(p, in, bytesPerPixel == 4 ? 4 : 3);
    return true;
}

// Positions outside take the nearest edge: with width 10, x = -3 reads column 0 and x = 12 column
// 9. An empty image still fails in PixelAt.
bool DibImage::GetPixelClamped(int32_t x, int32_t y, uint8_t out[4]) const {
    return GetPixel(ClampInt(x, 0, width - 1), ClampInt(y, 0, height - 1), out);
}

bool DibImage::SetPixelClamped(int32_t x, int32_t y, const uint8_t in[4]) {
    return SetPixel(ClampInt(x, 0, width - 1), ClampInt(y, 0, height - 1), in);
}

bool DibImage::Draw(HDC dc, const PortRect& destination, const PortRect& source) const {
    if (!valid || !header) return false;
    // The stretch mode belongs to the caller's DC, so it is put back at the end; 0 means it could
    // not be read.
    const int32_t saved = GetStretchBltMode(dc);
    SetStretchBltMode(dc, COLORONCOLOR);
    const int32_t dw = destination.right - destination.left, dh = destination.bottom - destination.top;
    const int32_t sw = source.right - source.left, sh = source.bottom - source.top;
    bool drawn = false;
    if (drawMode == kDibDrawGdi && section) {
        // The section is drawn from the image's own DC while one is held (a
        // bitmap lives in one DC at a time), else from a temporary one.
        if (dcLockCount > 0) {
            drawn = StretchBlt(dc, destination.left, destination.top, dw, dh, memoryDC, source.left, source.top, sw, sh,
                               SRCCOPY);
        } else if (HDC temporary = CreateCompatibleDC(nullptr)) {
            HGDIOBJ previous = SelectObject(temporary, section);
            drawn = previous && StretchBlt(dc, destination.left, destination.top, dw, dh, temporary, source.left,
                                           source.top, sw, sh, SRCCOPY);
            if (previous) SelectObject(temporary, previous);
            DeleteDC(temporary);
        }
    } else if (drawMode == kDibDrawGdi) {
        drawn = StretchDIBits(dc, destination.left, destination.top, dw, dh, source.left, source.top, sw, sh, bits,
                              bitmapInfo, DIB_RGB_COLORS, SRCCOPY) != 0;
    } else if (drawMode == kDibDrawDrawDib) {
        PortEnvironment* environment = CurrentPortEnvironment();
        // Tested again, as the environment or the row order can have changed since SetDrawMode.
        if (!topDown && environment && environment->drawDib)
            drawn = DrawDibDraw(environment->drawDib, dc, destination.left, destination.top, dw, dh, header, bits,
                                source.left, source.top, sw, sh, DDF_BACKGROUNDPAL);
    }
    if (saved) SetStretchBltMode(dc, saved);
    return drawn;
}

bool DibImage::Draw(HDC dc, const PortRect& destination) const { return Draw(dc, destination, GetBounds()); }

bool DibImage::Draw(HDC dc) const { return Draw(dc, GetBounds(), GetBounds()); }

// The anchor is a cell of a 3 x 3 grid: column anchor % 3, row anchor / 3. Anchor 5 puts the
// middle of the right edge on the point, so a 100 x 40 image at (200, 100) starts at (100, 80). An
// anchor outside 0 to 8 ignores the point and draws at (0, 0).
bool DibImage::DrawAnchored(HDC dc, PortPoint point, int32_t anchor) const {
    int32_t left = 0, top = 0;
    if (anchor >= 0 && anchor <= 8) {
        const int32_t column = anchor % 3, row = anchor / 3;
        left = column == 0 ? point.x : (column == 1 ? point.x - (width >> 1) : point.x - width);
        top = row == 0 ? point.y : (row == 1 ? point.y - (height >> 1) : point.y - height);
    }
    return Draw(dc, PortRect{left, top, left + width, top + height}, GetBounds());
}

bool DibImage::DrawIntoImage(DibImage* target) const {
    return target && DrawIntoImage(target, GetBounds(), GetBounds());
}

bool DibImage::DrawIntoImage(DibImage* target, const PortRect& destination) const {
    return DrawIntoImage(target, destination, GetBounds());
}

bool DibImage::DrawIntoImage(DibImage* target, const PortRect& destination, const PortRect& source) const {
    // Null when the target has no section. If the target's DC is already held, this only raises
    // its count, and the ReleaseDC below lowers it again.
    HDC dc = target ? target->AcquireDC() : nullptr;
    if (!dc) return false;
    const bool drawn = Draw(dc, destination, source);
    target->ReleaseDC();
    return drawn;
}

bool DibImage::DrawIntoImage(DibImage* target, PortPoint point, int32_t anchor) const {
    HDC dc = target ? target->AcquireDC() : nullptr;
    if (!dc) return false;
    const bool drawn = DrawAnchored(dc, point, anchor);
    target->ReleaseDC();
    return drawn;
}

// The first call creates the DC and selects the section; later ones share it and count up. Each
// call that returned a DC needs one ReleaseDC.
HDC DibImage::AcquireDC() {
    if (dcLockCount > 0) {
        ++dcLockCount;
        return memoryDC;
    }
    if (!section) return nullptr;
    HDC screen = GetWindowDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    if (screen) ::ReleaseDC(nullptr, screen);
    if (!dc) return nullptr;
    HGDIOBJ previous = SelectObject(dc, section);
    if (!previous) {
        DeleteDC(dc);
        return nullptr;
    }
    memoryDC = dc;
    previousBitmap = previous;
    dcLockCount = 1;
    return dc;
}

// The last holder puts the previous bitmap back before deleting the DC, which releases the section
// for deletion or for another DC. Without a holder it returns false.
bool DibImage::ReleaseDC() {
    if (dcLockCount <= 0) return false;
    if (--dcLockCount == 0) {
        SelectObject(memoryDC, previousBitmap);
        DeleteDC(memoryDC);
        memoryDC = nullptr;
        previousBitmap = nullptr;
    }
    return true;
}

bool DibImage::SetOrientation(uint8_t wantTopDown) {
    // A section is refused: GDI fixed its row order when it was created.
    if (!valid || section || !descriptor.valid || !header) return false;
    if ((wantTopDown != 0) == (topDown != 0)) return false;
    // Rows first, header second: if the spare row cannot be had, nothing has changed yet and both
    // still agree.
    if (!ReverseRows()) return false;
    header->biHeight = wantTopDown ? -height : height;
    Describe();
    return true;
}
