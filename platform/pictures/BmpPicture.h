// Windows bitmap files ("BM") in memory, read by our own decoder.
//
// The header checks here are the one set that every reader of bitmap files
// uses (the picture reader below, the renderer's bitmap images and the
// host's look at map files): the file header, an info header of 12 (core)
// or at least 40 bytes, a positive width, a height that is not 0 (negative:
// rows top first), one plane, 1, 4, 8, 16, 24 or 32 bits a pixel, and, for
// uncompressed and bit-field pictures, rows that lie inside the file.
//
// ReadBmp reads uncompressed and bit-field pictures (palette pictures
// through their colour table); run-length compressed ones are refused.
// Alpha is 0xFF except for 32-bit bit-field pictures with an alpha mask.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pictures/Picture.h"

inline constexpr size_t kBmpFileHeaderSize = 14;
inline constexpr uint32_t kBmpCoreHeaderSize = 12;
inline constexpr uint32_t kBmpInfoHeaderSize = 40;
inline constexpr uint32_t kBmpRgb = 0;
inline constexpr uint32_t kBmpBitFields = 3;

struct BmpHeader {
    uint32_t pixelOffset = 0;  // from the start of the file
    uint32_t infoSize = 0;
    int32_t width = 0;
    int32_t height = 0;  // rows, positive
    bool topDown = false;
    uint16_t bits = 0;
    uint32_t compression = kBmpRgb;
    uint32_t colours = 0;  // colour table entries (palette pictures)
    uint64_t pitch = 0;    // bytes of one row
};

// Checks the headers at the start of a file of fileSize bytes (head holds
// its first headSize bytes: 54 cover every field read). Cut when the head or
// the file ends before what the headers say; Broken for a header that is
// not a bitmap's.
PictureResult ParseBmpHeader(const uint8_t* head, size_t headSize, uint64_t fileSize, BmpHeader* out);

PictureResult QueryBmpSize(const void* bytes, size_t size, PictureSize* out);
PictureResult ReadBmp(const void* bytes, size_t size, Picture* picture);
