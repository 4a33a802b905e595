// PNG pictures in memory, over libpng.
//
// A picture is 32-bit: each pixel one word 0xAARRGGBB (blue first in
// memory), rows top first, width x 4 bytes each. Reading turns every PNG
// kind (palette, grey, 16-bit channels, with or without alpha) into that
// form; writing stores 8-bit RGBA.
//
// Reading is bounded: a picture whose pixels could not come out of the
// bytes given (deflate expands at most 1032 to 1), or larger than
// kPictureMaxPixels, is refused before anything is allocated for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint64_t kPictureMaxPixels = uint64_t{1} << 26;

struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, row by row from the top

    uint32_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

enum class PictureStatus : uint8_t {
    Ok,
    NotPng,       // no PNG signature
    Broken,       // libpng refused the data (message holds its text)
    TooLarge,     // larger than the bytes could hold, or than the limit
    OutOfMemory,
};

struct PictureResult {
    PictureStatus status = PictureStatus::Ok;
    std::string message;  // empty on success

    bool Ok() const { return status == PictureStatus::Ok; }
};

// Reads PNG bytes into picture (left empty on failure).
PictureResult ReadPng(const void* bytes, size_t size, Picture* picture);
// Appends the PNG encoding of picture to out (unchanged on failure).
PictureResult WritePng(const Picture& picture, std::vector<uint8_t>* out);
