// The light transform: the lights' directions and positions brought into
// the frame of the object being drawn, with the axis scales that vertex
// shading corrects its normals and positions by; and the view direction of
// the specular term.
#include "render/context/RenderContext.h"
#include "render/pipeline/ShadingTables.h"

// Scales the first three columns by their reciprocal lengths and keeps lengths and reciprocals for
// vertex shading: Corrected multiplies normals by the lengths, Shade multiplies positions by the
// reciprocals. The fourth column is copied unchanged.
void RenderContext::NormalizeMatrixAxes(const Matrix4& matrix, Matrix4& out) {
    const Matrix4 m = matrix;  // out may be matrix
    out = m;
    for (int32_t c = 0; c < 3; ++c) {
        const float column[3] = {m[c], m[4 + c], m[8 + c]};
        float r = 0.0f;
        transformState.axisLengths[c] = AxisLength(column, &r);
        transformState.axisReciprocals[c] = r;
        for (int32_t row = 0; row < 3; ++row) out[4 * row + c] = m[4 * row + c] * r;
        // The translation takes its column's factor too, so that light positions end up in the
        // frame of the scaled vertex positions: with a reciprocal of 0.5, a translation of 6
        // becomes 3.
        out[12 + c] = m[12 + c] * r;
    }
    transformState.nonUniform = NonUniformAxes(transformState.axisLengths) ? 1 : 0;
}

// Works on rows of three where the matrix version works on columns; entry 9 + row of the
// translation takes the factor of that row.
void RenderContext::NormalizeTransform34Axes(const Transform34& transform, Transform34& out) {
    const Transform34 t = transform;  // out may be transform
    out = t;
    for (int32_t row = 0; row < 3; ++row) {
        const float* axis = t.m + 3 * row;
        float r = 0.0f;
        transformState.axisLengths[row] = AxisLength(axis, &r);
        transformState.axisReciprocals[row] = r;
        for (int32_t c = 0; c < 3; ++c) out.m[3 * row + c] = axis[c] * r;
        out.m[9 + row] = t.m[9 + row] * r;
    }
    transformState.nonUniform = NonUniformAxes(transformState.axisLengths) ? 1 : 0;
}

// Reads direction and position and writes only objectDirection and objectPosition, so it can run
// again for each object without errors adding up. Lights that are off are turned as well.
void RenderContext::TransformLights(const float* r0, const float* r1, const float* r2, const float* translation) {
    auto* all = static_cast<RenderLight*>(shading.lights.data);
    for (uint32_t i = 0; i < shading.lights.count; ++i) {
        RenderLight& light = all[i];
        const float* d = light.direction;
        float turned[3];
        for (int32_t c = 0; c < 3; ++c) turned[c] = d[0] * r0[c] + d[1] * r1[c] + d[2] * r2[c];
        // The source direction need not be a unit vector (Reset leaves 1, 1, -1), so the turned
        // one is scaled here.
        const float r = InverseLength(Dot3(turned, turned));
        for (int32_t c = 0; c < 3; ++c) light.objectDirection[c] = turned[c] * r;
        if (light.type != kLightPoint && light.type != kLightSpot) continue;
        const float* p = light.position;
        for (int32_t c = 0; c < 3; ++c)
            light.objectPosition[c] = p[0] * r0[c] + p[1] * r1[c] + p[2] * r2[c] + translation[c];
    }
}

// Has to run again after a light's direction or position changes, since the setters leave the
// object-frame copies as they were.
void RenderContext::SetLightTransform(const Matrix4& matrix) {
    Matrix4 normalized;
    NormalizeMatrixAxes(matrix, normalized);
    const float* m = normalized.m;
    TransformLights(m, m + 4, m + 8, m + 12);
}

void RenderContext::SetLightTransform34(const Transform34& transform) {
    Transform34 normalized;
    NormalizeTransform34Axes(transform, normalized);
    const float* m = normalized.m;
    TransformLights(m, m + 3, m + 6, m + 9);
}

void RenderContext::StoreViewDirection(float x, float y, float z, bool negate) {
    const float v[3] = {x, y, z};
    const float r = InverseLength(Dot3(v, v));
    // One signed factor both normalises and, on request, reverses the vector.
    const float f = negate ? -r : r;
    for (int32_t c = 0; c < 3; ++c) transformState.viewDirection[c] = v[c] * f;
}

void RenderContext::SetViewDirectionFromMatrix(const Matrix4& matrix, bool negate) {
    StoreViewDirection(matrix[8], matrix[9], matrix[10], negate);
}

void RenderContext::SetViewDirectionFromTransform34(const Transform34& transform, bool negate) {
    // (0, 0, 1) turned by the 3x3 part is its third row.
    StoreViewDirection(transform.m[6], transform.m[7], transform.m[8], negate);
}

// Unlike the two methods above, this stores the vector as given, without scaling it; null keeps
// the current direction.
void RenderContext::SetViewDirection(const float* direction) {
    if (!direction) return;
    for (int32_t c = 0; c < 3; ++c) transformState.viewDirection[c] = direction[c];
}
