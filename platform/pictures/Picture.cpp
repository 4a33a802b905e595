/*
 * Recognises a picture's format by its first bytes and hands the call to that format's reader,
 * with the checks and results the formats share. QueryPictureSize and ReadPicture switch on
 * DetectPictureKind and pass their arguments on unchanged; for an unknown kind they empty the
 * output themselves.
 */
#include "platform/pictures/Picture.h"

#include <cstring>

#include "platform/pictures/BmpPicture.h"
#include "platform/pictures/JpegPicture.h"
#include "platform/pictures/PngPicture.h"
#include "platform/pictures/TiffPicture.h"

PictureResult MakePictureResult(PictureStatus status, const char* message) {
    PictureResult r;
    r.status = status;
    // A message given along with Ok is dropped, and a null one becomes empty.
    if (status != PictureStatus::Ok) r.message = message ? message : "";
    return r;
}

bool PicturePixelsFit(uint64_t width, uint64_t height, size_t size, uint64_t maxInflation) {
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) return false;
    const uint64_t pixels = width * height;  // both below 2^31: no overflow
    // 8192 x 8192 is exactly 2^26 pixels and still passes. At 1032 pixels a byte it needs size to
    // be at least 65027, as the division rounds down.
    return pixels <= kPictureMaxPixels && pixels / maxInflation <= uint64_t{size};
}

PictureKind DetectPictureKind(const void* bytes, size_t size) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    if (!b) return PictureKind::Unknown;
    auto starts = [b, size](const char* signature, size_t n) { return size >= n && std::memcmp(b, signature, n) == 0; };
    if (starts("\x89PNG\r\n\x1a\n", 8)) return PictureKind::Png;
    // The literals contain a zero byte, so the length is passed rather than measured. No two
    // signatures here can match the same bytes, so the order of the tests does not matter.
    if (starts("II*\0", 4) || starts("MM\0*", 4)) return PictureKind::Tiff;
    if (starts("\xFF\xD8\xFF", 3)) return PictureKind::Jpeg;
    if (starts("BM", 2)) return PictureKind::Bmp;
    return PictureKind::Unknown;
}

PictureResult QueryPictureSize(const void* bytes, size_t size, PictureSize* out) {
    switch (DetectPictureKind(bytes, size)) {
        case PictureKind::Png: return QueryPngSize(bytes, size, out);
        case PictureKind::Tiff: return QueryTiffSize(bytes, size, out);
        case PictureKind::Jpeg: return QueryJpegSize(bytes, size, out);
        case PictureKind::Bmp: return QueryBmpSize(bytes, size, out);
        case PictureKind::Unknown: break;
    }
    // A null out is allowed on this path, and null bytes end up here too.
    if (out) *out = PictureSize{};
    return MakePictureResult(PictureStatus::WrongKind, "not a picture of a known kind");
}

PictureResult ReadPicture(const void* bytes, size_t size, Picture* picture) {
    switch (DetectPictureKind(bytes, size)) {
        case PictureKind::Png: return ReadPng(bytes, size, picture);
        case PictureKind::Tiff: return ReadTiff(bytes, size, picture);
        case PictureKind::Jpeg: return ReadJpeg(bytes, size, picture);
        case PictureKind::Bmp: return ReadBmp(bytes, size, picture);
        case PictureKind::Unknown: break;
    }
    if (picture) *picture = Picture{};
    return MakePictureResult(PictureStatus::WrongKind, "not a picture of a known kind");
}
