// Picking: the pick identifiers that every hit carries, the hit list of the
// span recorder with its depth sort, the line-hit recorder and the
// two-layer depth buffer of display mode 13.
#include "engine/port/PortMemory.h"
#include "render/context/RecordSorter.h"
#include "render/context/RenderContext.h"

// Keeps the pick identifiers, gathers hits in the span recorder's list and manages the two-layer
// depth image. SetPickIds has to run before the drawing whose hits should carry the new pair, as
// the recorders work from their own copies. Line hits arrive through a callback and join the same
// list, which SortHits can order by depth. The pair is packed here with the first identifier in
// the low word, so 1 and 2 give 0x200000001.
uint64_t RenderContext::GetPickIds() const {
    return uint64_t{shading.lighting.pickIds[0]} | uint64_t{shading.lighting.pickIds[1]} << 32;
}

void RenderContext::SetPickIds(uint32_t first, uint32_t second) {
    shading.lighting.pickIds[0] = first;
    shading.lighting.pickIds[1] = second;
    drawers.spanRecorder.pickId1 = first;
    drawers.spanRecorder.pickId2 = second;
    // The smooth line rasteriser never picks.
    drawers.lineRasterizer.pickId[0] = first;
    drawers.lineRasterizer.pickId[1] = second;
}

bool RenderContext::ClearHits() { return drawers.spanRecorder.hits.SetCount(0); }

int32_t RenderContext::GetHitCount() const { return static_cast<int32_t>(drawers.spanRecorder.hits.count); }

// An empty list, or sort passed as false, skips the sorting and leaves the hits in their present
// order.
const HitRecord* RenderContext::SortHits(bool sort) {
    if (sort && drawers.spanRecorder.hits.count != 0) {
        RecordSorter sorter;
        SortPrimitivesByDepth(sorter, &drawers.spanRecorder.hits, CompareHitDepth, nullptr, false);
    }
    return drawers.spanRecorder.Hits();
}

void RenderContext::SetAllHits(uint8_t on) { drawers.spanRecorder.allHits = on; }

// The context travels as an untyped pointer, so it must be the RenderContext itself; a null one
// drops the hit. The first identifier comes from the caller, the second from the lighting state.
void RenderContext::RecordLineHit(uint32_t id, int64_t depth, int32_t x, int32_t y, void* context) {
    auto* self = static_cast<RenderContext*>(context);
    if (!self) return;
    // Only the low 32 bits of the depth are kept, so 0x100000005 is recorded as 5.
    const auto depthWord = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(depth)));
    self->drawers.spanRecorder.AppendHit({id, self->shading.lighting.pickIds[1], depthWord, x, y});
}

bool RenderContext::CreateTwoLayerDepth() {
    const int32_t width = GetWidth(), height = GetHeight();
    if (width <= 0 || height <= 0) return false;
    // The product is formed in 64 bits so that a large size is rejected below instead of wrapping.
    // Each pixel takes two words: 640 by 480 needs 614400.
    const uint64_t elements = uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height) * 2;
    if (elements > UINT32_MAX || !buffers.twoLayerDepth.SetCount(static_cast<uint32_t>(elements))) return false;
    if (!buffers.twoLayerDepthDesc) {
        // The descriptor block is allocated once and reused by later calls, which only initialise
        // it again for the current size.
        buffers.twoLayerDepthDesc =
            static_cast<ImageDescriptor*>(PortNewBlock(static_cast<int32_t>(sizeof(ImageDescriptor)), 1));
        if (!buffers.twoLayerDepthDesc) return false;
        *buffers.twoLayerDepthDesc = ImageDescriptor{};
    }
    // A bottom-up image of 64-bit pixels (nearest, second nearest).
    constexpr int32_t kPairBytes = 8;
    buffers.twoLayerDepthDesc->Init(static_cast<uint8_t*>(buffers.twoLayerDepth.data), width * kPairBytes, width,
                                    height, kPairBytes * 8, kPairBytes * 8, kPairBytes, 0, 0);
    drawers.spanRecorder.twoLayerDepth = buffers.twoLayerDepthDesc;
    return true;
}

// Creating first fits the buffer to the present size; the fill then zeroes both layers, as count
// is in 32-bit words.
bool RenderContext::ClearTwoLayerDepth() {
    if (!CreateTwoLayerDepth()) return false;
    std::fill_n(static_cast<uint32_t*>(buffers.twoLayerDepth.data), buffers.twoLayerDepth.count, 0u);
    return true;
}

void RenderContext::FreeTwoLayerDepth() {
    if (buffers.twoLayerDepth.flags != 0) {
        buffers.twoLayerDepth.SetCount(0);
        buffers.twoLayerDepth.SetCapacity(0);
    }
    PortDisposeBlock(buffers.twoLayerDepthDesc);
    buffers.twoLayerDepthDesc = nullptr;
    // The recorder shares the descriptor's pointer, which would dangle after the block is disposed
    // of.
    drawers.spanRecorder.twoLayerDepth = nullptr;
}
