// Shade coordinates of the shade-table kinds: each bound normal turned
// into the eye frame, its x and -y mapped from -1..1 to 0..1, so that a
// normal facing the viewer picks the centre of the shade image. With a
// reflection depth factor the coordinates are made per corner while
// drawing (ComputeReflectionCoordinates); here that is only prepared.
#include "render/context/RenderContext.h"
#include "render/pipeline/ShadingTables.h"
#include "render/pipeline/VertexShading.h"

void NormalizeTransformColumns(const float* source, float* destination) {
    float columns[3][3];
    for (int32_t c = 0; c < 3; ++c) {
        const float column[3] = {source[c], source[3 + c], source[6 + c]};
        const float r = InverseLength(Dot3(column, column));
        for (int32_t row = 0; row < 3; ++row) columns[c][row] = column[row] * r;
    }
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t row = 0; row < 3; ++row) destination[3 * row + c] = columns[c][row];
}

void RenderContext::ComputeShadeCoords(const Matrix4& matrix) {
    const float* m = matrix.m;
    // An affine matrix gives its x, y and z columns, a projection its x, y
    // and w columns.
    const bool affine = m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f;
    const int32_t last = affine ? 2 : 3;
    Transform34 t;
    for (int32_t r = 0; r < 4; ++r) {
        t.m[3 * r] = m[4 * r];
        t.m[3 * r + 1] = m[4 * r + 1];
        t.m[3 * r + 2] = m[4 * r + last];
    }
    ComputeShadeCoords34(t);
}

bool RenderContext::ComputeShadeCoords34(const Transform34& transform) {
    if (vertexArrays.normalSource.count > 0 && !vertexArrays.normalSource.data) return false;
    if (!ReserveVertices(vertexArrays.vertexSource.count, vertexArrays.normalSource.count,
                         vertexArrays.colorSource.count, vertexArrays.texCoordSource.count))
        return false;
    if (transformState.reflectionDepth != 0.0f) {
        // Without the sphere-map table there are no reflection coordinates.
        if (BuildHalfVectorScaleTable() != 0) return false;
        NormalizeTransformColumns(transformState.storedTransform, transformState.storedTransform);
        return true;
    }
    float axes[3][3];
    float lengths[3];
    float reciprocals[3];
    for (int32_t row = 0; row < 3; ++row) {
        const float* axis = transform.m + 3 * row;
        lengths[row] = AxisLength(axis, &reciprocals[row]);
        for (int32_t c = 0; c < 3; ++c) axes[row][c] = axis[c];
    }
    const bool uniform = !NonUniformAxes(lengths);
    for (int32_t row = 0; row < 3; ++row) {
        // A uniform scale folds the normalisation and the half into the
        // axes: six multiplications a normal.
        if (uniform)
            for (float& a : axes[row]) a *= 0.5f * reciprocals[row];
        axes[row][1] = -axes[row][1];
    }
    const uint32_t* mantissas = uniform ? nullptr : InvSqrtMantissas();
    auto* out = static_cast<float*>(vertexArrays.currentStore->arrays.second->data);
    const float(&a)[3] = axes[0];
    const float(&b)[3] = axes[1];
    const float(&c)[3] = axes[2];
    for (int32_t i = 0; i < vertexArrays.normalSource.count; ++i) {
        const float* n = vertexArrays.normalSource.data + static_cast<ptrdiff_t>(i) * vertexArrays.normalSource.stride;
        const float x = a[0] * n[0] + b[0] * n[1] + c[0] * n[2];
        const float y = a[1] * n[0] + b[1] * n[1] + c[1] * n[2];
        float* uv = out + 2 * static_cast<ptrdiff_t>(i);
        if (uniform) {
            uv[0] = x + 0.5f;
            uv[1] = y + 0.5f;
            continue;
        }
        const float z = a[2] * n[0] + b[2] * n[1] + c[2] * n[2];
        const float d = x * x + y * y + z * z;
        const float s = d > 0.0f ? 0.5f * TableInvSqrt(d, mantissas) : 0.0f;
        uv[0] = s * x + 0.5f;
        uv[1] = s * y + 0.5f;
    }
    SyncPipelineVector(PipelineVector());
    return true;
}
