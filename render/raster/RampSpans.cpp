/*
 * Writes rows of pixels chosen by an interpolated intensity, for ramp and toon shading.
 * IntensitySpan does the shared work: it evaluates intensity and depth at a row's first pixel,
 * steps them along the row and passes the intensity to a small write function. RampSpan and
 * ToonSpan differ in that function, a ramp lookup or a choice among four tones. The selectors at
 * the end map target depth and depth buffer to an instantiation.
 */
#include "render/raster/RampSpans.h"

#include "render/raster/FlatSpans.h"
#include "render/raster/SpanTargets.h"
#include "render/raster/ToonSpanRasterizer.h"

namespace {

// The intensity plane of the ramp class at the first pixel of a row, with
// the depth when the span uses it: every ramp and toon row is this frame
// with its own pixel write.
template <class Target, DepthCase Case, class Write>
int32_t IntensitySpan(RampSpanRasterizer* r, uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow,
                      Write&& write) {
    using Pixel = typename Target::Pixel;
    const uint32_t dI = static_cast<uint32_t>(r->dIdx);
    const uint32_t dz = static_cast<uint32_t>(r->dzdx);
    return SpanFrame<kLeftRoundOpen>(r, edgeA, edgeB, firstRow, endRow, [&](int32_t y, int32_t xs, int32_t xe) {
        Pixel* row = TargetRow<Pixel>(r->target, y);
        int32_t* depth = UsesDepth(Case) ? DepthRow(*r, y) : nullptr;
        uint32_t z = UsesDepth(Case) ? DepthAt(*r, xs, y) : 0;
        uint32_t intensity = AttributeAt(r->originI, r->dIdx, r->dIdy, xs, y, r->originX, r->originY);
        // The steps stand in the loop header so that the continue for a pixel failing the depth
        // rule still advances depth and intensity.
        for (int32_t x = xs; x < xe; ++x, z += dz, intensity += dI) {
            if constexpr (UsesDepth(Case)) {
                if (!ApplyDepthRule<Case, false>(depth + x, static_cast<int32_t>(z))) continue;
            }
            row[x] = write(intensity);
        }
    });
}

template <class Target, DepthCase Case>
int32_t RampSpan(RasterContext* c, uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow) {
    using Pixel = typename Target::Pixel;
    // The downcast needs a context that really is a RampSpanRasterizer, as DrawSpans ensures by
    // passing itself.
    auto* r = static_cast<RampSpanRasterizer*>(c);
    const Pixel* ramp = nullptr;
    if constexpr (Target::kBits == 32) ramp = r->ramp32;
    else ramp = r->ramp16;
    // Without a ramp the call goes to the empty span, so the lambda below never indexes a null
    // pointer.
    if (!ramp) return EmptySpanFlat(c, edgeA, edgeB, firstRow, endRow);
    return IntensitySpan<Target, Case>(r, edgeA, edgeB, firstRow, endRow,
                                       [ramp](uint32_t intensity) { return ramp[RampIndex(intensity)]; });
}

template <class Target>
int32_t ToonSpan(RasterContext* c, uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow) {
    using Pixel = typename Target::Pixel;
    auto* r = static_cast<ToonSpanRasterizer*>(c);
    uint32_t white = 0xFFFFFF;
    if constexpr (Target::kBits == 16) {
        const PixelFormat16& f = Current16BitPixelFormat();
        // White is the three channel masks combined, so it fits whichever 16-bit format is
        // current: 5-6-5 masks give 0xFFFF.
        white = f.redMask | f.greenMask | f.blueMask;
    }
    // The tones are converted to the pixel type once per call, not per pixel; white is the last
    // entry, index 3.
    const Pixel tones[4] = {static_cast<Pixel>(r->toneA), static_cast<Pixel>(r->toneB), static_cast<Pixel>(r->toneC),
                            static_cast<Pixel>(white)};
    return IntensitySpan<Target, DepthCase::ZTestWrite>(
        r, edgeA, edgeB, firstRow, endRow,
        [&tones](uint32_t intensity) { return tones[ToonToneOf(intensity)]; });
}

#define VORIZ_RAMP_ROW(bits, depth) {"RampSpanTo" #bits #depth, &RampSpan<Target##bits, DepthCase::depth>},
// RampSpanFor computes its index from this order: depth-tested rows first, and 32 bits before 16
// in each pair.
const SpanEntry kRampSpans[] = {
    VORIZ_RAMP_ROW(32, ZTestWrite)
    VORIZ_RAMP_ROW(16, ZTestWrite)
    VORIZ_RAMP_ROW(32, NoDepth)
    VORIZ_RAMP_ROW(16, NoDepth)
};
#undef VORIZ_RAMP_ROW

}  // namespace

std::span<const SpanEntry> RampSpanTable() { return kRampSpans; }

SpanFunction RampSpanFor(int32_t bits, bool depthBuffer) {
    if (bits != 32 && bits != 16) return &EmptySpanFlat;
    // A 16-bit target without a depth buffer gives 2 + 1 = 3, the last row.
    return kRampSpans[(depthBuffer ? 0 : 2) + (bits == 16 ? 1 : 0)].span;
}

SpanFunction ToonSpanFor(int32_t bits, bool depthBuffer) {
    // Toon spans exist only in the depth-tested form, so without a depth buffer nothing is drawn.
    if (!depthBuffer) return &EmptySpanFlat;
    if (bits == 32) return &ToonSpan<Target32>;
    if (bits == 16) return &ToonSpan<Target16>;
    return &EmptySpanFlat;
}
