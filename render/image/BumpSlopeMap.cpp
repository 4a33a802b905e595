/*
 * Turns an 8-bit height image in place into slopes between neighbouring texels, packed two to a
 * byte. BuildBumpSlopeMap copies the heights into a temporary block and computes the texels from
 * that copy, calling Slope once for each direction.
 */
#include "render/image/BumpSlopeMap.h"

#include <algorithm>
#include <cstring>

#include "engine/port/PortMemory.h"

namespace {

constexpr int32_t kFlatSlope = 7;
constexpr int32_t kLargestSlope = 15;

// Heights 80 and 60 at strength 256 give 20 >> 2 = 5, plus 7 makes 12; the clamp keeps the result
// within four bits.
int32_t Slope(int32_t neighbour, int32_t here, int32_t strength) {
    return std::clamp((((neighbour - here) >> 2) * strength >> 8) + kFlatSlope, 0, kLargestSlope);
}

}  // namespace

bool BuildBumpSlopeMap(const ImageDescriptor& image, int32_t strength) {
    if (!image.valid || image.depth != 8 || image.bytesPerPixel != 1 || !image.firstRow || image.width <= 0 ||
        image.height <= 0)
        return false;
    const int32_t w = image.width;
    const int32_t h = image.height;
    const int64_t bytes = int64_t{w} * h;
    if (bytes > INT32_MAX) return false;
    auto* work = static_cast<uint8_t*>(PortNewBlock(static_cast<int32_t>(bytes), 0));
    if (!work) return false;
    const auto workRow = [&](int32_t y) { return work + int64_t{y} * w; };
    // The texels need their neighbours' heights, which writing in place would already have
    // destroyed.
    for (int32_t y = 0; y < h; ++y) std::memcpy(workRow(y), image.PixelAddress(0, h - 1 - y), static_cast<size_t>(w));
    std::memset(image.PixelAddress(0, 0), kFlatSlopes, static_cast<size_t>(w));
    for (int32_t y = 1; y < h; ++y) {
        uint8_t* out = image.PixelAddress(0, y);
        const uint8_t* above = workRow(y - 1);
        const uint8_t* row = workRow(y);
        out[0] = kFlatSlopes;
        for (int32_t x = 1; x < w; ++x) {
            const int32_t dy = Slope(above[x], row[x], strength);
            const int32_t dx = Slope(row[x - 1], row[x], strength);
            out[x] = static_cast<uint8_t>((dy << 4) | dx);
        }
    }
    PortDisposeBlock(work);
    return true;
}
