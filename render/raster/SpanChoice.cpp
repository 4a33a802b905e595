/*
 * Reduces a context's raster flags, opacity and depth buffer to a span set and a depth case, and
 * looks up rows of a span table by function or by name. The set is settled first, because the
 * flags lose a bit before DepthCaseOfFlags matches them as a whole value.
 */
#include <cstring>

#include "render/raster/SpanContract.h"
#include "render/raster/SpanTable.h"

SpanChoice ChooseSetAndCase(const RasterContext& context) {
    uint32_t flags = context.rasterFlags;
    // A depth case without a buffer would make a span address rows from null. Depth-only flags
    // become 0 here, which matches no case.
    if (!context.depthBuffer) flags &= ~(kRasterDepthTest | kRasterDepthWrite);
    const bool translucent = context.opacity < kOpacityOpaque && (flags & kRasterColorWrite) != 0;
    SpanChoice choice;
    choice.set = !translucent ? SpanSet::Opaque
                 : (flags & kRasterScreenDoor) ? SpanSet::ScreenDoor
                                               : SpanSet::Blend;
    // Left in, this bit would make an opaque polygon's flags match no case.
    flags &= ~kRasterScreenDoor;
    choice.draws = DepthCaseOfFlags(flags, &choice.depthCase);
    return choice;
}

bool DepthCaseOfFlags(uint32_t flags, DepthCase* depthCase) {
    switch (flags) {
    case kRasterColorWrite: *depthCase = DepthCase::NoDepth; return true;
    case kRasterColorWrite | kRasterDepthTest: *depthCase = DepthCase::ZTest; return true;
    case kRasterColorWrite | kRasterDepthWrite: *depthCase = DepthCase::ZWrite; return true;
    case kRasterColorWrite | kRasterDepthTest | kRasterDepthWrite: *depthCase = DepthCase::ZTestWrite; return true;
    // Without colour write the set is always Opaque.
    case kRasterDepthWrite: *depthCase = DepthCase::DepthOnlyWrite; return true;
    case kRasterDepthTest | kRasterDepthWrite: *depthCase = DepthCase::DepthOnlyTestWrite; return true;
    default: return false;
    }
}

// Rows can share a function, as unregistered ones do; the first in table order is returned.
const SpanEntry* FindSpanEntry(std::span<const SpanEntry> table, SpanFunction span) {
    for (const SpanEntry& e : table)
        if (e.span == span) return &e;
    return nullptr;
}

const SpanEntry* FindSpanEntry(std::span<const SpanEntry> table, const char* name) {
    if (!name) return nullptr;
    for (const SpanEntry& e : table)
        if (std::strcmp(e.name, name) == 0) return &e;
    return nullptr;
}
