// The vertex transform: object matrices with the viewport folded in, the
// vertex loop into eye space and onto the screen, single points and the
// screen bounds of boxes.
#include <limits>

#include "render/context/RenderContext.h"

namespace {

// Depth scales below this are raised to it.
constexpr float kMinDepthScale = 1.0f / 32.0f;
// Added to the depth translation of a parallel projection.
constexpr float kParallelDepthBias = 0.000001f;

// The three box neighbours of each corner of MakeBoxCorners.
constexpr int32_t kBoxNeighbours[8][3] = {{1, 4, 3}, {2, 0, 5}, {3, 1, 6}, {2, 0, 7},
                                          {5, 7, 0}, {4, 6, 1}, {7, 2, 5}, {6, 4, 3}};

// A matrix whose w column is (0, 0, 0, w) projects without perspective.
bool IsParallelMatrix(const Matrix4& m) { return m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f; }

// The 12 floats as a 4x4 matrix: under a parallel projection the depth
// column is the third input column; otherwise the third input column
// becomes the w column and the depth column is the constant 1.
Matrix4 ExpandTransform34(const Transform34& transform, bool parallel) {
    const float* t = transform.m;
    if (parallel)
        return Matrix4{{t[0], t[1], t[2], 0, t[3], t[4], t[5], 0, t[6], t[7], t[8], 0, t[9], t[10], t[11], 1}};
    return Matrix4{{t[0], t[1], 0, t[2], t[3], t[4], 0, t[5], t[6], t[7], 0, t[8], t[9], t[10], 1, t[11]}};
}

// The vertex loop over the folded coefficients c[row][column]; Parallel
// takes depth from column 2 and divides nothing, otherwise column 3 is w.
//
// Everything here is float arithmetic, which on x86-64 (SSE) rounds every
// operation to the 24-bit mantissa that single-precision vertex loops ask
// for, so no precision control word is set or restored. Each sum is formed
// left to right in the order written, which fixes the bits of the results.
template <bool Parallel>
bool TransformLoop(const float (&c)[4][4], float nearDistance, const float* source, int32_t stride, float* eye,
                   float* projected, float* floats, int32_t n, bool keepLastEyeOnly, float unshaded) {
    constexpr int32_t kDepth = Parallel ? 2 : 3;
    bool all = true;
    float* eyeOut = eye;
    for (int32_t i = 0; i < n; ++i) {
        const float x = source[0], y = source[1], z = source[2];
        const float ex = x * c[0][0] + y * c[1][0] + z * c[2][0] + c[3][0];
        const float ey = x * c[0][1] + y * c[1][1] + z * c[2][1] + c[3][1];
        const float depth = x * c[0][kDepth] + y * c[1][kDepth] + z * c[2][kDepth] + c[3][kDepth];
        eyeOut[0] = ex;
        eyeOut[1] = ey;
        eyeOut[2] = depth;
        const float q = 1.0f / depth;
        if constexpr (Parallel) {
            projected[0] = ex;
            projected[1] = ey;
        } else {
            projected[0] = ex * q;
            projected[1] = ey * q;
        }
        projected[2] = q;
        all = all && depth >= nearDistance;
        floats[i] = unshaded;
        source += stride;
        projected += 3;
        if (!keepLastEyeOnly) eyeOut += 3;
    }
    return all;
}

}  // namespace

void RenderContext::SetDepthScale(float scale) {
    transformState.depthScale = scale >= kMinDepthScale ? scale : kMinDepthScale;  // NaN too
    transformState.depthScaleInv = 1.0f / transformState.depthScale;
}

float RenderContext::ReciprocalScaledDepth(float z) const {
    const float scaled = z * transformState.depthScaleInv;
    return scaled == 0.0f ? 0.0f : 1.0f / scaled;
}

void RenderContext::SetViewportScale(const float* scale) {
    if (!scale) return;
    for (int32_t i = 0; i < 3; ++i) transformState.viewportScale[i] = scale[i];
}

void RenderContext::SetViewportOffset(const float* offset) {
    if (!offset) return;
    for (int32_t i = 0; i < 3; ++i) transformState.viewportOffset[i] = offset[i];
}

