/*
 * Turns a selector's fixed axes and the context's current state into a span function. An index
 * built at compile time maps axes to row numbers of the shade span table; the function itself is
 * read from that table when a selector runs, so a body re-chosen there is seen by the next
 * selection. Depth-only cases bypass the index for fixed rows or the Tex32 groups. The listed
 * selectors are thin wrappers that hand a constant key to one shared routine.
 */
#include "render/spans/shade/ShadeSelectors.h"

#include <string_view>

#include "render/context/RenderState.h"
#include "render/raster/SpanGroups.h"
#include "render/spans/shade/ShadeSpans.h"
#include "render/spans/shade/ShadedTextureRasterizer.h"

namespace {

// An empty target token gives 0, which makes SelectShadeSpan read the depth from the raster
// target.
constexpr int32_t BitsOfToken(std::string_view target) {
    return target == "To32" ? 32 : target == "To16" ? 16 : 0;
}

constexpr SpanFilter FilterOfToken(std::string_view filter) {
    return filter == "Bilinear" ? SpanFilter::Bilinear : SpanFilter::Point;
}

// The colour rows of the shade span table, indexed by a selector's axes:
// family, target, path, stepping, filter, set and case. Built once from the
// rows' axes, so a row joining the table is found by the selectors that
// name its axes. An untextured Shade row serves both steppings; a missing
// row holds -1.
constexpr int32_t kShadeLookupFamilies = 3;
constexpr int32_t kShadeLookupSize = kShadeLookupFamilies * 2 * 2 * 2 * 2 * kSpanSetCount * kColorCaseCount;

// Packs the axes as mixed-radix digits, family first and case last. ShadeTex (1), 32-bit, Mmx,
// Persp, Point runs 1, 3, 7, 15, 30 before set and case are added. A case at or above
// kColorCaseCount would spill into another set's slots, so callers pass colour cases only.
constexpr int32_t LookupIndex(ShadeSelectorFamily family, int32_t bits, bool mmx, bool perspective, SpanFilter filter,
                              SpanSet set, DepthCase depthCase) {
    int32_t i = static_cast<int32_t>(family);
    i = i * 2 + (bits == 32 ? 1 : 0);
    i = i * 2 + (mmx ? 1 : 0);
    i = i * 2 + (perspective ? 1 : 0);
    i = i * 2 + (filter == SpanFilter::Bilinear ? 1 : 0);
    i = i * kSpanSetCount + static_cast<int32_t>(set);
    return i * kColorCaseCount + static_cast<int32_t>(depthCase);
}

struct ShadeRowLookup {
    int16_t rows[kShadeLookupSize];
};

constexpr ShadeRowLookup BuildShadeRowLookup() {
    static_assert(kShadeSpanRows <= INT16_MAX);
    ShadeRowLookup lookup{};
    // Zero is a valid row number, so the zeroed slots must become -1 before any row is entered.
    for (int16_t& row : lookup.rows) row = -1;
    for (int32_t row = 0; row < kShadeSpanRows; ++row) {
        const SpanAxes& a = ShadeSpanRowKeyOf(row).axes;
        if (!WritesColor(a.depthCase) || (a.bits != 16 && a.bits != 32)) continue;
        if (a.filter != SpanFilter::Point && a.filter != SpanFilter::Bilinear) continue;
        ShadeSelectorFamily family;
        // Shade-textured rows also carry SpanFamily::Shade and differ by their Wrap addressing, so
        // IsShadeTexRow has to be asked before the plain family test.
        if (a.family == SpanFamily::BumpShadeTex) family = ShadeSelectorFamily::BumpShadeTex;
        else if (IsShadeTexRow(a)) family = ShadeSelectorFamily::ShadeTex;
        else if (a.family == SpanFamily::Shade) family = ShadeSelectorFamily::Shade;
        else continue;
        for (const bool perspective : {false, true}) {
            // An untextured row passes for both steppings, while a textured one fills the slot of
            // its own stepping only.
            if (family != ShadeSelectorFamily::Shade && perspective != a.perspective) continue;
            int16_t& slot = lookup.rows[LookupIndex(family, a.bits, a.mmx, perspective, a.filter, a.set, a.depthCase)];
            if (slot < 0) slot = static_cast<int16_t>(row);
        }
    }
    return lookup;
}

constexpr ShadeRowLookup kShadeRowLookup = BuildShadeRowLookup();

SpanFunction ShadeRow(int32_t row) {
    const std::span<const SpanEntry> rows = ShadeSpanTable();
    // Catches the -1 of an unfilled slot before it is used as an index.
    if (row < 0 || row >= static_cast<int32_t>(rows.size())) return &EmptySpanShaded;
    return rows[static_cast<size_t>(row)].span;
}

SpanFunction DepthOnlySpan(int32_t bits, bool mmx, SpanFilter filter, DepthCase depthCase) {
    const bool to32 = bits == 32;
    if (mmx && filter == SpanFilter::Point) {
        // Follows the order of the four depth-only rows: 16-bit test-and-write is 2 + 1 = 3, the
        // last before the empty row.
        const int32_t offset = (to32 ? 0 : 2) + (depthCase == DepthCase::DepthOnlyTestWrite ? 1 : 0);
        return ShadeRow(kShadeDepthOnlyRow + offset);
    }
    SpanGroup group;
    if (filter == SpanFilter::Bilinear) {
        if (mmx) group = to32 ? SpanGroup::Tex32SpanTo32MmxPerspBilinearWrap : SpanGroup::Tex32SpanTo16MmxPerspBilinearWrap;
        else group = to32 ? SpanGroup::Tex32SpanTo32PerspBilinearWrap : SpanGroup::Tex32SpanTo16PerspBilinearWrap;
    } else {
        group = to32 ? SpanGroup::Tex32SpanTo32PerspPointTexAlpha : SpanGroup::Tex32SpanTo16PerspPointTexAlpha;
    }
    // These pairs belong to the textured span groups, not the shade table; depth-only members are
    // looked up under the Opaque set whatever set was chosen.
    return CurrentRenderState().spanGroups.At(SpanGroupRow(group, SpanSet::Opaque, depthCase));
}

}  // namespace

