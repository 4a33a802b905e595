/*
 * Fills the spans of colour-interpolated polygons and picks the function that does it.
 * ChooseGouraudSpan asks ChooseSetAndCase what the context needs, GouraudSpanIndex turns the
 * answer into a row of kGouraudSpans, and that row's function is an instance of GouraudSpan for
 * one target, set and depth case. GouraudSpan hands SpanFrame a routine that fills one row, four
 * pixels at a time where SSE2 allows and singly for the rest. The order of the table and the
 * arithmetic of the index have to agree.
 */
#include "render/raster/GouraudSpans.h"

#include "render/raster/SpanTargets.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)
// The opaque 32-bit pixels of a row four at a time from x, as many as fit
// before xe: the same depth rule (stored <= new passes), depth write and
// pixel as one at a time, the attributes stepped per pixel. Answers where
// it stopped; the attributes are then those of that pixel.
template <DepthCase Case>
int32_t GouraudPixels32By4(uint32_t* row, int32_t* depth, int32_t x, int32_t xe, uint32_t& z, uint32_t& r,
                           uint32_t& g, uint32_t& b, uint32_t dz, uint32_t dr, uint32_t dg, uint32_t db) {
    // Too short for one group: x and the attributes go back untouched, so the single-pixel loop
    // starts at the same place.
    if (xe - x < 4) return x;
    // Lane i holds start + i * step. The sums are unsigned, so a negative step or an overflow
    // wraps instead of being undefined.
    const auto lanes = [](uint32_t start, uint32_t step) {
        return _mm_setr_epi32(static_cast<int32_t>(start), static_cast<int32_t>(start + step),
                              static_cast<int32_t>(start + 2 * step), static_cast<int32_t>(start + 3 * step));
    };
    const auto four = [](uint32_t step) { return _mm_set1_epi32(static_cast<int32_t>(4 * step)); };
    __m128i zv = lanes(z, dz), rv = lanes(r, dr), gv = lanes(g, dg), bv = lanes(b, db);
    const __m128i z4 = four(dz), r4 = four(dr), g4 = four(dg), b4 = four(db);
    // A channel's byte sits in bits 17 to 24. For 200 << 17, shifting right by 1, 9 and 17 gives
    // 200 << 16, 200 << 8 and 200. Blue has no mask, so it must stay below 256 << 17 or it spills
    // into green.
    const __m128i red = _mm_set1_epi32(0xFF0000), green = _mm_set1_epi32(0xFF00);
    for (; x + 4 <= xe; x += 4) {
        __m128i pass = _mm_set1_epi32(-1);
        if constexpr (UsesDepth(Case)) {
            auto* d = reinterpret_cast<__m128i*>(depth + x);
            const __m128i stored = _mm_loadu_si128(d);
            // SSE2 has no signed less-or-equal, so stored > new is computed and inverted by the
            // all-ones value in pass.
            if constexpr (TestsDepth(Case)) pass = _mm_xor_si128(_mm_cmpgt_epi32(stored, zv), pass);
            if constexpr (WritesDepth(Case))
                _mm_storeu_si128(d, _mm_or_si128(_mm_and_si128(pass, zv), _mm_andnot_si128(pass, stored)));
        }
        const __m128i pixel = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(rv, 1), red),
                                                        _mm_and_si128(_mm_srli_epi32(gv, 9), green)),
                                           _mm_srli_epi32(bv, 17));
        auto* p = reinterpret_cast<__m128i*>(row + x);
        // Lanes that failed get their old pixel written back; without a test the row need not be
        // read.
        if constexpr (TestsDepth(Case))
            _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(pass, pixel), _mm_andnot_si128(pass, _mm_loadu_si128(p))));
        else
            _mm_storeu_si128(p, pixel);
        zv = _mm_add_epi32(zv, z4);
        rv = _mm_add_epi32(rv, r4);
        gv = _mm_add_epi32(gv, g4);
        bv = _mm_add_epi32(bv, b4);
    }
    // Lane 0 now belongs to pixel x, the first one not drawn, which is where the caller goes on.
    z = static_cast<uint32_t>(_mm_cvtsi128_si32(zv));
    r = static_cast<uint32_t>(_mm_cvtsi128_si32(rv));
    g = static_cast<uint32_t>(_mm_cvtsi128_si32(gv));
    b = static_cast<uint32_t>(_mm_cvtsi128_si32(bv));
    return x;
}
#endif

