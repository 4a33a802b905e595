/*
 * Draws points and lines, or reports them when picking. Line calls clip the ends, order them along
 * the longer axis, convert to fixed point and hand the result to a walker chosen by kind, axis and
 * target depth; points are drawn here directly as a 13-pixel spot. The setters keep the state that
 * the walkers read: shade ramps, textures with their masks, and colour. An attribute line may
 * switch to a mip level while it is drawn, and the base texture is put back afterwards.
 */
#include "render/raster/LineRasterizer.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/PowerOfTwo.h"
#include "render/context/RenderState.h"
#include "render/raster/FixedPoint.h"
#include "render/raster/LineMipLevel.h"
#include "render/raster/LineSetup.h"
#include "render/raster/LineWalkers.h"
#include "render/raster/RasterContext.h"
#include "render/raster/SpanContract.h"

namespace {

constexpr int32_t kPointReach = 2;  // the spot's outer pixels lie two steps from its centre
constexpr uint32_t kPointOuterWeight32 = 64;  // a quarter of 256
constexpr uint32_t kPointOuterWeight16 = 9;   // 9/32

// The 3 x 3 block, then the outer pixels above, below, left and right.
constexpr int32_t kSpot[13][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0},  {1, 0}, {-1, 1},
                                  {0, 1},   {1, 1},  {0, -2}, {0, 2},  {-2, 0}, {2, 0}};
// The loops over kSpot treat the entries before this index as the solid block and the rest as
// outer pixels, so the order of the table matters.
constexpr int32_t kSpotBlock = 9;

}  // namespace

// Small differences take a table value, with d resolved only to 1/16: d = 2.5 reads entry (2.5 +
// 64) x 16 = 1064. Callers must rule out zero first, as DrawDepthLine does.
float SlopeReciprocal(float d) {
    if (std::fabs(d) < kSlopeTableRange) {
        // 192 + d lies in (128, 256): mantissa bits 12 to 22 are floor((d + 64) x 16).
        const uint32_t bits = std::bit_cast<uint32_t>(192.0f + d);
        return SlopeReciprocalTable[(bits >> 12) & (kSlopeReciprocalEntries - 1)];
    }
    return 1.0f / d;
}

// SetShadeLevels returns early when the count is unchanged, so the ramps are filled here only if
// shadeLevelCount starts at a value other than kMaxShadeLevels.
LineRasterizer::LineRasterizer() { SetShadeLevels(kMaxShadeLevels); }

uint32_t LineRasterizer::SetShadeLevels(uint32_t n) {
    if (n == shadeLevelCount) return n;
    n = std::min(n, kMaxShadeLevels);
    ShadeRamp[0] = 0;
    // Scales a 0 to 256 shade to n levels: with n = 128, entry 200 becomes 100 and entry 256
    // becomes 128. Entry 256 is capped at 255 to fit its byte.
    for (uint32_t i = 1; i < 256; ++i) ShadeRamp[i] = static_cast<uint8_t>((i * n) >> 8);
    ShadeRamp[256] = static_cast<uint8_t>(std::min(n, 255u));
    // The same ramp for 5-bit channels: n = 128 gives n5 = 16, and entry 20 becomes 10.
    const uint32_t n5 = n >> 3;
    ShadeRamp5[0] = 0;
    for (uint32_t i = 1; i < 32; ++i) ShadeRamp5[i] = static_cast<uint8_t>((i * n5) >> 5);
    ShadeRamp5[32] = static_cast<uint8_t>(std::min(n5, 31u));
    shadeLevelCount = n;
    return std::min(n >> 3, 31u);
}

void LineRasterizer::SetTexture(const ImageDescriptor* image, int32_t slot) {
    if (slot == kLineTextureSlot) {
        // Both sizes must be powers of two because size - 1 serves as a bit mask: a width of 64
        // gives 63.
        const bool accepted =
            image != nullptr && image->firstRow != nullptr && IsPowerOfTwo(image->width) && IsPowerOfTwo(image->height);
        // The saved copies are what RestoreBaseTexture returns to. A refused image clears the
        // texture but leaves the masks alone.
        texture = savedTexture = accepted ? image : nullptr;
        if (accepted) {
            uMask = savedUMask = static_cast<uint32_t>(image->width - 1);
            vMask = savedVMask = static_cast<uint32_t>(image->height - 1);
        }
    } else if (slot == kLineShadeTextureSlot) {
        // The smooth walkers read rows and columns 0 to 255 of 32-bit texels.
        const bool accepted = image != nullptr && image->firstRow != nullptr && image->width == kShadeTextureSize &&
                              image->height == kShadeTextureSize && image->depth == 32;
        shadeTexture = accepted ? image : nullptr;
    }
}

