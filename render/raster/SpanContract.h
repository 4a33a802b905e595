// The pieces of the span contract (RasterContext.h) that every span family
// shares: the set and depth case a chooser picks, the left/right decision,
// the first and end pixel of a row, the row frame with its write-back of the
// edges, an attribute at a pixel, colour and depth addressing, the depth
// rule, the screen-door test, the 32-, 16- and 8-bit blends and the
// dithered 16-bit pixel.
//
// All per-pixel arithmetic wraps at 32 bits (uint32_t), so an attribute far
// outside its range still has a defined value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/context/PixelFormat16.h"
#include "render/raster/RasterContext.h"

enum class SpanSet : uint8_t { Opaque, Blend, ScreenDoor };
enum class DepthCase : uint8_t { NoDepth, ZTest, ZWrite, ZTestWrite, DepthOnlyWrite, DepthOnlyTestWrite };

inline constexpr int32_t kSpanSetCount = 3;
inline constexpr int32_t kColorCaseCount = 4;  // NoDepth to ZTestWrite

constexpr bool WritesColor(DepthCase c) { return c <= DepthCase::ZTestWrite; }
constexpr bool TestsDepth(DepthCase c) {
    return c == DepthCase::ZTest || c == DepthCase::ZTestWrite || c == DepthCase::DepthOnlyTestWrite;
}
constexpr bool WritesDepth(DepthCase c) { return c != DepthCase::NoDepth && c != DepthCase::ZTest; }
constexpr bool UsesDepth(DepthCase c) { return c != DepthCase::NoDepth; }

// What a chooser picks from the raster flags, the opacity and the depth
// buffer: the depth bits are dropped without a depth buffer; a translucent
// polygon (opacity below 256 with colour write) takes the ScreenDoor set
// with the screen-door bit, else the Blend set; everything else the Opaque
// set. The flags without the screen-door bit then name the case (2, 6, 10,
// 14; 8 and 12 the depth-only pair); any other value draws nothing.
struct SpanChoice {
    bool draws = false;
    SpanSet set = SpanSet::Opaque;
    DepthCase depthCase = DepthCase::NoDepth;
};
SpanChoice ChooseSetAndCase(const RasterContext& context);
// The case that flags without the screen-door bit name; false for any
// other value.
bool DepthCaseOfFlags(uint32_t flags, DepthCase* depthCase);

// The first pixel of a row: the left edge's x rounded so that a pixel whose
// centre lies on the edge is drawn (the ramp, toon and recorder spans leave
// it out with kLeftRoundOpen); the end pixel (exclusive) includes a pixel
// whose centre lies on the right edge.
inline constexpr int32_t kLeftRoundCentre = 2047;
inline constexpr int32_t kLeftRoundOpen = 2048;
inline constexpr int32_t kRightRound = 2048;

inline int32_t EdgePixel(int32_t x, int32_t round) {
    return static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(round)) >> kEdgeFractionBits;
}
inline int32_t FirstPixel(int32_t leftX, int32_t clipLeft, int32_t round) {
    const int32_t x = EdgePixel(leftX, round);
    return x > clipLeft ? x : clipLeft;
}
inline int32_t EndPixel(int32_t rightX, int32_t clipRight) {
    const int32_t x = EdgePixel(rightX, kRightRound);
    return x < clipRight ? x : clipRight;
}
inline int32_t StepEdge(int32_t x, int32_t slope) {
    return static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(slope));
}

struct SpanEdges {
    uint32_t left;
    uint32_t right;
};
// The left edge has the smaller x; on equal x the smaller slope; on both
// equal, edgeA.
inline SpanEdges DecideLeft(const RasterContext& c, uint32_t edgeA, uint32_t edgeB) {
    if (c.edgeX[edgeB] < c.edgeX[edgeA] ||
        (c.edgeX[edgeB] == c.edgeX[edgeA] && c.edgeSlope[edgeB] < c.edgeSlope[edgeA]))
        return {edgeB, edgeA};
    return {edgeA, edgeB};
}

// The row frame of every span: rows firstRow to endRow - 1, each handed to
// row(y, firstPixel, endPixel) whatever its run (empty or reversed), the
// edges stepped after every row and written back after the last.
template <int32_t LeftRound, class Row>
inline int32_t SpanFrameRows(RasterContext* c, uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow,
                             Row&& row) {
    if (firstRow >= endRow) return endRow;
    const SpanEdges e = DecideLeft(*c, edgeA, edgeB);
    int32_t leftX = c->edgeX[e.left];
    int32_t rightX = c->edgeX[e.right];
    const int32_t leftSlope = c->edgeSlope[e.left];
    const int32_t rightSlope = c->edgeSlope[e.right];
    const int32_t clipLeft = c->clipRect.left;
    const int32_t clipRight = c->clipRect.right;
    for (int32_t y = firstRow; y < endRow; ++y) {
        const int32_t xs = FirstPixel(leftX, clipLeft, LeftRound);
        const int32_t xe = EndPixel(rightX, clipRight);
        row(y, xs, xe);
        leftX = StepEdge(leftX, leftSlope);
        rightX = StepEdge(rightX, rightSlope);
    }
    c->edgeX[e.left] = leftX;
    c->edgeX[e.right] = rightX;
    return endRow;
}
// The same frame handing on only the rows that have pixels.
template <int32_t LeftRound, class Row>
inline int32_t SpanFrame(RasterContext* c, uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow,
                         Row&& row) {
    return SpanFrameRows<LeftRound>(c, edgeA, edgeB, firstRow, endRow, [&row](int32_t y, int32_t xs, int32_t xe) {
        if (xs < xe) row(y, xs, xe);
    });
}

