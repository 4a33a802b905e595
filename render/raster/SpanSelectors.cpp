/*
 * Generates the span selectors, and a table describing them, from the one list VORIZ_SPAN_GROUPS.
 * Each list line expands twice, first into functions and then into rows, so names, groups and
 * functions cannot drift apart. The last column of a line, One or BySet, picks the macro that
 * handles it.
 */
#include "render/raster/SpanSelectors.h"

namespace {

// A null context gets the empty span, so the caller still receives a callable function.
SpanFunction SelectFor(SpanGroup group, const RasterContext* context) {
    return context ? SelectGroupSpan(group, *context) : &EmptySpanTextured;
}

}  // namespace

#define VORIZ_DEFINE_SELECTOR_One(group, selector) \
    SpanFunction selector(RasterContext* context) { return SelectFor(SpanGroup::group, context); }
// Makes three functions from one group, their names ending in ScreenDoor, Blend and Opaque. The
// context is ignored: the set is fixed by the function and the flags come from the caller.
#define VORIZ_DEFINE_SELECTOR_BySet(group, selector)                                     \
    SpanFunction selector##ScreenDoor(RasterContext*, uint32_t flags) {                  \
        return SelectGroupSpanInSet(SpanGroup::group, SpanSet::ScreenDoor, flags);      \
    }                                                                                    \
    SpanFunction selector##Blend(RasterContext*, uint32_t flags) {                       \
        return SelectGroupSpanInSet(SpanGroup::group, SpanSet::Blend, flags);           \
    }                                                                                    \
    SpanFunction selector##Opaque(RasterContext*, uint32_t flags) {                      \
        return SelectGroupSpanInSet(SpanGroup::group, SpanSet::Opaque, flags);          \
    }
// The name is pasted together here, before the inner macro is expanded, so that macro receives it
// as a single token. Empty columns simply add nothing to the name.
#define VORIZ_DEFINE_SELECTOR(family, target, path, stepping, filter, addressing, alpha, selectors)   \
    VORIZ_DEFINE_SELECTOR_##selectors(VORIZ_SPAN_GROUP_ID(family, target, path, stepping, filter, addressing, alpha), \
                                      Select##family##Spans##target##path##stepping##filter##addressing##alpha)
// Expanded outside the unnamed namespaces because the header declares these functions for other
// files.
VORIZ_SPAN_GROUPS(VORIZ_DEFINE_SELECTOR)
#undef VORIZ_DEFINE_SELECTOR

namespace {

// Exactly one of the two function pointers is set in a row. The Opaque here only fills the column;
// set has meaning beside selectInSet.
#define VORIZ_SELECTOR_ROW_One(group, selector) \
    {#selector, SpanGroup::group, &selector, nullptr, SpanSet::Opaque},
#define VORIZ_SELECTOR_ROW_BySet(group, selector)                                              \
    {#selector "ScreenDoor", SpanGroup::group, nullptr, &selector##ScreenDoor, SpanSet::ScreenDoor}, \
    {#selector "Blend", SpanGroup::group, nullptr, &selector##Blend, SpanSet::Blend},                \
    {#selector "Opaque", SpanGroup::group, nullptr, &selector##Opaque, SpanSet::Opaque},
// As the name arrives already pasted, #selector yields the full function name as a string, and the
// set suffix joins it as an adjacent literal.
#define VORIZ_SELECTOR_ROW(family, target, path, stepping, filter, addressing, alpha, selectors)   \
    VORIZ_SELECTOR_ROW_##selectors(VORIZ_SPAN_GROUP_ID(family, target, path, stepping, filter, addressing, alpha), \
                                   Select##family##Spans##target##path##stepping##filter##addressing##alpha)
const SpanSelectorEntry kSelectors[] = {VORIZ_SPAN_GROUPS(VORIZ_SELECTOR_ROW)};
#undef VORIZ_SELECTOR_ROW
// A One line adds one row and a BySet line three, so a change to the group list stops the build
// until the count agrees.
static_assert(sizeof(kSelectors) / sizeof(kSelectors[0]) == kSpanSelectorCount);

}  // namespace

// The span views a static array, so it stays valid for the whole run.
std::span<const SpanSelectorEntry> SpanSelectorTable() { return kSelectors; }
