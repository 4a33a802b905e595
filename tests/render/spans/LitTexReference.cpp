/*
 * Computes, one pixel at a time, the value that lit, textured spans should leave in a target, so
 * that drawn pixels can be compared with it. A rule built from the span axes finds the pixel's
 * texture coordinates from its row, fetches or filters the texels and then modulates them by the
 * interpolated colour. Coordinates and colours are 32-bit fixed-point numbers that wrap, with 2^17
 * to a texel. Nothing is kept between calls: a perspective pixel is reached by walking again from
 * the row's first pixel, so the row passed in must be the one drawn.
 */
#include "tests/render/spans/LitTexReference.h"

#include <cmath>
#include <cstring>

#include "render/context/PixelFormat16.h"

namespace {

// Indexed by (y & 3) * 4 + (x & 3). Shifted left by 12, an entry of 128 equals one whole 16-bit
// shade step of 2^19.
const uint32_t kDitherEntries[16] = {8, 184, 104, 216, 152, 40, 248, 82, 200, 120, 168, 24, 88, 232, 56, 136};

// Keeps the low 32 bits and reads them as signed, so that differences and steps wrap as 32-bit
// registers do.
int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// The shift is made on the signed value, so negative coordinates round down: -3 at level 1 becomes
// -2.
uint32_t LevelShift(int64_t value, uint32_t level) {
    return static_cast<uint32_t>(Wrap32(value) >> level);
}

// The sub-span length from the depth's x step: |step| below 32, 2048 and
// 524288 give 64, 32 and 16, larger 8.
int32_t SubSpanLength(int32_t depthStepX) {
    // Widened before negating, because INT32_MIN has no positive 32-bit counterpart.
    const int64_t magnitude = depthStepX < 0 ? -int64_t{depthStepX} : int64_t{depthStepX};
    return magnitude < 32 ? 64 : magnitude < 2048 ? 32 : magnitude < 524288 ? 16 : 8;
}

// The y term is added first, then x, then the origin; another order could round differently in the
// last bit.
double ExactPlane(float origin, float stepX, float stepY, int32_t x, int32_t y, const RasterContext& c) {
    const double dx = Wrap32(int64_t{x} - c.originX), dy = Wrap32(int64_t{y} - c.originY);
    return (dy * double{stepY} + dx * double{stepX}) + double{origin};
}
double FloatPlane(float origin, float stepX, float stepY, int32_t x, int32_t y, const RasterContext& c) {
    return static_cast<float>(ExactPlane(origin, stepX, stepY, x, y, c));
}
double Single(double v) { return static_cast<float>(v); }

// The sub-spans walked from the row start. The plain precision keeps the
// end values and reciprocals in double and rounds by ToFixed's rule; the
// single precision rounds Lq, Luq, Lvq, q0, uq0, every end value and every
// reciprocal to float (not vq0 or 1/q0) and rounds by the addition.
ReferenceTexel PerspectiveTexelAt(const RasterContext& c, int32_t x, const ReferenceRun& row, uint32_t bias,
                                  bool single, bool bySum) {
    // The length is a power of two, so the loop below finds an exact shift: 16 gives 4.
    const int32_t length = SubSpanLength(c.dzdx);
    int32_t shift = 0;
    while ((1 << shift) < length) ++shift;
    // Either flag selects the conversion by addition; only single also rounds the values kept
    // between steps.
    const auto fix = [&c, bias, single, bySum](double w) {
        return single || bySum ? ReferenceFixBySum(w, c.mipLevel, bias) : ReferenceFix(w, c.mipLevel, bias);
    };
    const auto stored = [single](double v) { return single ? Single(v) : v; };
    const float lq = static_cast<float>(length) * c.dzdxF;
    const float luq = static_cast<float>(length) * c.dcdxF[3];
    const double lvq = stored(double{static_cast<float>(length)} * double{c.dcdxF[4]});
    const double q0 = FloatPlane(c.originZF, c.dzdxF, c.dzdyF, row.first, row.y, c);
    const double uq0 = FloatPlane(c.originUF, c.dcdxF[3], c.dcdyF[3], row.first, row.y, c);
    const double vq0 = single ? ExactPlane(c.originVF, c.dcdxF[4], c.dcdyF[4], row.first, row.y, c)
                              : FloatPlane(c.originVF, c.dcdxF[4], c.dcdyF[4], row.first, row.y, c);
    // Stays in double even in single precision, unlike the reciprocals at the end points.
    const double r0 = 1.0 / q0;
    ReferenceTexel t{fix(uq0 * r0), fix(vq0 * r0)};
    double qn = stored(q0 + double{lq}), uqn = stored(uq0 + double{luq}), vqn = stored(vq0 + lvq);
    // A depth step of 0 makes the whole row one sub-span, yet length stays 64 and shift 6, so the
    // slope still aims 64 pixels on. The pixel must lie inside the row.
    const int32_t n = c.dzdx == 0 ? row.end - row.first : length;
    for (int32_t start = row.first;; start += n) {
        // When q reaches 0 this is an infinity, and the products below become infinite or not a
        // number; fix turns those into 0 less the bias.
        const double rn = stored(1.0 / qn);
        const uint32_t ue = fix(uqn * rn), ve = fix(vqn * rn);
        // The signed difference is shifted, which rounds the slope down: a difference of 100 over
        // 8 pixels gives 12 a pixel.
        const uint32_t du = static_cast<uint32_t>(Wrap32(int64_t{ue} - t.u) >> shift);
        const uint32_t dv = static_cast<uint32_t>(Wrap32(int64_t{ve} - t.v) >> shift);
        if (x < start + n) {
            const uint32_t steps = static_cast<uint32_t>(x - start);
            return {t.u + steps * du, t.v + steps * dv};
        }
        // The next sub-span starts where the truncated steps arrived, not at the computed end
        // value. With 12 a pixel over 8 pixels it starts at 96 rather than 100, and the next slope
        // takes up the missing 4.
        t.u += static_cast<uint32_t>(n) * du;
        t.v += static_cast<uint32_t>(n) * dv;
        // End values are advanced by repeated addition, not taken afresh from the plane, so their
        // rounding carries along the row.
        qn = stored(qn + double{lq});
        uqn = stored(uqn + double{luq});
        vqn = stored(vqn + lvq);
    }
}

}  // namespace

