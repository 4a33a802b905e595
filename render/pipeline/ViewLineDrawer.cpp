/*
 * Turns a segment into screen geometry in steps: DrawSegment picks two eye-space vertices,
 * DrawClippedSegment cuts and projects them, and DrawStyledSegment builds corners around the
 * result. Plain lines leave this path after projection and go to the line rasteriser. The corners
 * live in workPoints, which each decorated draw overwrites, and indexList gives the order in which
 * the filled shapes join them. The public fields are read at the time of the call, so they must be
 * set before drawing.
 */
#include "render/pipeline/ViewLineDrawer.h"

#include <cmath>

#include "render/context/RenderContext.h"
#include "render/pipeline/DrawPipeline.h"
#include "render/raster/VectorLerp.h"

namespace {

// Shape size factors of the decorated styles.
constexpr float kBandSize = 0.85f;     // styles 1 and 3
constexpr float kArrowSize = 1.0f;     // style 2
constexpr float kHexagonSize = 0.45f;  // every other style

RasterPoint ShiftedPoint(const float* p, float dx, float dy) { return {p[0] + dx, p[1] + dy, p[2]}; }

}  // namespace

void ViewLineDrawer::DrawSegment(uint32_t i, uint32_t j) {
    RenderContext* rc = renderContext;
    if (!rc) return;
    const GrowArray* eye = rc->vertexArrays.currentStore ? rc->vertexArrays.currentStore->arrays.eye : nullptr;
    const float* vertices = rc->GetEyeVertices();
    if (!eye || !vertices || !rc->vertexArrays.arraysReady) return;
    // A negative count becomes 0 before the cast, which would otherwise turn -1 into 4294967295.
    // The smaller of the two counts is the limit, so with 8 source vertices and 6 eye entries
    // index 6 draws nothing.
    const uint32_t bound =
        static_cast<uint32_t>(rc->vertexArrays.vertexSource.count > 0 ? rc->vertexArrays.vertexSource.count : 0);
    const uint32_t count = bound < eye->count ? bound : eye->count;
    if (i >= count || j >= count) return;
    DrawClippedSegment(vertices + size_t{i} * 3, vertices + size_t{j} * 3, true);
}

void ViewLineDrawer::DrawClippedSegment(const float* a, const float* b, bool clip) {
    RenderContext* rc = renderContext;
    if (!rc || !a || !b) return;
    LineRasterizer* lines = rc->GetLineRasterizer();
    if (style == 0) lines->SetColor(colour);
    float pa[3] = {a[0], a[1], a[2]};
    float pb[3] = {b[0], b[1], b[2]};
    if (clip) {
        const float nearDepth = rc->GetDepthUnit();
        // Both ends on or behind the plane: nothing, even when both lie on
        // it. One end on it and the other in front: the whole segment.
        if (a[2] <= nearDepth && b[2] <= nearDepth) return;
        float ea[3] = {a[0], a[1], a[2]};
        float eb[3] = {b[0], b[1], b[2]};
        if (a[2] < nearDepth || b[2] < nearDepth) {
            // Here one end is behind the plane and the other in front, so the divisor is not zero.
            // With nearDepth 1, a at depth 3 and b at 0, t is (1 - 3) / (0 - 3) = 2/3 and eb lands
            // at depth 1.
            const float t = (nearDepth - a[2]) / (b[2] - a[2]);
            LerpVector(b, a[2] <= nearDepth ? ea : eb, a, t);  // a + (b - a) x t
        }
        rc->ProjectPointOffset(ea, offset[0], offset[1], pa);
        rc->ProjectPointOffset(eb, offset[0], offset[1], pb);
    }
    if (style == 0)
        lines->DrawLine(pa, pb);
    else
        DrawStyledSegment(pa, pb, colour, style);
}

void ViewLineDrawer::DrawStyledSegment(const float* a, const float* b, const float* rgb, int32_t decoration) {
    RenderContext* rc = renderContext;
    if (!rc || !a || !b || !rgb) return;
    const float dx = a[0] - b[0], dy = a[1] - b[1];
    const float length = std::sqrt(dx * dx + dy * dy);
    // The negated test also catches a NaN length, which a plain <= 0 would let through to the
    // divisions.
    if (!(length > 0.0f) || !std::isfinite(length)) return;
    const float nx = dx / length, ny = dy / length;
    const bool band = decoration == 1 || decoration == 3;
    const float k = band ? kBandSize : decoration == 2 ? kArrowSize : kHexagonSize;
    const float w[3] = {k * scale[0], k * scale[1], k * scale[2]};
    const float along[2] = {nx * w[0], ny * w[1]};
    const float across[2] = {-ny * w[1], nx * w[0]};
    int32_t count = 4;
    RasterPoint* p = workPoints;
    if (band) {
        // a - half and b + half are both the midpoint, while b - half and a + half lie half a
        // length beyond the ends. For a (10, 0), b (0, 0) and scale 1 the corners are (5, -0.85),
        // (-5, 0.85), (5, 0.85) and (15, -0.85).
        const float half[2] = {dx / 2.0f, dy / 2.0f};
        p[0] = ShiftedPoint(a, -across[0] - half[0], -across[1] - half[1]);
        p[1] = ShiftedPoint(b, across[0] - half[0], across[1] - half[1]);
        p[2] = ShiftedPoint(b, across[0] + half[0], across[1] + half[1]);
        p[3] = ShiftedPoint(a, -across[0] + half[0], -across[1] + half[1]);
    } else if (decoration == 2) {
        const float arrow[2] = {2.0f * along[0] * scale[0], 2.0f * along[1] * scale[1]};
        p[0] = ShiftedPoint(a, across[0], across[1]);
        p[1] = ShiftedPoint(b, across[0] + arrow[0], across[1] + arrow[1]);
        p[2] = ShiftedPoint(b, -across[0], -across[1]);
        p[3] = ShiftedPoint(a, -across[0] + arrow[0], -across[1] + arrow[1]);
    } else {
        // Corners 1 and 4 are the tips, pushed out past a and b along the line. With a (10, 0), b
        // (0, 0) and scale 1 they are at x = 10.45 and -0.45.
        count = 6;
        p[0] = ShiftedPoint(a, -across[0], -across[1]);
        p[1] = ShiftedPoint(a, along[0], along[1]);
        p[2] = ShiftedPoint(a, across[0], across[1]);
        p[3] = ShiftedPoint(b, across[0], across[1]);
        p[4] = ShiftedPoint(b, -along[0], -along[1]);
        p[5] = ShiftedPoint(b, -across[0], -across[1]);
    }
    if (decoration == 3) {
        LineRasterizer* lines = rc->GetLineRasterizer();
        lines->SetColorPacked(PackFlatColor(rgb, 32));
        const auto line = [&](const RasterPoint& from, const RasterPoint& to) {
            const float f[3] = {from.x, from.y, from.z};
            const float t[3] = {to.x, to.y, to.z};
            lines->DrawLine(f, t);
        };
        line(p[0], p[2]);
        line(p[1], p[3]);
        return;
    }
    for (int32_t corner = 0; corner < count; ++corner)
        if (indexList[corner] >= static_cast<uint32_t>(kViewLineWorkPoints)) return;
    rc->drawers.flatRasterizer.DrawPolygon(workPoints, indexList, count, PackFlatColor(rgb, rc->GetDepth()));
}

void ViewLineDrawer::SetRenderer(PreviewRenderer* renderer) { renderContext = dynamic_cast<RenderContext*>(renderer); }

PreviewRenderer* ViewLineDrawer::GetRenderer() const { return renderContext; }
