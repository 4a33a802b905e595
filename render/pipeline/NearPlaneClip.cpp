// The clipping family's polygon operation and the near-plane clip.
//
// The clip never writes past its 32-entry index lists or past the spare
// entries of the render context's arrays: a polygon whose clip would need
// more (a polygon of many corners, a concave one that crosses the near
// plane often) is drawn as the fan of triangles (0, k - 1, k), each clipped
// on its own (a triangle needs at most four corners, two of them new).
#include "render/context/RenderContext.h"
#include "render/pipeline/DrawPipeline.h"
#include "render/pipeline/NearPlaneScratch.h"
#include "render/pipeline/VertexShading.h"

namespace {

bool IsShadeTable(PipelineKind kind) {
    return kind == PipelineKind::ShadeTable || kind == PipelineKind::TexturedShadeTable;
}

}  // namespace

ClippingPipeline::ClippingPipeline() {
    clipsNearPlane = 1;
    for (uint32_t i = 0; i < static_cast<uint32_t>(kClipIndexCount); ++i) {
        clipVertices[i] = i;
        clipTexVertices[i] = i;
        clipShadePoints[i] = i;
    }
}

uint32_t ClippingPipeline::ClipMask() const {
    switch (kind) {
        case PipelineKind::Gouraud:
        case PipelineKind::Outline: return kClipPosition | kClipColour;
        case PipelineKind::Ramp:
        case PipelineKind::Toon:
        case PipelineKind::ShadeTable: return kClipPosition | kClipIntensity;
        case PipelineKind::TexturedShadeTable: return kClipPosition | kClipIntensity | kClipTexture;
        case PipelineKind::Textured:
            return context && context->raster.displayMode == kDrawLitTexture
                       ? kClipPosition | kClipColour | kClipTexture
                       : kClipPosition | kClipTexture;
        default: return kClipPosition;
    }
}

int32_t ClippingPipeline::ClipPolygonNearPlane(const uint32_t* indices, int32_t n, uint32_t mask) {
    if (!context || !indices || n < 3) return kClippedAway;
    RenderContext& rc = *context;
    const uint32_t* texCorners = rc.vertexArrays.cornerIndicesA;
    const uint32_t* shadeCorners = rc.vertexArrays.cornerIndicesB;
    const auto corner = [&](int32_t i) {
        const uint32_t v = indices[i];
        return CornerIndices{v, shadeCorners ? shadeCorners[i] : v, texCorners ? texCorners[i] : v};
    };
    const float near = NearDistance();
    const auto crosses = [near](float za, float zb) { return (za > near || zb > near) && (za < near || zb < near); };
    // First the size of the result, so that nothing is written when it
    // does not fit.
    int32_t kept = 0, created = 0;
    for (int32_t i = 0; i < n; ++i) {
        const float za = EyeDepth(indices[i]);
        const float zb = EyeDepth(indices[i + 1 == n ? 0 : i + 1]);
        if (za >= near) ++kept;
        if (crosses(za, zb)) ++created;
    }
    NearPlaneScratch scratch(rc, offsetVector, mask, IsShadeTable(kind) ? 1 : 0);
    if (kept + created > kClipIndexCount || created > scratch.Room()) return 0;
    int32_t k = 0;
    int32_t made = 0;
    const auto append = [&](const CornerIndices& c) {
        clipVertices[k] = c.vertex;
        clipShadePoints[k] = c.shadePoint;
        clipTexVertices[k] = c.texVertex;
        ++k;
    };
    for (int32_t i = 0; i < n; ++i) {
        const CornerIndices a = corner(i);
        const CornerIndices b = corner(i + 1 == n ? 0 : i + 1);
        const float za = EyeDepth(a.vertex);
        const float zb = EyeDepth(b.vertex);
        if (za >= near) append(a);
        if (!crosses(za, zb)) continue;
        const CornerIndices slot = scratch.Slot(made++);
        scratch.Write(a, b, (near - za) / (zb - za), slot);
        append(slot);
    }
    if (k < 3) return kClippedAway;
    if (!cullingOff && !FacesViewer(clipVertices[0], clipVertices[1], clipVertices[2], cullOrientation))
        return kClippedBackFacing;
    return k;
}

