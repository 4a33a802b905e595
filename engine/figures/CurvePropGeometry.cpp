/*
 * Evaluates a smooth curve that passes through its inner control points, using four neighbouring
 * points for each segment. Resample or RefineAdaptive turns the control points into four parallel
 * lists: samples, tangents, curvatures and segment numbers. ComputeArcLengths then replaces the
 * curve parameter in each sample with the distance from the start, which EvaluateAtLength needs to
 * look up a position by length. Changing the control points does not refresh the lists, so
 * sampling and lengths must be redone in that order.
 */
#include "engine/figures/CurvePropGeometry.h"

#include <algorithm>
#include <cmath>

#include "platform/crt/CrtRand.h"

namespace {

// Mirrors neighbour through end: an end at 0 with its neighbour at 1 gives -1.
Vec3d Reflect(const Vec3d& end, const Vec3d& neighbour) {
    return Vec3d{2.0 * end.x - neighbour.x, 2.0 * end.y - neighbour.y, 2.0 * end.z - neighbour.z};
}

Vec3d SamplePoint(const CurveSample& s) { return Vec3d{s.x, s.y, s.z}; }

double PointDistance(const Vec3d& a, const Vec3d& b) {
    Vec3d d;
    Vec3dSub(a, b, &d);
    return Vec3dLength(d);
}

Vec3d CrossProduct(const Vec3d& a, const Vec3d& b) {
    return Vec3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double SquaredLength(const Vec3d& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

// Normalised in place; a zero vector stays as it is.
void NormalizeDirection(CurveSample* v) {
    const double length = Vec3dLength(SamplePoint(*v));
    if (length == 0.0) return;
    v->x /= length;
    v->y /= length;
    v->z /= length;
}

// Interpolation intervals shorter than this give their first point.
constexpr float kShortCurveInterval = 1e-6f;

}  // namespace

void Vec3dSub(const Vec3d& a, const Vec3d& b, Vec3d* out) { *out = Vec3d{a.x - b.x, a.y - b.y, a.z - b.z}; }

double Vec3dLength(const Vec3d& v) { return std::sqrt(SquaredLength(v)); }

// Squared distance from p to the endless line through a and b: the squared cross product over the
// squared chord. With p = (1, 2, 0), a = (0, 0, 0) and b = (4, 0, 0) it is 64 / 16 = 4. If a and b
// coincide, the distance to a is used.
double PointLineDistanceSq(const Vec3d& p, const Vec3d& a, const Vec3d& b) {
    Vec3d pa, ab;
    Vec3dSub(p, a, &pa);
    Vec3dSub(a, b, &ab);
    const double chord = SquaredLength(ab);
    if (chord == 0.0) return SquaredLength(pa);
    return SquaredLength(CrossProduct(pa, ab)) / chord;
}

void Vec3dLerp(const Vec3d& a, const Vec3d& b, double s, Vec3d* out) {
    *out = Vec3d{a.x * (1.0 - s) + b.x * s, a.y * (1.0 - s) + b.y * s, a.z * (1.0 - s) + b.z * s};
}

CurvePropGeometry::CurvePropGeometry(const StepArray<Vec3d>& source, CurveEndMode mode) {
    SetControlPoints(source, mode);
}

// Fewer than two points leave the path as it was. source must not be controlPoints itself, whose
// count is cleared before source is read.
void CurvePropGeometry::SetControlPoints(const StepArray<Vec3d>& source, CurveEndMode mode) {
    const int32_t n = source.count;
    if (n < 2) return;
    controlPoints.count = 0;
    bool ok = true;
    auto add = [&](const Vec3d& p) { ok = ok && controlPoints.Append(p); };
    // A mirrored point at each end lets the curve reach the first and last given points: three
    // points become five, which make two segments.
    if (mode == CurveEndMode::Open) {
        add(Reflect(source[0], source[1]));
        for (int32_t i = 0; i < n; ++i) add(source[i]);
        add(Reflect(source[n - 1], source[n - 2]));
    } else if (mode == CurveEndMode::Closed) {
        // Wraps the neighbours round the ends: A B C D is stored as D A B C D A B, whose four
        // segments include the one from D back to A.
        add(source[n - 1]);
        for (int32_t i = 0; i < n; ++i) add(source[i]);
        add(source[0]);
        add(source[1]);
    } else {
        for (int32_t i = 0; i < n; ++i) add(source[i]);
    }
    // A failed append empties the list, so a partly copied path is never used.
    if (!ok) controlPoints.count = 0;
}

// Reads the parameter from record->t, 0 to 1 between the second and third of the segment's four
// points, and fills in the position. A segment out of range leaves the record as it is.
void CurvePropGeometry::PointAt(int32_t segment, CurveSample* record) const {
    if (segment < 0 || segment >= SegmentCount()) return;
    const Vec3d* q = &controlPoints[segment];
    const double t = record->t;
    Vec3d a, b, c, d, e, point;
    // Repeated interpolation, a uniform Catmull-Rom curve. The outer factors leave the range 0 to
    // 1 on purpose: at t = 0 both a and b are q[1], so the result is q[1], and at t = 1 it is q[2]
    // in the same way.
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
    // Derivatives of the PointAt weights. At t = 0 they are -0.5, 0, 0.5 and 0, half the step from
    // q[0] to q[2]. The vector is not normalised.
    const double w0 = 0.5 * (4.0 * t - 3.0 * t * t - 1.0);
    const double w1 = 0.5 * (9.0 * t * t - 10.0 * t);
    const double w2 = 0.5 * (8.0 * t - 9.0 * t * t + 1.0);
    const double w3 = 0.5 * (3.0 * t * t - 2.0 * t);
    record->x = w0 * q[0].x + w1 * q[1].x + w2 * q[2].x + w3 * q[3].x;
    record->y = w0 * q[0].y + w1 * q[1].y + w2 * q[2].y + w3 * q[3].y;
    record->z = w0 * q[0].z + w1 * q[1].z + w2 * q[2].z + w3 * q[3].z;
}

// direction carries the first derivative in x, y and z and the parameter in t. The result is the
// length of its cross product with the second derivative over the cube of its own length, or 0
// where the curve has no direction.
double CurvePropGeometry::CurvatureAt(int32_t segment, const CurveSample& direction) const {
    if (segment < 0 || segment >= SegmentCount()) return 0.0;
    const Vec3d* q = &controlPoints[segment];
    const double t = direction.t;
    const double w0 = 2.0 - 3.0 * t;
    const double w1 = 9.0 * t - 5.0;
    const double w2 = 4.0 - 9.0 * t;
    const double w3 = 3.0 * t - 1.0;
    const Vec3d second{w0 * q[0].x + w1 * q[1].x + w2 * q[2].x + w3 * q[3].x,
                       w0 * q[0].y + w1 * q[1].y + w2 * q[2].y + w3 * q[3].y,
                       w0 * q[0].z + w1 * q[1].z + w2 * q[2].z + w3 * q[3].z};
    const Vec3d d = SamplePoint(direction);
    const double speed = Vec3dLength(d);
    if (speed == 0.0) return 0.0;
    return Vec3dLength(CrossProduct(d, second)) / (speed * speed * speed);
}

void CurvePropGeometry::ClearDerived() {
    samples.count = 0;
    tangents.count = 0;
    curvatures.count = 0;
    sampleSegments.count = 0;
}

int32_t CurvePropGeometry::DerivedCount() const {
    return std::min({samples.count, tangents.count, curvatures.count, sampleSegments.count});
}

// Adds one entry to all four lists or to none: after a failed append they are cut back to the
// shortest, so one index stays valid in each.
bool CurvePropGeometry::AppendDerived(const CurveSample& sample, const CurveSample& tangent, double curvature,
                                      int32_t segment) {
    if (samples.Append(sample) && tangents.Append(tangent) && curvatures.Append(curvature) &&
        sampleSegments.Append(segment))
        return true;
    const int32_t common = DerivedCount();
    samples.count = tangents.count = curvatures.count = sampleSegments.count = common;
    return false;
}

// Spreads the samples evenly over the summed straight distances between the through-points. With
// distances 1 and 3 and five samples, s runs 0, 1, 2, 3, 4; s = 2 falls in the second segment at u
// = 1/3.
void CurvePropGeometry::Resample(int32_t sampleCount) {
    ClearDerived();
    const int32_t n = controlPoints.count;
    // A segment needs four control points; with fewer the lists stay empty.
    if (n < 4) return;
    const StepArray<Vec3d>& e = controlPoints;
    // Cumulative chord lengths of the through-points 1 to n - 2, summed in
    // order; the walk below sums the same terms as its cursor moves on.
    double total = 0.0;
    for (int32_t j = 2; j <= n - 2; ++j) total += PointDistance(e[j], e[j - 1]);
    if (sampleCount <= 0) return;

    int32_t j = 1;
    double atJ = 0.0;                      // C[j]
    double atNext = PointDistance(e[2], e[1]);  // C[j + 1]
    for (int32_t k = 0; k < sampleCount; ++k) {
        // A single sample sits at the start, which also avoids dividing by zero.
        const double s = sampleCount == 1 ? 0.0 : k * total / (sampleCount - 1);
        // The bound on j keeps the last segment when rounding takes s just past the total, so e[j
        // + 1] never goes beyond the last through-point.
        while (s > atNext && j < n - 3) {
            ++j;
            atJ = atNext;
            atNext = atJ + PointDistance(e[j + 1], e[j]);
        }
        const double chord = atNext - atJ;
        // Two equal through-points make a chord of 0; the sample then takes the start of that
        // segment.
        const double u = chord == 0.0 ? 0.0 : (s - atJ) / chord;
        const int32_t g = j - 1;
        CurveSample point{0.0, 0.0, 0.0, u};
        PointAt(g, &point);
        CurveSample tangent{0.0, 0.0, 0.0, u};
        TangentAt(g, &tangent);
        NormalizeDirection(&tangent);
        if (!AppendDerived(point, tangent, CurvatureAt(g, tangent), g)) return;
    }
}

// limit is compared with a squared distance, so 0.0001 allows a deviation of 0.01. Each segment
// adds its start and then the end of every accepted piece, so a joint between two segments is
// stored twice.
void CurvePropGeometry::RefineAdaptive(double limit) {
    ClearDerived();
    tolerance = limit;
    const int32_t segments = SegmentCount();
    for (int32_t i = 0; i < segments; ++i) {
        CurveSample s0{0.0, 0.0, 0.0, 0.0};
        CurveSample s1{0.0, 0.0, 0.0, 1.0};
        PointAt(i, &s0);
        PointAt(i, &s1);
        CurveSample tangent{0.0, 0.0, 0.0, 0.0};
        TangentAt(i, &tangent);
        // Taken before the tangent is normalised, because the formula needs the true length of the
        // derivative.
        const double curvature = CurvatureAt(i, tangent);
        NormalizeDirection(&tangent);
        if (!AppendDerived(s0, tangent, curvature, i)) return;
        if (!Subdivide(i, s0, s1, 0)) return;
    }
}

void CurvePropGeometry::SubdivideSpan(int32_t segment, const CurveSample& a, const CurveSample& b) {
    // Adds to the lists already there, using the tolerance of the last setting, and does not store
    // the start point a.
    Subdivide(segment, a, b, 0);
}

bool CurvePropGeometry::AcceptPiece(int32_t segment, const CurveSample& b, double tm) {
    // The stored position is the end of the piece, while tangent and curvature come from the split
    // point tm inside it.
    CurveSample tangent{0.0, 0.0, 0.0, tm};
    TangentAt(segment, &tangent);
    const double curvature = CurvatureAt(segment, tangent);
    NormalizeDirection(&tangent);
    return AppendDerived(b, tangent, curvature, segment);
}

bool CurvePropGeometry::Subdivide(int32_t segment, const CurveSample& a, const CurveSample& b, int32_t depth) {
    // Splits at a random place between 0.45 and 0.55. An exact middle can lie on the chord of an
    // S-shaped piece and make it look flat. The sample positions therefore depend on the state of
    // the random generator.
    const double f = 0.45 + 0.1 * CrtRand() / static_cast<double>(kCrtRandMax);
    const double tm = a.t + (b.t - a.t) * f;
    CurveSample m{0.0, 0.0, 0.0, tm};
    PointAt(segment, &m);
    const double d = PointLineDistanceSq(SamplePoint(m), SamplePoint(a), SamplePoint(b));
    // The depth bound ends pieces that never flatten (a tolerance of 0 or
    // below, or coordinates that are not numbers).
    if (d < tolerance || depth >= kMaxSubdivideDepth) return AcceptPiece(segment, b, tm);
    // The first half is finished before the second, so samples are stored in curve order; a failed
    // append stops the rest.
    return Subdivide(segment, a, m, depth + 1) && Subdivide(segment, m, b, depth + 1);
}

void CurvePropGeometry::ComputeArcLengths() {
    if (samples.count < 2) return;
    searchCursor = 0;
    // From here on t is a distance and no longer a segment parameter. Samples 1 and then 2 apart
    // get 0, 1 and 3.
    samples[0].t = 0.0;
    for (int32_t k = 1; k < samples.count; ++k)
        samples[k].t = samples[k - 1].t + PointDistance(SamplePoint(samples[k]), SamplePoint(samples[k - 1]));
    totalLength = samples[samples.count - 1].t;
}

double CurvePropGeometry::EvaluateAtLength(double length, Vec3d* point, Vec3d* tangent) {
    searchCursor = 0;
    const int32_t n = std::min({samples.count, tangents.count, curvatures.count});
    if (n < 2) return 0.0;
    // The last interval is the default, so a length past the end is extrapolated from it, as a
    // negative length is from the first.
    int32_t c = n - 2;
    for (int32_t k = 0; k <= n - 2; ++k) {
        if (length <= samples[k + 1].t) {
            c = k;
            break;
        }
    }
    searchCursor = c;
    const double w = samples[c + 1].t - samples[c].t;
    // With sample distances 0, 1 and 3, length 2 falls in the second interval at f = 0.5. The
    // doubled joints of RefineAdaptive make intervals of length 0, which give their first point
    // instead of a division by zero.
    const double f = w < kShortCurveInterval ? 0.0 : (length - samples[c].t) / w;
    if (point) Vec3dLerp(SamplePoint(samples[c]), SamplePoint(samples[c + 1]), f, point);
    if (tangent) {
        Vec3d direction;
        Vec3dLerp(SamplePoint(tangents[c]), SamplePoint(tangents[c + 1]), f, &direction);
        // The blend of two unit tangents is shorter than 1, so it is normalised again; opposite
        // tangents that cancel give a zero vector.
        const double size = Vec3dLength(direction);
        *tangent = size > kShortCurveInterval ? Vec3d{direction.x / size, direction.y / size, direction.z / size} : Vec3d{};
    }
    return curvatures[c] * (1.0 - f) + curvatures[c + 1] * f;
}

// Looks for the nearest sample, not the nearest point between samples, so a sparse path can miss a
// close hit. Of equal distances the first wins.
int32_t CurvePropGeometry::FindSegmentNear(float x, float y, float z, float radius) const {
    const int32_t n = std::min(samples.count, sampleSegments.count);
    if (n < 1) return -1;
    const Vec3d p{x, y, z};
    int32_t nearest = 0;
    double best = 0.0;
    for (int32_t k = 0; k < n; ++k) {
        Vec3d d;
        Vec3dSub(SamplePoint(samples[k]), p, &d);
        const double distance = SquaredLength(d);
        if (k == 0 || distance < best) {
            best = distance;
            nearest = k;
        }
    }
    const double r = radius;
    // Squared values are compared, which saves the root. The test is strict, so a radius of 0
    // finds nothing.
    return best < r * r ? sampleSegments[nearest] : -1;
}

// Inserts after index. With four points, index 1 puts the new point at 2 and returns 2, while
// index 3 appends and returns the new count, 5. An index past the end returns 0 and changes
// nothing; -1 on a path with points inserts at the front and also returns 0.
int32_t CurvePropGeometry::InsertControlPoint(int32_t index, float x, float y, float z) {
    const Vec3d p{x, y, z};
    const int32_t count = controlPoints.count;
    if (index == count - 1) return controlPoints.Append(p) ? controlPoints.count : 0;
    if (index > count - 1) return 0;
    if (index < -1) return index + 1;
    return controlPoints.Insert(index + 1, p) ? index + 1 : kInsertControlPointFailed;
}

void CurvePropGeometry::SaveControlPoints() { savedControlPoints.CopyExact(controlPoints); }

int32_t CurvePropGeometry::RestoreControlPoints() {
    // Returns the number of points restored, or -1 when the copy fails. The derived lists still
    // describe the path before the restore.
    return controlPoints.CopyExact(savedControlPoints) ? savedControlPoints.count : -1;
}
