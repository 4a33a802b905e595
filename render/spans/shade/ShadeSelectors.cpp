#include "render/spans/shade/ShadeSelectors.h"

#include <string_view>

#include "render/RenderState.h"
#include "render/raster/SpanGroups.h"
#include "render/spans/shade/ShadeSpans.h"
#include "render/spans/shade/ShadedTextureRasterizer.h"

namespace {

constexpr int32_t BitsOfToken(std::string_view target) {
    return target == "To32" ? 32 : target == "To16" ? 16 : 0;
}

constexpr SpanFilter FilterOfToken(std::string_view filter) {
    return filter == "Bilinear" ? SpanFilter::Bilinear : SpanFilter::Point;
}

// The row of a Shade group's first span: the groups' order in the table.
int32_t ShadeGroupFirstRow(int32_t bits, bool mmx, SpanFilter filter) {
    int32_t group = 0;
#define VORIZ_SHADE_GROUP_MATCH(target, path, filterToken)                                                    \
    if (BitsOfToken(#target) == bits && (std::string_view(#path) == "Mmx") == mmx &&                        \
        FilterOfToken(#filterToken) == filter)                                                                \
        return group * kSpanSetCount * kColorCaseCount;                                                       \
    ++group;
    VORIZ_SHADE_SPAN_GROUPS(VORIZ_SHADE_GROUP_MATCH)
#undef VORIZ_SHADE_GROUP_MATCH
    return -1;
}

SpanFunction ShadeRow(int32_t row) {
    const std::span<const SpanEntry> rows = ShadeSpanTable();
    if (row < 0 || row >= static_cast<int32_t>(rows.size())) return &EmptySpanShaded;
    return rows[static_cast<size_t>(row)].span;
}

SpanFunction DepthOnlySpan(int32_t bits, bool mmx, SpanFilter filter, DepthCase depthCase) {
    const bool to32 = bits == 32;
    if (mmx && filter == SpanFilter::Point) {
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
    if (!WritesColor(choice.depthCase)) return DepthOnlySpan(bits, key.mmx, key.filter, choice.depthCase);
    // The textured groups have no spans yet.
    if (key.family != ShadeSelectorFamily::Shade) return &EmptySpanShaded;
    const int32_t first = ShadeGroupFirstRow(bits, key.mmx, key.filter);
    if (first < 0) return &EmptySpanShaded;
    return ShadeRow(first + static_cast<int32_t>(choice.set) * kColorCaseCount +
                    static_cast<int32_t>(choice.depthCase));
}

#define VORIZ_SHADE_KEY(family, target, path, projection, filter)                                             \
    ShadeSelectorKey {                                                                                         \
        ShadeSelectorFamily::family, BitsOfToken(#target), std::string_view(#path) == "Mmx", FilterOfToken(#filter) \
    }
#define VORIZ_DEFINE_SHADE_SELECTOR(family, target, path, projection, filter)                                 \
    SpanFunction VORIZ_SHADE_SELECTOR_NAME(family, target, path, projection, filter)(RasterContext * context) { \
        static constexpr ShadeSelectorKey kKey = VORIZ_SHADE_KEY(family, target, path, projection, filter);   \
        return SelectShadeSpan(*context, kKey);                                                                \
    }
VORIZ_SHADE_SELECTORS(VORIZ_DEFINE_SHADE_SELECTOR)
#undef VORIZ_DEFINE_SHADE_SELECTOR

std::span<const ShadeSelectorEntry> ShadeSelectorTable() {
#define VORIZ_SHADE_SELECTOR_ENTRY(family, target, path, projection, filter)                                  \
    ShadeSelectorEntry{"Select" #family "Spans" #target #path #projection #filter,                            \
                       &VORIZ_SHADE_SELECTOR_NAME(family, target, path, projection, filter),                  \
                       VORIZ_SHADE_KEY(family, target, path, projection, filter)},
    static constexpr ShadeSelectorEntry kEntries[] = {VORIZ_SHADE_SELECTORS(VORIZ_SHADE_SELECTOR_ENTRY)};
#undef VORIZ_SHADE_SELECTOR_ENTRY
    return kEntries;
}
#undef VORIZ_SHADE_KEY
