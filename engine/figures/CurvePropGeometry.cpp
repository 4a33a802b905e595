#include "engine/figures/CurvePropGeometry.h"

namespace {

Vec3d Reflect(const Vec3d& end, const Vec3d& neighbour) {
    return Vec3d{2.0 * end.x - neighbour.x, 2.0 * end.y - neighbour.y, 2.0 * end.z - neighbour.z};
}

}  // namespace

void Vec3dLerp(const Vec3d& a, const Vec3d& b, double s, Vec3d* out) {
    *out = Vec3d{a.x * (1.0 - s) + b.x * s, a.y * (1.0 - s) + b.y * s, a.z * (1.0 - s) + b.z * s};
}

CurvePropGeometry::CurvePropGeometry(const StepArray<Vec3d>& source, CurveEndMode mode) {
    SetControlPoints(source, mode);
}

void CurvePropGeometry::SetControlPoints(const StepArray<Vec3d>& source, CurveEndMode mode) {
    const int32_t n = source.count;
    if (n < 2) return;
    controlPoints.count = 0;
    bool ok = true;
    auto add = [&](const Vec3d& p) { ok = ok && controlPoints.Append(p); };
    if (mode == CurveEndMode::Open) {
        add(Reflect(source[0], source[1]));
        for (int32_t i = 0; i < n; ++i) add(source[i]);
        add(Reflect(source[n - 1], source[n - 2]));
    } else if (mode == CurveEndMode::Closed) {
        add(source[n - 1]);
        for (int32_t i = 0; i < n; ++i) add(source[i]);
        add(source[0]);
        add(source[1]);
    } else {
        for (int32_t i = 0; i < n; ++i) add(source[i]);
    }
    if (!ok) controlPoints.count = 0;
}

void CurvePropGeometry::PointAt(int32_t segment, CurveSample* record) const {
    if (segment < 0 || segment >= SegmentCount()) return;
    const Vec3d* q = &controlPoints[segment];
    const double t = record->t;
    Vec3d a, b, c, d, e, point;
    Vec3dLerp(q[0], q[1], t + 1.0, &a);
    Vec3dLerp(q[1], q[2], t, &b);
    Vec3dLerp(q[2], q[3], t - 1.0, &c);
    Vec3dLerp(a, b, (t + 1.0) * 0.5, &d);
    Vec3dLerp(b, c, t * 0.5, &e);
    Vec3dLerp(d, e, t, &point);
    record->x = point.x;
    record->y = point.y;
    record->z = point.z;
}

void CurvePropGeometry::TangentAt(int32_t segment, CurveSample* record) const {
    if (segment < 0 || segment >= SegmentCount()) return;
    const Vec3d* q = &controlPoints[segment];
    const double t = record->t;
    const double w0 = 0.5 * (4.0 * t - 3.0 * t * t - 1.0);
    const double w1 = 0.5 * (9.0 * t * t - 10.0 * t);
    const double w2 = 0.5 * (8.0 * t - 9.0 * t * t + 1.0);
    const double w3 = 0.5 * (3.0 * t * t - 2.0 * t);
    record->x = w0 * q[0].x + w1 * q[1].x + w2 * q[2].x + w3 * q[3].x;
    record->y = w0 * q[0].y + w1 * q[1].y + w2 * q[2].y + w3 * q[3].y;
    record->z = w0 * q[0].z + w1 * q[1].z + w2 * q[2].z + w3 * q[3].z;
}
