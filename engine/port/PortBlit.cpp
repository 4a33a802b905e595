/*
 * Draws rectangles with GDI, stretching them to fit, either from one device context to another or
 * from an image's pixels in memory. For an image, the rectangles are first adjusted to its bounds,
 * then a bitmap header is built that describes its rows, direction and colour fields. SumBytes
 * stands apart and reduces a buffer to a 32-bit sum.
 */
#include "engine/port/PortBlit.h"

#include <cstring>

#include "engine/port/PixelChannels.h"
#include "platform/win32/Win32Gdi.h"

namespace {

constexpr int32_t kBitsPerByte = 8;
constexpr int32_t kFirstMaskedFormat = 9;
constexpr int32_t kLastMaskedFormat = 12;


// The bitmap header and the three colour masks that follow it.
struct MaskedInfo {
    BITMAPINFOHEADER header;
    uint32_t masks[3] = {};
};
// GDI expects the masks directly after the header, so there must be no padding between them.
static_assert(sizeof(MaskedInfo) == sizeof(BITMAPINFOHEADER) + 3 * sizeof(uint32_t));

// Subtracts as unsigned so that extreme coordinates wrap instead of overflowing a signed value. A
// reversed rectangle keeps its sign: from 10 to 4 gives -6.
int32_t Extent(int32_t from, int32_t to) { return static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from)); }

}  // namespace

bool StretchRectBlt(HDC destination, HDC source, const PortRect* destinationRect, const PortRect* sourceRect) {
    if (!destination || !source || !destinationRect || !sourceRect) return false;
    const PortRect& d = *destinationRect;
    const PortRect& s = *sourceRect;
    return StretchBlt(destination, d.left, d.top, Extent(d.left, d.right), Extent(d.top, d.bottom), source, s.left,
                      s.top, Extent(s.left, s.right), Extent(s.top, s.bottom), SRCCOPY);
}

bool StretchRectBltWithin(HDC context, const PortRect* destinationRect, const PortRect* sourceRect) {
    return StretchRectBlt(context, context, destinationRect, sourceRect);
}

bool StretchImageBits(HDC context, const ImageDescriptor* image, const PortRect* destinationRect,
                      const PortRect* sourceRect) {
    if (!context || !image || !destinationRect || !sourceRect) return false;
    // The row width comes from the pitch in whole bytes per pixel: below 8
    // bits per pixel there is no such width.
    const int32_t bytesPerPixel = image->depth / kBitsPerByte;
    if (bytesPerPixel < 1) return false;

    const PortRect bounds = image->GetBounds();
    PortRect src = *sourceRect;
    PortRect dst = *destinationRect;
    // Works on copies, so the caller's rectangles stay unchanged. Nothing left to draw counts as
    // success.
    if (!MapRectBetweenFrames(&bounds, &bounds, &src, &dst)) return true;

    MaskedInfo info;
    BITMAPINFOHEADER& h = info.header;
    h.biSize = sizeof(BITMAPINFOHEADER);
    // GDI derives the row size from the width and rounds it up to 4 bytes. A 24-bit pitch of 16
    // gives width 5, or 15 bytes, which rounds back to 16.
    h.biWidth = image->pitch / bytesPerPixel;
    // A negative height marks rows stored from the top. The choice of sourceY below must agree
    // with it: for height 100, rows 10 to 30 start at 10 top-down and at 70 bottom-up.
    h.biHeight = image->IsTopDown() ? -image->height : image->height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<uint16_t>(image->depth);
    if (image->pixelFormat >= kFirstMaskedFormat && image->pixelFormat <= kLastMaskedFormat) {
        const Pixel16Layout f = Pixel16LayoutOf(image->pixelFormat);
        h.biCompression = BI_BITFIELDS;
        // For format 12, 5-6-5, the masks are 0xF800, 0x07E0 and 0x001F.
        info.masks[0] = ((1u << f.redBits) - 1) << (f.greenBits + f.blueBits);
        info.masks[1] = ((1u << f.greenBits) - 1) << f.blueBits;
        info.masks[2] = (1u << f.blueBits) - 1;
    }
    static_assert(sizeof(BITMAPINFO) <= sizeof(MaskedInfo));
    // StretchDIBits reads the masks after the header: hand it the whole record.
    const auto* described = reinterpret_cast<const BITMAPINFO*>(&info);
    // The platform counts a bottom-up image's rows from its bottom, a
    // top-down image's from its top.
    const int32_t sourceY = image->IsTopDown() ? src.top : Extent(src.bottom, image->height);
    const int32_t result =
        StretchDIBits(context, dst.left, dst.top, Extent(dst.left, dst.right), Extent(dst.top, dst.bottom), src.left,
                      sourceY, Extent(src.left, src.right), Extent(src.top, src.bottom), image->pixels, described,
                      DIB_RGB_COLORS, SRCCOPY);
    return result >= 0;
}

uint32_t SumBytes(const void* buffer, size_t length) {
    if (!buffer) return 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    const size_t words = length / 4;
    const size_t tail = length % 4;
    uint32_t sum = 0;
    for (size_t k = 0; k < words; ++k) {
        uint32_t word;
        std::memcpy(&word, bytes + 4 * k, sizeof word);
        // Each word also adds the number of words after it, so the length enters the sum: 12 zero
        // bytes give 2 + 1 + 0 = 3.
        sum += word + static_cast<uint32_t>(words - 1 - k);
    }
    for (size_t j = 0; j < tail; ++j) {
        // Leftover bytes are added as signed values, so 0xFF lowers the sum by 1. Their countdown
        // starts afresh from the tail length.
        const auto value = static_cast<int8_t>(bytes[4 * words + j]);
        sum += static_cast<uint32_t>(static_cast<int32_t>(value)) + static_cast<uint32_t>(tail - 1 - j);
    }
    return sum;
}
