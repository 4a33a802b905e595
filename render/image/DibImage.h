// DibImage: the renderer's one bitmap class. Frame buffer (with a DIB
// section), texture and mip level, 8-bit work image and shade image (without
// one). It owns a bitmap header with its masks or colour table, the pixels
// (in the header block, or in the section) and a memory DC made on demand
// and shared by a lock count. Its ImageDescriptor addresses the pixels for
// every image operation.
//
// Re-initialisers release what the image holds first and answer whether the
// new content is valid; constructors leave an invalid image on failure.
// Nothing is reported. Images are allocated from the port's blocks.
//
// Pixel access (GetPixel, SetPixel and their clamped forms) serves 24- and
// 32-bit images: out[0..2] are the bytes in memory order (blue, green, red),
// out[3] the fourth byte of a 4-byte pixel, 255 otherwise. Outside the image
// (or for another depth) nothing is read or written, out is zeroed and the
// answer is false.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/port/ImageDescriptor.h"
#include "engine/port/PortRect.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Types.h"

inline constexpr int32_t kDibDrawGdi = 0;
inline constexpr int32_t kDibDrawDrawDib = 1;

// 16-bit layout codes (red, green, blue bits, red highest).
inline constexpr int32_t kPixelFormat555 = 9;
inline constexpr int32_t kPixelFormat655 = 10;
inline constexpr int32_t kPixelFormat556 = 11;
inline constexpr int32_t kPixelFormat565 = 12;

// A loader hands out a bitmap header (its colour table after biSize bytes)
// and the pixels; non-zero is failure. The releaser is called once after
// every load that called the loader.
using DibLoader = int32_t (*)(int32_t id, const BITMAPINFOHEADER** header, const void** pixels);
using DibReleaser = void (*)(int32_t id);

class DibImage {
public:
    static void* operator new(size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    DibImage() = default;
    DibImage(int32_t width, int32_t height, int32_t depth, uint8_t topDown, uint8_t withSection);
    DibImage(HMODULE module, int32_t id, int32_t depth, int32_t topDown, uint8_t withSection, uint8_t wholeFile,
             DibLoader loader, DibReleaser releaser);
    DibImage(HWND window, const PortRect* rect, int32_t depth, uint8_t topDown, uint8_t withSection,
             uint8_t useWindowDC);
    DibImage(HDC dc, const PortRect* rect, int32_t depth, uint8_t topDown, uint8_t withSection);
    explicit DibImage(const DibImage* other);
    DibImage(const DibImage&) = delete;
    DibImage& operator=(const DibImage&) = delete;
    virtual ~DibImage();

    bool InitBlank(int32_t width, int32_t height, int32_t depth, uint8_t topDown, uint8_t withSection);
    // depth and topDown -1: as stored. A whole-file resource (type "FDIB")
    // holds a bitmap file; otherwise an RT_BITMAP resource holds the header,
    // colour table and pixels. Every size in the header is checked against
    // the resource's length.
    bool InitFromResource(HMODULE module, int32_t id, int32_t depth, int32_t topDown, uint8_t withSection,
                          uint8_t wholeFile, DibLoader loader, DibReleaser releaser);
    bool InitFromWindow(HWND window, const PortRect* rect, int32_t depth, uint8_t topDown, uint8_t withSection,
                        uint8_t useWindowDC);
    bool InitFromDC(HDC dc, const PortRect* rect, int32_t depth, uint8_t topDown, uint8_t withSection);
    // Fails for a missing or invalid image, and for one without a section
    // (the copy draws through this image's memory DC).
    bool CopyFrom(const DibImage* other);

    // Depth 0: the screen's depth, and at 16 bits the screen's layout,
    // probed. Byte counts are 64-bit: a size whose bytes cannot be had fails.
    bool Create(int32_t width, int32_t height, int32_t depth, uint8_t topDown, uint8_t withSection);
    void Describe();
    void Refresh() { Describe(); }
    // Releases a held DC, the section and the header block; invalid after.
    void Release();
    // Forgets the pixels without freeing them (the caller took them over).
    int32_t Detach();
    bool Reset();

    bool SetDrawMode(int32_t mode);
    PortRect GetBounds() const { return PortRect{0, 0, width, height}; }
    bool GetBounds(PortRect* rect) const;

    bool GetPixel(int32_t x, int32_t y, uint8_t out[4]) const;
    bool SetPixel(int32_t x, int32_t y, const uint8_t in[4]);
    bool GetPixelClamped(int32_t x, int32_t y, uint8_t out[4]) const;
    bool SetPixelClamped(int32_t x, int32_t y, const uint8_t in[4]);

    bool Draw(HDC dc, const PortRect& destination, const PortRect& source) const;
    bool Draw(HDC dc, const PortRect& destination) const;
    bool Draw(HDC dc) const;
    // Anchor 0-8: a cell of a 3 x 3 grid (column anchor mod 3: left, centre,
    // right; row anchor / 3: top, middle, bottom) that the point names;
    // above 8: the image at (0, 0).
    bool DrawAnchored(HDC dc, PortPoint point, int32_t anchor) const;
    bool DrawIntoImage(DibImage* target) const;
    bool DrawIntoImage(DibImage* target, const PortRect& destination) const;
    bool DrawIntoImage(DibImage* target, const PortRect& destination, const PortRect& source) const;
    bool DrawIntoImage(DibImage* target, PortPoint point, int32_t anchor) const;

    HDC AcquireDC();
    bool ReleaseDC();
    bool SetOrientation(uint8_t topDown);

    uint8_t valid = 0;
    int32_t drawMode = kDibDrawGdi;
    ImageDescriptor descriptor;
    int32_t pixelFormat = 0;
    int32_t dcLockCount = 0;
    HDC memoryDC = nullptr;
    HGDIOBJ previousBitmap = nullptr;
    void* headerBlock = nullptr;
    BITMAPINFO* bitmapInfo = nullptr;
    BITMAPINFOHEADER* header = nullptr;
    RGBQUAD* colourTable = nullptr;
    uint8_t* bits = nullptr;
    HBITMAP section = nullptr;
    // Cached geometry (Describe).
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* pixelAddress = nullptr;
    int32_t bitsPerPixel = 0;
    int32_t rowPitch = 0;
    int32_t rowGap = 0;
    int32_t bytesPerPixel = 0;
    uint8_t topDown = 0;

private:
    bool LoadFromResource(HMODULE module, int32_t id, int32_t depth, int32_t topDown, uint8_t withSection,
                          uint8_t wholeFile, DibLoader loader, DibReleaser releaser);
    bool LoadPixels(const BITMAPINFOHEADER& source, const uint8_t* pixels, int32_t depth, int32_t topDown,
                    uint8_t withSection);
    bool CaptureFromDC(HDC dc, const PortRect& rect, int32_t depth, uint8_t topDown, uint8_t withSection);
    void SetHeader();
    bool ReverseRows();
    uint8_t* PixelAt(int32_t x, int32_t y) const;
    void Forget();
};
