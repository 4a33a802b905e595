/*
 * Keeps plot callbacks in one list that outlives each test, so tests clear it before recording,
 * and fills the shade image.
 */
#include "tests/render/raster/LineTestSupport.h"

#include <cstring>

std::vector<PlotCall>& RecordedPlots() {
    static std::vector<PlotCall> calls;
    return calls;
}

int32_t RecordPlot(int32_t x, int32_t y, uint8_t level, uint32_t user) {
    RecordedPlots().push_back({x, y, level, user});
    return 0;
}

ShadeTestImage::ShadeTestImage(bool topDown, int32_t size, int32_t bits) : image(size, size, bits, topDown) {
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            // Texel (5, 3) becomes 0x020120.
            const uint32_t v = static_cast<uint32_t>(x / 2) << 16 | static_cast<uint32_t>(y / 2) << 8 | 0x20;
            // At 16 bits a little-endian copy keeps only the green and blue bytes.
            std::memcpy(image.descriptor.PixelAddress(x, y), &v, static_cast<size_t>(bits / 8));
        }
}
