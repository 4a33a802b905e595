/*
 * Copies settings from a render context into a pipeline's own fields, so a change in the context
 * reaches the pipeline only at the next CopyRenderState. The vertex arrays are taken as pointers,
 * not duplicated. Bind sets the kind and rasterisers separately, and CopyRenderState leaves those
 * alone.
 */
#include "render/DrawPipeline.h"

#include "render/RenderContext.h"

void DrawPipeline::CopyRenderState(RenderContext* renderContext, int32_t mode) {
    if (renderContext) context = renderContext;
    if (!context) return;
    const RenderContext& c = *context;
    const auto copyVector = [&] {
        for (int32_t i = 0; i < 3; ++i) offsetVector[i] = c.pipelineVector[i];
    };
    const auto copyReflection = [&] {
        reflectionDepth = c.reflectionDepth;
        // The comparison is exact: a factor of 0 turns reflection off, while 0.25 or a negative
        // factor gives 1.
        reflection = reflectionDepth != 0.0f ? 1 : 0;
    };
    switch (mode) {
    case kCopyAll:
        arrays = c.boundArrays;
        copyVector();
        cullingOff = c.cullingOff;
        cullOrientation = c.cullOrientation;
        copyReflection();
        currentFaceNormal = nullptr;
        break;
    case kCopyCulling:
        cullingOff = c.cullingOff;
        cullOrientation = c.cullOrientation;
        break;
    case kCopyVector:
        currentFaceNormal = nullptr;
        copyVector();
        // Only this pointer is refreshed; the colour, vertex and shading pointers keep what the
        // last kCopyAll stored.
        arrays.texCoords = c.boundArrays.texCoords;
        copyReflection();
        break;
    default:
        break;
    }
}

void DrawPipeline::SetColor(const float*) {}
bool DrawPipeline::DrawPolygon(const uint32_t*, int32_t, const float*) { return false; }
bool DrawPipeline::DrawTriangleList(const uint32_t*, int32_t, const float*) { return false; }
bool DrawPipeline::DrawQuadList(const uint32_t*, int32_t, const float*) { return false; }
bool DrawPipeline::DrawTriangleStrip(const uint32_t*, int32_t, const float*) { return false; }
bool DrawPipeline::DrawTriangleFan(const uint32_t*, int32_t, const float*) { return false; }
bool DrawPipeline::DrawQuadStrip(const uint32_t*, int32_t, const float*) { return false; }
bool DrawPipeline::DrawPoints(const uint32_t*, int32_t, const float*) { return false; }
bool DrawPipeline::DrawLines(const uint32_t*, int32_t, const float*, bool) { return false; }

void DrawPipeline::Bind(PipelineKind pipelineKind, LineRasterizer* line, SpanRasterizer* polygon,
                        SpanRasterizer* second) {
    kind = pipelineKind;
    lineRasterizer = line;
    polygonRasterizer = polygon;
    secondRasterizer = second;
    // Derived from the kind only here, so assigning kind directly would leave it stale.
    recorder = pipelineKind == PipelineKind::Recording ? 1 : 0;
}

// The lists start as identity indices: entry 5 holds 5 in all three.
ClippingPipeline::ClippingPipeline() {
    for (uint32_t i = 0; i < static_cast<uint32_t>(kClipIndexCount); ++i) {
        clipVertices[i] = i;
        clipTexVertices[i] = i;
        clipShadePoints[i] = i;
    }
}
