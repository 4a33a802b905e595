// ImageDescriptor: the plain description of a block of pixel memory that
// images, image operations, textures and offscreen buffers pass around. It
// never owns memory.
//
// Memory row 0 lies at pixels; displayed row 0 (the top row) lies at first
// row, which is pixels for a top-down image and the last memory row for a
// bottom-up one. The pixel at column x of displayed row y lies at
// firstRow + y x rowStep + x x bytesPerPixel.
#pragma once

#include <cstdint>

#include "engine/port/PortRect.h"

struct ImageDescriptor {
    uint8_t* pixels = nullptr;  // memory row 0
    int32_t pitch = 0;          // bytes from one memory row to the next, positive
    int32_t width = 0;
    int32_t height = 0;         // positive
    int32_t depth = 0;          // bits of a pixel value: 8, 16, 24 or 32
    int32_t pixelStep = 0;      // bits from one pixel to the next (32 for a byte plane of 32-bit pixels)
    int32_t bytesPerPixel = 0;
    int32_t topDown = 0;        // only the low byte counts
    uint8_t* firstRow = nullptr;  // displayed row 0
    int32_t rowGap = 0;         // pitch - rowBytes
    int32_t rowBytes = 0;       // width x bytesPerPixel
    int32_t rowStep = 0;        // +pitch top-down, -pitch bottom-up
    int32_t endOfRowSkip = 0;   // after a row's last pixel to the next row's first: rowGap, less 2 x pitch bottom-up
    int32_t pixelFormat = 0;    // 0, or the 16-bit layout code (9 to 12)
    uint8_t valid = 0;

    bool IsTopDown() const { return static_cast<uint8_t>(topDown) != 0; }

    // Fills every field from the given ones, derives the row fields and marks
    // the descriptor valid.
    void Init(uint8_t* pixelMemory, int32_t rowPitch, int32_t pixelsPerRow, int32_t rows, int32_t bits,
              int32_t step, int32_t bytes, int32_t isTopDown, int32_t format);
    // The row fields (row bytes, row gap, row step, end-of-row skip, first
    // row) from the others; nothing for an invalid descriptor.
    void Derive();
    // {0, 0, width, height}.
    PortRect GetBounds() const;
    // False for null.
    bool GetBounds(PortRect* rect) const;
    // Same width, height, depth, pixel step, bytes per pixel, orientation
    // and pixel format: rows can be copied between the two as they stand.
    bool SameLayout(const ImageDescriptor& other) const;
    // Same depth, pixel step and pixel format: pixels can be copied as they
    // stand.
    bool SameDepth(const ImageDescriptor& other) const;
    // Turns a rectangle of displayed rows into one of memory rows (top and
    // bottom exchanged and mirrored for a bottom-up image); false for null.
    bool ToMemoryRows(PortRect* rect) const;
    // Moves the pixels of rect (null: the whole image) by (dx, dy) within the
    // image. Both the source and the moved rectangle are clipped to the
    // image, each cut carried over to the other; rows are moved in the order
    // that reads every row before it is overwritten. False for an invalid
    // descriptor, a depth that is not a whole number of bytes, or when
    // nothing is left to move.
    bool ScrollRect(const PortRect* rect, int32_t dx, int32_t dy) const;
    // Address of the pixel at column x of displayed row y (not checked).
    uint8_t* PixelAddress(int32_t x, int32_t y) const {
        return firstRow + int64_t{y} * rowStep + int64_t{x} * bytesPerPixel;
    }
};
