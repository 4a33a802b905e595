/*
 * Turns a bitmap resource of a module into a DIB section that the caller releases. LoadImageA
 * copies the header out, works out from it how many bytes the table and the pixels take, and holds
 * both against the resource's size before CreateDIBSection or a pixel copy relies on them. Its
 * refusals go through Refuse, which sets the error and gives null.
 */
#include "platform/win32/Win32Image.h"

#include <cstring>
#include <vector>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Module.h"

namespace {

// Bytes of the colour table or masks that follow a header.
uint64_t TableBytes(const BITMAPINFOHEADER& header) {
    if (header.biCompression == BI_BITFIELDS) return 3 * 4;
    if (header.biBitCount > 8) return 0;
    // A zero biClrUsed means the full palette: at 4 bits per pixel that is 16 entries, 64 bytes.
    const uint64_t entries = header.biClrUsed ? header.biClrUsed : (uint64_t{1} << header.biBitCount);
    return entries * sizeof(RGBQUAD);
}

uint64_t PixelBytes(const BITMAPINFOHEADER& header) {
    const uint64_t width = header.biWidth > 0 ? static_cast<uint64_t>(header.biWidth) : 0;
    // A negative height marks rows stored top-down, so only its magnitude counts; negating in 64
    // bits keeps the lowest 32-bit value from overflowing.
    const int64_t height = header.biHeight < 0 ? -int64_t{header.biHeight} : int64_t{header.biHeight};
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, and 151 / 32 * 4 gives 16.
    const uint64_t stride = (uint64_t{header.biBitCount} * width + 31) / 32 * 4;
    // Larger than any bitmap made when the product would not fit.
    if (height != 0 && stride > kWin32MaxBitmapBytes / static_cast<uint64_t>(height)) return ~uint64_t{0};
    return stride * static_cast<uint64_t>(height);
}

HGDIOBJ Refuse(uint32_t error) {
    SetLastError(error);
    return nullptr;
}

}  // namespace

HGDIOBJ LoadImageA(HINSTANCE instance, const char* name, uint32_t type, int32_t, int32_t, uint32_t flags) {
    if (type != IMAGE_BITMAP || (flags & LR_LOADFROMFILE)) return Refuse(ERROR_INVALID_PARAMETER);
    HRSRC resource = FindResourceA(instance, name, RT_BITMAP);
    if (!resource) return Refuse(ERROR_RESOURCE_NAME_NOT_FOUND);
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(instance, resource)));
    const uint64_t size = SizeofResource(instance, resource);
    BITMAPINFOHEADER header;
    if (!bytes || size < sizeof header) return Refuse(ERROR_INVALID_DATA);
    std::memcpy(&header, bytes, sizeof header);
    if (header.biSize < sizeof header || header.biSize > size) return Refuse(ERROR_INVALID_DATA);
    // The header and table as CreateDIBSection reads them, the pixels after.
    const uint64_t infoBytes = uint64_t{header.biSize} + TableBytes(header);
    const uint64_t pixelBytes = PixelBytes(header);
    // infoBytes is compared before the subtraction, because size - infoBytes would wrap round if
    // it were the larger.
    if (pixelBytes > kWin32MaxBitmapBytes || infoBytes > size || pixelBytes > size - infoBytes)
        return Refuse(ERROR_INVALID_DATA);
    // A copy, aligned for the header's fields.
    std::vector<uint32_t> info((infoBytes + 3) / 4);
    std::memcpy(info.data(), bytes, infoBytes);
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS,
                                      &pixels, nullptr, 0);
    if (!bitmap || !pixels) return Refuse(ERROR_INVALID_DATA);
    std::memcpy(pixels, bytes + infoBytes, pixelBytes);
    return bitmap;
}
