// ViewLineDrawer: 3-D segments of the current view drawn into a render
// context's frame buffer. A segment given in eye space (z: the distance in
// front of the viewer) is clipped against the near plane (the context's
// depth unit), both ends are projected with the drawer's screen offset, and
// the projected segment goes either to the context's main line rasteriser
// (style 0) or, in a decorated style, becomes a small shape around the
// segment:
// - style 1: a four-cornered band along the segment, filled;
// - style 2: a four-cornered arrow-like band, filled;
// - style 3: the corners of style 1 joined crosswise by two lines;
// - any other style: a hexagon with pointed ends, filled.
// Shapes are sized by the scale vector; their corners keep the depth of the
// end they are built from and are filled by the context's flat rasteriser
// in the drawer's colour packed for the frame (8, 16 or 32 bits; nothing
// else gets colour 0).
//
// The owner fills offset, scale, style and the index list (which numbers
// the work points; an index past them draws nothing). Without a render
// context nothing is drawn; so is a decorated segment of zero screen
// length, which has no direction.
//
// Each render context owns one drawer, the scene model's PreviewEdgeDrawer
// (engine/scene/PreviewRenderer.h); its renderer is the context.
#pragma once

#include <cstdint>

#include "engine/scene/PreviewRenderer.h"
#include "render/raster/SpanRasterizer.h"

class RenderContext;

// Component-wise minimum and maximum of two 3-float vectors.
inline void Min3(const float* a, const float* b, float* out) {
    for (int i = 0; i < 3; ++i) out[i] = a[i] < b[i] ? a[i] : b[i];
}
inline void Max3(const float* a, const float* b, float* out) {
    for (int i = 0; i < 3; ++i) out[i] = a[i] > b[i] ? a[i] : b[i];
}

inline constexpr int32_t kViewLineWorkPoints = 6;

inline void Assign3(float* out, const Vec3& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

class ViewLineDrawer : public PreviewEdgeDrawer {
public:
    // The segment between entries i and j of the context's eye-space
    // vertices, clipped at the near plane. Indices past the transformed
    // vertices draw nothing.
    void DrawSegment(uint32_t i, uint32_t j) override;
    // A renderer that is not a render context counts as none.
    void SetRenderer(PreviewRenderer* renderer) override;
    PreviewRenderer* GetRenderer() const override;
    void SetLineColor(const Vec3& rgb) override { Assign3(colour, rgb); }
    Vec3 GetLineColor() const override { return {colour[0], colour[1], colour[2]}; }
    void SetStyle(int32_t newStyle) override { style = newStyle; }
    int32_t GetStyle() const override { return style; }
    void SetLineScale(const Vec3& s) override { Assign3(scale, s); }
    Vec3 GetLineScale() const override { return {scale[0], scale[1], scale[2]}; }
    // a and b are eye-space points when clip is set, screen points (x, y in
    // pixels, z the depth-buffer depth) otherwise. Style 0 sets the line
    // colour first, even when nothing is drawn.
    void DrawClippedSegment(const float* a, const float* b, bool clip);
    // The decorated styles between two screen points.
    void DrawStyledSegment(const float* a, const float* b, const float* rgb, int32_t decoration);

    float offset[2] = {};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    float colour[3] = {};
    int32_t style = 0;
    RenderContext* renderContext = nullptr;
    RasterPoint workPoints[kViewLineWorkPoints];
    uint32_t indexList[kViewLineWorkPoints] = {0, 1, 2, 3, 4, 5};
};
