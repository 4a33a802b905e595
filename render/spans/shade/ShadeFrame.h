// What every span of the shade-table rasteriser adds to the textured frame
// (TexturedSpanFrame.h): the shade planes s and t, the dithered lookup in
// the shade table, and the two output stages that turn a shade entry and
// three 5-bit colour levels into a pixel.
//
// The shade planes are attributes 0 and 1 (originC, dcdx, dcdy), with 25
// fraction bits: 2^25 is the table's full side. The lookup at pixel (x, y)
// adds d = dither[(y & 3) x 4 + (x & 3)] >> 3 to both coordinates (32-bit,
// wrapping) and takes column ((s + d) >> 17) & 255 and row ((t + d) >> 17)
// & 255 of the 256 x 256 table: the spans take the table as 256 wide (log2
// 8; the chooser never hands them another), and the masks keep every index
// inside it. The bump-mapped spans move the two indices before the masks.
//
// Output stages, with rows R, G, B the entry offsets of the levels in the
// modulation tables (level x 256 or level x 128) and e0, e1, e2 the entry's
// blue, green and red bytes:
// - 32-bit: (T[R + e2] << 16) | (T[G + e1] << 8) | T[B + e0], T the
//   unshifted 32-bit table; the top byte is 0.
// - 16-bit: the pixel's screen-door entry >> 17 (0 to 7) dithers each
//   byte, and the three pre-shifted 16-bit tables are read at column (e +
//   dither) >> 2 (at most (255 + 7) >> 2 = 65 of a 128-entry row) and ORed.
//
// Everything here is read once per call: the dither table, the table base,
// the modulation tables; nothing per pixel but the lookups.
#pragma once

#include <cstdint>

#include "render/context/RenderState.h"
#include "render/raster/RasterContext.h"
#include "render/raster/ShadeModulationTables.h"
#include "render/raster/SpanContract.h"

// 25 fraction bits less the table's log2 width (8).
inline constexpr int32_t kShadeIndexShift = kChannelFractionBits - static_cast<int32_t>(kShadeTableLog2Default);
inline constexpr uint32_t kShadeIndexMask = (1u << kShadeTableLog2Default) - 1;
// The ordered dither enters the coordinates at an eighth of its entries.
inline constexpr int32_t kShadeDitherShift = 3;

// The shade planes of a call, the dither and the table base.
class ShadePlanes {
public:
    explicit ShadePlanes(const RasterContext& c)
        : entries_(reinterpret_cast<const uint32_t*>(c.shadeImage.pixels)),
          stepS_(static_cast<uint32_t>(c.dcdx[0])),
          stepT_(static_cast<uint32_t>(c.dcdx[1])) {
        const DitherTable& dither = CurrentRenderState().dither;
        for (int32_t i = 0; i < 16; ++i) dither_[i] = dither.entries[i] >> kShadeDitherShift;
    }
    void StartRow(const RasterContext& c, int32_t x, int32_t y) {
        s_ = ChannelAt(c, 0, x, y);
        t_ = ChannelAt(c, 1, x, y);
    }
    void Step() {
        s_ += stepS_;
        t_ += stepT_;
    }
    // The entry at the pixel, its indices moved by columnShift and rowShift
    // (the bump slopes; 0 elsewhere) before the masks.
    uint32_t Entry(int32_t x, int32_t y, uint32_t columnShift = 0, uint32_t rowShift = 0) const {
        const uint32_t d = dither_[DitherIndex(x, y)];
        const uint32_t column = (((s_ + d) >> kShadeIndexShift) + columnShift) & kShadeIndexMask;
        const uint32_t row = (((t_ + d) >> kShadeIndexShift) + rowShift) & kShadeIndexMask;
        return entries_[(row << kShadeTableLog2Default) + column];
    }

private:
    const uint32_t* entries_;
    uint32_t dither_[16] = {};
    uint32_t stepS_;
    uint32_t stepT_;
    uint32_t s_ = 0;
    uint32_t t_ = 0;
};

// The entry offsets of three 5-bit levels in the rows of a modulation
// table (level x 256 for the 32-bit table, x 128 for the 16-bit ones).
struct ShadeRows {
    uint32_t red = 0;
    uint32_t green = 0;
    uint32_t blue = 0;
};

// The two output stages over the published modulation tables.
class ShadeOutput {
public:
    ShadeOutput() {
        const ShadeModulationSlots& tables = PublishedShadeModulation();
        table32_ = tables.blue32;
        red16_ = tables.red16;
        green16_ = tables.green16;
        blue16_ = tables.blue16;
    }
    uint32_t Pixel32(const ShadeRows& rows, uint32_t entry) const {
        return TablePixel32(table32_, rows.red + ((entry >> 16) & 0xFFu), rows.green + ((entry >> 8) & 0xFFu),
                            rows.blue + (entry & 0xFFu));
    }
    uint32_t Pixel16(const ShadeRows& rows, uint32_t entry, int32_t x, int32_t y) const {
        const uint32_t dither = kScreenDoorThresholds[DitherIndex(x, y)] >> kShadeIndexShift;
        return TablePixel16(red16_, green16_, blue16_, rows.red + ((((entry >> 16) & 0xFFu) + dither) >> 2),
                            rows.green + ((((entry >> 8) & 0xFFu) + dither) >> 2),
                            rows.blue + (((entry & 0xFFu) + dither) >> 2));
    }

private:
    const uint32_t* table32_ = nullptr;
    const uint32_t* red16_ = nullptr;
    const uint32_t* green16_ = nullptr;
    const uint32_t* blue16_ = nullptr;
};
