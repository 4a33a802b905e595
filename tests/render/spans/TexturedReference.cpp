/*
 * Draws a trapezoid one pixel at a time, to give the colours and depths a textured span should
 * leave behind. TexturedPixelRuleOf picks the source colour function for the axes, and the draw
 * takes that function, or one of the caller's own, as its rule. Each pixel passes the screen door,
 * the depth test and write, the rule and the blend in that order, and one dropped on the way skips
 * the later stages. The caller's colour and depth buffers are changed in place.
 */
#include "tests/render/spans/TexturedReference.h"

#include <cstring>

#include "render/context/PixelFormat16.h"
#include "tests/render/spans/BumpShadeTexReference.h"
#include "tests/render/spans/LitTexReference.h"
#include "tests/render/spans/ShadeReference.h"
#include "tests/render/spans/ShadeTexMmxReference.h"
#include "tests/render/spans/TexAlphaReference.h"
#include "tests/render/spans/TexReference.h"

namespace {

// One 4 x 4 cell, read through Index. The compare is strict, so the entry 248 is drawn only from
// opacity 249 on, and opacity 8 draws nothing.
const uint32_t kDoorThresholds[16] = {8, 184, 104, 216, 152, 40, 248, 82, 200, 120, 168, 24, 88, 232, 56, 136};
// Differs from the door table only at index 6, 240 against 248. The blends shift an entry right by
// 5, where both give 7; the shifted values run from 0 to 7, each twice in the cell.
const uint32_t kBlendDitherEntries[16] = {8, 184, 104, 216, 152, 40, 240, 82, 200, 120, 168, 24, 88, 232, 56, 136};

int32_t FloorDiv(int32_t a, int32_t b) {
    int32_t q = a / b;
    // Division truncates towards zero, so a quotient with a remainder and operands of unlike sign
    // is lowered by one: -255 / 256 gives 0 and becomes -1.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// d + floor((s - d) x weight / scale) for one field of width bits at shift.
uint32_t BlendField(uint32_t s, uint32_t d, uint32_t shift, uint32_t mask, int32_t weight, int32_t scale) {
    // Signed, since s - d may be negative. With a weight from 0 to scale the result stays between
    // d and s and cannot spill into the next field: s 200, d 100, weight 128 of 256 gives 150.
    const int32_t sv = static_cast<int32_t>((s & mask) >> shift);
    const int32_t dv = static_cast<int32_t>((d & mask) >> shift);
    const int32_t v = dv + FloorDiv((sv - dv) * weight, scale);
    return (static_cast<uint32_t>(v) << shift) & mask;
}

int32_t Index(int32_t x, int32_t y) { return (y & 3) * 4 + (x & 3); }

}  // namespace

uint32_t ReferencePlane(int32_t origin, int32_t perX, int32_t perY, int32_t x, int32_t y, int32_t originX,
                        int32_t originY) {
    // Widened before the subtraction, so the offsets and products do not overflow an int32_t. The
    // cast keeps the low 32 bits, so a plane that leaves the range wraps.
    return static_cast<uint32_t>(int64_t{origin} + (int64_t{x} - originX) * perX + (int64_t{y} - originY) * perY);
}

TexturedPixelRule TexturedPixelRuleOf(const SpanAxes& axes) {
    // Each family's pixel rule joins here with its kernels.
    if (axes.family == SpanFamily::LitTex && !axes.mmx && axes.filter == SpanFilter::Point)
        return LitTexPointRule(axes);
    if (axes.family == SpanFamily::LitTex && !axes.mmx && axes.filter == SpanFilter::Bilinear)
        return LitTexBilinearRule(axes);
    if (axes.family == SpanFamily::LitTex && axes.mmx) return LitTexLaneRule(axes);
    if (axes.family == SpanFamily::Tex32 && axes.filter == SpanFilter::Point && !axes.texAlpha)
        return TexPointRule(axes);
    if (axes.family == SpanFamily::Tex32 && axes.filter == SpanFilter::Bilinear && !axes.texAlpha)
        return TexBilinearRule(axes);
    if (axes.family == SpanFamily::Shade && axes.addressing == SpanAddressing::Wrap && axes.mmx)
        return ShadeTexMmxRule(axes);
    // Takes the wrapped members without mmx. The order matters: the bare Shade test below would
    // take every wrapped member too if it came first.
    if (axes.family == SpanFamily::Shade && axes.addressing == SpanAddressing::Wrap) return ShadeTexRule(axes);
    if (axes.family == SpanFamily::Shade) return ShadeRule(axes);
    if (axes.family == SpanFamily::BumpShadeTex && axes.addressing == SpanAddressing::Wrap)
        return BumpShadeTexRule(axes);
    if (axes.family == SpanFamily::Tex32 && axes.texAlpha) return TexAlphaRule(axes);
    if (axes.family == SpanFamily::Tex8) return TexMaskRule(axes);
    // Calling this empty function throws std::bad_function_call, so test it before drawing colour.
    return {};
}

ReferenceResult TexturedReferenceDraw(const RasterContext& c, const SpanAxes& axes, const TexturedPixelRule& rule,
                                      uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow,
                                      uint8_t* colourFirstRow, int32_t* depth) {
    ReferenceResult result;
    const std::vector<ReferenceRun> runs = ReferenceRuns(c, edgeA, edgeB, firstRow, endRow, 2047, &result);
    const bool colour = axes.depthCase == DepthCase::NoDepth || axes.depthCase == DepthCase::ZTest ||
                        axes.depthCase == DepthCase::ZWrite || axes.depthCase == DepthCase::ZTestWrite;
    const bool tests = axes.depthCase == DepthCase::ZTest || axes.depthCase == DepthCase::ZTestWrite ||
                       axes.depthCase == DepthCase::DepthOnlyTestWrite;
    const bool writes = axes.depthCase == DepthCase::ZWrite || axes.depthCase == DepthCase::ZTestWrite ||
                        axes.depthCase == DepthCase::DepthOnlyWrite || axes.depthCase == DepthCase::DepthOnlyTestWrite;
    // Depth-only cases turn both sets off, so the door never thins them, whatever the opacity.
    const bool door = colour && axes.set == SpanSet::ScreenDoor;
    const bool blend = colour && axes.set == SpanSet::Blend;
    const PixelFormat16& f = Current16BitPixelFormat();
    const int32_t bytes = axes.bits / 8;
    // The step is rounded down to whole pixels: 18 bytes at 32 bits gives 4 x 4 = 16.
    const int64_t rowBytes = axes.bits == 32 ? int64_t{c.target.rowStep >> 2} * 4 : int64_t{c.target.rowStep >> 1} * 2;
    for (const ReferenceRun& run : runs)
        for (int32_t x = run.first; x < run.end; ++x) {
            const int32_t y = run.y;
            // The screen door: the pixel's threshold below the opacity.
            if (door && !(kDoorThresholds[Index(x, y)] < c.opacity)) continue;
            // Comes after the door, so a pixel the door drops keeps its depth, and before the
            // opacity and weight checks, so a blend that changes no colour still writes depth.
            if (tests || writes) {
                int32_t* stored = depth + int64_t{y} * c.target.width + x;
                const int32_t z = static_cast<int32_t>(ReferencePlane(c.originZ, c.dzdx, c.dzdy, x, y, c.originX,
                                                                      c.originY) +
                                                       static_cast<uint32_t>(c.depthBias));
                // Equal depths pass; only a greater stored value rejects the pixel, as 501 does
                // against 500.
                if (tests && *stored > z) continue;
                if (writes) *stored = z;
            }
            if (!colour) continue;
            // Texels that weigh their own blend: the rule gives the texel
            // word (a mask texture's byte in the top byte), the weight
            // stands for the opacity, and a mask mixes the flat colour over
            // the backdrop pixel (which a weight of 0 writes as it is).
            if (axes.texAlpha || axes.family == SpanFamily::Tex8) {
                const bool mask = axes.family == SpanFamily::Tex8;
                const uint32_t t = rule(c, x, y, run);
                const uint32_t w = ReferenceTexelWeight(t >> 24, c.opacity);
                uint8_t* p = colourFirstRow + y * rowBytes + int64_t{x} * bytes;
                uint32_t under = 0;
                if (mask) {
                    const int64_t backdropRowBytes = axes.bits == 32 ? int64_t{c.auxImage.rowStep >> 2} * 4
                                                                     : int64_t{c.auxImage.rowStep >> 1} * 2;
                    std::memcpy(&under, c.auxImage.firstRow + y * backdropRowBytes + int64_t{x} * bytes,
                                static_cast<size_t>(bytes));
                } else {
                    std::memcpy(&under, p, static_cast<size_t>(bytes));
                }
                uint32_t s = mask ? c.flatColor : t;
                if (axes.bits == 16) s = mask ? (s & 0xFFFF) : ReferenceTexelPixel16(t);
                uint32_t out = under;
                // A weight of 0 keeps out as an exact copy of under, including bits outside the
                // three colour fields, which a 16-bit blend would clear.
                if (w != 0 && axes.bits == 32) {
                    out = 0;
                    for (uint32_t k = 0; k < 4; ++k)
                        out |= BlendField(s, under, 8 * k, 0xFFu << (8 * k), static_cast<int32_t>(w), 256);
                } else if (w != 0) {
                    // Brings the weight from 256ths to 32nds, the dither deciding the rounding:
                    // 100 gives 12 or 13 by cell position, while 256 gives 32 everywhere and so
                    // yields the source fields exactly.
                    const int32_t w5 = static_cast<int32_t>((w + (kBlendDitherEntries[Index(x, y)] >> 5)) >> 3);
                    // __builtin_ctz is undefined for 0, so the current format needs at least one
                    // low-half bit for each colour.
                    const uint32_t blue = f.blueMask & 0xFFFF, green = f.greenMask & 0xFFFF, red = f.redMask & 0xFFFF;
                    out = BlendField(s, under, static_cast<uint32_t>(__builtin_ctz(blue)), blue, w5, 32) |
                          BlendField(s, under, static_cast<uint32_t>(__builtin_ctz(green)), green, w5, 32) |
                          BlendField(s, under, static_cast<uint32_t>(__builtin_ctz(red)), red, w5, 32);
                }
                if (w != 0 || mask) std::memcpy(p, &out, static_cast<size_t>(bytes));
                continue;
            }
            // Skipped only after the depth write. Going on would rewrite the pixel, and a 16-bit
            // blend would clear its bits outside the fields.
            if (blend && c.opacity == 0) continue;
            const uint32_t s = rule(c, x, y, run);
            uint8_t* p = colourFirstRow + y * rowBytes + int64_t{x} * bytes;
            uint32_t d = 0;
            std::memcpy(&d, p, static_cast<size_t>(bytes));
            uint32_t out = s;
            if (blend && axes.bits == 32) {
                out = 0;
                for (uint32_t k = 0; k < 4; ++k)
                    out |= BlendField(s, d, 8 * k, 0xFFu << (8 * k), static_cast<int32_t>(c.opacity), 256);
            } else if (blend) {
                // The same dithered step to 32nds: opacity 4 gives weight 1 at eight of the
                // sixteen cell positions and 0 at the others.
                const int32_t w = static_cast<int32_t>((c.opacity + (kBlendDitherEntries[Index(x, y)] >> 5)) >> 3);
                const uint32_t blue = f.blueMask & 0xFFFF, green = f.greenMask & 0xFFFF, red = f.redMask & 0xFFFF;
                out = BlendField(s, d, static_cast<uint32_t>(__builtin_ctz(blue)), blue, w, 32) |
                      BlendField(s, d, static_cast<uint32_t>(__builtin_ctz(green)), green, w, 32) |
                      BlendField(s, d, static_cast<uint32_t>(__builtin_ctz(red)), red, w, 32);
            }
            std::memcpy(p, &out, static_cast<size_t>(bytes));
        }
    return result;
}
