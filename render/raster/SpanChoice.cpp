#include <cstring>

#include "render/raster/SpanContract.h"
#include "render/raster/SpanTable.h"

SpanChoice ChooseSetAndCase(const RasterContext& context) {
    uint32_t flags = context.rasterFlags;
    if (!context.depthBuffer) flags &= ~(kRasterDepthTest | kRasterDepthWrite);
    const bool translucent = context.opacity < kOpacityOpaque && (flags & kRasterColorWrite) != 0;
    SpanChoice choice;
    choice.set = !translucent ? SpanSet::Opaque
                 : (flags & kRasterScreenDoor) ? SpanSet::ScreenDoor
                                               : SpanSet::Blend;
    flags &= ~kRasterScreenDoor;
    choice.draws = true;
    switch (flags) {
    case kRasterColorWrite: choice.depthCase = DepthCase::NoDepth; break;
    case kRasterColorWrite | kRasterDepthTest: choice.depthCase = DepthCase::ZTest; break;
    case kRasterColorWrite | kRasterDepthWrite: choice.depthCase = DepthCase::ZWrite; break;
    case kRasterColorWrite | kRasterDepthTest | kRasterDepthWrite: choice.depthCase = DepthCase::ZTestWrite; break;
    // Without colour write the set is always Opaque.
    case kRasterDepthWrite: choice.depthCase = DepthCase::DepthOnlyWrite; break;
    case kRasterDepthTest | kRasterDepthWrite: choice.depthCase = DepthCase::DepthOnlyTestWrite; break;
    default: choice.draws = false; break;
    }
    return choice;
}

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
