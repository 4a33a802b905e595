#include "engine/port/ImageDescriptor.h"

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
    endOfRowSkip = static_cast<int32_t>(IsTopDown() ? int64_t{rowGap} : int64_t{rowGap} - 2 * int64_t{pitch});
    firstRow = IsTopDown() || height < 1 || !pixels ? pixels : pixels + int64_t{height - 1} * pitch;
}

PortRect ImageDescriptor::GetBounds() const { return PortRect{0, 0, width, height}; }

bool ImageDescriptor::GetBounds(PortRect* rect) const {
    if (!rect) return false;
    *rect = GetBounds();
    return true;
}

bool ImageDescriptor::SameLayout(const ImageDescriptor& other) const {
    return width == other.width && height == other.height && SameDepth(other) &&
           bytesPerPixel == other.bytesPerPixel && IsTopDown() == other.IsTopDown();
}

bool ImageDescriptor::SameDepth(const ImageDescriptor& other) const {
    return depth == other.depth && pixelStep == other.pixelStep && pixelFormat == other.pixelFormat;
}

bool ImageDescriptor::ToMemoryRows(PortRect* rect) const {
    if (!rect) return false;
    if (!IsTopDown()) {
        const int64_t top = rect->top;
        rect->top = static_cast<int32_t>(int64_t{height} - rect->bottom);
        rect->bottom = static_cast<int32_t>(int64_t{height} - top);
    }
    return true;
}