// origin + (x - originX) x perX + (y - originY) x perY, wrapping.
inline uint32_t AttributeAt(int32_t origin, int32_t perX, int32_t perY, int32_t x, int32_t y, int32_t originX,
                            int32_t originY) {
    const uint32_t dx = static_cast<uint32_t>(x) - static_cast<uint32_t>(originX);
    const uint32_t dy = static_cast<uint32_t>(y) - static_cast<uint32_t>(originY);
    return static_cast<uint32_t>(origin) + dx * static_cast<uint32_t>(perX) + dy * static_cast<uint32_t>(perY);
}
// The depth value of a pixel: the plane plus the depth bias.
inline uint32_t DepthAt(const RasterContext& c, int32_t x, int32_t y) {
    return AttributeAt(c.originZ, c.dzdx, c.dzdy, x, y, c.originX, c.originY) + static_cast<uint32_t>(c.depthBias);
}
inline uint32_t ChannelAt(const RasterContext& c, int32_t channel, int32_t x, int32_t y) {
    return AttributeAt(c.originC[channel], c.dcdx[channel], c.dcdy[channel], x, y, c.originX, c.originY);
}

// Row y of the target: first row + y x (row step >> s) << s for pixels of
// 2^s bytes (arithmetic shift of the signed step).
template <class Pixel>
inline Pixel* TargetRow(const ImageDescriptor& t, int32_t y) {
    constexpr int32_t shift = sizeof(Pixel) == 4 ? 2 : sizeof(Pixel) == 2 ? 1 : 0;
    const ptrdiff_t step = static_cast<ptrdiff_t>(t.rowStep >> shift) << shift;
    return reinterpret_cast<Pixel*>(t.firstRow + static_cast<ptrdiff_t>(y) * step);
}
// Row y of the depth buffer: rows of target width values.
inline int32_t* DepthRow(const RasterContext& c, int32_t y) {
    return c.depthBuffer + static_cast<ptrdiff_t>(y) * c.target.width;
}

// The depth test (stored < new, or stored <= new with OrEqual) and write of
// a case; false when the pixel fails the test.
template <DepthCase Case, bool OrEqual>
inline bool ApplyDepthRule(int32_t* stored, int32_t z) {
    if constexpr (TestsDepth(Case)) {
        if constexpr (OrEqual) {
            if (!(*stored <= z)) return false;
        } else {
            if (!(*stored < z)) return false;
        }
    }
    if constexpr (WritesDepth(Case)) *stored = z;
    return true;
}

// A pixel passes the screen door when its threshold is below opacity << 12.
inline bool ScreenDoorPasses(int32_t x, int32_t y, uint32_t opacity) {
    return kScreenDoorThresholds[DitherIndex(x, y)] < (opacity << 12);
}

// Two channels per multiply in 16-bit lanes: each lane is D + (S - D) x a
// >> 8, the borrow of a negative difference staying inside its lane's upper
// byte, which the mask drops.
inline uint32_t Blend32(uint32_t s, uint32_t d, uint32_t a) {
    constexpr uint32_t kLanes = 0xFF00FF;
    const uint32_t rb = ((((s & kLanes) - (d & kLanes)) * a) >> 8) + (d & kLanes);
    const uint32_t ag = (((((s >> 8) & kLanes) - ((d >> 8) & kLanes)) * a) >> 8) + ((d >> 8) & kLanes);
    return (rb & kLanes) | ((ag & kLanes) << 8);
}
// The same on 16-bit pixels with weight w of 0 to 32: the outer fields
// (red and blue, mask m) in one multiply, the middle one (green) shifted
// down by 5 in another.
inline uint32_t Blend16(uint32_t s, uint32_t d, uint32_t w, uint32_t m) {
    const uint32_t middleMask = ~m >> 5;
    const uint32_t outer = ((((s & m) - (d & m)) * w) >> 5) + (d & m);
    const uint32_t middle = (((((s >> 5) & middleMask) - ((d >> 5) & middleMask)) * w) >> 5) + ((d >> 5) & middleMask);
    return (outer & m) | ((middle << 5) & ~m);
}
// 8-bit indices: D + ((S - D) x a >> 8), arithmetic shift.
inline uint8_t Blend8(uint32_t s, uint32_t d, uint32_t a) {
    const int32_t difference = static_cast<int32_t>(s & 0xFF) - static_cast<int32_t>(d & 0xFF);
    return static_cast<uint8_t>(static_cast<int32_t>(d & 0xFF) + ((difference * static_cast<int32_t>(a)) >> 8));
}

// A 32-bit pixel from three 2^-25 channels (each below 2^25): the top eight
// bits of each, in three shifts and two masks.
inline uint32_t Pixel32FromChannels(uint32_t r, uint32_t g, uint32_t b) {
    return ((r >> 1) & 0xFF0000u) | ((g >> 9) & 0xFF00u) | (b >> 17);
}
// A 5-bit value of a 2^-25 channel plus a dither offset, saturated at 31 so
// that a large offset on a bright channel never spills into the next field.
inline uint32_t Channel5(uint32_t channel, uint32_t offset) {
    const uint32_t v = (channel + offset) >> 20;
    return v > 31u ? 31u : v;
}
// The ordered-dithered 16-bit pixel: each channel plus the pixel's
// threshold entry, to 5 bits, packed in the current layout.
inline uint32_t DitheredPixel16(const PixelFormat16& format, uint32_t r, uint32_t g, uint32_t b,
                                uint32_t threshold) {
    return format.Pack(Channel5(r, threshold), Channel5(g, threshold), Channel5(b, threshold));
}
