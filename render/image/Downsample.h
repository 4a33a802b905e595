// The 2 x 2 box downsampling that makes every mip level below the top, and
// an integer base-2 logarithm.
#pragma once

#include <cstdint>

#include "engine/port/ImageDescriptor.h"

// Destination pixel (x, y) = the truncated per-channel mean of source pixels
// (2x, 2y), (2x + 1, 2y), (2x, 2y + 1) and (2x + 1, 2y + 1), for
// min(source width / 2, destination width) columns and min(source height /
// 2, destination height) rows. Depths 8, 32 and 16 (5-5-5 layout) of the
// same depth on both sides; false for others and for a source below 2 x 2.
bool Downsample2x2(const ImageDescriptor& source, const ImageDescriptor& destination);

// floor(log2 n); 0 for n below 2.
int32_t IntegerLog2(uint32_t n);
