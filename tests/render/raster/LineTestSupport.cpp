#include "tests/render/raster/LineTestSupport.h"

#include <cstring>

#include "render/PixelFormat16.h"

std::vector<PlotCall>& RecordedPlots() {
    static std::vector<PlotCall> calls;
    return calls;
}

int32_t RecordPlot(int32_t x, int32_t y, uint8_t level, uint32_t user) {
    RecordedPlots().push_back({x, y, level, user});
    return 0;
}

Picture PictureOfRasterTarget(const RasterTarget& t) {
    Picture p;
    p.width = t.width;
    p.height = t.height;
    const PixelFormat16& f = Current16BitPixelFormat();
    for (int32_t y = 0; y < t.height; ++y)
        for (int32_t x = 0; x < t.width; ++x) {
            uint32_t v = t.Pixel(x, y);
            if (t.bits == 16) {
                const uint32_t r = (v >> f.redShift) & 31, g = (v >> f.greenShift) & 31, b = (v >> f.blueShift) & 31;
                v = r << 19 | g << 11 | b << 3;
            }
            p.pixels.push_back(0xFF000000 | (v & 0xFFFFFF));
        }
    return p;
}

ShadeTestImage::ShadeTestImage(bool topDown, int32_t size, int32_t bits) : image(size, size, bits, topDown) {
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const uint32_t v = static_cast<uint32_t>(x / 2) << 16 | static_cast<uint32_t>(y / 2) << 8 | 0x20;
            std::memcpy(image.descriptor.PixelAddress(x, y), &v, static_cast<size_t>(bits / 8));
        }
}
