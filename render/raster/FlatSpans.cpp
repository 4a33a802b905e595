/*
 * Fills polygon rows with one packed colour, using a span function compiled separately for each
 * mix of target depth, pixel set and depth case. ChooseFlatSpan derives the set and case from the
 * context, FlatSpanIndex turns them into a row number, and the table gives the function to call.
 * The table's order and the index arithmetic must therefore change together.
 */
#include "render/raster/FlatSpans.h"

#include <algorithm>

#include "render/raster/SpanTargets.h"

namespace {

// Values that hold for the whole polygon are read once, before SpanFrame walks the rows and calls
// the lambda with each row's pixel range, xe excluded.
template <class Target, SpanSet Set, DepthCase Case>
int32_t FlatSpan(RasterContext* c, uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow) {
    using Pixel = typename Target::Pixel;
    const Pixel source = static_cast<Pixel>(c->flatColor);
    const uint32_t opacity = c->opacity;
    const uint32_t redBlueMask = Current16BitPixelFormat().redBlueMask;
    const int32_t dzdx = c->dzdx;
    return SpanFrame<kLeftRoundCentre>(c, edgeA, edgeB, firstRow, endRow, [&](int32_t y, int32_t xs, int32_t xe) {
        if constexpr (Set == SpanSet::Opaque && Case == DepthCase::NoDepth) {
            std::fill(TargetRow<Pixel>(c->target, y) + xs, TargetRow<Pixel>(c->target, y) + xe, source);
        } else {
            // The pointers stay null when the case has no use for them; the constexpr branches
            // below then compile out every access.
            Pixel* row = WritesColor(Case) ? TargetRow<Pixel>(c->target, y) : nullptr;
            int32_t* depth = UsesDepth(Case) ? DepthRow(*c, y) : nullptr;
            uint32_t z = UsesDepth(Case) ? DepthAt(*c, xs, y) : 0;
            // Depth steps in the loop header so that a pixel skipped by continue still advances
            // it. The unsigned sum wraps on overflow, where a signed one would be undefined.
            for (int32_t x = xs; x < xe; ++x, z += static_cast<uint32_t>(dzdx)) {
                if constexpr (Set == SpanSet::ScreenDoor) {
                    // Tested before the depth rule, so a pixel dropped by the pattern leaves its
                    // stored depth untouched.
                    if (!ScreenDoorPasses(x, y, opacity)) continue;
                }
                if constexpr (UsesDepth(Case)) {
                    if (!ApplyDepthRule<Case, false>(depth + x, static_cast<int32_t>(z))) continue;
                }
                if constexpr (!WritesColor(Case)) {
                    continue;
                } else if constexpr (Set == SpanSet::Blend) {
                    if constexpr (Target::kBits == 32) row[x] = Blend32(source, row[x], opacity);
                    else if constexpr (Target::kBits == 16)
                        row[x] = static_cast<Pixel>(Blend16(source, row[x], opacity >> 3, redBlueMask));
                    else row[x] = Blend8(source, row[x], opacity);
                } else {
                    row[x] = source;
                }
            }
        }
    });
}

const SpanEntry kFlatSpans[] = {
    VORIZ_SPAN_SETS(VORIZ_SPAN_ROW, FlatSpan, 32)
    VORIZ_SPAN_SETS(VORIZ_SPAN_ROW, FlatSpan, 16)
    VORIZ_SPAN_SETS(VORIZ_SPAN_ROW, FlatSpan, 8)
    VORIZ_DEPTH_ONLY_ROW(FlatSpan, 32, DepthOnlyWrite)
    VORIZ_DEPTH_ONLY_ROW(FlatSpan, 32, DepthOnlyTestWrite)
    {"EmptySpanFlat", &EmptySpanFlat},
};

// The colour rows number 36, so the depth-only pair sits at 36 and 37 and the empty span at 38.
// The assertion catches a missing or extra row, but not two rows swapped.
constexpr int32_t kFlatColorRows = 3 * kSpanSetCount * kColorCaseCount;
constexpr int32_t kFlatDepthOnlyRow = kFlatColorRows;
constexpr int32_t kFlatEmptyRow = kFlatColorRows + 2;
static_assert(sizeof(kFlatSpans) / sizeof(kFlatSpans[0]) == kFlatEmptyRow + 1);

}  // namespace

// Returns endRow, the end of the requested rows, without reading the edges or the context.
int32_t EmptySpanFlat(RasterContext*, uint32_t, uint32_t, int32_t, int32_t endRow) { return endRow; }

std::span<const SpanEntry> FlatSpanTable() { return kFlatSpans; }

int32_t FlatSpanIndex(int32_t bits, SpanSet set, DepthCase depthCase) {
    if (depthCase == DepthCase::DepthOnlyWrite || depthCase == DepthCase::DepthOnlyTestWrite) {
        // Depth-only rows exist for the opaque set alone; another set, or an unknown target depth,
        // gets the empty span.
        if (set != SpanSet::Opaque || (bits != 32 && bits != 16 && bits != 8)) return kFlatEmptyRow;
        return kFlatDepthOnlyRow + (depthCase == DepthCase::DepthOnlyTestWrite ? 1 : 0);
    }
    const int32_t target = bits == 32 ? 0 : bits == 16 ? 1 : bits == 8 ? 2 : -1;
    if (target < 0) return kFlatEmptyRow;
    // Target is the slowest index and depth case the fastest. Each target takes 12 rows, so the
    // 16-bit spans start at row 12 and the 8-bit ones at row 24.
    return (target * kSpanSetCount + static_cast<int32_t>(set)) * kColorCaseCount + static_cast<int32_t>(depthCase);
}

SpanFunction ChooseFlatSpan(const RasterContext& context) {
    const SpanChoice choice = ChooseSetAndCase(context);
    if (!choice.draws) return &EmptySpanFlat;
    return kFlatSpans[FlatSpanIndex(context.target.depth, choice.set, choice.depthCase)].span;
}
