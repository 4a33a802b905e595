// BlitContext's operations that read an 8-bit coverage mask or write an
// 8-bit plane: fills through a mask and alpha extraction, plain and
// stretched. A plain one is a stretch of step 1.0, so one walk serves both.
#include <algorithm>
#include <cstdint>

#include "render/image/BlitContext.h"
#include "render/image/ImageAccess.h"

namespace {

// Maps s (source) onto d (destination) as StretchBlit does and calls
// put (destination pixel, source pixel) for every destination pixel inside
// effectiveClip, sampling the source by 16.16 steps counted from the
// corners of the rectangles as given. True when nothing is left inside the
// clip; false when the rectangles miss their images.
template <typename Put>
bool WalkStretched(const ImageDescriptor& destination, PortRect d, const ImageDescriptor& source, PortRect s,
                   const PortRect& effectiveClip, Put put) {
    // Empty rectangles are refused before the clip is looked at, so they answer false even when
    // the clip misses the image.
    if (s.IsEmpty() || d.IsEmpty()) return false;
    if (effectiveClip.IsEmpty()) return true;
    // MapRectBetweenFrames changes s and d, while the step must come from the rectangles as asked.
    // Taking it from the clipped ones would let the clip change the scale and shift the samples.
    const PortRect askedSource = s;
    const PortRect askedDestination = d;
    const PortRect sourceBounds = source.GetBounds();
    if (!MapRectBetweenFrames(&sourceBounds, &effectiveClip, &s, &d)) return false;
    // The last two arguments are the first and last columns of the clipped source; s.right is
    // exclusive, hence the minus one.
    const StretchAxis ax = StretchAxis::Make(askedSource.left, askedSource.right, askedDestination.left,
                                             askedDestination.right, s.left, s.right - 1);
    const StretchAxis ay = StretchAxis::Make(askedSource.top, askedSource.bottom, askedDestination.top,
                                             askedDestination.bottom, s.top, s.bottom - 1);
    const int32_t sourceStep = source.pixelStep / 8;
    const int32_t destinationStep = destination.pixelStep / 8;
    for (int32_t y = d.top; y < d.bottom; ++y) {
        // The source row is chosen once per destination row, and enlarging may choose the same one
        // for several rows. The shift by 16 drops the fraction: position 0x18000 is 1.5 and gives
        // 1.
        const uint8_t* in = RowAddress(source, ay.Index(ay.Position(y) >> 16));
        uint8_t* out = ByteAddress(destination, d.left, y);
        // Starts at the position of the first visible column, not at the source's left edge, so a
        // clipped walk samples what the unclipped one would. Each column then adds one step in 64
        // bits.
        int64_t position = ax.Position(d.left);
        for (int32_t x = d.left; x < d.right; ++x, out += destinationStep, position += ax.step)
            put(out, in + int64_t{ax.Index(position >> 16)} * sourceStep);
    }
    return true;
}

// Moves r to point and keeps its size. The far corner is summed in 64 bits and clamped: x
// 2147483000 with width 1000 would overflow 32 bits, and a wrapped right edge would lie left of
// the left one.
PortRect AtPoint(const PortRect& r, PortPoint point) {
    auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return PortRect{point.x, point.y, clamp(int64_t{point.x} + r.right - r.left),
                    clamp(int64_t{point.y} + r.bottom - r.top)};
}

// k[m] = (m x w) >> 8.
struct MaskWeights {
    // One table per call saves a multiplication per pixel. With w 128, mask byte 255 gives 127;
    // with w 256 each byte maps to itself. Byte 0 gives weight 0 for each w.
    uint32_t k[256];
    explicit MaskWeights(uint32_t w) {
        for (uint32_t m = 0; m < 256; ++m) k[m] = (m * w) >> 8;
    }
};

}  // namespace

bool BlitContext::FillThroughMask(const ImageDescriptor& destination, PortPoint point, const ImageDescriptor& mask,
                                  const PortRect* maskRect, uint32_t colour) {
    // A null rectangle is resolved here because its size is needed to place the destination; the
    // stretch then has equal sizes on both sides.
    const PortRect m = maskRect ? *maskRect : mask.GetBounds();
    const PortRect d = AtPoint(m, point);
    return StretchFillThroughMask(destination, &d, mask, &m, colour);
}

bool BlitContext::StretchFillThroughMask(const ImageDescriptor& destination, const PortRect* destinationRect,
                                         const ImageDescriptor& mask, const PortRect* maskRect, uint32_t colour) {
    const uint32_t w = Weight();
    // Zero weight is refused before the clip is examined, so it answers false here even if the
    // clip misses the image.
    if (!Is32(destination) || !Is8(mask) || w == 0) return false;
    const MaskWeights weights(w);
    const BlendFunction blend = blendFunction;
    return WalkStretched(destination, destinationRect ? *destinationRect : destination.GetBounds(), mask,
                         maskRect ? *maskRect : mask.GetBounds(), EffectiveClip(destination),
                         [&](uint8_t* out, const uint8_t* coverage) {
                             const uint32_t d = LoadPixel(out);
                             // blend sees the pixel as it stands before this write; the coverage
                             // weight is applied afterwards to its result.
                             const uint32_t t = blend ? blend(colour, d) : colour;
                             StorePixel(out, LerpPixel(d, t, weights.k[*coverage]));
                         });
}

// The blend function plays no part here; only the transparency and the mask do. With weight 128, a
// byte of 100 moving toward 200 becomes 100 + 128 x 100 / 256 = 150.
bool BlitContext::StretchFillThroughMask8(const ImageDescriptor& destination, const PortRect* destinationRect,
                                          const ImageDescriptor& mask, const PortRect* maskRect, uint8_t value) {
    const uint32_t w = Weight();
    if (!Is8(destination) || !Is8(mask) || w == 0) return false;
    const MaskWeights weights(w);
    return WalkStretched(destination, destinationRect ? *destinationRect : destination.GetBounds(), mask,
                         maskRect ? *maskRect : mask.GetBounds(), EffectiveClip(destination),
                         [&](uint8_t* out, const uint8_t* coverage) {
                             *out = static_cast<uint8_t>(LerpLanes(*out, value, weights.k[*coverage]));
                         });
}

bool BlitContext::ExtractAlpha(const ImageDescriptor& destination, PortPoint point, const ImageDescriptor& source,
                               const PortRect* sourceRect) {
    // Resolved first for the same reason as in FillThroughMask: the source size fixes the
    // destination rectangle.
    const PortRect s = sourceRect ? *sourceRect : source.GetBounds();
    const PortRect d = AtPoint(s, point);
    return StretchExtractAlpha(destination, &d, source, &s);
}

bool BlitContext::StretchExtractAlpha(const ImageDescriptor& destination, const PortRect* destinationRect,
                                      const ImageDescriptor& source, const PortRect* sourceRect) {
    // The weight is not consulted, so the transparency has no effect on extraction, and full
    // transparency does not refuse it.
    if (!Is8(destination) || !Is32(source)) return false;
    const BlendFunction blend = blendFunction;
    return WalkStretched(destination, destinationRect ? *destinationRect : destination.GetBounds(), source,
                         sourceRect ? *sourceRect : source.GetBounds(), EffectiveClip(destination),
                         [&](uint8_t* out, const uint8_t* in) {
                             // Both arguments of blend are the source pixel, and the old
                             // destination byte is never read. Without blend, 0x80FFFFFF writes
                             // 0x80.
                             const uint32_t s = LoadPixel(in);
                             *out = static_cast<uint8_t>((blend ? blend(s, s) : s) >> 24);
                         });
}
