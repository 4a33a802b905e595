// PNG pictures in memory, over libpng.
//
// Reading turns every PNG kind (palette, grey, 16-bit channels, with or
// without alpha) into the 32-bit form of Picture.h; writing stores 8-bit
// RGBA.
//
// Reading is bounded: a picture whose pixels could not come out of the
// bytes given (deflate expands at most 1032 to 1), or larger than
// kPictureMaxPixels, is refused before anything is allocated for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pictures/Picture.h"

// Reads PNG bytes into picture (left empty on failure).
PictureResult ReadPng(const void* bytes, size_t size, Picture* picture);
// The size from the header chunk, nothing decoded.
PictureResult QueryPngSize(const void* bytes, size_t size, PictureSize* out);
// Appends the PNG encoding of picture to out (unchanged on failure).
PictureResult WritePng(const Picture& picture, std::vector<uint8_t>* out);
