/*
 * Gives the expected texel word of one pixel for textures whose texels carry their own
 * transparency, in plain scalar arithmetic. Each of the two rule makers copies the axes it needs
 * into a lambda. That lambda takes a coordinate from ReferenceTexelAt, uses the bits from 17 up as
 * masked indices and reads the texture. The bilinear path then mixes four texels through LerpByte,
 * while the mask path shifts the coordinate by a door value before indexing.
 */
#include "tests/render/spans/TexAlphaReference.h"

#include <cstring>

#include "tests/render/spans/LitTexReference.h"

namespace {

const uint32_t kAlphaDoorTable[16] = {8, 184, 104, 216, 152, 40, 248, 82, 200, 120, 168, 24, 88, 232, 56, 136};

uint32_t AlphaTexelAt(const RasterContext& c, uint32_t column, uint32_t line) {
    uint32_t texel = 0;
    std::memcpy(&texel, c.texture->firstRow + int64_t{c.texture->rowStep >> 2} * 4 * line + 4 * column, 4);
    return texel;
}

// a + floor((b - a) f / 256) on one byte.
int32_t LerpByte(int32_t a, int32_t b, int32_t f) {
    const int32_t product = (b - a) * f;
    // Integer division truncates toward zero, so a negative product is rounded down by hand: from
    // 255 to 0 at f = 128, -32640 / 256 becomes -128 and the result is 127, not 128.
    return a + (product >= 0 ? product / 256 : -((-product + 255) / 256));
}

}  // namespace

// An opaque texel weighs 255 at opacity 256, and at opacity 1 it weighs 255 / 256 = 0.
uint32_t ReferenceTexelWeight(uint32_t transparency, uint32_t opacity) { return (255 - transparency) * opacity / 256; }

TexturedPixelRule TexAlphaRule(const SpanAxes& axes) {
    const bool perspective = axes.perspective;
    const bool bilinear = axes.filter == SpanFilter::Bilinear;
    return [perspective, bilinear](const RasterContext& c, int32_t x, int32_t, const ReferenceRun& row) {
        const ReferenceTexel t = ReferenceTexelAt(c, perspective, x, row, bilinear ? 0x10000u : 0u, false, true);
        const uint32_t column = (t.u >> 17) & c.uMask, line = (t.v >> 17) & c.vMask;
        if (!bilinear) return AlphaTexelAt(c, column, line);
        // The neighbour past the last column or row is index 0; in a texture one texel wide both
        // taps are the same texel.
        const uint32_t right = column == c.uMask ? 0 : column + 1, below = line == c.vMask ? 0 : line + 1;
        const uint32_t t00 = AlphaTexelAt(c, column, line), t01 = AlphaTexelAt(c, right, line);
        const uint32_t t10 = AlphaTexelAt(c, column, below), t11 = AlphaTexelAt(c, right, below);
        const int32_t fu = static_cast<int32_t>((t.u >> 9) & 255), fv = static_cast<int32_t>((t.v >> 9) & 255);
        uint32_t filtered = 0;
        for (uint32_t k = 0; k < 32; k += 8) {
            const auto byte = [k](uint32_t w) { return static_cast<int32_t>((w >> k) & 255); };
            const int32_t top = LerpByte(byte(t00), byte(t01), fu), bottom = LerpByte(byte(t10), byte(t11), fu);
            filtered |= static_cast<uint32_t>(LerpByte(top, bottom, fv)) << k;
        }
        return filtered;
    };
}

TexturedPixelRule TexMaskRule(const SpanAxes& axes) {
    const bool perspective = axes.perspective;
    return [perspective](const RasterContext& c, int32_t x, int32_t y, const ReferenceRun& row) {
        const ReferenceTexel t = ReferenceTexelAt(c, perspective, x, row, 0, false, true);
        // The dither: (table value - 128) / 256 texel along both axes.
        const int32_t d = static_cast<int32_t>(kAlphaDoorTable[(y & 3) * 4 + (x & 3)]) - 128;
        // A negative d still subtracts, because the unsigned sum wraps: table value 8 gives -120 *
        // 512 = -61440 and takes u = 131072 from column 1 to column 0.
        const uint32_t offset = static_cast<uint32_t>(d * 512);
        const uint32_t column = ((t.u + offset) >> 17) & c.uMask, line = ((t.v + offset) >> 17) & c.vMask;
        return uint32_t{c.texture->firstRow[int64_t{c.texture->rowStep} * line + column]} << 24;
    };
}
