/*
 * Describes pixel memory so that callers can step through displayed rows without caring how they
 * are stored. Init takes the basic fields and Derive works out the row fields from them;
 * PixelAddress, and through it ScrollRect, depends on those. Code that changes the pixels, pitch,
 * size or orientation afterwards must call Derive again, or addresses follow the old layout.
 */
#include "engine/port/ImageDescriptor.h"

#include <algorithm>
#include <limits>

#include "engine/port/PortMemory.h"

namespace {

int32_t ClampTo32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

void ImageDescriptor::Init(uint8_t* pixelMemory, int32_t rowPitch, int32_t pixelsPerRow, int32_t rows, int32_t bits,
                           int32_t step, int32_t bytes, int32_t isTopDown, int32_t format) {
    pixels = pixelMemory;
    pitch = rowPitch;
    width = pixelsPerRow;
    height = rows;
    depth = bits;
    pixelStep = step;
    bytesPerPixel = bytes;
    topDown = isTopDown;
    pixelFormat = format;
    valid = 1;
    Derive();
}

void ImageDescriptor::Derive() {
    if (!valid) return;
    // Sizes that do not fit wrap (C++20 conversions), never overflow.
    rowBytes = static_cast<int32_t>(int64_t{bytesPerPixel} * width);
    rowGap = static_cast<int32_t>(int64_t{pitch} - rowBytes);
    rowStep = static_cast<int32_t>(IsTopDown() ? int64_t{pitch} : -int64_t{pitch});
    // Bottom-up with pitch 100 and 90 row bytes, the gap is 10 and the skip 10 - 200 = -190: from
    // the end of a row, 90 bytes in, that lands at -100, the start of the memory row before.
    endOfRowSkip = static_cast<int32_t>(IsTopDown() ? int64_t{rowGap} : int64_t{rowGap} - 2 * int64_t{pitch});
    firstRow = IsTopDown() || height < 1 || !pixels ? pixels : pixels + int64_t{height - 1} * pitch;
}

PortRect ImageDescriptor::GetBounds() const { return PortRect{0, 0, width, height}; }

bool ImageDescriptor::GetBounds(PortRect* rect) const {
    if (!rect) return false;
    *rect = GetBounds();
    return true;
}

// Pitch is not compared, so two images of the same layout can differ in row gap and must be copied
// row by row, not as one block.
bool ImageDescriptor::SameLayout(const ImageDescriptor& other) const {
    return width == other.width && height == other.height && SameDepth(other) &&
           bytesPerPixel == other.bytesPerPixel && IsTopDown() == other.IsTopDown();
}

bool ImageDescriptor::SameDepth(const ImageDescriptor& other) const {
    return depth == other.depth && pixelStep == other.pixelStep && pixelFormat == other.pixelFormat;
}

bool ImageDescriptor::ToMemoryRows(PortRect* rect) const {
    if (!rect) return false;
    // With height 10, displayed rows 2 to 5 become memory rows 5 to 8; a second call turns them
    // back.
    if (!IsTopDown()) {
        const int64_t top = rect->top;
        rect->top = static_cast<int32_t>(int64_t{height} - rect->bottom);
        rect->bottom = static_cast<int32_t>(int64_t{height} - top);
    }
    return true;
}

bool ImageDescriptor::ScrollRect(const PortRect* rect, int32_t dx, int32_t dy) const {
    if (!valid || !pixels || width < 1 || height < 1 || depth < 8 || depth % 8 != 0) return false;
    const PortRect bounds = GetBounds();
    PortRect source = rect ? *rect : bounds;
    // Clamping keeps an edge moved past the 32-bit range at its limit; wrapped, it could land back
    // inside the image.
    PortRect destination{ClampTo32(int64_t{source.left} + dx), ClampTo32(int64_t{source.top} + dy),
                         ClampTo32(int64_t{source.right} + dx), ClampTo32(int64_t{source.bottom} + dy)};
    if (!MapRectBetweenFrames(&bounds, &bounds, &source, &destination)) return false;
    const int64_t bytes = int64_t{destination.right - destination.left} * (depth / 8);
    const int32_t rows = destination.bottom - destination.top;
    if (bytes <= 0 || bytes > std::numeric_limits<int32_t>::max() || rows <= 0) return true;
    // Moving down, the rows below are read first; otherwise the rows above.
    const bool upwards = destination.bottom > source.bottom;
    // Moving rows 0 to 2 down by one writes row 3, then 2, then 1, so no source row is lost. With
    // dy 0 a row can overlap itself, and the copy relies on PortMoveBytes to handle that.
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t row = upwards ? rows - 1 - i : i;
        PortMoveBytes(PixelAddress(destination.left, destination.top + row),
                      PixelAddress(source.left, source.top + row), static_cast<int32_t>(bytes));
    }
    return true;
}