bool ClippingPipeline::DrawPolygon(const uint32_t* indices, int32_t n, const float* colour) {
    if (!CornersValid(indices, n)) return false;
    RenderContext& rc = *context;
    const float near = NearDistance();
    if (n == 3 || n == 4) {
        int32_t behind = 0;
        for (int32_t i = 0; i < n; ++i) behind += EyeDepth(indices[i]) < near ? 1 : 0;
        if (behind == n) return true;
        if (behind == 0) {
            if (!cullingOff && !FacesViewer(indices[0], indices[1], indices[2], cullOrientation)) return false;
            ShadeCorners(indices, n, colour);
            return Rasterize(indices, rc.vertexArrays.cornerIndicesB, rc.vertexArrays.cornerIndicesA, n, colour,
                             indices[0], true);
        }
    }
    ShadeCorners(indices, n, colour);
    if (kind == PipelineKind::VertexPoints) {
        const uint32_t* shading = rc.vertexArrays.cornerIndicesB;
        for (int32_t i = 0; i < n; ++i) {
            if (EyeDepth(indices[i]) < near) continue;
            lineRasterizer->SetColor(arrays.shadedColors + 3 * static_cast<size_t>(shading ? shading[i] : indices[i]));
            lineRasterizer->DrawPointByIndex(arrays.projected, indices[i]);
        }
        return true;
    }
    // The shade-table kinds take their corners' reflection coordinates
    // before the clip, which interpolates them into the new corners; those
    // keep them (their float is 0, as the clip writes it).
    if (IsShadeTable(kind) && reflection)
        ComputeReflectionCoordinates(context, indices, rc.vertexArrays.cornerIndicesB, n, reflectionDepth);
    return ClipAndDraw(indices, n, colour);
}

bool ClippingPipeline::ClipAndDraw(const uint32_t* indices, int32_t n, const float* colour) {
    const uint32_t mask = ClipMask();
    const int32_t corners = ClipPolygonNearPlane(indices, n, mask);
    if (corners > 0) return DrawClipped(corners, colour, indices[0]);
    if (corners < 0) return false;
    // Too large for the lists or the spare entries: the fan of triangles.
    RenderContext& rc = *context;
    const uint32_t* texCorners = rc.vertexArrays.cornerIndicesA;
    const uint32_t* shadeCorners = rc.vertexArrays.cornerIndicesB;
    bool drawn = false;
    for (int32_t k = 2; k < n; ++k) {
        const uint32_t triangle[3] = {indices[0], indices[k - 1], indices[k]};
        uint32_t tex[3] = {}, shade[3] = {};
        if (texCorners) tex[0] = texCorners[0], tex[1] = texCorners[k - 1], tex[2] = texCorners[k];
        if (shadeCorners) shade[0] = shadeCorners[0], shade[1] = shadeCorners[k - 1], shade[2] = shadeCorners[k];
        rc.vertexArrays.cornerIndicesA = texCorners ? tex : nullptr;
        rc.vertexArrays.cornerIndicesB = shadeCorners ? shade : nullptr;
        const int32_t part = ClipPolygonNearPlane(triangle, 3, mask);
        rc.vertexArrays.cornerIndicesA = texCorners;
        rc.vertexArrays.cornerIndicesB = shadeCorners;
        if (part > 0 && DrawClipped(part, colour, indices[0])) drawn = true;
    }
    return drawn;
}

bool ClippingPipeline::DrawClipped(int32_t corners, const float* colour, uint32_t flatVertex) {
    return Rasterize(clipVertices, clipShadePoints, clipTexVertices, corners, colour, flatVertex, true);
}
