// Pictures in memory and the results of reading them, shared by every
// picture format (PngPicture.h, TiffPicture.h, JpegPicture.h, BmpPicture.h).
//
// A picture is 32-bit: each pixel one word 0xAARRGGBB (blue first in
// memory), rows top first, width x 4 bytes each.
//
// Reading is bounded: a picture whose pixels could not come out of the
// bytes given, or larger than kPictureMaxPixels, is refused before anything
// is allocated for it. Every format answers its size from its header alone
// (the Query functions), so that a caller can check it against its own
// budget before decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint64_t kPictureMaxPixels = uint64_t{1} << 26;
// Pixels a byte of coded data may give at most (deflate's largest
// expansion; well above what JPEG's coding reaches), and the bytes of
// framing a small picture is allowed on top.
inline constexpr uint64_t kPictureMaxInflation = 1032;
inline constexpr size_t kPictureFramingAllowance = 4096;

struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, row by row from the top

    uint32_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

enum class PictureStatus : uint8_t {
    Ok,
    WrongKind,    // not the format's signature
    Broken,       // the library or the decoder refused the data (message holds the text)
    TooLarge,     // larger than the bytes could hold, or than the limit
    OutOfMemory,
    Cut,          // the data ends before its header or its pixels say
    NotPng = WrongKind,
};

struct PictureResult {
    PictureStatus status = PictureStatus::Ok;
    std::string message;  // empty on success

    bool Ok() const { return status == PictureStatus::Ok; }
};

PictureResult MakePictureResult(PictureStatus status, const char* message);

// The size a header gives (the Query functions' answer).
struct PictureSize {
    int32_t width = 0;
    int32_t height = 0;
};

// True when width x height pixels may come out of size bytes of a format
// whose coding expands at most maxInflation pixels a byte, and stay within
// kPictureMaxPixels.
bool PicturePixelsFit(uint64_t width, uint64_t height, size_t size, uint64_t maxInflation);

// The picture formats, told by their signatures.
enum class PictureKind : uint8_t { Unknown, Png, Tiff, Jpeg, Bmp };
PictureKind DetectPictureKind(const void* bytes, size_t size);

// Any of the formats, by signature: the size from the header, and the
// whole picture (left empty on failure).
PictureResult QueryPictureSize(const void* bytes, size_t size, PictureSize* out);
PictureResult ReadPicture(const void* bytes, size_t size, Picture* picture);
