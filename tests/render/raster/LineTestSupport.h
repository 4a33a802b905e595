// Test support of the line rasterisers: a target (with its depth buffer)
// bound to a line rasteriser whose clip rectangle is the whole target, a
// recorder of plot callbacks, and a shade image.
#pragma once

#include <cstdint>
#include <vector>

#include "render/raster/LineRasterizer.h"
#include "tests/render/raster/RasterTestSupport.h"

template <class Rasterizer = LineRasterizer>
struct LineCanvas {
    RasterTarget target;
    Rasterizer r;

    LineCanvas(int32_t width, int32_t height, int32_t bits, bool withDepth = false, bool topDown = true)
        : target(width, height, bits, topDown) {
        r.target = &target.descriptor;
        r.clipRect = {0, 0, width, height};
        if (withDepth) r.depthBuffer = target.depth.data();
        r.SetColorPacked(0xFFFFFF);
    }
    uint32_t Pixel(int32_t x, int32_t y) const { return target.Pixel(x, y); }
    int32_t Depth(int32_t x, int32_t y) const { return target.depth[static_cast<size_t>(y * target.width + x)]; }
    // Pixels that differ from the fill value.
    int32_t CountChanged(uint32_t fill) const {
        int32_t n = 0;
        for (int32_t y = 0; y < target.height; ++y)
            for (int32_t x = 0; x < target.width; ++x) n += target.Pixel(x, y) != fill;
        return n;
    }
};

struct PlotCall {
    int32_t x, y;
    uint8_t level;
    uint32_t user;
    bool operator==(const PlotCall&) const = default;
};
// The calls of RecordPlot since the last ClearPlots.
std::vector<PlotCall>& RecordedPlots();
int32_t RecordPlot(int32_t x, int32_t y, uint8_t level, uint32_t user);

// A shade image whose texel at displayed (sx, sy) is red sx / 2, green
// sy / 2, blue 0x20: every channel below 128, where level 16 of the 32-bit
// modulation table is unit gain and row 16 of the 16-bit tables gives
// channel >> 3.
struct ShadeTestImage {
    RasterTarget image;
    explicit ShadeTestImage(bool topDown = true, int32_t size = kShadeTextureSize, int32_t bits = 32);
};
