// NearPlaneScratch: the spare entries past the render context's vertex,
// shading-point and texture-vertex counts into which the near-plane clip
// writes the corners it creates, with the room each array has there.
//
// The shading-point scratch starts past both the vertex and the normal
// count (without a corner shading-index array a shading point is a vertex
// index), the texture scratch past the texture-vertex count, or past the
// vertex count when no corner texture-index array is set. Room is measured
// on the arrays as they stand, never assumed.
#pragma once

#include <cstdint>

#include "render/pipeline/DrawPipeline.h"

class RenderContext;

class NearPlaneScratch {
public:
    static constexpr uint32_t kPosition = 1;
    static constexpr uint32_t kColour = 2;
    static constexpr uint32_t kIntensity = 4;
    static constexpr uint32_t kTexture = 8;
    static constexpr uint32_t kAll = kPosition | kColour | kIntensity | kTexture;

    // mask: the attributes written; an attribute is written only into
    // entries its array has room for (Room tells how many corners fit).
    // zeroFloats: new corners get the float 0 instead of its lerp.
    NearPlaneScratch(RenderContext& context, const float* offset, uint32_t mask, uint8_t zeroFloats);

    // Corners that fit in every array the mask writes.
    int32_t Room() const;
    // Corners that fit in the position arrays.
    int32_t VertexRoom() const { return vertexRoom_; }
    // The indices of scratch corner k.
    CornerIndices Slot(int32_t k) const;
    // Scratch corner slot becomes a + (b - a) t (positions, the attributes
    // of the mask that have room for it) and is projected.
    void Write(const CornerIndices& a, const CornerIndices& b, float t, const CornerIndices& slot);

private:
    RenderContext& context_;
    const float* offset_;
    uint32_t mask_;
    uint8_t zeroFloats_;
    uint32_t vertexBase_ = 0, pointBase_ = 0, texBase_ = 0;
    int32_t vertexRoom_ = 0, colourRoom_ = 0, intensityRoom_ = 0, texRoom_ = 0;
    float* eye_ = nullptr;
    float* projected_ = nullptr;
    float* colours_ = nullptr;
    float* floats_ = nullptr;
    float* shade_ = nullptr;
    float* uv_ = nullptr;
};