// Takes k from 0 to 31 and s from 0 to 255, with 128 as neutral. Below that the texel is scaled;
// from there on each shade step adds 2, so even k = 0 brightens: s = 255 gives 254. At 128 the
// result is 8 * k, which joins the two halves.
uint32_t ReferenceModulation32(uint32_t k, uint32_t s) {
    if (s < 128) return (k * s) >> 4;
    const uint32_t v = 8 * k + 2 * (s - 128);
    return v < 255 ? v : 255;
}

// Here 32 is neutral: k = 10 gives 5 at s = 16, 10 at s = 32 and 11 at s = 33. The sum is capped
// at 31 so it cannot spill into the next field.
uint32_t ReferenceModulation16(uint32_t k, uint32_t s) {
    if (s < 32) return (k * s) >> 5;
    const uint32_t v = k + s - 32;
    return v < 31 ? v : 31;
}

// The sign is tested before the unsigned shift, which would otherwise turn a small negative value
// into a huge shade.
uint32_t ReferenceShade(uint32_t value, int32_t shift, uint32_t last) {
    if (static_cast<int32_t>(value) < 0) return 0;
    const uint32_t s = value >> shift;
    return s < last ? s : last;
}

// Scales by 2^25, so w = 1 is 256 texels, and keeps the result modulo 2^32. The bias is subtracted
// before the level shift, so 0x10000, half a texel at level 0, is a quarter of a texel at level 1.
uint32_t ReferenceFix(double w, uint32_t level, uint32_t bias) {
    const double scaled = w * 33554432.0;
    // An infinity or a NaN converts to 0, and the bias is still taken.
    double low = std::isfinite(scaled) ? std::fmod(std::nearbyint(scaled), 4294967296.0) : 0.0;  // ties to even
    // fmod keeps the sign of its input; adding 2^32 gives the two's complement pattern, so -1
    // becomes 0xFFFFFFFF.
    if (low < 0) low += 4294967296.0;
    return LevelShift(static_cast<int64_t>(low) - bias, level);
}

