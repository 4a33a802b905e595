/*
 * Puts corners made by near-plane clipping into the spare entries behind the context's own vertex
 * data. The constructor finds where the spare entries start and how many there are, Slot turns a
 * number into indices, and Write interpolates a corner there and projects it. The array pointers
 * are taken once, so the arrays must not be reallocated during the object's life. Nothing marks a
 * slot as used: another object over the same arrays starts at the same entries.
 */
#include "render/pipeline/NearPlaneScratch.h"

#include <algorithm>

#include "render/context/RenderContext.h"

namespace {

// A negative count would otherwise turn into a huge base.
uint32_t NonNegative(int32_t count) { return count > 0 ? static_cast<uint32_t>(count) : 0; }

int32_t RoomPast(const GrowArray* array, uint32_t base) {
    // An array of 100 entries with base 96 has room for 4; a null array, or one that ends at the
    // base, has none.
    const uint32_t count = array ? array->count : 0;
    return count > base ? static_cast<int32_t>(std::min<uint32_t>(count - base, INT32_MAX)) : 0;
}

float* FloatsOf(const GrowArray* array) { return array ? static_cast<float*>(array->data) : nullptr; }

}  // namespace

NearPlaneScratch::NearPlaneScratch(RenderContext& context, const float* offset, uint32_t mask, uint8_t zeroFloats)
    : context_(context), offset_(offset), mask_(mask), zeroFloats_(zeroFloats) {
    const VertexArrayStore::Arrays& a = context.vertexArrays.currentStore->arrays;
    const uint32_t vertices = NonNegative(context.vertexArrays.vertexSource.count);
    vertexBase_ = vertices;
    // Shading entries may be numbered by vertex or by normal, so the spare ones start past the
    // larger count.
    pointBase_ = std::max(vertices, NonNegative(context.vertexArrays.normalSource.count));
    const uint32_t texVertices = NonNegative(context.vertexArrays.texCoordSource.count);
    // Without separate texture corners the vertex number also indexes the texture coordinates, so
    // the base must clear both counts.
    texBase_ = context.vertexArrays.cornerIndicesA ? texVertices : std::max(vertices, texVertices);
    // Each new corner needs an eye and a projected position, so the shorter array sets the limit.
    vertexRoom_ = std::min(RoomPast(a.eye, vertexBase_), RoomPast(a.projected, vertexBase_));
    colourRoom_ = RoomPast(a.colors, pointBase_);
    intensityRoom_ = std::min(RoomPast(a.floats, pointBase_), RoomPast(a.second, pointBase_));
    texRoom_ = RoomPast(a.uv, texBase_);
    eye_ = FloatsOf(a.eye);
    projected_ = FloatsOf(a.projected);
    colours_ = FloatsOf(a.colors);
    floats_ = FloatsOf(a.floats);
    shade_ = FloatsOf(a.second);
    uv_ = FloatsOf(a.uv);
}

// Only attributes in the mask count: room for 32 vertices but 4 colours gives 4 with kColour set,
// else 32.
int32_t NearPlaneScratch::Room() const {
    int32_t room = vertexRoom_;
    if (mask_ & kColour) room = std::min(room, colourRoom_);
    if (mask_ & kIntensity) room = std::min(room, intensityRoom_);
    if (mask_ & kTexture) room = std::min(room, texRoom_);
    return room;
}

CornerIndices NearPlaneScratch::Slot(int32_t k) const {
    const auto step = static_cast<uint32_t>(k);
    return {vertexBase_ + step, pointBase_ + step, texBase_ + step};
}

void NearPlaneScratch::Write(const CornerIndices& a, const CornerIndices& b, float t, const CornerIndices& slot) {
    const auto lerp = [t](float* out, const float* array, uint32_t i, uint32_t j, size_t width) {
        const float* p = array + width * i;
        const float* q = array + width * j;
        for (size_t k = 0; k < width; ++k) out[k] = p[k] + (q[k] - p[k]) * t;
    };
    const auto within = [](uint32_t index, uint32_t base, int32_t room) {
        // Testing against the base first keeps the subtraction from wrapping, and keeps writes off
        // the context's own entries.
        return index >= base && index - base < static_cast<uint32_t>(room);
    };
    // Without a vertex entry nothing is written, whereas an attribute without room is merely left
    // out.
    if (!within(slot.vertex, vertexBase_, vertexRoom_)) return;
    float* eye = eye_ + 3 * static_cast<size_t>(slot.vertex);
    lerp(eye, eye_, a.vertex, b.vertex, 3);
    if ((mask_ & kColour) && within(slot.shadePoint, pointBase_, colourRoom_))
        lerp(colours_ + 3 * static_cast<size_t>(slot.shadePoint), colours_, a.shadePoint, b.shadePoint, 3);
    if ((mask_ & kIntensity) && within(slot.shadePoint, pointBase_, intensityRoom_)) {
        float* f = floats_ + slot.shadePoint;
        if (zeroFloats_)
            *f = 0.0f;
        else
            lerp(f, floats_, a.shadePoint, b.shadePoint, 1);
        lerp(shade_ + 2 * static_cast<size_t>(slot.shadePoint), shade_, a.shadePoint, b.shadePoint, 2);
    }
    if ((mask_ & kTexture) && within(slot.texVertex, texBase_, texRoom_))
        lerp(uv_ + 2 * static_cast<size_t>(slot.texVertex), uv_, a.texVertex, b.texVertex, 2);
    // The screen position is projected from the new eye position, not interpolated, because
    // perspective is not linear along the edge. The eye values must therefore be written first.
    context_.ProjectPointOffset(eye, offset_[0], offset_[1], projected_ + 3 * static_cast<size_t>(slot.vertex));
}