template <class Target, SpanSet Set, DepthCase Case>
int32_t GouraudSpan(RasterContext* c, uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow) {
    using Pixel = typename Target::Pixel;
    const uint32_t opacity = c->opacity;
    const PixelFormat16 format = Current16BitPixelFormat();
    // Gradients are signed, but adding them as unsigned gives the same bits and wraps: a step of
    // -3 is added as 2^32 - 3.
    const uint32_t dz = static_cast<uint32_t>(c->dzdx);
    const uint32_t dr = static_cast<uint32_t>(c->dcdx[0]);
    const uint32_t dg = static_cast<uint32_t>(c->dcdx[1]);
    const uint32_t db = static_cast<uint32_t>(c->dcdx[2]);
    return SpanFrame<kLeftRoundCentre>(c, edgeA, edgeB, firstRow, endRow, [&](int32_t y, int32_t xs, int32_t xe) {
        // Depth-only cases leave row null and cases without depth leave depth null; the constexpr
        // branches below keep either from being used.
        Pixel* row = WritesColor(Case) ? TargetRow<Pixel>(c->target, y) : nullptr;
        int32_t* depth = UsesDepth(Case) ? DepthRow(*c, y) : nullptr;
        uint32_t z = UsesDepth(Case) ? DepthAt(*c, xs, y) : 0;
        // The attributes are evaluated afresh from the planes at (xs, y), so stepping errors do
        // not carry from row to row.
        uint32_t r = ChannelAt(*c, 0, xs, y);
        uint32_t g = ChannelAt(*c, 1, xs, y);
        uint32_t b = ChannelAt(*c, 2, xs, y);
        int32_t x = xs;
#if defined(__SSE2__)
        // Leaves at most three pixels for the loop below: a span of 10 is drawn as 4 + 4 + 2.
        if constexpr (Target::kBits == 32 && Set == SpanSet::Opaque && WritesColor(Case))
            x = GouraudPixels32By4<Case>(reinterpret_cast<uint32_t*>(row), depth, x, xe, z, r, g, b, dz, dr, dg, db);
#endif
        // The attributes step in the loop header so that a pixel skipped by continue still
        // advances them.
        for (; x < xe; ++x, z += dz, r += dr, g += dg, b += db) {
            if constexpr (Set == SpanSet::ScreenDoor) {
                // Comes before the depth rule, so a pixel the pattern drops does not write depth
                // either.
                if (!ScreenDoorPasses(x, y, opacity)) continue;
            }
            if constexpr (UsesDepth(Case)) {
                if (!ApplyDepthRule<Case, true>(depth + x, static_cast<int32_t>(z))) continue;
            }
            if constexpr (WritesColor(Case)) {
                if constexpr (Set == SpanSet::Blend) {
                    // Has to stay after the depth rule, which still applies to an invisible pixel.
                    if (opacity == 0) continue;
                }
                if constexpr (Target::kBits == 32) {
                    const uint32_t p = Pixel32FromChannels(r, g, b);
                    row[x] = Set == SpanSet::Blend ? Blend32(p, row[x], opacity) : p;
                } else {
                    const uint32_t i = DitherIndex(x, y);
                    const uint32_t p = DitheredPixel16(format, r, g, b, kScreenDoorThresholds[i]);
                    if constexpr (Set == SpanSet::Blend) {
                        // The table entry decides which way the weight rounds: at opacity 131 an
                        // entry of 160 gives (5 + 131) >> 3 = 17, an entry of 0 gives 16.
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

// Rows are found by arithmetic in GouraudSpanIndex, so a row that is moved or inserted here must
// be matched there.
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
// Catches a wrong number of rows, but not a wrong order.
static_assert(sizeof(kGouraudSpans) / sizeof(kGouraudSpans[0]) == kGouraudEmptyRow + 1);

}  // namespace

// Answers endRow, as if all rows had been walked, and reads nothing from the context.
int32_t EmptySpanGouraud(RasterContext*, uint32_t, uint32_t, int32_t, int32_t endRow) { return endRow; }

std::span<const SpanEntry> GouraudSpanTable() { return kGouraudSpans; }

int32_t GouraudSpanIndex(int32_t bits, SpanSet set, DepthCase depthCase) {
    const int32_t target = bits == 32 ? 0 : bits == 16 ? 1 : -1;
    if (target < 0) return kGouraudEmptyRow;
    if (depthCase == DepthCase::DepthOnlyWrite || depthCase == DepthCase::DepthOnlyTestWrite) {
        // Depth-only rows exist for the opaque set alone.
        if (set != SpanSet::Opaque) return kGouraudEmptyRow;
        // For 16 bits with test and write this is kGouraudColorRows + 2 + 1, the last row before
        // the empty one.
        return kGouraudColorRows + 2 * target + (depthCase == DepthCase::DepthOnlyTestWrite ? 1 : 0);
    }
    // Relies on the sets and the colour cases being numbered from 0 in table order.
    return (target * kSpanSetCount + static_cast<int32_t>(set)) * kColorCaseCount + static_cast<int32_t>(depthCase);
}

// The choice reflects the context at the time of the call, so it must be made again when the
// target depth or the drawing state changes.
SpanFunction ChooseGouraudSpan(const RasterContext& context) {
    const SpanChoice choice = ChooseSetAndCase(context);
    if (!choice.draws) return &EmptySpanGouraud;
    return kGouraudSpans[GouraudSpanIndex(context.target.depth, choice.set, choice.depthCase)].span;
}
