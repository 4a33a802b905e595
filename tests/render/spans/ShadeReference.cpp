/*
 * Works out the pixel a shade-table span should draw, straight from the modulation formulas. A
 * rule gathers three 5-bit levels, from the context's shade rows or from a texel, then finds the
 * shade entry at the dithered plane coordinates and modulates each level by its byte of that
 * entry. The dither shift and the 16-bit layout come from the current render state, so both must
 * be set before a rule is called.
 */
#include "tests/render/spans/ShadeReference.h"

#include <cstring>

#include "render/context/PixelFormat16.h"
#include "render/context/RenderState.h"
#include "tests/render/spans/LitTexReference.h"

namespace {

const uint32_t kBase[16] = {8, 184, 104, 216, 152, 40, 248, 82, 200, 120, 168, 24, 88, 232, 56, 136};

int32_t Index(int32_t x, int32_t y) { return (y & 3) * 4 + (x & 3); }

}  // namespace

// The shift may be negative, and shifting by a negative count is undefined in C++, so that case
// becomes a right shift. With a dither shift of 0, base 8 gives 8 << 12 = 32768.
uint32_t ReferenceDither(int32_t x, int32_t y) {
    const int32_t shift = CurrentRenderState().dither.shift + 12;
    const uint64_t base = kBase[Index(x, y)];
    return static_cast<uint32_t>(shift > 0 ? base << shift : base >> -shift);
}

uint32_t ReferenceShadeEntry(const RasterContext& c, int32_t x, int32_t y) {
    const uint32_t d = ReferenceDither(x, y) / 8;
    const uint64_t s = ReferencePlane(c.originC[0], c.dcdx[0], c.dcdy[0], x, y, c.originX, c.originY);
    const uint64_t t = ReferencePlane(c.originC[1], c.dcdx[1], c.dcdy[1], x, y, c.originX, c.originY);
    // The sums wrap at 2^32.
    const uint64_t column = (((s + d) % 4294967296u) / 131072u) % 256u;
    const uint64_t row = (((t + d) % 4294967296u) / 131072u) % 256u;
    const auto* entries = reinterpret_cast<const uint32_t*>(c.shadeImage.pixels);
    return entries[row * 256u + column];
}

// On 16 bits the position adds 0 to 7 to the byte before the division, so byte 255 reaches column
// (255 + 7) / 4 = 65 at most.
uint32_t ReferenceShadePixel(int32_t bits, const uint32_t levels[3], uint32_t entry, int32_t x, int32_t y) {
    const PixelFormat16& f = Current16BitPixelFormat();
    const uint32_t shifts16[3] = {f.redShift, f.greenShift, f.blueShift};
    uint32_t out = 0;
    for (int32_t i = 0; i < 3; ++i) {
        const uint32_t byte = (entry >> (16 - 8 * i)) & 255u;
        if (bits == 32) out |= ReferenceModulation32(levels[i], byte) << (16 - 8 * i);
        else out |= ReferenceModulation16(levels[i], (byte + kBase[Index(x, y)] / 32) / 4) << shifts16[i];
    }
    return out;
}

TexturedPixelRule ShadeRule(const SpanAxes& axes) {
    const int32_t bits = axes.bits;
    return [bits](const RasterContext& c, int32_t x, int32_t y, const ReferenceRun&) {
        uint32_t levels[3];
        // The shade rows hold the level times the row length, so the division gives the level
        // back: 6400 / 256 = 25.
        for (int32_t i = 0; i < 3; ++i)
            levels[i] = bits == 32 ? static_cast<uint32_t>(c.shadeRow32[i]) / 256u
                                   : static_cast<uint32_t>(c.shadeRow16[i]) / 128u;
        return ReferenceShadePixel(bits, levels, ReferenceShadeEntry(c, x, y), x, y);
    };
}

namespace {

uint32_t ShadeTexelAt(const RasterContext& c, uint32_t column, uint32_t line) {
    uint32_t texel = 0;
    std::memcpy(&texel, c.texture->firstRow + int64_t{c.texture->rowStep >> 2} * 4 * line + 4 * column, 4);
    return texel;
}

}  // namespace

TexturedPixelRule ShadeTexRule(const SpanAxes& axes) {
    const bool perspective = axes.perspective;
    const bool bilinear = axes.filter == SpanFilter::Bilinear;
    const int32_t bits = axes.bits;
    return [perspective, bilinear, bits](const RasterContext& c, int32_t x, int32_t y, const ReferenceRun& row) {
        // A texel spans 2^17 coordinate units, so the bilinear bias of 0x10000 is half a texel.
        const ReferenceTexel t =
            ReferenceTexelAt(c, perspective, x, row, bilinear ? 0x10000u : 0u, false, true);
        const uint32_t texel = bilinear ? ReferenceBilinearTexel(c, false, t.u, t.v)
                                        : ShadeTexelAt(c, (t.u / 131072u) & c.uMask, (t.v / 131072u) & c.vMask);
        const uint32_t levels[3] = {(texel >> 19) & 31u, (texel >> 11) & 31u, (texel >> 3) & 31u};
        return ReferenceShadePixel(bits, levels, ReferenceShadeEntry(c, x, y), x, y);
    };
}