// Undoes a mip selection, which replaces the texture and shifts the masks. Without it the shifts
// would add up over lines: a mask of 255 at level 2 becomes 63, and the next line would make it
// 15.
void LineRasterizer::RestoreBaseTexture() {
    texture = savedTexture;
    uMask = savedUMask;
    vMask = savedVMask;
}

// A change to uScale or vScale reaches the working scales only when this runs.
void LineRasterizer::UpdateTextureScale() {
    uWorkingScale = uScale / 256.0f;
    vWorkingScale = vScale / 256.0f;
}

void LineRasterizer::SetColor(const float* rgb) {
    if (rgb == nullptr) return;
    colour = ChannelByte(rgb[0]) << 16 | ChannelByte(rgb[1]) << 8 | ChannelByte(rgb[2]);
}

// The part of the clip rectangle that lies on the target, with the target's size capped at
// kMaxLineExtent. Gives a default rectangle when there is no target or no overlap.
PortRect LineRasterizer::DrawableRect() const {
    if (target == nullptr) return {};
    PortRect bounds{0, 0, std::min(target->width, kMaxLineExtent), std::min(target->height, kMaxLineExtent)};
    PortRect out;
    if (!PortRect::IntersectRects(&clipRect, &bounds, &out)) return {};
    return out;
}

// Points.

void LineRasterizer::DrawPointPick(float x, float y, float depth) {
    // The point counts as hit when a box reaching one pixel to each side meets the clip rectangle,
    // so a point just outside can still be reported. x = 10.5 gives 9 to 11.
    const PortRect box{TruncToInt(x - 1.0f), TruncToInt(y - 1.0f), TruncToInt(x + 1.0f), TruncToInt(y + 1.0f)};
    if (!PortRect::IntersectRects(&box, &clipRect, nullptr) || PickCallback == nullptr) return;
    PickCallback(pickId[0], PickDepth(depth), TruncToInt(x), TruncToInt(y), pickContext);
}

// Adds in 64 bits so that offset plus depth cannot overflow, whereas DrawPoint lets the same sum
// wrap in 32 bits.
int64_t LineRasterizer::PickDepth(float depth) const {
    return int64_t{depthOffset} + ToFixed(static_cast<double>(depth) * kDepthOne);
}

