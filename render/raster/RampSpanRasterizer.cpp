/*
 * Draws polygons whose shade follows one interpolated intensity. DrawPolygon hands DrawWithPlanes
 * a callback that derives the depth and intensity planes from the first three vertices, and
 * DrawSpans then supplies the span that reads them. DrawPolygonFan repeats this per triangle,
 * replacing the planes each time.
 */
#include "render/raster/RampSpanRasterizer.h"

#include "render/raster/GradientPlane.h"
#include "render/raster/RampSpans.h"

void RampSpanRasterizer::ChooseSpans() {
    // A non-zero answer from the hook ends the choice, and currentSpan is left as the hook left
    // it.
    if (chooseHook && chooseHook(this) != 0) return;
    currentSpan = RampSpanFor(target.depth, depthBuffer != nullptr);
}

int32_t RampSpanRasterizer::DrawSpans(uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow) {
    // The span is looked up on each call, so a changed target depth or depth buffer takes effect
    // without ChooseSpans; the hook is not asked here.
    return RampSpanFor(target.depth, depthBuffer != nullptr)(this, edgeA, edgeB, firstRow, endRow);
}

void RampSpanRasterizer::SetupIntensityGradients(const RasterPoint& p0, const RasterPoint& p1,
                                                 const RasterPoint& p2, float i0, float i1, float i2) {
    const PlaneSolver plane(p0, p1, p2);
    const OriginOffset o = SetOriginAndDepth(*this, plane, p0, p1, p2);
    // The differences are taken against the third vertex, but the origin value below starts from
    // the first. With a zero offset, i0 = 0.5 gives 2^24, which is ramp index 256.
    const double a0 = double{i0} - i2, a1 = double{i1} - i2;
    const double perX = plane.PerX(a0, a1), perY = plane.PerY(a0, a1);
    dIdxF = static_cast<float>(perX);
    dIdyF = static_cast<float>(perY);
    dIdx = ToFixed(perX * kChannelOne);
    dIdy = ToFixed(perY * kChannelOne);
    originI = ToFixed((i0 + o.fx * perX + o.fy * perY) * kChannelOne);
}

void RampSpanRasterizer::DrawPolygon(const RasterPoint* positions, const float* intensities,
                                     const uint32_t* indices, const uint32_t* intensityIndices, int32_t n) {
    if (!intensities) return;
    const uint32_t* ii = intensityIndices ? intensityIndices : indices;
    DrawWithPlanes(
        positions, indices, n,
        [&] {
            SetupIntensityGradients(positions[indices[0]], positions[indices[1]], positions[indices[2]],
                                    intensities[ii[0]], intensities[ii[1]], intensities[ii[2]]);
        },
        true);
}

void RampSpanRasterizer::DrawPolygonFan(const RasterPoint* positions, const float* intensities,
                                        const uint32_t* indices, const uint32_t* intensityIndices, int32_t n) {
    if (!positions || !intensities || !indices || n < 3) return;
    for (int32_t k = 2; k < n; ++k) {
        const uint32_t triangle[3] = {indices[0], indices[k - 1], indices[k]};
        // Intensity indices are fanned in the same pattern as positions, so each corner keeps its
        // own intensity.
        if (intensityIndices) {
            const uint32_t intensityTriangle[3] = {intensityIndices[0], intensityIndices[k - 1], intensityIndices[k]};
            DrawPolygon(positions, intensities, triangle, intensityTriangle, 3);
        } else {
            DrawPolygon(positions, intensities, triangle, nullptr, 3);
        }
    }
}
