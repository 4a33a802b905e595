/*
 * Copies a rectangle of pixels onto another, converting the depth, blending or stretching on the
 * way. StretchBlit clips both rectangles together and then picks one path by depth, pixel layout
 * and size: a raw row copy, a per-pixel conversion, or the 32-bit blend and stretch routines. The
 * helpers below rely on that clipping and check no bounds themselves. Grey conversion works on
 * whole images, so StretchBlit hands it views made by SubDescriptor.
 */
#include "render/image/BlitContext.h"

#include <cstring>

#include "render/image/ImageAccess.h"

namespace {

int32_t BlitRectWidth(const PortRect& r) { return r.right - r.left; }
int32_t BlitRectHeight(const PortRect& r) { return r.bottom - r.top; }
bool BlitSameSize(const PortRect& a, const PortRect& b) {
    return BlitRectWidth(a) == BlitRectWidth(b) && BlitRectHeight(a) == BlitRectHeight(b);
}

// Pixels whose bytes lie next to each other (no plane of wider pixels).
bool IsPackedPixels(const ImageDescriptor& d) { return d.pixelStep == d.bytesPerPixel * 8; }

// Copies rows of bytes (both rectangles of the same size).
void CopyRows(const ImageDescriptor& destination, const PortRect& d, const ImageDescriptor& source, const PortRect& s,
              int32_t bytesPerPixel) {
    // The offset from the row start is left times bytesPerPixel, so both images must be packed.
    // memmove allows the two spans of one row to overlap.
    const size_t bytes = static_cast<size_t>(BlitRectWidth(d)) * static_cast<size_t>(bytesPerPixel);
    for (int32_t y = 0; y < BlitRectHeight(d); ++y)
        std::memmove(RowAddress(destination, d.top + y) + int64_t{d.left} * bytesPerPixel,
                     RowAddress(source, s.top + y) + int64_t{s.left} * bytesPerPixel, bytes);
}

// Calls put (destination address, source address) for every pixel pair of
// two rectangles of the same size, each side stepping by its pixel step.
template <typename Put>
void ForEachPixelPair(const ImageDescriptor& destination, const PortRect& d, const ImageDescriptor& source,
                      const PortRect& s, Put put) {
    // pixelStep counts bits, so a step of 32 advances 4 bytes. The two sides step separately,
    // which lets a packed byte image be paired with a byte plane inside wider pixels.
    const int32_t dStep = destination.pixelStep / 8;
    const int32_t sStep = source.pixelStep / 8;
    for (int32_t y = 0; y < BlitRectHeight(d); ++y) {
        uint8_t* out = RowAddress(destination, d.top + y) + int64_t{d.left} * dStep;
        const uint8_t* in = RowAddress(source, s.top + y) + int64_t{s.left} * sStep;
        for (int32_t x = 0; x < BlitRectWidth(d); ++x, out += dStep, in += sStep) put(out, in);
    }
}

}  // namespace

// The result of IntersectRects is not passed on; callers test the returned rectangle with IsEmpty.
PortRect BlitContext::EffectiveClip(const ImageDescriptor& image) const {
    const PortRect bounds = image.GetBounds();
    PortRect out{};
    PortRect::IntersectRects(&clip, &bounds, &out);
    return out;
}

