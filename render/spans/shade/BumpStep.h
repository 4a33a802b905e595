// The bump step of the bump-mapped shade spans, on both paths: the slope
// pair of the bump level at the pixel's texel, which moves the two indices
// of the shade lookup (ShadePlanes::Entry, ShadeFrame.h).
//
// A bump byte holds the vertical slope in its high nibble and the
// horizontal one in its low nibble, 0 to 15 each, 7 flat (BumpSlopeMap.h).
// The bump level (secondTexture) is addressed with the texture level's
// column (u >> 17) & uMask and row (v >> 17) & vMask, logical shifts, and
// every bump column and row so formed is then ANDed with the bump level's
// own width - 1 and height - 1 (both powers of two): a bump level smaller
// than the texture level, which the renderer may hold until it next
// settles its display mode, is read inside its rows, and a level at least
// as large reads the bytes it would read without the masks.
//
// - InterpolatedBump (every member of the MMX path, and the bilinear
//   members of the plain path): the bytes at (column, row), its right and
//   lower neighbours and the lower right one, the neighbours repeating the
//   texture level's last column and row (column + 1 unless the column is
//   uMask, the row likewise) where the colour texel wraps to 0. The low
//   nibbles and the high nibbles are interpolated apart with the 8-bit
//   weights fu = (u >> 9) & 255 and fv = (v >> 9) & 255:
//     top = n00 + ((n01 - n00) fu >> 8), bottom = n10 + ((n11 - n10) fu >> 8),
//     n = top + ((bottom - top) fv >> 8),
//   arithmetic shifts (floor), so each n stays within 0 to 15. The weights
//   come from u and v as the member steps them: biased by half a texel in
//   the bilinear members, the sample's own position in the point members.
// - SingleBump (the point members of the plain path): the byte at (column,
//   row) alone.
// The pair (high << 4) | low goes through the remap table (byteTable, the
// shared identity table); of the remapped byte the high nibble Y moves the
// shade column by 4 (Y - 7) entries and the low nibble X the row by 4 (X -
// 7), modulo 256: from -28 for slope 0 to +32 for slope 15, 0 when flat.
//
// Everything is read once per call; per pixel there are four (or one)
// byte reads, a remap read and integer arithmetic, no branch but the two
// edge tests, which the compiler turns into selects.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/raster/RasterContext.h"
#include "render/spans/TexelStepping.h"

// The moves of the shade column and row (added before the lookup's masks).
struct BumpShift {
    uint32_t column = 0;
    uint32_t row = 0;
};

// The nibbles are interpolated four at a time in 16-bit fields of one
// word. A field pair a, b (0 to 15) and a weight w (0 to 255) give r = (b +
// 16 - a) w + 4096 - 16 w, which lies in 271 to 12001, so no field
// carries or borrows; r >> 8 is floor((b - a) w / 256) + 16 exactly
// (4096 = 16 x 256), and a + (r >> 8) - 16 the floor formula.
template <class Word>
constexpr Word LerpNibbleFields(Word a, Word b, uint32_t weight, Word ones) {
    const Word r = (b + 16 * ones - a) * weight + (4096 - 16 * weight) * ones;
    return a + ((r >> 8) & (255 * ones)) - 16 * ones;
}

// The low and high nibbles of two bytes in the fields of a 64-bit word:
// b low, b high, c low, c high.
constexpr uint64_t SpreadNibbles(uint32_t b, uint32_t c) {
    const uint64_t x = uint64_t{b} | (uint64_t{c} << 32);
    return (x | (x << 12)) & 0x000F000F000F000Full;
}

// The interpolated pair (high << 4) | low of four bump bytes: across by fu
// (the upper pair and the lower pair at once), then down by fv.
constexpr uint32_t InterpolateSlopes(uint32_t b00, uint32_t b01, uint32_t b10, uint32_t b11, uint32_t fu,
                                     uint32_t fv) {
    const uint64_t across =
        LerpNibbleFields<uint64_t>(SpreadNibbles(b00, b10), SpreadNibbles(b01, b11), fu, 0x0001000100010001ull);
    const uint32_t n = LerpNibbleFields<uint32_t>(static_cast<uint32_t>(across), static_cast<uint32_t>(across >> 32),
                                                  fv, 0x00010001u);
    return ((n >> 12) & 0xF0u) | (n & 15u);
}

// The moves of a remapped pair: ((slope + 57) x 4) mod 256 each.
constexpr BumpShift SlopeShift(uint32_t pair) {
    return {(((pair >> 4) + 57u) * 4u) & 255u, (((pair & 15u) + 57u) * 4u) & 255u};
}

template <bool Interpolate>
class BumpStep {
public:
    explicit BumpStep(const RasterContext& c)
        : firstRow_(c.secondTexture->firstRow),
          rowStep_(c.secondTexture->rowStep),
          columnMask_(static_cast<uint32_t>(c.secondTexture->width - 1)),
          rowMask_(static_cast<uint32_t>(c.secondTexture->height - 1)),
          texColumnMask_(c.uMask),
          texRowMask_(c.vMask),
          remap_(c.byteTable) {}

    BumpShift At(uint32_t u, uint32_t v) const {
        const uint32_t column = (u >> kTexelFractionBits) & texColumnMask_;
        const uint32_t row = (v >> kTexelFractionBits) & texRowMask_;
        const uint8_t* upper = Row(row);
        if constexpr (!Interpolate) {
            return SlopeShift(remap_[upper[column & columnMask_]]);
        } else {
            const uint32_t right = (column + (column != texColumnMask_ ? 1u : 0u)) & columnMask_;
            const uint8_t* lower = Row(row + (row != texRowMask_ ? 1u : 0u));
            const uint32_t left = column & columnMask_;
            return SlopeShift(remap_[InterpolateSlopes(upper[left], upper[right], lower[left], lower[right],
                                                       (u >> 9) & 255u, (v >> 9) & 255u)]);
        }
    }

private:
    const uint8_t* Row(uint32_t row) const {
        return firstRow_ + static_cast<ptrdiff_t>(rowStep_) * static_cast<ptrdiff_t>(row & rowMask_);
    }

    const uint8_t* firstRow_;
    int32_t rowStep_;
    uint32_t columnMask_, rowMask_;
    uint32_t texColumnMask_, texRowMask_;
    const uint8_t* remap_;
};
