/*
 * Draws lines whose colour comes from a shade texture combined with either a flat colour or a
 * second, true-colour texture. The public draw calls meet in DrawShaded, which clips the line,
 * orders its ends, chooses a walker for axis, depth and texturing, and sets up the steps in the
 * rasteriser's fields. The walker then runs a ShadeSource that computes one colour per row from
 * the published shade modulation tables. SetColor must have stored the levels and multipliers
 * beforehand, which the constructor does with a mid grey.
 */
#include "render/raster/SmoothLineRasterizer.h"

#include "render/context/RenderState.h"
#include "render/raster/FixedPoint.h"
#include "render/raster/LineMipLevel.h"
#include "render/raster/LineSetup.h"
#include "render/raster/LineWalkers.h"
#include "render/raster/ShadeModulationTables.h"

namespace {

constexpr uint32_t kShadeRowStride32 = kShadeTexels32;  // entries of a level row
constexpr uint32_t kShadeRowStride16 = kShadeTexels16;
// The largest product, 255 x 256 = 65280, shifts down to 31, the last level row, so the index
// stays within the table.
constexpr uint32_t kTexelLevelShift = 11;  // (texel x multiplier) >> 11: 0 to 31

// The row colour of the shade walkers: the shade texel at the row's shade
// position (modulo 256) combined with each channel's level.
template <int32_t Bits, bool Textured>
struct ShadeSource {
    const SmoothLineRasterizer& r;
    const ShadeModulationSlots& tables;
    line_walk::Interpolated shade;
    int32_t u, v, du, dv;
    uint32_t rowColour = 0;

    // Jumps n steps at once; shade and texture positions must move together or the row would pair
    // the wrong texels.
    void Skip(int32_t n) {
        shade.Skip(n);
        u = line_walk::AddTimes(u, du, n);
        v = line_walk::AddTimes(v, dv, n);
    }
    void Step() {
        shade.Step();
        u = line_walk::Add(u, du);
        v = line_walk::Add(v, dv);
    }
    void Row() {
        // The mask wraps both ways: position 256 becomes 0 and -1 becomes 255. The shade texture
        // therefore needs at least 256 x 256 texels of four bytes.
        const int32_t sx = (shade.value[0] >> 17) & 255, sy = (shade.value[1] >> 17) & 255;
        const uint8_t* s = reinterpret_cast<const uint8_t*>(TargetRow<uint32_t>(*r.shadeTexture, sy) + sx);
        const uint32_t shadeRed = s[2], shadeGreen = s[1], shadeBlue = s[0];
        constexpr uint32_t stride = Bits == 32 ? kShadeRowStride32 : kShadeRowStride16;
        uint32_t level[3];
        if constexpr (Textured) {
            const uint32_t t = line_walk::Texel32(*r.texture, u, v, r.uMask, r.vMask);
            const uint32_t texel[3] = {(t >> 16) & 0xFFu, (t >> 8) & 0xFFu, t & 0xFFu};
            // The row is rounded down to a whole level before the stride is applied. A texel of
            // 200 with multiplier 256 gives 51200 >> 11 = 25, hence offset 25 x 256 = 6400 in the
            // 32-bit table.
            for (int32_t i = 0; i < 3; ++i) level[i] = ((texel[i] * r.colourMultipliers[i]) >> kTexelLevelShift) * stride;
        } else {
            for (int32_t i = 0; i < 3; ++i) level[i] = Bits == 32 ? r.colourLevels32[i] : r.colourLevels16[i];
        }
        if constexpr (Bits == 32) {
            // blue32 serves all three channels because its entries are unshifted; each result is
            // then moved to its place. A shade of 128 keeps the colour: level 25 gives 8 x 25 =
            // 200. Shade 64 halves it to 100, and shade 255 saturates at 255.
            rowColour = tables.blue32[level[0] + shadeRed] << 16 | tables.blue32[level[1] + shadeGreen] << 8 |
                        tables.blue32[level[2] + shadeBlue];
        } else {
            // Dropping two bits maps shade 0 to 255 onto columns 0 to 63, which puts shade 128 at
            // column 32, where the entry equals the level. The entries are already shifted into
            // their fields, so they only need combining.
            rowColour = tables.red16[level[0] + (shadeRed >> 2)] | tables.green16[level[1] + (shadeGreen >> 2)] |
                        tables.blue16[level[2] + (shadeBlue >> 2)];
        }
    }
    uint32_t Colour(int32_t, int32_t) const { return rowColour; }
};

// The walkers of this class: the attribute walkers' frame and pixel rules
// over the shade colour, without depth bias.
template <LineAxis Axis, int32_t Bits, bool Textured>
void SpanCoverage(SmoothLineRasterizer& r, const LineInputs& in) {
    const ShadeModulationSlots& tables = PublishedShadeModulation();
    // The initialisers follow the member order of ShadeSource, since it is an aggregate.
    ShadeSource<Bits, Textured> source{r,
                                       tables,
                                       line_walk::Interpolated(r.lineRecord),
                                       r.textureValue[0],
                                       r.textureValue[1],
                                       r.textureStep[0],
                                       r.textureStep[1]};
    line_walk::WalkAttributes<Axis, Bits>(r, in, r.DrawableRect(), source, 0);
}

using ShadeWalker = void (*)(SmoothLineRasterizer& r, const LineInputs& in);

// Turns the run-time axis and depth into a template instance, so the loops carry no such tests.
// Depths other than 32 and 16 give null, and DrawShaded then draws nothing.
template <bool Textured>
ShadeWalker ChooseShadeWalker(LineAxis axis, int32_t bits) {
    if (bits == 32) {
        return axis == LineAxis::YMajor ? &SpanCoverage<LineAxis::YMajor, 32, Textured>
                                        : &SpanCoverage<LineAxis::XMajor, 32, Textured>;
    }
    if (bits == 16) {
        return axis == LineAxis::YMajor ? &SpanCoverage<LineAxis::YMajor, 16, Textured>
                                        : &SpanCoverage<LineAxis::XMajor, 16, Textured>;
    }
    return nullptr;
}

}  // namespace

