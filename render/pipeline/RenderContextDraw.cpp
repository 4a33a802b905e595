// The draw operations: primitives forwarded to the active pipeline, and
// screen lines and points through the line rasteriser.
#include "render/context/RenderContext.h"

namespace {

// A shade-level argument as the line rasteriser's count (0 to 256).
uint32_t ShadeLevelsOf(float level) {
    // The negated test sends NaN to 0 along with zero and negative levels. It must come before the
    // cast, because converting a negative or NaN float to an unsigned integer is undefined.
    if (!(level > 0.0f)) return 0;
    // The fraction is dropped, so 12.9 gives 12 levels. A level at or above the maximum, infinity
    // included, never reaches the cast.
    return level >= static_cast<float>(kMaxShadeLevels) ? kMaxShadeLevels : static_cast<uint32_t>(level);
}

}  // namespace

// The pipeline the next draw goes to, chosen anew on each call from the near-clipping state. It is
// null until the vertex arrays are ready, and the draws below turn that null into false instead of
// calling through it.
DrawPipeline* RenderContext::DrawingPipeline() {
    if (!vertexArrays.arraysReady) return nullptr;
    return transformState.nearClipping ? raster.activeClipping : raster.activeDirect;
}

// An indexed draw is its plain draw with the corner index arrays set around it. Both are set to
// null after the draw, whether it succeeded or not, so arrays set before the call are not
// restored. Mind the argument order: cornersB comes before cornersA.
#define VORIZ_INDEXED_DRAW(Indexed, Plain)                                                                   \
    bool RenderContext::Indexed(const uint32_t* indices, const uint32_t* cornersB, const uint32_t* cornersA, \
                                int32_t n, const float* colour) {                                            \
        SetCornerIndicesB(cornersB);                                                                         \
        SetCornerIndicesA(cornersA);                                                                         \
        const bool drawn = Plain(indices, n, colour);                                                        \
        SetCornerIndicesB(nullptr);                                                                          \
        SetCornerIndicesA(nullptr);                                                                          \
        return drawn;                                                                                        \
    }

VORIZ_INDEXED_DRAW(DrawPolygonIndexed, DrawPolygon)
VORIZ_INDEXED_DRAW(DrawTriangleListIndexed, DrawTriangleList)
VORIZ_INDEXED_DRAW(DrawQuadListIndexed, DrawQuadList)
VORIZ_INDEXED_DRAW(DrawTriangleStripIndexed, DrawTriangleStrip)
VORIZ_INDEXED_DRAW(DrawQuadStripIndexed, DrawQuadStrip)
VORIZ_INDEXED_DRAW(DrawTriangleFanIndexed, DrawTriangleFan)
VORIZ_INDEXED_DRAW(DrawPointsIndexed, DrawPoints)
VORIZ_INDEXED_DRAW(DrawLineStripIndexed, DrawLineStrip)
VORIZ_INDEXED_DRAW(DrawLinesIndexed, DrawLines)
#undef VORIZ_INDEXED_DRAW

bool RenderContext::DrawPolygon(const uint32_t* indices, int32_t n, const float* colour) {
    // With no pipeline the result is false and nothing is drawn; otherwise the result is the
    // pipeline's own. The draws below follow the same pattern.
    DrawPipeline* pipeline = DrawingPipeline();
    return pipeline && pipeline->DrawPolygon(indices, n, colour);
}

bool RenderContext::DrawTriangleList(const uint32_t* indices, int32_t count, const float* colour) {
    DrawPipeline* pipeline = DrawingPipeline();
    return pipeline && pipeline->DrawTriangleList(indices, count, colour);
}

bool RenderContext::DrawQuadList(const uint32_t* indices, int32_t count, const float* colour) {
    DrawPipeline* pipeline = DrawingPipeline();
    return pipeline && pipeline->DrawQuadList(indices, count, colour);
}

bool RenderContext::DrawTriangleStrip(const uint32_t* indices, int32_t count, const float* colour) {
    DrawPipeline* pipeline = DrawingPipeline();
    return pipeline && pipeline->DrawTriangleStrip(indices, count, colour);
}

bool RenderContext::DrawQuadStrip(const uint32_t* indices, int32_t count, const float* colour) {
    DrawPipeline* pipeline = DrawingPipeline();
    return pipeline && pipeline->DrawQuadStrip(indices, count, colour);
}

bool RenderContext::DrawTriangleFan(const uint32_t* indices, int32_t count, const float* colour) {
    DrawPipeline* pipeline = DrawingPipeline();
    return pipeline && pipeline->DrawTriangleFan(indices, count, colour);
}

bool RenderContext::DrawPoints(const uint32_t* indices, int32_t n, const float* colour) {
    DrawPipeline* pipeline = DrawingPipeline();
    return pipeline && pipeline->DrawPoints(indices, n, colour);
}

bool RenderContext::DrawLineStrip(const uint32_t* indices, int32_t n, const float* colour) {
    DrawPipeline* pipeline = DrawingPipeline();
    // The last argument separates the two line draws, which share one pipeline method: true joins
    // the points into a strip, and DrawLines below passes false.
    return pipeline && pipeline->DrawLines(indices, n, colour, true);
}

bool RenderContext::DrawLines(const uint32_t* indices, int32_t n, const float* colour) {
    DrawPipeline* pipeline = DrawingPipeline();
    return pipeline && pipeline->DrawLines(indices, n, colour, false);
}

// Goes straight to the active pipeline, so unlike the draws it does not look at arraysReady here.
void RenderContext::SetFaceNormals(const float* normals) { GetActivePipeline(-1)->faceNormals = normals; }

// Screen lines and points use neither a pipeline nor the vertex arrays. Colour and shade levels
// are state of the one line rasteriser, so they have to be set before the draw call, and each of
// these four methods sets both so that neither is left over from the previous primitive.
void RenderContext::DrawScreenLine(float x0, float y0, float x1, float y1, uint32_t colour, float level) {
    drawers.lineRasterizer.SetColorPacked(colour);
    drawers.lineRasterizer.SetShadeLevels(ShadeLevelsOf(level));
    drawers.lineRasterizer.DrawLine2D(x0, y0, x1, y1);
}

void RenderContext::DrawScreenLineRGB(float x0, float y0, float x1, float y1, const float* colour, float level) {
    drawers.lineRasterizer.SetColor(colour);
    drawers.lineRasterizer.SetShadeLevels(ShadeLevelsOf(level));
    drawers.lineRasterizer.DrawLine2D(x0, y0, x1, y1);
}

void RenderContext::DrawScreenPoint(float x, float y, uint32_t colour, float level) {
    drawers.lineRasterizer.SetColorPacked(colour);
    drawers.lineRasterizer.SetShadeLevels(ShadeLevelsOf(level));
    drawers.lineRasterizer.DrawPoint2D(x, y);
}

void RenderContext::DrawScreenPointRGB(float x, float y, const float* colour, float level) {
    drawers.lineRasterizer.SetColor(colour);
    drawers.lineRasterizer.SetShadeLevels(ShadeLevelsOf(level));
    drawers.lineRasterizer.DrawPoint2D(x, y);
}