// The constant is 1.5 * 2^27. While the sum stays from 2^27 up to 2^28, that is for w from -2^26
// to below 2^26, the last bit of a double is worth 2^-25, so the low 32 bits of its pattern hold w
// in the same scale as ReferenceFix. For w = 0.5 they are 2^24.
uint32_t ReferenceFixBySum(double w, uint32_t level, uint32_t bias) {
    if (!std::isfinite(w)) return LevelShift(int64_t{0} - bias, level);
    // The low 32 bits of the sum's pattern.
    const double sum = w + 201326592.0;
    uint64_t pattern = 0;
    std::memcpy(&pattern, &sum, sizeof pattern);
    return LevelShift(static_cast<int64_t>(pattern & 0xFFFFFFFFu) - bias, level);
}

// The single and bySum flags affect perspective rows only.
ReferenceTexel ReferenceTexelAt(const RasterContext& c, bool perspective, int32_t x, const ReferenceRun& row,
                                uint32_t bias, bool single, bool bySum) {
    if (perspective) return PerspectiveTexelAt(c, x, row, bias, single, bySum);
    // Affine: the exact value at the row's first pixel, then the shifted
    // steps.
    const int64_t steps = x - row.first;
    const uint32_t u0 = LevelShift(ReferencePlane(c.originC[3], c.dcdx[3], c.dcdy[3], row.first, row.y, c.originX,
                                                  c.originY) -
                                       bias,
                                   c.mipLevel);
    const uint32_t v0 = LevelShift(ReferencePlane(c.originC[4], c.dcdx[4], c.dcdy[4], row.first, row.y, c.originX,
                                                  c.originY) -
                                       bias,
                                   c.mipLevel);
    // The step loses its low bits before it is multiplied, so the loss grows along the row: a step
    // of 7 at level 1 moves 3 a pixel, and two pixels on the coordinate has moved 6, not 7.
    return {static_cast<uint32_t>(u0 + steps * (Wrap32(c.dcdx[3]) >> c.mipLevel)),
            static_cast<uint32_t>(v0 + steps * (Wrap32(c.dcdx[4]) >> c.mipLevel))};
}

namespace {

// The modulated pixel of a texel at (x, y) in the target's form.
uint32_t ModulatedPixel(const RasterContext& c, int32_t bits, uint32_t texel, int32_t x, int32_t y) {
    uint32_t out = 0;
    const PixelFormat16& f = Current16BitPixelFormat();
    const uint32_t shifts16[3] = {f.redShift, f.greenShift, f.blueShift};
    for (int32_t i = 0; i < 3; ++i) {
        // Takes the top five bits of red, green and blue in turn; the texel's top byte is ignored.
        const uint32_t k = (texel >> (16 - 8 * i + 3)) & 31;
        const uint32_t channel = ReferencePlane(c.originC[i], c.dcdx[i], c.dcdy[i], x, y, c.originX, c.originY);
        if (bits == 32) {
            out |= ReferenceModulation32(k, ReferenceShade(channel, 17, 255)) << (16 - 8 * i);
        } else {
            // The dither goes in before the shade is cut. At the neutral 2^24, entry 8 leaves
            // shade 32 and entry 184 gives 33, one step brighter.
            const uint32_t h = kDitherEntries[(y & 3) * 4 + (x & 3)] << 12;
            out |= ReferenceModulation16(k, ReferenceShade(channel + h, 19, 127)) << shifts16[i];
        }
    }
    return bits == 32 ? out : out & 0xFFFF;
}

// The row step is cut to whole four-byte texels, so 18 bytes count as 16. Nothing is range-checked
// here; callers mask or clamp both indices first.
uint32_t TexelAt(const RasterContext& c, uint32_t column, uint32_t line) {
    uint32_t texel = 0;
    std::memcpy(&texel, c.texture->firstRow + int64_t{c.texture->rowStep >> 2} * 4 * line + 4 * column, 4);
    return texel;
}

// The two taps of one axis: clamped (the index moved to the nearer edge
// when it has a bit outside the mask; the last index repeated) or wrapped
// (the index masked; the last index's neighbour is 0).
void Taps(bool clamp, uint32_t coordinate, uint32_t mask, uint32_t* first, uint32_t* second) {
    if (clamp) {
        // Division truncates towards zero, so a negative remainder takes one more off to round
        // down: coordinate -1 gives index -1, which clamps to 0.
        const int64_t index = static_cast<int32_t>(coordinate) / (int64_t{1} << 17) -
                              (static_cast<int32_t>(coordinate) % (1 << 17) < 0 ? 1 : 0);
        // With mask 3, index 5 has bit 2 outside the mask and becomes 3, and the second tap is
        // then 3 as well.
        if (index < 0) *first = 0;
        else if ((static_cast<uint64_t>(index) & ~uint64_t{mask}) != 0) *first = mask;
        else *first = static_cast<uint32_t>(index);
        *second = *first == mask ? *first : *first + 1;
    } else {
        *first = (coordinate / (1u << 17)) % (mask + 1);
        *second = *first == mask ? 0 : *first + 1;
    }
}

}  // namespace