void LineRasterizer::DrawPoint(float x, float y, float depth) {
    // Tested before the target, so picking works with no target attached.
    if (pickFlag) {
        DrawPointPick(x, y, depth);
        return;
    }
    if (target == nullptr || !InLineRange(x) || !InLineRange(y)) return;
    // The arithmetic shift rounds down, also below zero: -0.25 becomes pixel -1, not 0.
    const int32_t px = ToFixed(static_cast<double>(x) * kLineOne) >> 16;
    const int32_t py = ToFixed(static_cast<double>(y) * kLineOne) >> 16;
    const PortRect clip = DrawableRect();
    // The spot is drawn whole or not at all, so none of its 13 pixels needs its own bounds test
    // below. With a clip from 0 to 100, px may be 2 to 97.
    if (px < clip.left + kPointReach || px > clip.right - 1 - kPointReach || py < clip.top + kPointReach ||
        py > clip.bottom - 1 - kPointReach)
        return;
    // Summed as unsigned so that an overflow wraps instead of being undefined.
    const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(depthOffset) +
                                           static_cast<uint32_t>(ToFixed(static_cast<double>(depth) * kDepthOne)) +
                                           static_cast<uint32_t>(LineDepthBias));
    if (depthBuffer != nullptr) {
        // Rows of the depth buffer are target->width entries apart, so the buffer must be laid out
        // for the target's width.
        auto entry = [&](int32_t i) {
            return depthBuffer + static_cast<ptrdiff_t>(py + kSpot[i][1]) * target->width + px + kSpot[i][0];
        };
        // One visible pixel of the block is enough to show the whole spot, and all nine entries
        // then take d, even those that held a nearer depth. The four outer pixels are neither
        // tested nor written in depth.
        bool anyNearer = false;
        for (int32_t i = 0; i < kSpotBlock; ++i) anyNearer |= !(*entry(i) > d);
        if (!anyNearer) return;
        for (int32_t i = 0; i < kSpotBlock; ++i) *entry(i) = d;
    }
    // The callback replaces drawing into the target, but the depth test and depth write above have
    // already taken place.
    if (PlotCallback != nullptr) {
        for (const auto& o : kSpot) PlotCallback(px + o[0], py + o[1], ShadeRamp[255], plotUserWord);
        return;
    }
    if (target->depth == 32) {
        for (int32_t i = 0; i < 13; ++i) {
            // The outer pixels are blended only when smoothing; otherwise the spot has one solid
            // colour.
            uint32_t* p = TargetRow<uint32_t>(*target, py + kSpot[i][1]) + px + kSpot[i][0];
            *p = i < kSpotBlock || !smoothing ? colour : Blend32(colour, *p, kPointOuterWeight32);
        }
    } else if (target->depth == 16) {
        const PixelFormat16& format = Current16BitPixelFormat();
        const uint32_t c = line_walk::TargetColour<16>(colour);
        for (int32_t i = 0; i < 13; ++i) {
            uint16_t* p = TargetRow<uint16_t>(*target, py + kSpot[i][1]) + px + kSpot[i][0];
            *p = static_cast<uint16_t>(i < kSpotBlock || !smoothing ? c
                                                                    : Blend16(c, *p, kPointOuterWeight16, format.redBlueMask));
        }
    }
}

// Detaches the depth buffer for the call so that the point is neither tested nor written in depth,
// then puts it back.
void LineRasterizer::DrawPoint2D(float x, float y) {
    int32_t* const attached = depthBuffer;
    depthBuffer = nullptr;
    DrawPoint(x, y, 0.0f);
    depthBuffer = attached;
}

void LineRasterizer::DrawPointVector(const float* point) { DrawPoint(point[0], point[1], point[2]); }

void LineRasterizer::DrawPointByIndex(const float* points, uint32_t index) {
    // The index is widened before it is multiplied, so a large one does not wrap at 32 bits where
    // size_t is wider.
    DrawPointVector(points + size_t{3} * index);
}

// Lines.

void LineRasterizer::DrawLine2D(float x1, float y1, float x2, float y2) {
    if (target == nullptr || !ClipLine2D(&x1, &y1, &x2, &y2)) return;
    LineSetup line;
    // The order of steps matters: the axis that OrderLine sets selects the walker, and the
    // smoothing width is worked out from the ordered line.
    if (!OrderLine(x1, y1, x2, y2, &line)) return;
    const LineWalker walker = ChooseLineWalker(LineKind::Screen, line.axis, target->depth);
    if (walker == nullptr) return;
    if (smoothing) SetSmoothWidth(*this, line);
    walker(*this, ScreenInputs(line));
}

// Takes the quick path of DrawDepthLine: the clipper may be skipped and short slopes use the
// reciprocal table. Without a depth buffer the z values are ignored.
void LineRasterizer::DrawLine(const float* p1, const float* p2) {
    if (depthBuffer == nullptr) {
        DrawLine2D(p1[0], p1[1], p2[0], p2[1]);
        return;
    }
    DrawDepthLine(p1, p2, true);
}

// Unlike DrawLine, always clips and divides exactly when a depth buffer is attached, so the two
// can give slightly different slopes for the same ends.
void LineRasterizer::DrawLineByValue(float x1, float y1, float z1, float x2, float y2, float z2) {
    const float p1[3] = {x1, y1, z1}, p2[3] = {x2, y2, z2};
    if (depthBuffer == nullptr) {
        DrawLine2D(x1, y1, x2, y2);
        return;
    }
    DrawDepthLine(p1, p2, false);
}

