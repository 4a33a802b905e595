// Separating-axis tests of the narrow phase: oriented boxes and triangle
// pairs.
#pragma once

#include "engine/math/Vec3.h"

// True when two oriented boxes are separated. Box A lies at the origin along
// the coordinate axes with half-sizes a; box B has half-sizes b, centre T and
// the rotation R (4x4 row-major, only the 3x3 part read) whose column j,
// (R[j], R[4 + j], R[8 + j]), is B's j-th axis in A's frame. Each |R| entry
// is widened by 1e-6. An axis separates when the projected distance of T is
// strictly greater than the two projected radii together (touching boxes
// are not separated). Axes in order: A's x, B's first, A's y and z, B's
// second and third, then the nine A_i x B_j (j fastest).
bool ObbDisjoint(const float R[16], const float T[3], const float a[3], const float b[3]);

// True when triangles p and q intersect or touch, tested in double precision
// on seventeen axes: both normals, the nine edge cross products, and each
// triangle's edges crossed with its own normal.
bool TriangleOverlap(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& q1, const Vec3& q2,
                     const Vec3& q3);

// The per-axis step: false when the projections of the two triangles
// (points as three doubles) on axis are disjoint intervals.
bool ProjectionsOverlap(const double axis[3], const double p1[3], const double p2[3], const double p3[3],
                        const double q1[3], const double q2[3], const double q3[3]);
