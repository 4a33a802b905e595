/*
 * Finds where lines, planes and spheres meet, and whether a point lies on a segment or inside a
 * polygon. HitPolygon chains three of these steps: IntersectRayPlane gives a point on the
 * unbounded line, IsPointOnSegment confines it to the segment, and PointInPolygon tests it against
 * the corners. PointInPolygon projects the corners into the work array of the current MathState
 * record; that array outlives the call and is overwritten by the next one, so two calls must not
 * run at once on the same record.
 */
#include "engine/math/Intersection.h"

#include <cmath>

#include "engine/math/MathState.h"
#include "engine/math/MathTables.h"
#include "engine/port/DynArray.h"

namespace {

constexpr double kParallelLines = 0.0001;
constexpr double kParallelPlane = 1e-5;
constexpr float kFlatAxis = 1e-5f;
constexpr float kUndetermined = -1.0f;
constexpr double kInterceptEpsilon = 1e-5;
// Compared with differences between segment parameters, not distances: along an axis on which the
// segment spans 10 units it allows 0.25 units.
constexpr float kHitSegmentTolerance = 0.025f;

// The first factor of each product is widened, so the products and their sum are formed in double.
double Dot(const Vec3& a, const Vec3& b) {
    return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z;
}

// Makes sure the work array holds count + 1 entries; null on failure.
PolygonWorkPoint* WorkArray(int32_t count) {
    MathState& state = GetMathState();
    if (!state.polygonWork) {
        void* created = DynArray::CreateWithGrowStep(count + 1, sizeof(PolygonWorkPoint), 0);
        if (!created) return nullptr;
        state.polygonWork = static_cast<PolygonWorkPoint*>(created);
        // Holds a corner count, one less than the entries allocated; the extra entry takes the
        // closing copy of corner 0.
        state.polygonWorkLargest = count;
    } else if (count > state.polygonWorkLargest) {
        void* resized = DynArray::Resize(state.polygonWork, count + 1);
        if (!resized) return nullptr;  // refused: the old array is intact
        // Stored before the size check because the block may have moved. When the check fails,
        // polygonWorkLargest keeps its old value, so the next large polygon tries to grow the
        // array again.
        state.polygonWork = static_cast<PolygonWorkPoint*>(resized);
        if (DynArray::Count(resized) < count + 1) return nullptr;  // the move failed
        state.polygonWorkLargest = count;
    }
    return state.polygonWork;
}

}  // namespace

