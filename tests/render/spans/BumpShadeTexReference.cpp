/*
 * Computes the expected pixel of a bump-mapped shade-textured span with plain division and
 * remainder, one pixel at a time. The rule from BumpShadeTexRule finds u and v, reads the texel,
 * takes the remapped slope pair at the same u and v, and lets that pair displace the shade lookup
 * before texel and shade entry are combined. Coordinates have 17 fraction bits, so dividing by
 * 131072 gives whole texels.
 */
#include "tests/render/spans/BumpShadeTexReference.h"

#include <cstring>

#include "tests/render/spans/LitTexReference.h"
#include "tests/render/spans/ShadeReference.h"
#include "tests/render/spans/ShadeTexMmxReference.h"

namespace {

// C++ division truncates toward zero, so negative values are rounded down by hand: -1 gives -1,
// -256 gives -1 and -257 gives -2.
int32_t FloorDiv256(int32_t a) { return a >= 0 ? a / 256 : -((-a + 255) / 256); }

// The level repeats by its own size, whatever the texture's: with a width of 64, column 200 reads
// column 8.
uint32_t BumpByteAt(const RasterContext& c, uint32_t column, uint32_t line) {
    const ImageDescriptor& b = *c.secondTexture;
    const uint32_t x = column % static_cast<uint32_t>(b.width), y = line % static_cast<uint32_t>(b.height);
    return b.firstRow[int64_t{b.rowStep} * y + x];
}

uint32_t PointTexel(const RasterContext& c, uint32_t u, uint32_t v) {
    uint32_t texel = 0;
    const uint32_t column = (u / 131072u) % (c.uMask + 1), line = (v / 131072u) % (c.vMask + 1);
    std::memcpy(&texel, c.texture->firstRow + int64_t{c.texture->rowStep >> 2} * 4 * line + 4 * column, 4);
    return texel;
}

}  // namespace

uint32_t ReferenceBumpPair(const RasterContext& c, uint32_t u, uint32_t v, bool single) {
    const uint32_t column = (u / 131072u) % (c.uMask + 1), line = (v / 131072u) % (c.vMask + 1);
    uint32_t pair = BumpByteAt(c, column, line);
    if (!single) {
        // The neighbours repeat the texture level's last column and row.
        const uint32_t right = column == c.uMask ? column : column + 1;
        const uint32_t below = line == c.vMask ? line : line + 1;
        // The weights are the top eight fraction bits: u at 3.5 texels is 458752, which over 512
        // is 896, and modulo 256 leaves 128.
        const int32_t fu = static_cast<int32_t>((u / 512u) % 256u), fv = static_cast<int32_t>((v / 512u) % 256u);
        pair = 0;
        for (uint32_t shift : {0u, 4u}) {
            const auto n = [&](uint32_t x, uint32_t y) { return static_cast<int32_t>((BumpByteAt(c, x, y) >> shift) % 16); };
            const int32_t top = n(column, line) + FloorDiv256((n(right, line) - n(column, line)) * fu);
            const int32_t bottom = n(column, below) + FloorDiv256((n(right, below) - n(column, below)) * fu);
            // Weights stay below 256, so the value lies between the nibbles it came from and
            // cannot spill into the other one. 15 toward 0 at 128 is 15 - 8 = 7.
            pair |= static_cast<uint32_t>(top + FloorDiv256((bottom - top) * fv)) << shift;
        }
    }
    return c.byteTable[pair];
}

uint32_t ReferenceBumpedShadeEntry(const RasterContext& c, int32_t x, int32_t y, uint32_t pair) {
    const uint64_t d = ReferenceDither(x, y) / 8;
    const uint64_t s = ReferencePlane(c.originC[0], c.dcdx[0], c.dcdy[0], x, y, c.originX, c.originY);
    const uint64_t t = ReferencePlane(c.originC[1], c.dcdx[1], c.dcdy[1], x, y, c.originX, c.originY);
    // The nibbles are widened to signed before 7 is taken off; unsigned, a nibble below 7 would
    // wrap.
    const int64_t moveColumn = 4 * (int64_t{pair / 16} - 7), moveRow = 4 * (int64_t{pair % 16} - 7);
    // The moves run from -28 to +32, so adding 512 keeps the remainder's operand positive without
    // changing the result: column 10 moved by -28 gives 494, hence 238.
    const int64_t column = (static_cast<int64_t>(((s + d) % 4294967296u) / 131072u) + moveColumn + 512) % 256;
    const int64_t row = (static_cast<int64_t>(((t + d) % 4294967296u) / 131072u) + moveRow + 512) % 256;
    const auto* entries = reinterpret_cast<const uint32_t*>(c.shadeImage.pixels);
    return entries[row * 256 + column];
}

TexturedPixelRule BumpShadeTexRule(const SpanAxes& axes) {
    // Copied out of axes because the returned rule may outlive the reference.
    const bool perspective = axes.perspective, mmx = axes.mmx;
    const bool bilinear = axes.filter == SpanFilter::Bilinear;
    const int32_t bits = axes.bits;
    return [perspective, mmx, bilinear, bits](const RasterContext& c, int32_t x, int32_t y, const ReferenceRun& row) {
        const ReferenceTexel t = ReferenceTexelAt(c, perspective, x, row, bilinear ? 0x10000u : 0u, mmx, true);
        uint32_t texel = PointTexel(c, t.u, t.v);
        if (bilinear)
            texel = mmx ? ReferenceLaneBilinearTexel(c, false, t.u, t.v) : ReferenceBilinearTexel(c, false, t.u, t.v);
        const uint32_t pair = ReferenceBumpPair(c, t.u, t.v, !mmx && !bilinear);
        const uint32_t entry = ReferenceBumpedShadeEntry(c, x, y, pair);
        if (mmx && bits == 32) return ReferenceShadeCombine(texel, entry, c.colorMultiplier);
        // Red, green and blue in that order, each cut to its top five bits: 255 becomes 31.
        const uint32_t levels[3] = {(texel >> 19) & 31u, (texel >> 11) & 31u, (texel >> 3) & 31u};
        return ReferenceShadePixel(bits, levels, entry, x, y);
    };
}
