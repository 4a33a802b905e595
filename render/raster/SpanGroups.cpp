/*
 * Keeps the table of textured spans, one row per named span, and picks spans from it. The
 * constructor names every row and points it at an empty span; registration then fills in bodies,
 * and the selectors turn a context or flags into a row and return the body in use there.
 * Registration, naming and selection must agree on the row order that SpanGroupRow computes. The
 * rows and the portable-only setting belong to the current render state, so registration and
 * selection must run under the same one.
 */
#include "render/raster/SpanGroups.h"

#include <array>
#include <string>

#include "render/context/RenderState.h"
#include "render/raster/SpanBodiesTesting.h"

namespace {

// Indexed by the numeric values of SpanSet and DepthCase, so the order here must follow the enums.
constexpr const char* kSetNames[kSpanSetCount] = {"Opaque", "Blend", "ScreenDoor"};
constexpr const char* kCaseNames[kColorCaseCount] = {"NoDepth", "ZTest", "ZWrite", "ZTestWrite"};
constexpr const char* kDepthOnlyNames[2] = {"DepthOnlyWrite", "DepthOnlyTestWrite"};

// The row of a set within a group's colour rows.
int32_t SetRow(SpanGroup group, SpanSet set) {
    // Without Opaque rows, Opaque and Blend both give 0 and ScreenDoor moves up from 2 to 1.
    if (!OpaqueDrawsWithBlend(group)) return static_cast<int32_t>(set);
    return set == SpanSet::ScreenDoor ? 1 : 0;
}

// The names of every row, made once: a group's colour spans by set and
// case (no Opaque ones where the Blend spans serve), then its depth-only
// pair when it owns one.
const std::array<std::string, kTexturedSpanRows>& RowNames() {
    // Static because the table rows keep c_str() pointers into these strings, which must outlive
    // every table.
    static const std::array<std::string, kTexturedSpanRows> names = [] {
        std::array<std::string, kTexturedSpanRows> n;
        for (int32_t g = 0; g < kSpanGroupCount; ++g) {
            const SpanGroup group = static_cast<SpanGroup>(g);
            const std::string groupName(SpanGroupAxesOf(group).name);
            // Names are laid down in sequence from the group's first row, so the loops must visit
            // sets and cases in the order SpanGroupRow assumes, depth-only pair last.
            size_t row = static_cast<size_t>(SpanGroupFirstRow(group));
            for (int32_t set = 0; set < kSpanSetCount; ++set) {
                if (set == static_cast<int32_t>(SpanSet::Opaque) && OpaqueDrawsWithBlend(group)) continue;
                for (const char* caseName : kCaseNames) n[row++] = groupName + kSetNames[set] + caseName;
            }
            if (OwnsDepthPair(group))
                for (const char* caseName : kDepthOnlyNames) n[row++] = groupName + caseName;
        }
        n[kGroupSpanRows] = "EmptySpanTextured";
        n[kGroupSpanRows + 1] = "EmptySpanBadTexture";
        return n;
    }();
    return names;
}

SpanFunction OrEmpty(SpanFunction span) { return span ? span : &EmptySpanTextured; }

}  // namespace

int32_t EmptySpanTextured(RasterContext*, uint32_t, uint32_t, int32_t, int32_t endRow) { return endRow; }
int32_t EmptySpanBadTexture(RasterContext*, uint32_t, uint32_t, int32_t, int32_t endRow) { return endRow; }

SpanGroupTables::SpanGroupTables() {
    const auto& names = RowNames();
    // Both the body in use and the portable body start as the empty span, so a row can be called
    // before its family registers.
    for (size_t i = 0; i < static_cast<size_t>(kTexturedSpanRows); ++i)
        rows_[i] = {names[i].c_str(), &EmptySpanTextured, {}, &EmptySpanTextured, nullptr};
    for (int32_t g = 0; g < kSpanGroupCount; ++g) {
        const SpanGroup group = static_cast<SpanGroup>(g);
        for (int32_t set = 0; set < kSpanSetCount; ++set)
            for (int32_t c = 0; c < kColorCaseCount; ++c) {
                const SpanSet s = static_cast<SpanSet>(set);
                if (s == SpanSet::Opaque && OpaqueDrawsWithBlend(group)) continue;
                const DepthCase dc = static_cast<DepthCase>(c);
                rows_[SpanGroupRow(group, s, dc)].axes = SpanAxesOf(group, s, dc);
            }
        if (OwnsDepthPair(group))
            for (DepthCase dc : {DepthCase::DepthOnlyWrite, DepthCase::DepthOnlyTestWrite})
                rows_[SpanGroupRow(group, SpanSet::Opaque, dc)].axes = SpanAxesOf(group, SpanSet::Opaque, dc);
    }
    rows_[kGroupSpanRows + 1].span = rows_[kGroupSpanRows + 1].portable = &EmptySpanBadTexture;
}

