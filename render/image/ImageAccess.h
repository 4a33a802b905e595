// Pixel access shared by the image operations: which descriptors an
// operation can work on, pixel addresses, 32-bit loads and stores, and the
// 16.16 stepping of a stretch.
//
// The pixel (x, y) of a descriptor lies at first row + y x row step +
// x x (pixel step / 8); rows are walked by the row step, so both
// orientations work the same way.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/port/ImageDescriptor.h"
#include "engine/port/PortRect.h"

// Valid, with pixels and at least one pixel.
inline bool IsUsable(const ImageDescriptor& d) {
    return d.valid && d.pixels && d.firstRow && d.width > 0 && d.height > 0;
}

// A usable image of 32-bit pixels laid four bytes apart.
inline bool Is32(const ImageDescriptor& d) {
    return IsUsable(d) && d.depth == 32 && d.pixelStep == 32 && d.bytesPerPixel == 4;
}

// A usable image of bytes (a plane of wider pixels when the pixel step is
// larger than 8).
inline bool Is8(const ImageDescriptor& d) {
    return IsUsable(d) && d.depth == 8 && d.pixelStep >= 8 && d.pixelStep % 8 == 0;
}

inline uint8_t* RowAddress(const ImageDescriptor& d, int32_t y) { return d.firstRow + int64_t{y} * d.rowStep; }

inline uint8_t* ByteAddress(const ImageDescriptor& d, int32_t x, int32_t y) {
    return RowAddress(d, y) + int64_t{x} * (d.pixelStep / 8);
}

inline uint32_t LoadPixel(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void StorePixel(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

inline uint32_t LoadPixel32(const ImageDescriptor& d, int32_t x, int32_t y) {
    return LoadPixel(RowAddress(d, y) + int64_t{x} * 4);
}

// rect (null: the whole image) cut to the image.
inline PortRect CutToImage(const ImageDescriptor& d, const PortRect* rect) {
    const PortRect bounds = d.GetBounds();
    if (!rect) return bounds;
    PortRect out{};
    PortRect::IntersectRects(rect, &bounds, &out);
    return out;
}

// One axis of a 16.16 stretch from a source span onto a destination span.
// Destination coordinate X samples the source at sourceStart +
// (X - destinationStart) x step, counted from the spans' own starts (not
// from where clipping cut them); indices are kept within [first, last], the
// part of the source that may be read.
struct StretchAxis {
    int64_t step = 0;  // 16.16, source span / destination span
    int32_t sourceStart = 0;
    int32_t destinationStart = 0;
    int32_t first = 0;
    int32_t last = 0;

    // Spans [sourceStart, sourceEnd) and [destinationStart, destinationEnd);
    // the destination span is not empty.
    static StretchAxis Make(int32_t sourceStart, int32_t sourceEnd, int32_t destinationStart, int32_t destinationEnd,
                            int32_t first, int32_t last) {
        StretchAxis axis;
        axis.step = ((int64_t{sourceEnd} - sourceStart) * 65536) / (int64_t{destinationEnd} - destinationStart);
        axis.sourceStart = sourceStart;
        axis.destinationStart = destinationStart;
        axis.first = first;
        axis.last = last;
        return axis;
    }
    // 16.16 position, relative to sourceStart, of destination coordinate x.
    int64_t Position(int32_t x) const { return (int64_t{x} - destinationStart) * step; }
    // The source index of a whole-pixel offset from sourceStart, clamped.
    int32_t Index(int64_t offset) const {
        return static_cast<int32_t>(std::clamp<int64_t>(sourceStart + offset, first, last));
    }
};