SpanFunction SelectShadeSpan(const RasterContext& context, const ShadeSelectorKey& key) {
    int32_t bits = key.bits;
    if (bits == 0) {
        bits = context.target.depth;
        if (bits != 16 && bits != 32) return &EmptySpanShaded;
    }
    const SpanChoice choice = ChooseSetAndCase(context);
    if (!choice.draws) return &EmptySpanShaded;
    // Must come before the lookup, which has no slots for depth-only cases.
    if (!WritesColor(choice.depthCase)) return DepthOnlySpan(bits, key.mmx, key.filter, choice.depthCase);
    // Untextured groups ignore the stepping; a group without rows yet
    // answers the empty span.
    const bool perspective = key.family != ShadeSelectorFamily::Shade && key.perspective;
    return ShadeRow(
        kShadeRowLookup.rows[LookupIndex(key.family, bits, key.mmx, perspective, key.filter, choice.set, choice.depthCase)]);
}

#define VORIZ_SHADE_KEY(family, target, path, projection, filter)                                             \
    ShadeSelectorKey {                                                                                         \
        ShadeSelectorFamily::family, BitsOfToken(#target), std::string_view(#path) == "Mmx",                  \
            std::string_view(#projection) == "Persp", FilterOfToken(#filter)                                   \
    }
#define VORIZ_DEFINE_SHADE_SELECTOR(family, target, path, projection, filter)                                 \
    SpanFunction VORIZ_SHADE_SELECTOR_NAME(family, target, path, projection, filter)(RasterContext * context) { \
        static constexpr ShadeSelectorKey kKey = VORIZ_SHADE_KEY(family, target, path, projection, filter);   \
        return SelectShadeSpan(*context, kKey);                                                                \
    }
// Expands the list into one function per entry, with the key fixed at compile time.
VORIZ_SHADE_SELECTORS(VORIZ_DEFINE_SHADE_SELECTOR)
#undef VORIZ_DEFINE_SHADE_SELECTOR

std::span<const ShadeSelectorEntry> ShadeSelectorTable() {
// Adjacent literals join into the same spelling that the name macro pastes; empty tokens add
// nothing, as in SelectShadeTexSpansAffinePoint.
#define VORIZ_SHADE_SELECTOR_ENTRY(family, target, path, projection, filter)                                  \
    ShadeSelectorEntry{"Select" #family "Spans" #target #path #projection #filter,                            \
                       &VORIZ_SHADE_SELECTOR_NAME(family, target, path, projection, filter),                  \
                       VORIZ_SHADE_KEY(family, target, path, projection, filter)},
    // Static storage keeps the returned span valid after the call.
    static constexpr ShadeSelectorEntry kEntries[] = {VORIZ_SHADE_SELECTORS(VORIZ_SHADE_SELECTOR_ENTRY)};
#undef VORIZ_SHADE_SELECTOR_ENTRY
    return kEntries;
}
#undef VORIZ_SHADE_KEY
