// TIFF pictures in memory, over libtiff.
//
// Reading takes the first image of the file in every layout libtiff's RGBA
// interface reads (strips or tiles; palette, grey, RGB, 8 or 16 bits a
// sample, with or without alpha) into the 32-bit form of Picture.h. The
// size comes from the first directory before any pixel is decoded; a
// picture larger than its data could hold (at most 1032 pixels a byte, the
// largest expansion of the codecs read) is refused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pictures/Picture.h"

PictureResult QueryTiffSize(const void* bytes, size_t size, PictureSize* out);
PictureResult ReadTiff(const void* bytes, size_t size, Picture* picture);