SmoothLineRasterizer::SmoothLineRasterizer() {
    const float half[3] = {0.5f, 0.5f, 0.5f};
    SetColor(half);
    uScale = vScale = 1.0f;
    UpdateTextureScale();
    // A non-zero force makes the build compare the current 16-bit layout even when the tables are
    // already valid.
    UpdateShadeModulationTables(1);
}

void SmoothLineRasterizer::SetColor(const float* rgb) {
    // A null colour leaves the stored one in place.
    if (rgb == nullptr) return;
    for (int32_t i = 0; i < 3; ++i) {
        const uint32_t c8 = ChannelByte(rgb[i]);
        // Levels are stored as ready row offsets: a byte of 200 is level 25, so 6400 entries into
        // a 32-bit table and 3200 into a 16-bit one.
        colourLevels32[i] = (c8 >> 3) * kShadeRowStride32;
        colourLevels16[i] = (c8 >> 3) * kShadeRowStride16;
        // 256 is unit gain for the texel product, so without modulateFlag the texture keeps its
        // own colour. The flag is read here, not at each draw.
        colourMultipliers[i] = modulateFlag ? c8 + 1 : 256;
    }
}

void SmoothLineRasterizer::DrawLineAttr(const float* p1, const float* a1, const float* p2, const float* a2) {
    // Null texture coordinates select the untextured walkers, which take their levels from
    // SetColor.
    DrawShaded(p1, a1, nullptr, p2, a2, nullptr);
}

void SmoothLineRasterizer::DrawLineColorTexture(const float* p1, const float* a1, const float* t1, const float* p2,
                                                const float* a2, const float* t2) {
    DrawShaded(p1, a1, t1, p2, a2, t2);
}

void SmoothLineRasterizer::DrawShaded(const float* p1, const float* a1, const float* t1, const float* p2,
                                      const float* a2, const float* t2) {
    if (shadeTexture == nullptr || target == nullptr) return;
    const bool textured = t1 != nullptr && t2 != nullptr;
    CurrentRenderState().ExactClipFlag = 1;
    // Clipping works on local copies, so the caller's arrays stay untouched.
    float q1[3] = {p1[0], p1[1], p1[2]}, q2[3] = {p2[0], p2[1], p2[2]};
    float b1[3] = {a1[0], a1[1], a1[2]}, b2[3] = {a2[0], a2[1], a2[2]};
    float c1[3] = {}, c2[3] = {};
    if (textured) {
        c1[0] = t1[0], c1[1] = t1[1], c2[0] = t2[0], c2[1] = t2[1];
    }
    if (!ClipLineAttr(q1, q2, b1, b2, textured ? c1 : nullptr, textured ? c2 : nullptr)) return;
    if (textured && !HasTrueColorTexture()) return;
    LineSetup line;
    if (!OrderLine(q1[0], q1[1], q2[0], q2[1], &line)) return;
    const ShadeWalker walker =
        textured ? ChooseShadeWalker<true>(line.axis, target->depth) : ChooseShadeWalker<false>(line.axis, target->depth);
    if (walker == nullptr) return;
    // The slots are null until the first update, and the walker reads them without a check.
    if (PublishedShadeModulation().blue32 == nullptr) UpdateShadeModulationTables(0);
    // OrderLine may exchange the ends; depth, shade and texture values must follow the same swap,
    // or they would run backwards along the line.
    SetLineDepth(*this, line, line.swapped ? q2[2] : q1[2], line.swapped ? q1[2] : q2[2]);
    SetChannelSteps(line, line.swapped ? b2 : b1, line.swapped ? b1 : b2, &lineRecord);
    if (textured) {
        SetTextureSteps(*this, line, line.swapped ? c2 : c1, line.swapped ? c1 : c2, textureValue, textureStep);
        if (mipChain != nullptr) SelectSmoothLineMipLevel(*mipChain, *this);
    }
    if (smoothing) SetSmoothWidth(*this, line);
    walker(*this, ScreenInputs(line));
    // The early returns all lie above the mip selection, so no path that selects a level skips
    // this restore.
    if (textured) RestoreBaseTexture();
}
