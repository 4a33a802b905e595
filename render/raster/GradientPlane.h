// The planes of the interpolating rasterisers: a value's gradients over the
// plane of three vertices with the third as base, and the origin pixel with
// the depth plane, shared by every set-up that interpolates per vertex.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/raster/FixedPoint.h"
#include "render/raster/RasterContext.h"
#include "render/raster/SpanRasterizer.h"

// The plane through three vertices with the third as base: a value's
// differences a0 = a(p0) - a(p2), a1 = a(p1) - a(p2) give its gradients.
// A degenerate triangle gives zero gradients.
struct PlaneSolver {
    double dx0, dy0, dx1, dy1, k;

    PlaneSolver(const RasterPoint& p0, const RasterPoint& p1, const RasterPoint& p2)
        : dx0(double{p0.x} - p2.x), dy0(double{p0.y} - p2.y), dx1(double{p1.x} - p2.x), dy1(double{p1.y} - p2.y) {
        const double det = dy0 * dx1 - dy1 * dx0;
        k = det == 0.0 ? 0.0 : 1.0 / det;
    }
    double PerX(double a0, double a1) const { return a1 * k * dy0 - a0 * k * dy1; }
    double PerY(double a0, double a1) const { return a0 * k * dx1 - a1 * k * dx0; }
};

// The offset from p0 to the centre of its rounded pixel.
struct OriginOffset {
    double fx, fy;
};

// originX and originY from p0 rounded; answers the offset from p0 to the
// centre of that pixel, where the planes take their origin values.
inline OriginOffset SetOrigin(RasterContext& c, const RasterPoint& p0) {
    const double ox = RoundToNearestEven(p0.x), oy = RoundToNearestEven(p0.y);
    c.originX = ToFixed(ox);
    c.originY = ToFixed(oy);
    return OriginOffset{ox + 0.5 - p0.x, oy + 0.5 - p0.y};
}

// The planes of count values over one solve: value i is v0[i], v1[i] and
// v2[i] at the three vertices; its gradients and its value at the origin
// offset.
template <size_t Count>
struct PlaneValues {
    double perX[Count], perY[Count], atOrigin[Count];

    PlaneValues(const PlaneSolver& plane, const OriginOffset& o, const float (&v0)[Count], const float (&v1)[Count],
                const float (&v2)[Count]) {
        for (size_t i = 0; i < Count; ++i) {
            const double a0 = double{v0[i]} - v2[i], a1 = double{v1[i]} - v2[i];
            perX[i] = plane.PerX(a0, a1);
            perY[i] = plane.PerY(a0, a1);
            atOrigin[i] = v0[i] + o.fx * perX[i] + o.fy * perY[i];
        }
    }
};

// The depth plane from value index i of solved planes (float and fixed
// gradients, originZ at the centre of the origin pixel).
template <size_t Count>
void SetDepthPlane(RasterContext& c, const PlaneValues<Count>& planes, size_t i) {
    c.dzdxF = static_cast<float>(planes.perX[i]);
    c.dzdyF = static_cast<float>(planes.perY[i]);
    c.dzdx = ToFixed(planes.perX[i] * kDepthOne);
    c.dzdy = ToFixed(planes.perY[i] * kDepthOne);
    c.originZ = ToFixed(planes.atOrigin[i] * kDepthOne);
}

// SetOrigin and the depth plane. Answers the offset at which the other
// planes take their origin values.
inline OriginOffset SetOriginAndDepth(RasterContext& c, const PlaneSolver& plane, const RasterPoint& p0,
                                      const RasterPoint& p1, const RasterPoint& p2) {
    const OriginOffset o = SetOrigin(c, p0);
    const float z0[1] = {p0.z}, z1[1] = {p1.z}, z2[1] = {p2.z};
    SetDepthPlane(c, PlaneValues<1>(plane, o, z0, z1, z2), 0);
    return o;
}
