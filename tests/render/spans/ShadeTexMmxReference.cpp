/*
 * Works out the colour a test expects from one pixel of a shade-textured span: the rule captures
 * the row's axes, fetches the texel, looks up the shade entry and combines the two.
 */
#include "tests/render/spans/ShadeTexMmxReference.h"

#include <cstring>

#include "tests/render/spans/LitTexReference.h"
#include "tests/render/spans/ShadeReference.h"

uint32_t ReferenceShadeCombine(uint32_t texel, uint32_t entry, const uint16_t multiplier[4]) {
    uint32_t out = 0;
    for (uint32_t b = 0; b < 4; ++b) {
        const uint32_t t = (texel >> (8 * b)) & 255u, h = (entry >> (8 * b)) & 255u;
        const uint32_t q = ((t * multiplier[b]) % 65536u) / 256u;
        uint32_t v = 0;
        // Shade 128 is the turning point: below it q is scaled by 2h / 256, above it q passes
        // whole and 2h - 256 is added. With q = 200, h = 64 gives 100 and h = 129 gives 202.
        if (b < 3) v = (q * (2 * h < 256 ? 2 * h : 256)) / 256u + (2 * h > 256 ? 2 * h - 256 : 0);
        else v = ((q * 2 * h) % 65536u) / 256u + 2 * h;
        out |= (v < 255 ? v : 255) << (8 * b);
    }
    return out;
}

TexturedPixelRule ShadeTexMmxRule(const SpanAxes& axes) {
    const bool perspective = axes.perspective;
    const bool bilinear = axes.filter == SpanFilter::Bilinear;
    const int32_t bits = axes.bits;
    return [perspective, bilinear, bits](const RasterContext& c, int32_t x, int32_t y, const ReferenceRun& row) {
        const ReferenceTexel t = ReferenceTexelAt(c, perspective, x, row, bilinear ? 0x10000u : 0u, true);
        uint32_t texel = 0;
        if (bilinear) {
            texel = ReferenceLaneBilinearTexel(c, false, t.u, t.v);
        } else {
            const uint32_t column = (t.u / 131072u) & c.uMask, line = (t.v / 131072u) & c.vMask;
            std::memcpy(&texel, c.texture->firstRow + int64_t{c.texture->rowStep >> 2} * 4 * line + 4 * column, 4);
        }
        const uint32_t entry = ReferenceShadeEntry(c, x, y);
        if (bits == 32) return ReferenceShadeCombine(texel, entry, c.colorMultiplier);
        // The top five bits of each byte, red first. The colour multipliers are not passed on
        // here, so a 16-bit pixel does not depend on them.
        const uint32_t levels[3] = {(texel >> 19) & 31u, (texel >> 11) & 31u, (texel >> 3) & 31u};
        return ReferenceShadePixel(bits, levels, entry, x, y);
    };
}
