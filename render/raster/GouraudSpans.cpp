#include "render/raster/GouraudSpans.h"

#include "render/raster/SpanTargets.h"

namespace {

template <class Target, SpanSet Set, DepthCase Case>
int32_t GouraudSpan(RasterContext* c, uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow) {
    using Pixel = typename Target::Pixel;
    const uint32_t opacity = c->opacity;
    const PixelFormat16 format = Current16BitPixelFormat();
    const uint32_t dz = static_cast<uint32_t>(c->dzdx);
    const uint32_t dr = static_cast<uint32_t>(c->dcdx[0]);
    const uint32_t dg = static_cast<uint32_t>(c->dcdx[1]);
    const uint32_t db = static_cast<uint32_t>(c->dcdx[2]);
    return SpanFrame<kLeftRoundCentre>(c, edgeA, edgeB, firstRow, endRow, [&](int32_t y, int32_t xs, int32_t xe) {
        Pixel* row = WritesColor(Case) ? TargetRow<Pixel>(c->target, y) : nullptr;
        int32_t* depth = UsesDepth(Case) ? DepthRow(*c, y) : nullptr;
        uint32_t z = UsesDepth(Case) ? DepthAt(*c, xs, y) : 0;
        uint32_t r = ChannelAt(*c, 0, xs, y);
        uint32_t g = ChannelAt(*c, 1, xs, y);
        uint32_t b = ChannelAt(*c, 2, xs, y);
        for (int32_t x = xs; x < xe; ++x, z += dz, r += dr, g += dg, b += db) {
            if constexpr (Set == SpanSet::ScreenDoor) {
                if (!ScreenDoorPasses(x, y, opacity)) continue;
            }
            if constexpr (UsesDepth(Case)) {
                if (!ApplyDepthRule<Case, true>(depth + x, static_cast<int32_t>(z))) continue;
            }
            if constexpr (WritesColor(Case)) {
                if constexpr (Set == SpanSet::Blend) {
                    if (opacity == 0) continue;
                }
                if constexpr (Target::kBits == 32) {
                    const uint32_t p = Pixel32FromChannels(r, g, b);
                    row[x] = Set == SpanSet::Blend ? Blend32(p, row[x], opacity) : p;
                } else {
                    const uint32_t i = DitherIndex(x, y);
                    const uint32_t p = DitheredPixel16(format, r, g, b, kScreenDoorThresholds[i]);
                    if constexpr (Set == SpanSet::Blend) {
                        const uint32_t w = ((kBlendWeightTable[i] >> 5) + opacity) >> 3;
                        row[x] = static_cast<Pixel>(Blend16(p, row[x], w, format.redBlueMask));
                    } else {
                        row[x] = static_cast<Pixel>(p);
                    }
                }
            }
        }
    });
}

const SpanEntry kGouraudSpans[] = {
    VORIZ_SPAN_SETS(VORIZ_SPAN_ROW, GouraudSpan, 32)
    VORIZ_SPAN_SETS(VORIZ_SPAN_ROW, GouraudSpan, 16)
    VORIZ_DEPTH_ONLY_ROW(GouraudSpan, 32, DepthOnlyWrite)
    VORIZ_DEPTH_ONLY_ROW(GouraudSpan, 32, DepthOnlyTestWrite)
    VORIZ_DEPTH_ONLY_ROW(GouraudSpan, 16, DepthOnlyWrite)
    VORIZ_DEPTH_ONLY_ROW(GouraudSpan, 16, DepthOnlyTestWrite)
    {"EmptySpanGouraud", &EmptySpanGouraud},
};

constexpr int32_t kGouraudColorRows = 2 * kSpanSetCount * kColorCaseCount;
constexpr int32_t kGouraudEmptyRow = kGouraudColorRows + 4;
static_assert(sizeof(kGouraudSpans) / sizeof(kGouraudSpans[0]) == kGouraudEmptyRow + 1);

}  // namespace

int32_t EmptySpanGouraud(RasterContext*, uint32_t, uint32_t, int32_t, int32_t endRow) { return endRow; }

std::span<const SpanEntry> GouraudSpanTable() { return kGouraudSpans; }

int32_t GouraudSpanIndex(int32_t bits, SpanSet set, DepthCase depthCase) {
    const int32_t target = bits == 32 ? 0 : bits == 16 ? 1 : -1;
    if (target < 0) return kGouraudEmptyRow;
    if (depthCase == DepthCase::DepthOnlyWrite || depthCase == DepthCase::DepthOnlyTestWrite) {
        if (set != SpanSet::Opaque) return kGouraudEmptyRow;
        return kGouraudColorRows + 2 * target + (depthCase == DepthCase::DepthOnlyTestWrite ? 1 : 0);
    }
    return (target * kSpanSetCount + static_cast<int32_t>(set)) * kColorCaseCount + static_cast<int32_t>(depthCase);
}

SpanFunction ChooseGouraudSpan(const RasterContext& context) {
    const SpanChoice choice = ChooseSetAndCase(context);
    if (!choice.draws) return &EmptySpanGouraud;
    return kGouraudSpans[GouraudSpanIndex(context.target.depth, choice.set, choice.depthCase)].span;
}