bool IntersectRaySphere(const Vec3& p0, const Vec3& p1, const Vec3& centre, float radius, Vec3& out) {
    const Vec3 d{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const double fd = InvSqrt(Dot(d, d));
    const double nx = d.x * fd, ny = d.y * fd, nz = d.z * fd;
    const Vec3 e{centre.x - p0.x, centre.y - p0.y, centre.z - p0.z};
    const double fe = InvSqrt(Dot(e, e));
    const double ux = e.x * fe, uy = e.y * fe, uz = e.z * fe;
    const double c = nx * ux + ny * uy + nz * uz;
    const double disc = static_cast<double>(radius) * radius - ((ux * ux + uy * uy + uz * uz) - c * c);
    if (disc < 0.0) return false;
    // The smaller root is the nearer crossing. With the centre straight ahead and radius 0.5, c =
    // 1 and disc = 0.25, so t = 0.5.
    const double t = c - std::sqrt(disc);
    out.x = static_cast<float>(p0.x + t * nx);
    out.y = static_cast<float>(p0.y + t * ny);
    out.z = static_cast<float>(p0.z + t * nz);
    return true;
}

int32_t IntersectLines2D(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                         float* outX, float* outY) {
    const double det = (static_cast<double>(x4) - x3) * (static_cast<double>(y2) - y1) -
                       (static_cast<double>(y4) - y3) * (static_cast<double>(x2) - x1);
    if (std::fabs(det) < kParallelLines) return 0;
    const double t = ((static_cast<double>(x4) - x3) * (static_cast<double>(y3) - y1) -
                      (static_cast<double>(x3) - x1) * (static_cast<double>(y4) - y3)) /
                     det;
    if (outX) *outX = static_cast<float>(x1 + t * (static_cast<double>(x2) - x1));
    if (outY) *outY = static_cast<float>(y1 + t * (static_cast<double>(y2) - y1));
    return 1;
}

int32_t IntersectRayPlane(const float plane[4], const Vec3& p0, const Vec3& p1, Vec3& out) {
    const double dx = static_cast<double>(p1.x) - p0.x;
    const double dy = static_cast<double>(p1.y) - p0.y;
    const double dz = static_cast<double>(p1.z) - p0.z;
    const double denom = plane[0] * dx + plane[1] * dy + plane[2] * dz;
    if (std::fabs(denom) < kParallelPlane) return 0;
    // Solves the plane equation for p0 + t d. With plane (0,0,1,-2), p0 at the origin and p1 =
    // (0,0,4), denom is 4 and t = 0.5, giving z = 2. t is not limited to [0, 1], so a caller that
    // wants the segment must check that itself.
    const double t = -(plane[0] * static_cast<double>(p0.x) + plane[1] * static_cast<double>(p0.y) +
                       plane[2] * static_cast<double>(p0.z) + plane[3]) /
                     denom;
    out.x = static_cast<float>(p0.x + t * dx);
    out.y = static_cast<float>(p0.y + t * dy);
    out.z = static_cast<float>(p0.z + t * dz);
    return 1;
}

bool IsPointOnSegment(const Vec3& p0, const Vec3& p1, const Vec3& q, float tolerance) {
    const float a0[3] = {p0.x, p0.y, p0.z};
    const float a1[3] = {p1.x, p1.y, p1.z};
    const float aq[3] = {q.x, q.y, q.z};
    float t[3];
    for (int k = 0; k < 3; ++k) {
        const float d = a1[k] - a0[k];
        if (std::fabs(d) <= kFlatAxis) {
            if (std::fabs(aq[k] - a0[k]) > kFlatAxis) return false;
            // -1 cannot be mistaken for a real parameter, since those outside [0, 1] are rejected
            // below. For a segment along y with q halfway, t is (-1, 0.5, -1) here and the flat
            // axes then borrow 0.5. If all three axes are flat, all stay -1 and agree.
            t[k] = kUndetermined;
        } else {
            t[k] = (aq[k] - a0[k]) / d;
            if (t[k] < 0.0f || t[k] > 1.0f) return false;
        }
    }
    float& tx = t[0];
    float& ty = t[1];
    float& tz = t[2];
    if (tx < 0.0f) tx = ty > 0.0f ? ty : tz;
    if (ty < 0.0f) ty = tx > 0.0f ? tx : tz;
    if (tz < 0.0f) tz = tx > 0.0f ? tx : ty;
    return std::fabs(tx - ty) < tolerance && std::fabs(tx - tz) < tolerance;
}

int32_t PointInPolygon(const Vec3* corners, int32_t count, const Vec3& normal, const Vec3& q) {
    if (count < 1 || !corners) return 0;
    PolygonWorkPoint* work = WorkArray(count);
    if (!work) return 0;

    const float nx = std::fabs(normal.x), ny = std::fabs(normal.y), nz = std::fabs(normal.z);
    for (int32_t i = 0; i < count; ++i) {
        const Vec3& c = corners[i];
        // Dropping the axis with the largest normal component keeps the projection from collapsing
        // to a line. Subtracting q puts the tested point at the origin.
        if (nz >= nx && nz >= ny)
            work[i] = PolygonWorkPoint{c.x - q.x, c.y - q.y};
        else if (ny >= nx && ny >= nz)
            work[i] = PolygonWorkPoint{c.x - q.x, c.z - q.z};
        else
            work[i] = PolygonWorkPoint{c.y - q.y, c.z - q.z};
    }
    // Closes the outline, so the loop below can read work[i + 1] for the last edge.
    work[count] = work[0];

    // A corner with y exactly 0 counts as the upper side, so an outline passing through the axis
    // at a corner changes side once, not twice.
    int32_t side = work[0].y >= 0.0f ? 1 : -1;
    int32_t crossings = 0;
    for (int32_t i = 0; i < count; ++i) {
        const float x0 = work[i].x, y0 = work[i].y;
        const float x1 = work[i + 1].x, y1 = work[i + 1].y;
        const int32_t nextSide = y1 >= 0.0f ? 1 : -1;
        if (nextSide != side) {
            const bool right0 = x0 > 0.0f, right1 = x1 > 0.0f;
            if (right0 && right1) {
                ++crossings;
            } else if (right0 || right1) {
                const double dy = static_cast<double>(y1) - y0;
                // Only an edge with one end on the right needs its intercept. From (2,-1) to
                // (-1,2), dy = 3 and xi = 2 - (-3)(-1)/3 = 1, which counts. An almost level edge
                // gets 0 instead of a division by a tiny dy, and so does not count.
                const double xi =
                    std::fabs(dy) <= kInterceptEpsilon ? 0.0 : x0 - (static_cast<double>(x1) - x0) * y0 / dy;
                if (xi > kInterceptEpsilon) ++crossings;
            }
        }
        side = nextSide;
    }
    // An odd count means inside: around the square with corners at ±1, only the edge at x = 1
    // counts.
    return crossings & 1;
}

bool HitPolygon(const Vec3& p0, const Vec3& p1, const Vec3* corners, int32_t count, const float plane[4],
                Vec3& out) {
    if (IntersectRayPlane(plane, p0, p1, out) != 1) return false;
    if (!IsPointOnSegment(p0, p1, out, kHitSegmentTolerance)) return false;
    const Vec3 normal{plane[0], plane[1], plane[2]};
    return PointInPolygon(corners, count, normal, out) != 0;
}

void PerpendicularVector(const Vec3& p0, const Vec3& p1, Vec3& out, float factor) {
    const Vec3 d{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const double lengthSquared = Dot(d, d);
    const double length = FastSqrt(static_cast<float>(lengthSquared));
    const double f = InvSqrt(lengthSquared);
    const double nx = d.x * f, ny = d.y * f, nz = d.z * f;
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    double ox, oy, oz;
    // Leaving out the smallest component keeps the two larger ones, so the result cannot vanish
    // unless d does. For d = (3,4,0) and factor 1 this gives about (4,-3,0).
    if (az <= ax && az <= ay) {
        ox = ny;
        oy = -nx;
        oz = 0.0;
    } else if (ay <= ax && ay <= az) {
        ox = -nz;
        oy = 0.0;
        oz = nx;
    } else {
        ox = 0.0;
        oy = nz;
        oz = -ny;
    }
    // The cross product is not normalised again, so the result is shorter than |d| * factor when
    // the omitted component is not zero: d = (2,2,1) has length 3 but gives about (2,-2,0).
    const double scale = length * factor;
    out.x = static_cast<float>(ox * scale);
    out.y = static_cast<float>(oy * scale);
    out.z = static_cast<float>(oz * scale);
}