// The weights run from 0 to 3 quarters. Bytes are divided by 4 before each weighting, which drops
// low bits: four texels of 255 give 252, not 255, though the top five bits stay 31.
uint32_t ReferenceBilinearBlend(uint32_t t00, uint32_t t01, uint32_t t10, uint32_t t11, uint32_t fu, uint32_t fv) {
    uint32_t out = 0;
    for (uint32_t b = 0; b < 32; b += 8) {
        const auto byte = [b](uint32_t t) { return (t >> b) & 0xFF; };
        const uint32_t top = byte(t00) / 4 * (4 - fu) + byte(t01) / 4 * fu;
        const uint32_t bottom = byte(t10) / 4 * (4 - fu) + byte(t11) / 4 * fu;
        out |= (top / 4 * (4 - fv) + bottom / 4 * fv) << b;
    }
    return out;
}

uint32_t ReferenceBilinearTexel(const RasterContext& c, bool clamp, uint32_t u, uint32_t v) {
    uint32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    Taps(clamp, u, c.uMask, &c0, &c1);
    Taps(clamp, v, c.vMask, &r0, &r1);
    return ReferenceBilinearBlend(TexelAt(c, c0, r0), TexelAt(c, c1, r0), TexelAt(c, c0, r1), TexelAt(c, c1, r1),
                                  (u >> 15) & 3, (v >> 15) & 3);
}

// Uses the same taps as ReferenceBilinearTexel but keeps eight fraction bits instead of two, so
// half a texel is weight 128.
uint32_t ReferenceLaneBilinearTexel(const RasterContext& c, bool clamp, uint32_t u, uint32_t v) {
    uint32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    Taps(clamp, u, c.uMask, &c0, &c1);
    Taps(clamp, v, c.vMask, &r0, &r1);
    return ReferenceLaneFilter(TexelAt(c, c0, r0), TexelAt(c, c1, r0), TexelAt(c, c0, r1), TexelAt(c, c1, r1),
                               (u >> 9) & 255, (v >> 9) & 255);
}

TexturedPixelRule LitTexPointRule(const SpanAxes& axes) {
    const bool perspective = axes.perspective;
    const int32_t bits = axes.bits;
    return [perspective, bits](const RasterContext& c, int32_t x, int32_t y, const ReferenceRun& row) {
        const ReferenceTexel t = ReferenceTexelAt(c, perspective, x, row);
        return ModulatedPixel(c, bits, TexelAt(c, (t.u >> 17) & c.uMask, (t.v >> 17) & c.vMask), x, y);
    };
}

// The bias moves sampling back by half a texel, so at level 0 the centre of texel 0, coordinate
// 0x10000, becomes 0 and reads that texel alone.
TexturedPixelRule LitTexBilinearRule(const SpanAxes& axes) {
    const bool perspective = axes.perspective;
    const bool clamp = axes.addressing == SpanAddressing::Clamp;
    const int32_t bits = axes.bits;
    return [perspective, clamp, bits](const RasterContext& c, int32_t x, int32_t y, const ReferenceRun& row) {
        const ReferenceTexel t = ReferenceTexelAt(c, perspective, x, row, 0x10000);
        return ModulatedPixel(c, bits, ReferenceBilinearTexel(c, clamp, t.u, t.v), x, y);
    };
}

