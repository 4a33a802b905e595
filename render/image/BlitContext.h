// The image library: the pictures a pixel is written into or read from
// (frame buffers, textures, mip chains, the shade image) and the
// operations on them.
//
// BlitContext holds the operations on ImageDescriptor records: copies,
// depth conversions, stretches and blends of rectangles, fills, fills
// through 8-bit coverage masks, alpha and grey extraction, inversion and
// the 32-bit blur. Nothing here allocates an image or reports a message.
//
// Pixels: 32-bit 0xAARRGGBB words; 24-bit three bytes red, green, blue in
// memory order; 8-bit one grey or coverage byte; 16-bit copied as they
// stand. Rectangles are {left, top, right, bottom}, right and bottom
// exclusive; a null rectangle is the whole image.
//
// Every 32-bit write that blends follows the combination rule of
// PixelBlend.h with the context's weight (from its transparency) and blend
// function. Destination pixels outside the clip rectangle are never
// written. Unsupported depth pairs, empty rectangles after mapping and full
// transparency answer false without writing; a clip that misses the
// destination answers true without writing.
//
// Only the plain integer paths are built: a SIMD path would give the same
// values.
#pragma once

#include <cstdint>

#include "engine/port/ImageDescriptor.h"
#include "engine/port/PortRect.h"
#include "render/image/PixelBlend.h"

struct BlurWork;

inline constexpr PortRect kOpenRect{-32768, -32768, 32767, 32767};

class BlitContext {
public:
    BlitContext() = default;
    BlitContext(const BlitContext&) = default;
    BlitContext& operator=(const BlitContext&) = default;
    virtual ~BlitContext() = default;

    // Copies, converts or stretches sourceRect of source onto destinationRect
    // of destination. Both rectangles are kept as the last source and
    // destination rectangles before they are clipped (to the source, and to
    // the clip rectangle cut to the destination, each cut carried over to the
    // other in proportion).
    bool StretchBlit(const ImageDescriptor& destination, const PortRect* destinationRect, const ImageDescriptor& source,
                     const PortRect* sourceRect, uint8_t smooth, uint8_t useSourceAlpha);

    // Fills with the context's transparency and blend function, the rectangle
    // cut to the clip rectangle: the alpha byte only, the colour bytes only,
    // or whole pixels.
    bool FillAlpha(const ImageDescriptor& image, const PortRect* rect, uint32_t colour);
    bool FillColour(const ImageDescriptor& image, const PortRect* rect, uint32_t colour);
    bool FillPixels(const ImageDescriptor& image, const PortRect* rect, uint32_t colour);
    // The worker: rect cut to the image (not to the clip rectangle). Opaque,
    // without a blend function and with both flags, 8-, 16- and 32-bit images
    // take the colour's low byte, low 16 bits or whole value; otherwise only
    // 32-bit images are filled.
    bool Fill(const ImageDescriptor& image, const PortRect* rect, uint32_t colour, uint8_t colourBytes, uint8_t alpha,
              float fillTransparency, BlendFunction blend);
    // Inverts every byte of an 8-bit image, or the alpha byte, the colour
    // bytes or both of a 32-bit one; no flag answers false.
    bool InvertRect(const ImageDescriptor& image, const PortRect* rect, uint8_t colourBytes, uint8_t alpha);

    // Blends each pixel of a 32-bit destination toward the colour (or blend
    // (colour, pixel)) by the weight (m x w) >> 8 of its 8-bit mask byte m.
    // The mask rectangle lands with its top-left corner at point.
    bool FillThroughMask(const ImageDescriptor& destination, PortPoint point, const ImageDescriptor& mask,
                         const PortRect* maskRect, uint32_t colour);
    // The same with the mask rectangle stretched onto destinationRect.
    bool StretchFillThroughMask(const ImageDescriptor& destination, const PortRect* destinationRect,
                                const ImageDescriptor& mask, const PortRect* maskRect, uint32_t colour);
    // An 8-bit destination: d + floor(k[m] x (value - d) / 256).
    bool StretchFillThroughMask8(const ImageDescriptor& destination, const PortRect* destinationRect,
                                 const ImageDescriptor& mask, const PortRect* maskRect, uint8_t value);

    // Each byte of an 8-bit destination becomes the alpha of its 32-bit
    // source pixel (or of blend (s, s)); the source rectangle lands at point.
    bool ExtractAlpha(const ImageDescriptor& destination, PortPoint point, const ImageDescriptor& source,
                      const PortRect* sourceRect);
    bool StretchExtractAlpha(const ImageDescriptor& destination, const PortRect* destinationRect,
                             const ImageDescriptor& source, const PortRect* sourceRect);

    // A bilinear stretch of 32-bit pixels, unweighted and without a blend
    // function (equal sizes are copied). The source rectangle is cut to the
    // source and needs at least 3 x 3 pixels; the writes are clipped.
    bool StretchBilinear32(const ImageDescriptor& destination, const PortRect* destinationRect,
                           const ImageDescriptor& source, const PortRect* sourceRect);

    // The blur of a 32-bit image (render/image/BlurFilter.h); wraps around the
    // run's ends when wrapEdges is set.
    bool Blur32(const ImageDescriptor& image, const PortRect* rect, float radius, BlurWork* work);

    uint32_t Weight() const { return WeightOfTransparency(transparency); }

    PortRect lastSource = kOpenRect;
    PortRect lastDestination = kOpenRect;
    PortRect clip = kOpenRect;
    uint8_t wrapEdges = 0;
    BlendFunction blendFunction = nullptr;
    float transparency = 0.0f;

private:
    // The 32-bit paths of StretchBlit, on rectangles already clipped.
    bool CopyBlend32(const ImageDescriptor& destination, const PortRect& destinationRect, const ImageDescriptor& source,
                     const PortRect& sourceRect, bool useSourceAlpha, uint32_t w, BlendFunction blend) const;
    bool StretchNearest32(const ImageDescriptor& destination, const PortRect& destinationRect,
                          const ImageDescriptor& source, const PortRect& sourceRect, bool useSourceAlpha) const;
    bool StretchSmooth32(const ImageDescriptor& destination, const PortRect& destinationRect,
                         const ImageDescriptor& source, const PortRect& sourceRect, bool useSourceAlpha) const;
    PortRect EffectiveClip(const ImageDescriptor& image) const;
};

// Each byte of an 8-bit destination = (((p >> 15) & 0x1FF) + ((p >> 8) &
// 0xFF) + (p & 0xFF)) >> 2 of its 32-bit source pixel; same width and height.
bool ConvertToGrey(const ImageDescriptor& destination, const ImageDescriptor& source);

// A descriptor over rect of image (orientation kept); a cleared descriptor
// when rect does not lie inside the image.
ImageDescriptor SubDescriptor(const ImageDescriptor& image, const PortRect& rect);

// The plain paths leave no processor state behind: nothing to end.
inline void EndMmxState() {}
