// BlitContext's fills and inversion of rectangles.
#include "render/image/BlitContext.h"
#include "render/image/ImageAccess.h"

namespace {

// The two masks are complements, so choosing one part of a pixel with one leaves exactly the other
// part to be kept.
constexpr uint32_t kAlphaBits = 0xFF000000u;
constexpr uint32_t kColourBits = 0x00FFFFFFu;

// Calls put (pixel address) for every pixel of r (inside the image).
template <typename Put>
void ForEachPixel(const ImageDescriptor& image, const PortRect& r, Put put) {
    // Stepping by pixelStep rather than by pixel size lets a byte fill touch one plane and leave
    // the bytes between alone.
    const int32_t step = image.pixelStep / 8;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint8_t* p = RowAddress(image, y) + int64_t{r.left} * step;
        for (int32_t x = r.left; x < r.right; ++x, p += step) put(p);
    }
}

// value receives the old pixel and returns the whole new one, so bits that should stay must be
// copied over by value itself.
template <typename Value>
void Put32(const ImageDescriptor& image, const PortRect& r, Value value) {
    ForEachPixel(image, r, [&](uint8_t* p) { StorePixel(p, value(LoadPixel(p))); });
}

}  // namespace

bool BlitContext::FillAlpha(const ImageDescriptor& image, const PortRect* rect, uint32_t colour) {
    const PortRect r = CutToImage(image, rect);
    PortRect clipped{};
    // Nothing left after both cuts counts as success. Fill is then not called, so its format
    // checks do not run either.
    if (!PortRect::IntersectRects(&r, &clip, &clipped)) return true;
    return Fill(image, &clipped, colour, 0, 1, transparency, blendFunction);
}

bool BlitContext::FillColour(const ImageDescriptor& image, const PortRect* rect, uint32_t colour) {
    const PortRect r = CutToImage(image, rect);
    PortRect clipped{};
    if (!PortRect::IntersectRects(&r, &clip, &clipped)) return true;
    return Fill(image, &clipped, colour, 1, 0, transparency, blendFunction);
}

// Of the three clipped fills, only this one sets both flags, so only it can reach Fill's direct 8-
// and 16-bit writes.
bool BlitContext::FillPixels(const ImageDescriptor& image, const PortRect* rect, uint32_t colour) {
    const PortRect r = CutToImage(image, rect);
    PortRect clipped{};
    if (!PortRect::IntersectRects(&r, &clip, &clipped)) return true;
    return Fill(image, &clipped, colour, 1, 1, transparency, blendFunction);
}

// Uses the transparency and blend function passed in, not the members, and ignores the clip
// rectangle; the three fills above cut to it first.
bool BlitContext::Fill(const ImageDescriptor& image, const PortRect* rect, uint32_t colour, uint8_t colourBytes,
                       uint8_t alpha, float fillTransparency, BlendFunction blend) {
    if (!IsUsable(image)) return false;
    const PortRect r = CutToImage(image, rect);
    if (r.IsEmpty()) return true;
    const uint32_t w = WeightOfTransparency(fillTransparency);
    // Only here can the old pixel be ignored. Colour 0x12345678 stores 0x78 in an 8-bit image and
    // 0x5678 in a 16-bit one.
    if (w == kOpaqueWeight && !blend && colourBytes && alpha) {
        if (image.depth == 8 && Is8(image)) {
            ForEachPixel(image, r, [&](uint8_t* p) { *p = static_cast<uint8_t>(colour); });
            return true;
        }
        if (image.depth == 16 && image.bytesPerPixel == 2) {
            const auto low = static_cast<uint16_t>(colour);
            ForEachPixel(image, r, [&](uint8_t* p) { std::memcpy(p, &low, sizeof low); });
            return true;
        }
        if (Is32(image)) {
            Put32(image, r, [&](uint32_t) { return colour; });
            return true;
        }
    }
    // What remains needs the old pixel as a 32-bit word, so other formats are refused.
    if (!Is32(image) || (!colourBytes && !alpha)) return false;
    auto target = [&](uint32_t d) { return blend ? blend(colour, d) : colour; };
    if (colourBytes && alpha) {
        // The false keeps the colour's own alpha from acting as a source alpha; only w and blend
        // decide the mix.
        Put32(image, r, [&](uint32_t d) { return CombinePixel(d, colour, w, false, blend); });
    } else {
        // Below 255 the chosen bytes move toward the target; from 255 on they
        // take its bytes.
        const uint32_t chosen = alpha ? kAlphaBits : kColourBits;
        Put32(image, r, [&](uint32_t d) {
            const uint32_t t = target(d);
            const uint32_t moved = w < 255 ? LerpPixel(d, t, w) : t;
            // Alpha only, at full weight, with colour 0x80000000 over 0xFF112233: the top byte
            // comes from the colour, the rest from d, giving 0x80112233.
            return (moved & chosen) | (d & ~chosen);
        });
    }
    return true;
}

bool BlitContext::InvertRect(const ImageDescriptor& image, const PortRect* rect, uint8_t colourBytes, uint8_t alpha) {
    if (!colourBytes && !alpha) return false;
    const bool bytes = Is8(image);
    if (!bytes && !Is32(image)) return false;
    const PortRect r = CutToImage(image, rect);
    PortRect clipped{};
    if (!PortRect::IntersectRects(&r, &clip, &clipped)) return true;
    // For byte images either flag inverts the whole byte; the flags select parts only in 32-bit
    // pixels.
    if (bytes) {
        ForEachPixel(image, clipped, [](uint8_t* p) { *p = static_cast<uint8_t>(~*p); });
        return true;
    }
    // XOR with ones inverts just the chosen bits, so a second call restores them. Alpha only turns
    // 0x80112233 into 0x7F112233.
    const uint32_t flip = (alpha ? kAlphaBits : 0) | (colourBytes ? kColourBits : 0);
    Put32(image, clipped, [&](uint32_t d) { return d ^ flip; });
    return true;
}