bool BlitContext::StretchBlit(const ImageDescriptor& destination, const PortRect* destinationRect,
                              const ImageDescriptor& source, const PortRect* sourceRect, uint8_t smooth,
                              uint8_t useSourceAlpha) {
    if (!IsUsable(destination) || !IsUsable(source)) return false;
    PortRect s = sourceRect ? *sourceRect : source.GetBounds();
    PortRect d = destinationRect ? *destinationRect : destination.GetBounds();
    // Stored ahead of the later exits, so a call that is clipped away or refused still updates
    // both. Only an unusable image leaves them as they were.
    lastSource = s;
    lastDestination = d;
    const PortRect effective = EffectiveClip(destination);
    if (effective.IsEmpty()) return true;
    const PortRect sourceBounds = source.GetBounds();
    // Changes s and d in place, so from here on both are the clipped rectangles, no longer those
    // asked for.
    if (!MapRectBetweenFrames(&sourceBounds, &effective, &s, &d)) return false;
    const uint32_t w = Weight();
    // Tested after the clip, so a clip that misses the destination answers true even at full
    // transparency.
    if (w == 0) return false;
    // Must be measured on the clipped rectangles, because the equal-size paths take their width
    // and height from d alone and walk s by the same amount.
    const bool sameSize = BlitSameSize(s, d);
    const bool sourceAlpha = useSourceAlpha != 0;

    // The raw copy is right only if the result equals the source byte for byte, so a weight, a
    // blend function or source alpha rules it out. With 0 bytes per pixel it would copy nothing
    // and still answer true.
    if (destination.SameDepth(source) && destination.bytesPerPixel == source.bytesPerPixel && IsPackedPixels(source) &&
        IsPackedPixels(destination) && source.bytesPerPixel > 0 && sameSize && w == kOpaqueWeight && !blendFunction &&
        !sourceAlpha) {
        CopyRows(destination, d, source, s, source.bytesPerPixel);
        return true;
    }

    switch (source.depth) {
        case 8:
            if (!Is8(source) || !sameSize) return false;
            // Reached when the raw copy was ruled out, for example because one side is a plane
            // with a wider step. The bytes are copied unweighted.
            if (Is8(destination)) {
                ForEachPixelPair(destination, d, source, s, [](uint8_t* out, const uint8_t* in) { *out = *in; });
                return true;
            }
            if (destination.depth != 32 || destination.pixelStep != 32 || destination.bytesPerPixel != 4) return false;
            // Grey to red, green and blue; the destination's alpha byte stays.
            ForEachPixelPair(destination, d, source, s, [](uint8_t* out, const uint8_t* in) {
                const uint32_t g = *in;
                // Grey 0x40 over 0x80112233 gives 0x80404040.
                StorePixel(out, (LoadPixel(out) & 0xFF000000u) | (g << 16) | (g << 8) | g);
            });
            return true;
        case 16:
            if (destination.depth != 16 || source.bytesPerPixel != 2 || destination.bytesPerPixel != 2) return false;
            if (sameSize) CopyRows(destination, d, source, s, 2);
            return true;
        case 24:
            if (!sameSize || source.bytesPerPixel != 3 || !Is32(destination)) return false;
            ForEachPixelPair(destination, d, source, s, [](uint8_t* out, const uint8_t* in) {
                // The three bytes fill the low 24 bits and the alpha byte becomes 0: bytes 12 34
                // 56 give 0x00123456.
                StorePixel(out, (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2]);
            });
            return true;
        case 32:
            if (!Is32(source)) return false;
            if (Is32(destination)) {
                // smooth matters only when the sizes differ; equal sizes go to the blend path
                // either way.
                if (sameSize) return CopyBlend32(destination, d, source, s, sourceAlpha, w, blendFunction);
                return smooth ? StretchSmooth32(destination, d, source, s, sourceAlpha)
                              : StretchNearest32(destination, d, source, s, sourceAlpha);
            }
            if (destination.depth == 24 && destination.bytesPerPixel == 3 && sameSize) {
                ForEachPixelPair(destination, d, source, s, [](uint8_t* out, const uint8_t* in) {
                    const uint32_t p = LoadPixel(in);
                    out[0] = static_cast<uint8_t>(p >> 16);
                    out[1] = static_cast<uint8_t>(p >> 8);
                    out[2] = static_cast<uint8_t>(p);
                });
                return true;
            }
            // Also takes 24-bit destinations that failed the test above. ConvertToGrey decides, by
            // its own format and size checks, whether they can be written.
            if (destination.depth == 8 || destination.depth == 24)
                return ConvertToGrey(SubDescriptor(destination, d), SubDescriptor(source, s));
            return false;
        default: return false;
    }
}

bool BlitContext::CopyBlend32(const ImageDescriptor& destination, const PortRect& destinationRect,
                              const ImageDescriptor& source, const PortRect& sourceRect, bool useSourceAlpha,
                              uint32_t w, BlendFunction blend) const {
    const int32_t count = BlitRectWidth(destinationRect);
    // True when combining would just return the source pixel, so whole rows can be moved instead.
    const bool copy = !useSourceAlpha && w == kOpaqueWeight && !blend;
    // WithCombiner receives the weight, alpha flag and blend function once and hands over a
    // matching combine, so the pixel loop need not look at them again.
    WithCombiner(w, useSourceAlpha, blend, [&](auto combine) {
        for (int32_t y = 0; y < BlitRectHeight(destinationRect); ++y) {
            uint8_t* out = RowAddress(destination, destinationRect.top + y) + int64_t{destinationRect.left} * 4;
            const uint8_t* in = RowAddress(source, sourceRect.top + y) + int64_t{sourceRect.left} * 4;
            if (copy) {
                std::memmove(out, in, static_cast<size_t>(count) * 4);
                continue;
            }
            for (int32_t x = 0; x < count; ++x, out += 4, in += 4)
                StorePixel(out, combine(LoadPixel(out), LoadPixel(in)));
        }
    });
    return true;
}

bool ConvertToGrey(const ImageDescriptor& destination, const ImageDescriptor& source) {
    if (!Is8(destination) || !Is32(source) || destination.width != source.width || destination.height != source.height)
        return false;
    // One rectangle serves both sides because the sizes were just found equal.
    const PortRect all = source.GetBounds();
    ForEachPixelPair(destination, all, source, all, [](uint8_t* out, const uint8_t* in) {
        // Shifting by 15 gives twice the red plus the top bit of green, so red counts double.
        // 0xFF204060 gives (0x40 + 0x40 + 0x60) >> 2 = 0x38; white gives (511 + 255 + 255) >> 2 =
        // 255, so the sum always fits a byte.
        const uint32_t p = LoadPixel(in);
        *out = static_cast<uint8_t>((((p >> 15) & 0x1FF) + ((p >> 8) & 0xFF) + (p & 0xFF)) >> 2);
    });
    return true;
}

ImageDescriptor SubDescriptor(const ImageDescriptor& image, const PortRect& rect) {
    ImageDescriptor out;
    if (!IsUsable(image) || rect.IsEmpty() || rect.left < 0 || rect.top < 0 || rect.right > image.width ||
        rect.bottom > image.height)
        return out;
    // Rows are converted to memory order so that start is the block's first row in memory
    // whichever way the image runs; columns need no conversion. The view points into the image's
    // own pixels and must not outlive them.
    PortRect memoryRows = rect;
    image.ToMemoryRows(&memoryRows);
    uint8_t* start = image.pixels + int64_t{memoryRows.top} * image.pitch + int64_t{rect.left} * (image.pixelStep / 8);
    out.Init(start, image.pitch, BlitRectWidth(rect), BlitRectHeight(rect), image.depth, image.pixelStep,
             image.bytesPerPixel, image.topDown, image.pixelFormat);
    return out;
}