void LineRasterizer::DrawDepthLine(const float* p1, const float* p2, bool quick) {
    if (target == nullptr) return;
    // Working copies: clipping must not change the caller's points.
    float a[3] = {p1[0], p1[1], p1[2]}, b[3] = {p2[0], p2[1], p2[2]};
    // Lines wholly inside the inset window skip the clipper; a picked line
    // always goes through it, so that it is reported and not drawn.
    const PortRect d = DrawableRect();
    // The inset keeps a pixel free at each edge of the target: on a target 640 wide with no
    // narrower clip, x from 1 to 638 passes.
    const float left = static_cast<float>(std::max(d.left, 1)), top = static_cast<float>(std::max(d.top, 1));
    const float right = static_cast<float>(std::min(d.right, target->width - 2));
    const float bottom = static_cast<float>(std::min(d.bottom, target->height - 2));
    auto inside = [&](const float* p) {
        // A NaN coordinate fails these comparisons, so such a line goes to the clipper instead of
        // past it.
        return p[0] >= 1.0f && p[1] >= 1.0f && p[0] >= left && p[0] <= right && p[1] >= top && p[1] <= bottom;
    };
    if (!quick || pickFlag || !inside(a) || !inside(b)) {
        if (!ClipLine3D(a, b)) return;
    }
    // Taken after clipping, so that slope and steps belong to the ends that are really drawn.
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    // Stepping along the longer axis leaves no gaps; equal lengths count as y-major.
    const LineAxis axis = std::fabs(dx) <= std::fabs(dy) ? LineAxis::YMajor : LineAxis::XMajor;
    const float major = axis == LineAxis::YMajor ? dy : dx;
    // This is the larger of the two differences, so zero means that both ends coincide and nothing
    // is drawn. It also keeps the reciprocal from being taken of zero.
    if (major == 0.0f) return;
    const float r = quick ? SlopeReciprocal(major) : 1.0f / major;
    // The walk starts at the end with the smaller major coordinate. Slope and depth step are
    // ratios, so they hold in either direction: a = (10, 4), b = (2, 0) gives 4 / 8 = 0.5,
    // starting at b and ending at x = 10.
    const float* start = major > 0.0f ? b : a;
    const float* end = major > 0.0f ? a : b;
    LineInputs in;
    in.slope = ToFixed(static_cast<double>((axis == LineAxis::YMajor ? dx : dy) * r) * kLineOne);
    in.startX = ToFixed(static_cast<double>(start[0]) * kLineOne);
    in.startY = ToFixed(static_cast<double>(start[1]) * kLineOne);
    in.end = ToFixed(static_cast<double>(axis == LineAxis::YMajor ? end[1] : end[0]) * kLineOne);
    in.depthStep = ToFixed(static_cast<double>(dz * r) * kDepthOne);
    in.startDepth = ToFixed(static_cast<double>(start[2]) * kDepthOne);
    const LineWalker walker = ChooseLineWalker(LineKind::Depth, axis, target->depth);
    if (walker != nullptr) walker(*this, in);
}

// Draws a line with three attributes per end, read as texture coordinates when a true-colour
// texture is set and as colour channels otherwise.
void LineRasterizer::DrawLineAttr(const float* p1, const float* a1, const float* p2, const float* a2) {
    if (target == nullptr) return;
    // This flag belongs to the shared render state and is not reset here, so it stays set after
    // the line.
    CurrentRenderState().ExactClipFlag = 1;
    float q1[3] = {p1[0], p1[1], p1[2]}, q2[3] = {p2[0], p2[1], p2[2]};
    float b1[3] = {a1[0], a1[1], a1[2]}, b2[3] = {a2[0], a2[1], a2[2]};
    if (!ClipLineAttr(q1, q2, b1, b2, nullptr, nullptr)) return;
    LineSetup line;
    if (!OrderLine(q1[0], q1[1], q2[0], q2[1], &line)) return;
    const LineWalker walker = ChooseLineWalker(LineKind::Attr, line.axis, target->depth);
    if (walker == nullptr) return;
    // Points and attributes must follow the same swap, or the colours or texture would run
    // backwards along the line.
    const float* startPoint = line.swapped ? q2 : q1;
    const float* endPoint = line.swapped ? q1 : q2;
    const float* startAttr = line.swapped ? b2 : b1;
    const float* endAttr = line.swapped ? b1 : b2;
    SetLineDepth(*this, line, startPoint[2], endPoint[2]);
    if (HasTrueColorTexture()) {
        SetTextureSteps(*this, line, startAttr, endAttr, &lineRecord.value[0], &lineRecord.step[0]);
        // Has to follow SetTextureSteps, because the level is chosen from those steps and then
        // shifts them.
        if (mipChain != nullptr) SelectLineMipLevel(*mipChain, *this);
    } else {
        SetChannelSteps(line, startAttr, endAttr, &lineRecord);
    }
    if (smoothing) SetSmoothWidth(*this, line);
    walker(*this, ScreenInputs(line));
    // Reached whenever a level was selected, since the early returns above all come before the
    // selection.
    RestoreBaseTexture();
}

