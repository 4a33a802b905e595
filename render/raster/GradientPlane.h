// The planes of the interpolating rasterisers: a value's gradients over the
// plane of three vertices with the third as base, and the origin pixel with
// the depth plane, shared by every set-up that interpolates per vertex.
#pragma once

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

// originX and originY from p0 rounded; the depth plane (float and fixed
// gradients, originZ at the centre of the origin pixel). Answers the offset
// at which the other planes take their origin values.
inline OriginOffset SetOriginAndDepth(RasterContext& c, const PlaneSolver& plane, const RasterPoint& p0,
                                      const RasterPoint& p1, const RasterPoint& p2) {
    const double ox = RoundToNearestEven(p0.x), oy = RoundToNearestEven(p0.y);
    c.originX = ToFixed(ox);
    c.originY = ToFixed(oy);
    const OriginOffset o{ox + 0.5 - p0.x, oy + 0.5 - p0.y};
    const double z0 = double{p0.z} - p2.z, z1 = double{p1.z} - p2.z;
    const double perX = plane.PerX(z0, z1), perY = plane.PerY(z0, z1);
    c.dzdxF = static_cast<float>(perX);
    c.dzdyF = static_cast<float>(perY);
    c.dzdx = ToFixed(perX * kDepthOne);
    c.dzdy = ToFixed(perY * kDepthOne);
    c.originZ = ToFixed((p0.z + o.fx * perX + o.fy * perY) * kDepthOne);
    return o;
}
