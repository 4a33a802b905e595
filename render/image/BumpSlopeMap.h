// Bump slope maps: an 8-bit height image turned in place into one byte of
// slopes a texel, read by the shade-table spans. The high nibble is the
// vertical slope dy, the low nibble the horizontal slope dx, each 0 to 15
// with 7 for flat; the first row and the first column are 0x77.
#pragma once

#include <cstdint>

#include "engine/port/ImageDescriptor.h"

inline constexpr uint8_t kFlatSlopes = 0x77;
// The strength of a level-0 slope map; level k takes this >> k.
inline constexpr int32_t kBumpStrength = 256;

// The heights are first copied into a work image with the rows reversed
// (work row y = image row height - 1 - y); then image row 0 becomes 0x77,
// column 0 of every later row 0x77, and every other texel (dy << 4) | dx
// with
//   dy = clamp((((work[y-1][x] - work[y][x]) >> 2) x strength >> 8) + 7, 0, 15)
//   dx = clamp((((work[y][x-1] - work[y][x]) >> 2) x strength >> 8) + 7, 0, 15)
// (signed differences, arithmetic shifts). Rows are displayed rows. False,
// with the image unchanged, for an invalid or not 8-bit image and when the
// work image cannot be had.
bool BuildBumpSlopeMap(const ImageDescriptor& image, int32_t strength);
