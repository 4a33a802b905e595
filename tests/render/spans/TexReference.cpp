/*
 * Predicts the pixel that a textured span should leave, for tests to compare with the drawn one.
 * Each rule builder copies what it needs from the axes into a closure, which finds the texel
 * coordinates, fetches or filters a texel word and packs it for 16-bit targets. The packing reads
 * the current layout when the closure runs, so set the layout first.
 */
#include "tests/render/spans/TexReference.h"

#include <bit>
#include <cstring>

#include "render/context/PixelFormat16.h"
#include "tests/render/spans/LitTexReference.h"

uint32_t ReferenceTexelPixel16(uint32_t texel) {
    const PixelFormat16& f = Current16BitPixelFormat();
    const uint32_t masks[3] = {f.redMask & 0xFFFF, f.greenMask & 0xFFFF, f.blueMask & 0xFFFF};
    uint32_t pixel = 0;
    for (int32_t i = 0; i < 3; ++i) {
        const uint32_t channel = (texel >> (16 - 8 * i)) & 0xFF;
        // The field's lowest bit and width: the five bits go to its top.
        const int32_t low = std::countr_zero(masks[i]);
        const int32_t width = std::popcount(masks[i]);
        // Green in 5-6-5 has low 5 and width 6, so its five bits shift by 6 and 0xFF gives 0x07C0.
        // Low plus width must be at least 5, or the shift count goes negative.
        pixel |= (channel >> 3) << (low + width - 5);
    }
    return pixel;
}

TexturedPixelRule TexPointRule(const SpanAxes& axes) {
    const bool perspective = axes.perspective;
    const int32_t bits = axes.bits;
    return [perspective, bits](const RasterContext& c, int32_t x, int32_t, const ReferenceRun& row) {
        const ReferenceTexel t = ReferenceTexelAt(c, perspective, x, row, 0, false, true);
        // The masks wrap: with uMask 7, a u of -1 reads column 7.
        const uint32_t column = (t.u >> 17) & c.uMask, line = (t.v >> 17) & c.vMask;
        uint32_t texel = 0;
        // The row step loses its low two bits: 66 advances 64 bytes.
        std::memcpy(&texel, c.texture->firstRow + int64_t{c.texture->rowStep >> 2} * 4 * line + 4 * column, 4);
        return bits == 32 ? texel : ReferenceTexelPixel16(texel);
    };
}

TexturedPixelRule TexBilinearRule(const SpanAxes& axes) {
    const bool perspective = axes.perspective, mmx = axes.mmx;
    const bool clamp = axes.addressing == SpanAddressing::Clamp;
    const int32_t bits = axes.bits;
    return [perspective, mmx, clamp, bits](const RasterContext& c, int32_t x, int32_t, const ReferenceRun& row) {
        // 0x10000 is half of the 2^17 units in a texel.
        const ReferenceTexel t = ReferenceTexelAt(c, perspective, x, row, 0x10000, mmx, !mmx);
        const uint32_t texel = mmx ? ReferenceLaneBilinearTexel(c, clamp, t.u, t.v)
                                   : ReferenceBilinearTexel(c, clamp, t.u, t.v);
        return bits == 32 ? texel : ReferenceTexelPixel16(texel);
    };
}
