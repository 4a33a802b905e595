// The span stage: the inner loops that write the pixels of a trapezoid,
// row by row, for every textured span family.
//
// The frame of every textured span: one template over the span's axes
// (SpanAxes: target, path, stepping, filter, addressing, texel alpha, set,
// depth case) and a family's pixel policy, which finds the source colour.
// The frame does what every member shares:
// - the row loop of the span contract (SpanFrame: edge order, rounding,
//   clipping, edges stepped and handed back, endRow returned);
// - each row's start values from the origin at its first drawn pixel, so
//   that clipping never shifts them and no rounding carries from row to
//   row;
// - per pixel, the set (Opaque, Blend, ScreenDoor) and the depth case, with
//   the test passing where the stored depth is at most the new one;
// - the depth-only spans, which read no colour and no texture.
//
// A pixel policy P is a class with
//   explicit P(const RasterContext&);          read once per call
//   void StartRow(int32_t x, int32_t y);       start values at pixel (x, y)
//   uint32_t Source(int32_t x, int32_t y);     source colour of the pixel
//                                              in the target's form (a
//                                              16-bit pixel in the low
//                                              half), dither included
//   void Step();                               one column to the right
// and, where the texel steps change along a row (perspective sub-spans,
// TexelStepping.h), also
//   int32_t Run(int32_t x, int32_t x1);         the end of the run of
//                                              pixels from x (before x1)
//                                              drawn with one set of steps
// Step runs after every pixel of the row, drawn or not; Source only for a
// pixel whose colour is written; Run at the row's first pixel and again at
// each run's end until the row is done. A policy without Run draws each
// row as one run. A policy whose texels weigh their own blend (texel
// transparency, mask textures) has instead of Source
//   void Mix(int32_t x, int32_t y, Pixel* p, uint32_t opacity);
// which writes (or leaves) the pixel at p; the frame calls it for every
// pixel that passes the tests, in the Blend and ScreenDoor sets alike and
// at any opacity. A family adds a policy per group (its axes are the
// template argument of the policy too) and registers the instantiations
// through TexturedRegistration.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "render/context/PixelFormat16.h"
#include "render/raster/RasterContext.h"
#include "render/raster/SpanContract.h"
#include "render/raster/SpanTable.h"

// What the pixel loop reads of the context besides the policy, once per
// call.
struct TexturedFrameState {
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t depthOrigin = 0;  // the depth plane's origin value, bias included
    int32_t depthStepX = 0;
    int32_t depthStepY = 0;
    uint32_t opacity = 0;
    uint32_t doorLimit = 0;    // opacity << 12, against the screen-door entries
    uint32_t redBlueMask = 0;  // the outer fields of a 16-bit pixel

    explicit TexturedFrameState(const RasterContext& c)
        : originX(c.originX),
          originY(c.originY),
          depthOrigin(static_cast<int32_t>(static_cast<uint32_t>(c.originZ) + static_cast<uint32_t>(c.depthBias))),
          depthStepX(c.dzdx),
          depthStepY(c.dzdy),
          opacity(c.opacity),
          doorLimit(c.opacity << 12),
          redBlueMask(Current16BitPixelFormat().redBlueMask) {}
};

// The policy of the depth-only spans: no colour is ever asked of it.
struct NoTexturedPixels {
    explicit NoTexturedPixels(const RasterContext&) {}
    void StartRow(int32_t, int32_t) {}
    uint32_t Source(int32_t, int32_t) { return 0; }
    void Step() {}
};

// The end of the run from x: the policy's, or the whole row.
template <class Pixels>
inline int32_t RunEnd(Pixels& pixels, int32_t x, int32_t x1) {
    if constexpr (requires { pixels.Run(x, x1); }) return pixels.Run(x, x1);
    else return x1;
}

// The weight of a 16-bit blend at a pixel: 0 to 32 from the opacity and
// the pixel's entry of the blend dither table.
inline uint32_t BlendWeight16(uint32_t opacity, int32_t x, int32_t y) {
    return (opacity + (kBlendWeightTable[DitherIndex(x, y)] >> 5)) >> 3;
}

template <SpanAxes A, class Pixels>
int32_t TexturedSpan(RasterContext* c, uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow) {
    static_assert(A.bits == 32 || A.bits == 16, "textured spans draw into 32- and 16-bit targets");
    using Pixel = std::conditional_t<A.bits == 32, uint32_t, uint16_t>;
    constexpr bool kColor = WritesColor(A.depthCase);
    constexpr bool kDepth = UsesDepth(A.depthCase);
    constexpr bool kDoor = kColor && A.set == SpanSet::ScreenDoor;
    constexpr bool kBlend = kColor && A.set == SpanSet::Blend;
    if (firstRow >= endRow) return endRow;
    const TexturedFrameState f(*c);
    Pixels pixels(*c);
    // A Blend span at opacity 0 leaves the colour alone (its depth is still
    // written where its case writes).
    constexpr bool kMixes = requires(Pixels& q, Pixel* at) { q.Mix(0, 0, at, 0u); };
    const bool colorWrites = kMixes || !kBlend || f.opacity != 0;
    return SpanFrame<kLeftRoundCentre>(c, edgeA, edgeB, firstRow, endRow, [&](int32_t y, int32_t x0, int32_t x1) {
        Pixel* p = nullptr;
        if constexpr (kColor) {
            p = TargetRow<Pixel>(c->target, y) + x0;
            pixels.StartRow(x0, y);
        }
        int32_t* d = nullptr;
        uint32_t z = 0;
        if constexpr (kDepth) {
            d = DepthRow(*c, y) + x0;
            z = AttributeAt(f.depthOrigin, f.depthStepX, f.depthStepY, x0, y, f.originX, f.originY);
        }
        for (int32_t x = x0; x < x1;) {
            int32_t runEnd = x1;
            if constexpr (kColor) runEnd = RunEnd(pixels, x, x1);
            for (; x < runEnd; ++x) {
                bool pass = true;
                if constexpr (kDoor) pass = kScreenDoorThresholds[DitherIndex(x, y)] < f.doorLimit;
                if constexpr (kDepth) {
                    if (pass) pass = ApplyDepthRule<A.depthCase, true>(d, static_cast<int32_t>(z));
                    ++d;
                    z += static_cast<uint32_t>(f.depthStepX);
                }
                if constexpr (kColor) {
                    if (pass && colorWrites) {
                        if constexpr (kMixes) {
                            pixels.Mix(x, y, p, f.opacity);
                        } else {
                            const uint32_t s = pixels.Source(x, y);
                            if constexpr (kBlend) {
                                if constexpr (A.bits == 32) *p = Blend32(s, *p, f.opacity);
                                else
                                    *p = static_cast<Pixel>(
                                        Blend16(s, *p, BlendWeight16(f.opacity, x, y), f.redBlueMask));
                            } else {
                                *p = static_cast<Pixel>(s);
                            }
                        }
                    }
                    ++p;
                    pixels.Step();
                }
            }
        }
    });
}
