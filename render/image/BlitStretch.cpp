// The 32-bit stretch samplers of BlitContext: nearest, smooth (bilinear
// when enlarging, row box averages when reducing) and the bilinear stretch.
//
// Positions are 16.16 and counted from the corners of the rectangles the
// caller asked for, whatever clipping cut away, so that a clipped stretch
// samples the same source pixel for a destination pixel as an unclipped one
// would; every read is kept within the source part that survived clipping.
#include <algorithm>

#include "render/image/BlitContext.h"
#include "render/image/ImageAccess.h"

namespace {

constexpr int64_t kStretchOne = 65536;

uint32_t StretchFraction(int64_t position) { return static_cast<uint32_t>((position >> 8) & 255); }

// Bilinear blend of the pixels at (x0, y0), (x1, y0), (x0, y1), (x1, y1).
uint32_t BilinearAt(const ImageDescriptor& source, int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint32_t fx,
                    uint32_t fy) {
    const uint32_t top = LerpPixel(LoadPixel32(source, x0, y0), LoadPixel32(source, x1, y0), fx);
    const uint32_t bottom = LerpPixel(LoadPixel32(source, x0, y1), LoadPixel32(source, x1, y1), fx);
    return LerpPixel(top, bottom, fy);
}

// The per-channel mean of the pixels first..last of a row.
uint32_t StretchRowMean(const uint8_t* row, int32_t first, int32_t last) {
    uint32_t sums[4] = {};
    for (int32_t x = first; x <= last; ++x) {
        const uint32_t p = LoadPixel(row + int64_t{x} * 4);
        sums[0] += p & 0xFF;
        sums[1] += (p >> 8) & 0xFF;
        sums[2] += (p >> 16) & 0xFF;
        sums[3] += p >> 24;
    }
    const auto count = static_cast<uint32_t>(last - first + 1);
    return (sums[0] / count) | ((sums[1] / count) << 8) | ((sums[2] / count) << 16) | ((sums[3] / count) << 24);
}

// The two axes from the last (unclipped) rectangles, reads kept within the
// clipped source rectangle; false when a rectangle is empty.
bool StretchAxes(const PortRect& lastSource, const PortRect& lastDestination, const PortRect& sourceRect,
                 StretchAxis* ax, StretchAxis* ay) {
    if (lastSource.IsEmpty() || lastDestination.IsEmpty() || sourceRect.IsEmpty()) return false;
    *ax = StretchAxis::Make(lastSource.left, lastSource.right, lastDestination.left, lastDestination.right,
                            sourceRect.left, sourceRect.right - 1);
    *ay = StretchAxis::Make(lastSource.top, lastSource.bottom, lastDestination.top, lastDestination.bottom,
                            sourceRect.top, sourceRect.bottom - 1);
    return true;
}

}  // namespace

bool BlitContext::StretchNearest32(const ImageDescriptor& destination, const PortRect& destinationRect,
                                   const ImageDescriptor& source, const PortRect& sourceRect,
                                   bool useSourceAlpha) const {
    StretchAxis ax, ay;
    if (!Is32(source) || !StretchAxes(lastSource, lastDestination, sourceRect, &ax, &ay)) return false;
    WithCombiner(Weight(), useSourceAlpha, blendFunction, [&](auto combine) {
        for (int32_t y = destinationRect.top; y < destinationRect.bottom; ++y) {
            const uint8_t* in = RowAddress(source, ay.Index(ay.Position(y) >> 16));
            uint8_t* out = RowAddress(destination, y) + int64_t{destinationRect.left} * 4;
            int64_t position = ax.Position(destinationRect.left);
            for (int32_t x = destinationRect.left; x < destinationRect.right; ++x, out += 4, position += ax.step) {
                const uint32_t s = LoadPixel(in + int64_t{ax.Index(position >> 16)} * 4);
                StorePixel(out, combine(LoadPixel(out), s));
            }
        }
    });
    return true;
}

