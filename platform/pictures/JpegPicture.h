// JPEG pictures in memory, over libjpeg.
//
// Reading turns grey, colour (YCbCr or RGB) and CMYK pictures, baseline or
// progressive, into the 32-bit form of Picture.h, alpha 0xFF. The size
// comes from the frame header before any pixel is decoded; a picture larger
// than its data could hold (1032 pixels a byte) is refused, and so is one
// whose data ends before its last row (libjpeg would fill the rest with
// grey) or that takes more scans than any encoder writes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pictures/Picture.h"

PictureResult QueryJpegSize(const void* bytes, size_t size, PictureSize* out);
PictureResult ReadJpeg(const void* bytes, size_t size, Picture* picture);
