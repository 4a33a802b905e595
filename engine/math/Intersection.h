// Ray, line and plane intersections, the point-in-polygon test and a
// perpendicular-vector builder. Functions that report no intersection leave
// their outputs untouched.
#pragma once

#include <cstdint>

#include "engine/math/Vec3.h"

// Works on unit directions from p0: n = unit(p1 - p0), u = unit(centre - p0);
// c = n.u, disc = radius^2 - (|u|^2 - c^2). disc < 0: false. Otherwise
// out = p0 + (c - sqrt(disc)) n and true. The sphere is thus taken at unit
// distance from p0 toward the centre, which is what the trackball expects.
bool IntersectRaySphere(const Vec3& p0, const Vec3& p1, const Vec3& centre, float radius, Vec3& out);

// Intersection of the unbounded lines 1-2 and 3-4: 1 and the point, or 0 when
// they are parallel (|det| < 0.0001).
int32_t IntersectLines2D(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                         float* outX, float* outY);

// Where the unbounded line p0-p1 meets the plane a x + b y + c z + d = 0
// (plane = a, b, c, d): 1 and the point, or 0 when the line is parallel to
// the plane (|a dx + b dy + c dz| < 1e-5).
int32_t IntersectRayPlane(const float plane[4], const Vec3& p0, const Vec3& p1, Vec3& out);

// True when q lies on the segment p0-p1: per axis the parameter of q must lie
// in [0, 1] (axes along which the segment does not move, within 1e-5, only
// require q to match p0 there), and the parameters must agree within
// tolerance.
bool IsPointOnSegment(const Vec3& p0, const Vec3& p1, const Vec3& q, float tolerance);

// 1 when q lies inside the polygon of count corners, else 0. The polygon is
// projected along the dominant axis of normal (ties favour z, then y) and the
// crossings of the positive x half-axis through q are counted; a point on the
// boundary falls to whichever side the count gives. count < 1 gives 0, as
// does a failure to make the work array.
int32_t PointInPolygon(const Vec3* corners, int32_t count, const Vec3& normal, const Vec3& q);

// True when the segment p0-p1 meets plane inside the polygon; out holds the
// plane point (written when the line meets the plane at all).
bool HitPolygon(const Vec3& p0, const Vec3& p1, const Vec3* corners, int32_t count, const float plane[4],
                Vec3& out);

// A vector perpendicular to d = p1 - p0: unit(d) crossed with the unit axis
// along which d is smallest (ties favour z, then y), times |d| * factor.
void PerpendicularVector(const Vec3& p0, const Vec3& p1, Vec3& out, float factor);
