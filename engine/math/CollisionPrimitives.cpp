/*
 * Decides whether two boxes or two triangles are apart by looking for an axis on which their
 * projections leave a gap. Both tests return at the first such axis and need every axis to fail
 * before they report contact. Their results have opposite senses: ObbDisjoint is true for
 * separated shapes, TriangleOverlap for touching ones.
 */
#include "engine/math/CollisionPrimitives.h"

#include <algorithm>
#include <cmath>

namespace {

// Parallel box edges give a cross product near zero, where rounding alone could look like a gap.
// The slack keeps the radii above zero there, so the test leans towards overlap.
constexpr float kRotationSlack = 1e-6f;

struct D3 {
    double v[3];
};

D3 Sub(const D3& a, const D3& b) { return {{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2]}}; }
D3 Cross(const D3& a, const D3& b) {
    return {{a.v[1] * b.v[2] - a.v[2] * b.v[1], a.v[2] * b.v[0] - a.v[0] * b.v[2],
             a.v[0] * b.v[1] - a.v[1] * b.v[0]}};
}
double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// Widening before subtracting keeps precision, and measuring from a nearby origin keeps the later
// products small for triangles far from the world origin.
D3 FromVec(const Vec3& p, const Vec3& origin) {
    return {{static_cast<double>(p.x) - origin.x, static_cast<double>(p.y) - origin.y,
             static_cast<double>(p.z) - origin.z}};
}

}  // namespace

bool ObbDisjoint(const float R[16], const float T[3], const float a[3], const float b[3]) {
    // B[i][j] = R[4i + j]; Bf = |B| + slack.
    float B[3][3];
    float Bf[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            B[i][j] = R[4 * i + j];
            Bf[i][j] = std::fabs(B[i][j]) + kRotationSlack;
        }
    }
    float t;
    float s;
    // A's axes (x first, then B's first axis, as published).
    t = std::fabs(T[0]);
    // With no rotation and half-sizes of 1, the right side is about 2.000003: a distance of 2.5
    // separates the boxes, a distance of 2 does not.
    if (t > a[0] + b[0] * Bf[0][0] + b[1] * Bf[0][1] + b[2] * Bf[0][2]) return true;
    s = T[0] * B[0][0] + T[1] * B[1][0] + T[2] * B[2][0];
    t = std::fabs(s);
    if (t > b[0] + a[0] * Bf[0][0] + a[1] * Bf[1][0] + a[2] * Bf[2][0]) return true;
    t = std::fabs(T[1]);
    if (t > a[1] + b[0] * Bf[1][0] + b[1] * Bf[1][1] + b[2] * Bf[1][2]) return true;
    t = std::fabs(T[2]);
    if (t > a[2] + b[0] * Bf[2][0] + b[1] * Bf[2][1] + b[2] * Bf[2][2]) return true;
    s = T[0] * B[0][1] + T[1] * B[1][1] + T[2] * B[2][1];
    t = std::fabs(s);
    if (t > b[1] + a[0] * Bf[0][1] + a[1] * Bf[1][1] + a[2] * Bf[2][1]) return true;
    s = T[0] * B[0][2] + T[1] * B[1][2] + T[2] * B[2][2];
    t = std::fabs(s);
    if (t > b[2] + a[0] * Bf[0][2] + a[1] * Bf[1][2] + a[2] * Bf[2][2]) return true;
    // A_i x B_j: the axis (A_i x B_j) in A's frame; T's projection and the
    // radii follow from the cyclic index pairs of i.
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        // For i = 0 the pair is 1 and 2: the x axis crossed with B's axis j is (0, -B[2][j],
        // B[1][j]), which gives the expression for s below.
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            s = T[i2] * B[i1][j] - T[i1] * B[i2][j];
            t = std::fabs(s);
            const float ra = a[i1] * Bf[i2][j] + a[i2] * Bf[i1][j];
            const float rb = b[j1] * Bf[i][j2] + b[j2] * Bf[i][j1];
            if (t > ra + rb) return true;
        }
    }
    return false;
}

bool ProjectionsOverlap(const double axis[3], const double p1[3], const double p2[3], const double p3[3],
                        const double q1[3], const double q2[3], const double q3[3]) {
    const double a = Dot(axis, p1);
    const double b = Dot(axis, p2);
    const double c = Dot(axis, p3);
    const double d = Dot(axis, q1);
    const double e = Dot(axis, q2);
    const double f = Dot(axis, q3);
    const double minP = std::min({a, b, c});
    const double maxP = std::max({a, b, c});
    const double minQ = std::min({d, e, f});
    const double maxQ = std::max({d, e, f});
    // A zero axis, from parallel edges or a degenerate triangle, projects every point to 0, so it
    // never separates.
    return !(minP > maxQ || minQ > maxP);
}

bool TriangleOverlap(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& q1, const Vec3& q2,
                     const Vec3& q3) {
    const D3 P[3] = {FromVec(p1, p1), FromVec(p2, p1), FromVec(p3, p1)};
    const D3 Q[3] = {FromVec(q1, p1), FromVec(q2, p1), FromVec(q3, p1)};
    const D3 e[3] = {Sub(P[1], P[0]), Sub(P[2], P[1]), Sub(P[0], P[2])};
    const D3 f[3] = {Sub(Q[1], Q[0]), Sub(Q[2], Q[1]), Sub(Q[0], Q[2])};
    const D3 n = Cross(e[0], e[1]);
    const D3 m = Cross(f[0], f[1]);
    auto overlaps = [&](const D3& axis) {
        return ProjectionsOverlap(axis.v, P[0].v, P[1].v, P[2].v, Q[0].v, Q[1].v, Q[2].v);
    };
    if (!overlaps(n) || !overlaps(m)) return false;
    for (const D3& ei : e) {
        for (const D3& fj : f) {
            if (!overlaps(Cross(ei, fj))) return false;
        }
    }
    // For coplanar triangles the edge cross products all point along the shared normal and cannot
    // show a gap within the plane. An edge crossed with its normal lies in the plane,
    // perpendicular to that edge, and can.
    for (const D3& ei : e) {
        if (!overlaps(Cross(ei, n))) return false;
    }
    for (const D3& fi : f) {
        if (!overlaps(Cross(fi, m))) return false;
    }
    return true;
}
