// The face-culled bits of triangle lists: one bit a face from the face
// index base, set when the face was culled.
#include "engine/math/Vec3.h"
#include "render/context/RenderContext.h"

namespace {

// The bit count base + faces, false when it does not fit 32 bits.
bool FaceBitCount(int32_t base, int32_t faces, int32_t* count) {
    const int64_t total = int64_t{base} + faces;
    if (base < 0 || faces < 0 || total > INT32_MAX) return false;
    *count = static_cast<int32_t>(total);
    return true;
}

}  // namespace

bool RenderContext::BeginFaces(int32_t count) {
    int32_t bits = 0;
    if (!FaceBitCount(faces.faceIndexBase, count, &bits) || !faces.faceCullBits.Resize(bits)) return false;
    FillBitRange(faces.faceCullBits, faces.faceIndexBase, raster.cullingOff == 0);
    return true;
}

int32_t RenderContext::ClassifyTriangleFacing(const uint32_t* indices, int32_t count) {
    const int32_t triangles = count > 0 ? count / 3 : 0;
    int32_t bits = 0;
    if (!FaceBitCount(faces.faceIndexBase, triangles, &bits) || !faces.faceCullBits.Resize(bits)) return 0;
    FillBitRange(faces.faceCullBits, faces.faceIndexBase, false);
    if (!indices || triangles == 0) return 1;
    const DrawPipeline& pipeline = *GetActivePipeline(-1);
    const float* eye = vertexArrays.boundArrays.eyeVertices;
    for (int32_t t = 0; t < triangles; ++t) {
        const uint32_t* v = indices + 3 * t;
        bool back;
        if (!transformState.nearClipping) {
            back = !pipeline.FacesViewer(v[0], v[1], v[2], raster.cullOrientation);
        } else {
            // s = a . ((b - a) x (c - b)) with the eye at the origin.
            const float* a = eye + 3 * static_cast<size_t>(v[0]);
            const float* b = eye + 3 * static_cast<size_t>(v[1]);
            const float* c = eye + 3 * static_cast<size_t>(v[2]);
            const float ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const float bc[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
            const float cross[3] = {ab[1] * bc[2] - ab[2] * bc[1], ab[2] * bc[0] - ab[0] * bc[2],
                                    ab[0] * bc[1] - ab[1] * bc[0]};
            const float s = a[0] * cross[0] + a[1] * cross[1] + a[2] * cross[2];
            back = (s <= 0.0f) != (raster.cullOrientation != 0);
        }
        if (back) faces.faceCullBits.Set(faces.faceIndexBase + t, true);
    }
    return 1;
}