bool RenderContext::TransformVertices(const Matrix4& m, const Vec3& scale, const Vec3& offset, const float* source,
                                      int32_t stride, float* eye, float* projected, float* floats, int32_t n,
                                      bool keepLastEyeOnly) const {
    float c[4][4] = {};
    for (int32_t r = 0; r < 4; ++r) {
        c[r][0] = m[4 * r] * scale.x;
        c[r][1] = m[4 * r + 1] * scale.y;
        c[r][3] = m[4 * r + 3] * scale.z;
    }
    if (c[0][3] == 0.0f && c[1][3] == 0.0f && c[2][3] == 0.0f) {
        c[3][0] += offset.x;
        c[3][1] += offset.y;
        for (int32_t r = 0; r < 3; ++r) c[r][2] = m[4 * r + 2] * scale.z;
        c[3][2] = m[14] * scale.z + kParallelDepthBias;
        return TransformLoop<true>(c, transformState.depthUnit, source, stride, eye, projected, floats, n,
                                   keepLastEyeOnly, kUnshadedFloat);
    }
    // The screen offset folds into x and y through w: (X + O w) / w.
    for (int32_t r = 0; r < 4; ++r) {
        c[r][0] += offset.x * c[r][3];
        c[r][1] += offset.y * c[r][3];
    }
    return TransformLoop<false>(c, transformState.depthUnit, source, stride, eye, projected, floats, n, keepLastEyeOnly,
                                kUnshadedFloat);
}

bool RenderContext::ViewportCoefficients(const Matrix4& m, const Vec3& scale, const Vec3& offset, float zoom, Vec3& v,
                                         Vec3& w) const {
    v = Vec3{scale.x * transformState.viewportScale[0], scale.y * transformState.viewportScale[1],
             scale.z * transformState.viewportScale[2]};
    w = Vec3{offset.x + transformState.viewportOffset[0] + buffers.sampleShift[0],
             offset.y + transformState.viewportOffset[1] + buffers.sampleShift[1],
             offset.z + transformState.viewportOffset[2] + buffers.sampleShift[2]};
    v.x *= zoom;
    v.y *= zoom;
    w.x *= zoom;
    w.y *= zoom;
    const bool parallel = IsParallelMatrix(m);
    if (!parallel) {
        // x, y and w alike: the screen position is unchanged, the
        // reciprocal depth scaled.
        v.x *= transformState.depthScaleInv;
        v.y *= transformState.depthScaleInv;
    }
    v.z *= transformState.depthScaleInv;
    return parallel;
}

bool RenderContext::SetObjectTransform(const Matrix4& m, const Vec3& scale, const Vec3& offset, bool keepLastEyeOnly) {
    raster.softwareKind = GetKind() == kSoftwareRendererKind ? 1 : 0;
    if (vertexArrays.vertexSource.count > 0 && !vertexArrays.vertexSource.data) {
        vertexArrays.arraysReady = 0;  // nothing to transform the bound count from
        return false;
    }
    if (!ReserveVertices(vertexArrays.vertexSource.count, vertexArrays.normalSource.count,
                         vertexArrays.colorSource.count, vertexArrays.texCoordSource.count))
        return false;
    Vec3 v, w;
    const bool parallel = ViewportCoefficients(m, scale, offset, transformState.viewportZoom, v, w);
    transformState.parallelProjection = parallel ? 1 : 0;
    const int32_t lastColumn = parallel ? 2 : 3;
    for (int32_t r = 0; r < 4; ++r) {
        transformState.storedTransform[3 * r] = m[4 * r];
        transformState.storedTransform[3 * r + 1] = m[4 * r + 1];
        transformState.storedTransform[3 * r + 2] = m[4 * r + lastColumn];
    }
    const VertexArrayStore::Arrays& a = vertexArrays.currentStore->arrays;
    auto* floats = static_cast<float*>(a.floats->data);
    const bool all = TransformVertices(m, v, w, vertexArrays.vertexSource.data, vertexArrays.vertexSource.stride,
                                       static_cast<float*>(a.eye->data), static_cast<float*>(a.projected->data), floats,
                                       vertexArrays.vertexSource.count, keepLastEyeOnly);
    for (int32_t i = vertexArrays.vertexSource.count < 0 ? 0 : vertexArrays.vertexSource.count;
         i < vertexArrays.normalSource.count; ++i)
        floats[i] = kUnshadedFloat;
    transformState.nearClipping = all ? 0 : 1;
    SyncPipelineVector({0.0f, 0.0f, 0.0f});
    vertexArrays.arraysReady = 1;
    return true;
}

