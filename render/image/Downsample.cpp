/*
 * Halves an image in both directions by averaging each 2 x 2 block of source pixels into one. One
 * shared loop walks rows and columns, and the depth selects the per-pixel mean handed to it. The
 * tests all come before the first write, so a false answer leaves the destination as it was.
 */
#include "render/image/Downsample.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "render/image/ImageAccess.h"

namespace {

constexpr uint32_t kDownsampleLanes = 0x00FF00FFu;

// Four pixels' channels averaged two at a time: the lanes are 16 bits
// apart, so a sum of four bytes (at most 1020) never reaches the next lane.
uint32_t Mean32(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // After the shift the upper lane's two low sum bits land in bits 14 and 15, where the second
    // mask clears them. Bytes 255, 255, 255 and 254 sum to 1019 and give 254.
    const uint32_t redBlue =
        (((a & kDownsampleLanes) + (b & kDownsampleLanes) + (c & kDownsampleLanes) + (d & kDownsampleLanes)) >> 2) &
        kDownsampleLanes;
    // Shifting before masking leaves room for the top byte's 10-bit sum within 32 bits.
    const uint32_t alphaGreen = ((((a >> 8) & kDownsampleLanes) + ((b >> 8) & kDownsampleLanes) +
                                  ((c >> 8) & kDownsampleLanes) + ((d >> 8) & kDownsampleLanes)) >>
                                 2) &
                                kDownsampleLanes;
    return redBlue | (alphaGreen << 8);
}

// 5-5-5: red bits 10-14, green 5-9, blue 0-4.
uint16_t Mean555(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    uint32_t out = 0;
    for (uint32_t shift = 0; shift <= 10; shift += 5) {
        // Fields 31, 31, 30 and 30 sum to 122 and give 30, so a mean still fits five bits. Bit 15
        // is never read and comes out 0.
        const uint32_t sum = ((a >> shift) & 31u) + ((b >> shift) & 31u) + ((c >> shift) & 31u) + ((d >> shift) & 31u);
        out |= (sum >> 2) << shift;
    }
    return static_cast<uint16_t>(out);
}

uint16_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

bool Downsample2x2(const ImageDescriptor& source, const ImageDescriptor& destination) {
    if (!IsUsable(source) || !IsUsable(destination) || source.width < 2 || source.height < 2) return false;
    if (source.depth != destination.depth || source.pixelStep != destination.pixelStep) return false;
    // An odd last row or column is dropped: a source 5 wide gives at most 2 columns, and column 4
    // is never read.
    const int32_t rows = std::min(source.height / 2, destination.height);
    const int32_t columns = std::min(destination.width, source.width / 2);
    const int32_t step = source.pixelStep / 8;
    auto walk = [&](auto mean) {
        for (int32_t y = 0; y < rows; ++y) {
            const uint8_t* upper = RowAddress(source, 2 * y);
            const uint8_t* lower = RowAddress(source, 2 * y + 1);
            uint8_t* out = RowAddress(destination, y);
            for (int32_t x = 0; x < columns; ++x, upper += 2 * step, lower += 2 * step, out += step)
                mean(out, upper, upper + step, lower, lower + step);
        }
    };
    switch (source.depth) {
        case 8:
            // Equal depth and pixel step, tested above, extend this check to the destination.
            if (!Is8(source)) return false;
            walk([](uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d) {
                *out = static_cast<uint8_t>((*a + *b + *c + *d) >> 2);
            });
            return true;
        case 16:
            if (source.bytesPerPixel != 2 || destination.bytesPerPixel != 2) return false;
            walk([](uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d) {
                const uint16_t v = Mean555(Load16(a), Load16(b), Load16(c), Load16(d));
                std::memcpy(out, &v, sizeof v);
            });
            return true;
        case 32:
            if (!Is32(source) || !Is32(destination)) return false;
            walk([](uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d) {
                StorePixel(out, Mean32(LoadPixel(a), LoadPixel(b), LoadPixel(c), LoadPixel(d)));
            });
            return true;
        default: return false;
    }
}

// 8 has bit width 4 and gives 3; the guard keeps 0 from giving -1.
int32_t IntegerLog2(uint32_t n) { return n < 2 ? 0 : static_cast<int32_t>(std::bit_width(n)) - 1; }
