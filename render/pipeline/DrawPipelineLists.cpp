// The list operations of both pipeline families: triangle lists (with the
// render context's face-culled bits), quad lists, triangle strips, fans and
// quad strips broken into polygons. The corner arrays advance by the
// corners each primitive consumes and the current face normal by one
// normal per primitive; all are put back when the list ends.
#include "render/context/RenderContext.h"
#include "render/pipeline/DrawPipeline.h"

namespace {

// Saves the corner arrays and the current face normal of a list and puts
// them back at its end.
class ListCursor {
public:
    explicit ListCursor(DrawPipeline& pipeline)
        : pipeline_(pipeline),
          context_(*pipeline.context),
          cornersA_(context_.vertexArrays.cornerIndicesA),
          cornersB_(context_.vertexArrays.cornerIndicesB),
          faceNormal_(pipeline.currentFaceNormal) {
        pipeline.currentFaceNormal = pipeline.FaceNormal();
    }
    ListCursor(const ListCursor&) = delete;
    ListCursor& operator=(const ListCursor&) = delete;
    ~ListCursor() {
        context_.vertexArrays.cornerIndicesA = cornersA_;
        context_.vertexArrays.cornerIndicesB = cornersB_;
        pipeline_.currentFaceNormal = faceNormal_;
    }
    // After a primitive of corners entries.
    void Advance(int32_t corners) {
        if (context_.vertexArrays.cornerIndicesA) context_.vertexArrays.cornerIndicesA += corners;
        if (context_.vertexArrays.cornerIndicesB) context_.vertexArrays.cornerIndicesB += corners;
        if (pipeline_.currentFaceNormal) pipeline_.currentFaceNormal += 3;
    }
    void AdvanceFaceNormal() {
        if (pipeline_.currentFaceNormal) pipeline_.currentFaceNormal += 3;
    }

private:
    DrawPipeline& pipeline_;
    RenderContext& context_;
    const uint32_t* cornersA_;
    const uint32_t* cornersB_;
    const float* faceNormal_;
};

}  // namespace

bool DrawPipeline::DrawTriangleList(const uint32_t* indices, int32_t count, const float* colour) {
    if (!context || !indices || count < 3) return false;
    const int32_t triangles = count / 3;
    if (!context->BeginFaces(triangles)) return false;
    BitSet& bits = context->faces.faceCullBits;
    const int32_t base = context->faces.faceIndexBase;
    perPrimitiveColor = 0;
    SetColor(ColourOr(colour));
    {
        const DrawScope scope(*this, indices, 3 * triangles);
        ListCursor cursor(*this);
        for (int32_t t = 0; t < triangles; ++t) {
            if (ListPolygon(indices + 3 * t, 3, colour, cullOrientation)) bits.Set(base + t, false);
            cursor.Advance(3);
        }
    }
    perPrimitiveColor = 1;
    return true;
}

bool DrawPipeline::DrawQuadList(const uint32_t* indices, int32_t count, const float* colour) {
    if (!context || !indices) return false;
    const DrawScope scope(*this, indices, count / 4 * 4);
    ListCursor cursor(*this);
    for (int32_t q = 0; q < count / 4; ++q) {
        ListPolygon(indices + 4 * q, 4, colour, cullOrientation);
        cursor.Advance(4);
    }
    return true;
}

bool DrawPipeline::DrawTriangleStrip(const uint32_t* indices, int32_t count, const float* colour) {
    if (!context || !indices) return false;
    // The corner arrays advance by three a triangle, the indices by one:
    // the corners are checked per triangle against the call's limits.
    const DrawScope scope(*this, indices, 0);
    ListCursor cursor(*this);
    int32_t orientation = cullOrientation;
    for (int32_t i = 0; i + 2 < count; ++i) {
        ListPolygon(indices + i, 3, colour, orientation);
        orientation = orientation ? 0 : 1;
        cursor.Advance(3);
    }
    return true;
}

bool DrawPipeline::DrawTriangleFan(const uint32_t* indices, int32_t count, const float* colour) {
    if (!context || !indices) return false;
    const DrawScope scope(*this, indices, 0);
    ListCursor cursor(*this);
    for (int32_t i = 1; i + 1 < count; ++i) {
        const uint32_t triangle[3] = {indices[0], indices[i], indices[i + 1]};
        ListPolygon(triangle, 3, colour, cullOrientation);
        cursor.AdvanceFaceNormal();
    }
    return true;
}

bool DrawPipeline::DrawQuadStrip(const uint32_t* indices, int32_t count, const float* colour) {
    if (!context || !indices) return false;
    const DrawScope scope(*this, indices, 0);
    ListCursor cursor(*this);
    for (int32_t k = 0; k < (count - 2) / 2; ++k) {
        QuadStripPair(indices + 2 * k, indices + 2 * k + 1, colour);
        cursor.Advance(4);
    }
    return true;
}

bool DirectPipeline::ListPolygon(const uint32_t* indices, int32_t n, const float* colour, int32_t orientation) {
    if (!CornersValid(indices, n)) return false;
    if (!cullingOff && !FacesViewer(indices[0], indices[1], indices[2], orientation)) return false;
    RasterizeChecked(indices, n, colour);
    return true;
}

void DirectPipeline::QuadStripPair(const uint32_t* first, const uint32_t* second, const float* colour) {
    if (!CornersValid(first, 3)) return;
    if (!cullingOff && !FacesViewer(first[0], first[1], first[2], cullOrientation)) return;
    RasterizeChecked(first, 3, colour);
    RasterizePolygon(second, 3, colour);
}

bool ClippingPipeline::ListPolygon(const uint32_t* indices, int32_t n, const float* colour, int32_t orientation) {
    const int32_t saved = cullOrientation;
    cullOrientation = orientation;
    const bool drawn = DrawPolygon(indices, n, colour);
    cullOrientation = saved;
    return drawn;
}

void ClippingPipeline::QuadStripPair(const uint32_t* first, const uint32_t* second, const float* colour) {
    if (!DrawPolygon(first, 3, colour)) return;
    const int32_t saved = cullingOff;
    cullingOff = 1;
    DrawPolygon(second, 3, colour);
    cullingOff = saved;
}