bool RenderContext::SetObjectTransform34(const Transform34& transform, const Vec3& scale, const Vec3& offset,
                                         bool keepLastEyeOnly) {
    const bool parallel = transformState.parallelProjection != 0;
    return SetObjectTransform(ExpandTransform34(transform, parallel), scale, offset, parallel && keepLastEyeOnly);
}

void RenderContext::ProjectPoint(const float* point, float* out) {
    if (transformState.parallelProjection) {
        out[0] = point[0];
        out[1] = point[1];
        out[2] = point[2] == 0.0f ? 0.0f : 1.0f / point[2];
        return;
    }
    const float q = 1.0f / point[2];
    out[0] = point[0] * q;
    out[1] = point[1] * q;
    out[2] = q;
}

void RenderContext::ProjectPointOffset(const float* point, float dx, float dy, float* out) {
    ProjectPoint(point, out);
    out[0] += dx;
    out[1] += dy;
}

bool RenderContext::ProjectBox(const Matrix4& m, const Vec3& scale, const Vec3& offset, const Vec3& boxMin,
                               const Vec3& boxMax, ScreenBox* out) {
    MakeBoxCorners(transformState.boxCorners, boxMin, boxMax);
    Vec3 v, w;
    const bool parallel = ViewportCoefficients(m, scale, offset, 1.0f, v, w);
    const float(&eye)[8][3] = transformState.boxOut1;
    const float(&projected)[8][3] = transformState.boxOut2;
    const bool all = TransformVertices(m, v, w, &transformState.boxCorners[0][0], 3, &transformState.boxOut1[0][0],
                                       &transformState.boxOut2[0][0], transformState.boxFloats, 8, false);
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    float low[3] = {kInfinity, kInfinity, kInfinity};
    float high[3] = {-kInfinity, -kInfinity, -kInfinity};
    const auto include = [&](const float* p) {
        for (int32_t i = 0; i < 3; ++i) {
            if (p[i] < low[i]) low[i] = p[i];
            if (p[i] > high[i]) high[i] = p[i];
        }
    };
    const float nearDistance = transformState.depthUnit;
    if (all) {
        for (const float* p : projected) include(p);
    } else {
        const uint8_t savedParallel = transformState.parallelProjection;
        transformState.parallelProjection = parallel ? 1 : 0;
        for (int32_t i = 0; i < 8; ++i) {
            const float zi = eye[i][2];
            if (zi >= nearDistance) {
                include(projected[i]);
                continue;
            }
            // Where the edges to the neighbours beyond the near distance
            // cross it.
            for (int32_t j : kBoxNeighbours[i]) {
                const float zj = eye[j][2];
                if (!(zj >= nearDistance)) continue;
                const float t = (nearDistance - zi) / (zj - zi);
                float crossing[3], p[3];
                for (int32_t k = 0; k < 3; ++k) crossing[k] = eye[i][k] + (eye[j][k] - eye[i][k]) * t;
                ProjectPointOffset(crossing, 0.0f, 0.0f, p);
                include(p);
            }
        }
        transformState.parallelProjection = savedParallel;
    }
    const float farthest = 1.0f / nearDistance;
    const bool visible = !(high[2] <= 0.0f || low[2] > farthest || (low[2] <= 0.0f && high[2] > farthest));
    if (out) {
        if (visible)
            out->Set(low[0], low[1], MinFloat(low[2], farthest), high[0], high[1], MinFloat(high[2], farthest));
        else
            out->SetPoint(0.0f, 0.0f, 0.0f);
    }
    return visible;
}

bool RenderContext::ProjectBox34(const Transform34& transform, const Vec3& scale, const Vec3& offset,
                                 const Vec3& boxMin, const Vec3& boxMax, ScreenBox* out) {
    return ProjectBox(ExpandTransform34(transform, transformState.parallelProjection != 0), scale, offset, boxMin,
                      boxMax, out);
}