// Both bodies are stored, whichever is in use, so that ChooseBodies can switch later without a new
// registration.
void SpanGroupTables::Set(int32_t row, SpanFunction portable, SpanFunction simd, bool portableOnly) {
    SpanEntry& e = rows_[static_cast<size_t>(row)];
    e.portable = OrEmpty(portable);
    e.simd = simd;
    e.span = simd && !portableOnly ? simd : e.portable;
}

void SpanGroupTables::ChooseBodies(bool portableOnly) {
    for (SpanEntry& e : rows_) e.span = e.simd && !portableOnly ? e.simd : e.portable;
}

// The set is ignored for depth-only cases. For example, the first group has 12 colour rows and its
// pair, rows 0 to 13, so the second, its Affine partner, starts at 14. There Blend with ZTest is
// 14 + 1 x 4 + 1 = 19, while DepthOnlyTestWrite goes to the owner's row 0 + 12 + 1 = 13.
int32_t SpanGroupRow(SpanGroup group, SpanSet set, DepthCase depthCase) {
    if (!WritesColor(depthCase)) {
        const SpanGroup owner = DepthPairGroup(group);
        return SpanGroupFirstRow(owner) + SpanGroupColorRows(owner) +
               (depthCase == DepthCase::DepthOnlyTestWrite ? 1 : 0);
    }
    return SpanGroupFirstRow(group) + SetRow(group, set) * kColorCaseCount + static_cast<int32_t>(depthCase);
}

void RegisterSpanGroup(SpanGroup group, const SpanGroupSpans& spans) {
    RenderState& state = CurrentRenderState();
    SpanGroupTables& tables = state.spanGroups;
    const bool portableOnly = state.portableSpanBodiesForTesting;
    for (int32_t set = 0; set < kSpanSetCount; ++set) {
        const SpanSet s = static_cast<SpanSet>(set);
        if (s == SpanSet::Opaque && OpaqueDrawsWithBlend(group)) continue;
        for (int32_t c = 0; c < kColorCaseCount; ++c)
            tables.Set(SpanGroupRow(group, s, static_cast<DepthCase>(c)), spans.color[set][c],
                       spans.colorSimd[set][c], portableOnly);
    }
    RegisterSpanGroupDepthPair(group, spans.depthOnly[0], spans.depthOnly[1]);
}

void RegisterSpanGroupDepthPair(SpanGroup group, SpanFunction depthOnlyWrite, SpanFunction depthOnlyTestWrite) {
    // SpanGroupRow would lead a borrowing group to its owner's rows, so without this check
    // registering an Affine group with null depth-only spans would wipe the Persp group's pair.
    if (!OwnsDepthPair(group)) return;
    RenderState& state = CurrentRenderState();
    const bool portableOnly = state.portableSpanBodiesForTesting;
    state.spanGroups.Set(SpanGroupRow(group, SpanSet::Opaque, DepthCase::DepthOnlyWrite), depthOnlyWrite, nullptr,
                         portableOnly);
    state.spanGroups.Set(SpanGroupRow(group, SpanSet::Opaque, DepthCase::DepthOnlyTestWrite), depthOnlyTestWrite,
                         nullptr, portableOnly);
}

// The flag is stored for registrations still to come, and the rows already filled are switched at
// once. A span pointer selected earlier keeps its old body.
void SetPortableSpanBodiesForTesting(bool portableOnly) {
    RenderState& state = CurrentRenderState();
    state.portableSpanBodiesForTesting = portableOnly;
    state.spanGroups.ChooseBodies(portableOnly);
    state.shadeSpans.ChooseBodies(portableOnly);
}

// A view of the live rows, not a copy: later registrations show through it.
std::span<const SpanEntry> TexturedSpanTable() { return CurrentRenderState().spanGroups.Rows(); }

SpanFunction SelectGroupSpan(SpanGroup group, const RasterContext& context) {
    const SpanChoice choice = ChooseSetAndCase(context);
    // The row is looked up only for a valid choice, since depthCase otherwise still holds its
    // default, NoDepth, and would select a colour span.
    if (!choice.draws) return &EmptySpanTextured;
    return CurrentRenderState().spanGroups.At(SpanGroupRow(group, choice.set, choice.depthCase));
}

// The flags are matched as a whole, so a screen-door bit left in them gives the empty span.
SpanFunction SelectGroupSpanInSet(SpanGroup group, SpanSet set, uint32_t flags) {
    DepthCase depthCase = DepthCase::NoDepth;
    if (!DepthCaseOfFlags(flags, &depthCase)) return &EmptySpanTextured;
    return CurrentRenderState().spanGroups.At(SpanGroupRow(group, set, depthCase));
}