bool BlitContext::StretchSmooth32(const ImageDescriptor& destination, const PortRect& destinationRect,
                                  const ImageDescriptor& source, const PortRect& sourceRect,
                                  bool useSourceAlpha) const {
    StretchAxis ax, ay;
    if (!Is32(source) || !StretchAxes(lastSource, lastDestination, sourceRect, &ax, &ay)) return false;
    const bool enlarging = ax.step < kStretchOne && ay.step < kStretchOne;
    const bool averageRows = !enlarging && ax.step >= kStretchOne;
    WithCombiner(Weight(), useSourceAlpha, blendFunction, [&](auto combine) {
        for (int32_t y = destinationRect.top; y < destinationRect.bottom; ++y) {
            const int64_t positionY = ay.Position(y);
            const int32_t y0 = ay.Index(positionY >> 16);
            const int32_t y1 = std::min(y0 + 1, ay.last);
            const uint32_t fy = StretchFraction(positionY);
            const uint8_t* row = RowAddress(source, y0);
            uint8_t* out = RowAddress(destination, y) + int64_t{destinationRect.left} * 4;
            int64_t position = ax.Position(destinationRect.left);
            for (int32_t x = destinationRect.left; x < destinationRect.right; ++x, out += 4, position += ax.step) {
                uint32_t value;
                if (averageRows) {
                    // From ceil(position) to the first pixel whose right edge
                    // reaches position + step.
                    const int32_t last = ax.Index(((position + ax.step + kStretchOne - 1) >> 16) - 1);
                    const int32_t first = std::min(ax.Index((position + kStretchOne - 1) >> 16), last);
                    value = StretchRowMean(row, first, last);
                } else {
                    const int32_t x0 = ax.Index(position >> 16);
                    value = BilinearAt(source, x0, std::min(x0 + 1, ax.last), y0, y1, StretchFraction(position), fy);
                }
                StorePixel(out, combine(LoadPixel(out), value));
            }
        }
    });
    return true;
}

bool BlitContext::StretchBilinear32(const ImageDescriptor& destination, const PortRect* destinationRect,
                                    const ImageDescriptor& source, const PortRect* sourceRect) {
    if (!Is32(destination) || !Is32(source)) return false;
    PortRect s = CutToImage(source, sourceRect);
    PortRect d = destinationRect ? *destinationRect : destination.GetBounds();
    if (s.IsEmpty() || d.IsEmpty()) return false;
    const PortRect effective = EffectiveClip(destination);
    if (s.right - s.left == d.right - d.left && s.bottom - s.top == d.bottom - d.top) {
        if (effective.IsEmpty()) return true;
        const PortRect sourceBounds = source.GetBounds();
        if (!MapRectBetweenFrames(&sourceBounds, &effective, &s, &d)) return false;
        return CopyBlend32(destination, d, source, s, false, kOpaqueWeight, nullptr);
    }
    if (s.right - s.left < 3 || s.bottom - s.top < 3) return false;
    // Steps end one unit short of the last source pixel, so that its
    // right-hand and lower neighbours stay inside; a one-pixel side samples
    // the first column or row.
    auto stepOf = [](int32_t sourceSize, int32_t destinationSize) -> int64_t {
        if (destinationSize <= 1) return 0;
        return (((int64_t{sourceSize} - 1) << 16) - 1) / (destinationSize - 1);
    };
    const int64_t stepX = stepOf(s.right - s.left, d.right - d.left);
    const int64_t stepY = stepOf(s.bottom - s.top, d.bottom - d.top);
    PortRect writes{};
    if (!PortRect::IntersectRects(&d, &effective, &writes)) return true;
    for (int32_t y = writes.top; y < writes.bottom; ++y) {
        const int64_t positionY = (int64_t{y} - d.top) * stepY;
        const auto y0 = static_cast<int32_t>(s.top + (positionY >> 16));
        uint8_t* out = RowAddress(destination, y) + int64_t{writes.left} * 4;
        int64_t position = (int64_t{writes.left} - d.left) * stepX;
        for (int32_t x = writes.left; x < writes.right; ++x, out += 4, position += stepX) {
            const auto x0 = static_cast<int32_t>(s.left + (position >> 16));
            StorePixel(
                out, BilinearAt(source, x0, x0 + 1, y0, y0 + 1, StretchFraction(position), StretchFraction(positionY)));
        }
    }
    return true;
}