// Here 256 is neutral. Beyond it the excess is added and capped: t = 200 with s = 300 gives 244. A
// sum of 32768 or more would be negative in a signed 16-bit lane and gives 0, as for s = 0xFFFF
// from a channel just below 0.
uint32_t ReferenceLaneModulation(uint32_t t, uint32_t s) {
    if (s <= 256) return (t * s) >> 8;
    if (t + s - 256 >= 32768) return 0;
    return t + s - 256 < 255 ? t + s - 256 : 255;
}

// Each lerp rounds down, also for falling values: from 10 to 9 at weight 128 the product -128
// becomes -1 and the result is 9. Results stay between the two inputs, so no byte spills into its
// neighbour.
uint32_t ReferenceLaneFilter(uint32_t t00, uint32_t t01, uint32_t t10, uint32_t t11, uint32_t fu, uint32_t fv) {
    const auto lerp = [](int32_t a, int32_t b, int32_t w) {
        const int32_t product = (b - a) * w;
        return a + (product >= 0 ? product / 256 : -((-product + 255) / 256));
    };
    uint32_t out = 0;
    for (uint32_t b = 0; b < 32; b += 8) {
        const auto byte = [b](uint32_t t) { return static_cast<int32_t>((t >> b) & 0xFF); };
        const int32_t w = static_cast<int32_t>(fu), h = static_cast<int32_t>(fv);
        const int32_t top = lerp(byte(t00), byte(t01), w), bottom = lerp(byte(t10), byte(t11), w);
        out |= static_cast<uint32_t>(lerp(top, bottom, h)) << b;
    }
    return out;
}

// Modulates the full texel byte, not its top five bits, and adds no dither.
uint32_t ReferenceLanePixel(const RasterContext& c, int32_t bits, uint32_t texel, int32_t x, int32_t y) {
    const PixelFormat16& f = Current16BitPixelFormat();
    const uint32_t shifts16[3] = {f.redShift, f.greenShift, f.blueShift};
    uint32_t out = 0;
    for (int32_t i = 0; i < 3; ++i) {
        const uint32_t t = (texel >> (16 - 8 * i)) & 0xFF;
        const uint32_t channel = ReferencePlane(c.originC[i], c.dcdx[i], c.dcdy[i], x, y, c.originX, c.originY);
        if (bits == 32) {
            out |= ReferenceLaneModulation(t, (channel >> 16) & 0xFFFF) << (16 - 8 * i);
        } else {
            // Negative interpolants count as 0 on 16-bit targets.
            const uint32_t s = static_cast<int32_t>(channel) < 0 ? 0 : channel >> 19;
            // The neutral shade is 32 here, so t * 32 >> 8 also reduces the byte to five bits: 255
            // becomes 31. Brighter shades can exceed the field, hence the cap.
            const uint32_t v = ReferenceLaneModulation(t, s);
            out |= (v < 31 ? v : 31) << shifts16[i];
        }
    }
    return out;
}

TexturedPixelRule LitTexLaneRule(const SpanAxes& axes) {
    const bool perspective = axes.perspective;
    const bool bilinear = axes.filter == SpanFilter::Bilinear;
    const bool clamp = axes.addressing == SpanAddressing::Clamp;
    const int32_t bits = axes.bits;
    return [perspective, bilinear, clamp, bits](const RasterContext& c, int32_t x, int32_t y, const ReferenceRun& row) {
        // Point sampling takes no bias; only the bilinear taps need the half-texel shift.
        const ReferenceTexel t = ReferenceTexelAt(c, perspective, x, row, bilinear ? 0x10000 : 0, true);
        const uint32_t texel = bilinear ? ReferenceLaneBilinearTexel(c, clamp, t.u, t.v)
                                        : TexelAt(c, (t.u >> 17) & c.uMask, (t.v >> 17) & c.vMask);
        return ReferenceLanePixel(c, bits, texel, x, y);
    };
}