void LineRasterizer::DrawLineColorTexture(const float*, const float*, const float*, const float*, const float*,
                                          const float*) {}

// Indexed forms: points and colours are strides of three floats, texture
// coordinates of two. A texture coordinate becomes the attribute (u, v, 0):
// the attribute line reads three floats per end.

void LineRasterizer::DrawLineColorTextureByIndexPairs(const float* points, const float* colours,
                                                      const float* coordinates, const uint32_t* pointPair,
                                                      const uint32_t* colourPair, const uint32_t* coordinatePair) {
    DrawLineColorTexture(points + size_t{3} * pointPair[0], colours + size_t{3} * colourPair[0],
                         coordinates + size_t{2} * coordinatePair[0], points + size_t{3} * pointPair[1],
                         colours + size_t{3} * colourPair[1], coordinates + size_t{2} * coordinatePair[1]);
}

void LineRasterizer::DrawLineTextureByIndexPairs(const float* points, const float* coordinates,
                                                 const uint32_t* pointPair, const uint32_t* coordinatePair) {
    const float* t1 = coordinates + size_t{2} * coordinatePair[0];
    const float* t2 = coordinates + size_t{2} * coordinatePair[1];
    const float a1[3] = {t1[0], t1[1], 0.0f}, a2[3] = {t2[0], t2[1], 0.0f};
    DrawLineAttr(points + size_t{3} * pointPair[0], a1, points + size_t{3} * pointPair[1], a2);
}

void LineRasterizer::DrawLineColorByIndexPairs(const float* points, const float* colours, const uint32_t* pointPair,
                                               const uint32_t* colourPair) {
    DrawLineAttr(points + size_t{3} * pointPair[0], colours + size_t{3} * colourPair[0],
                 points + size_t{3} * pointPair[1], colours + size_t{3} * colourPair[1]);
}

void LineRasterizer::DrawLineColorTextureByIndex(const float* points, const float* colours, const float* coordinates,
                                                 uint32_t i, uint32_t j) {
    // One pair of indices serves the points and the attributes alike; the pair forms allow
    // different ones.
    const uint32_t pair[2] = {i, j};
    DrawLineColorTextureByIndexPairs(points, colours, coordinates, pair, pair, pair);
}

void LineRasterizer::DrawLineTextureByIndex(const float* points, const float* coordinates, uint32_t i, uint32_t j) {
    const uint32_t pair[2] = {i, j};
    DrawLineTextureByIndexPairs(points, coordinates, pair, pair);
}

void LineRasterizer::DrawLineColorByIndex(const float* points, const float* colours, uint32_t i, uint32_t j) {
    const uint32_t pair[2] = {i, j};
    DrawLineColorByIndexPairs(points, colours, pair, pair);
}

// Goes through DrawLine, so it takes the quick path as well.
void LineRasterizer::DrawLineByIndex(const float* points, uint32_t i, uint32_t j) {
    DrawLine(points + size_t{3} * i, points + size_t{3} * j);
}

// Rounds toward zero and keeps the cast defined for any input: -2.7 gives -2, NaN gives 0, and
// 1e10 gives INT32_MAX.
int32_t TruncToInt(float v) {
    if (!(v == v)) return 0;
    const float t = std::trunc(v);
    // The limit is 2^31 itself, because INT32_MAX has no exact float value; the largest float
    // below it still fits.
    if (t >= 2147483648.0f) return INT32_MAX;
    if (t <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(t);
}
