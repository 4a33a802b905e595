/*
 * Turns the face polygons of a geometry into one flat array of triangles. Build walks the polygons
 * twice through the same filter, first to count triangles and then to fill an array of exactly
 * that size, so both walks must accept the same polygons. The geometry is changed on the way: the
 * counting walk sets the hidden flag on backface polygons, and this stays even when the array
 * cannot be allocated.
 */
#include "engine/math/CollisionTriangleBuilder.h"

#include <new>

#include "engine/math/GeometryGroups.h"

namespace {

// True when the polygon's corners and their vertices lie inside the mesh.
bool CornersInside(const Geometry& g, const GeometryPolygon& polygon) {
    // The count is compared with the room left after firstCorner instead of adding the two, so a
    // huge cornerCount cannot overflow a sum.
    if (polygon.firstCorner < 0 || polygon.cornerCount > g.cornerCount - polygon.firstCorner) return false;
    for (int32_t k = 0; k < polygon.cornerCount; ++k) {
        const int32_t vertex = g.cornerVertexIndices[polygon.firstCorner + k];
        if (vertex < 0 || vertex >= g.vertexCount) return false;
    }
    return true;
}

}  // namespace

bool CollisionTriangleBuilder::Build(CollisionTriangle*& out, int32_t& outCount) {
    out = nullptr;
    outCount = 0;
    triangles = nullptr;
    triangleCount = 0;
    Geometry* g = geometry;
    if (!g || !g->polygons || g->polygonCount <= 0) return true;
    const int32_t backface = FindGeometryGroupIndex(g, kBackfaceGroup);

    // Which polygons give triangles; "backface" ones are hidden on the way.
    auto takes = [&](int32_t index, bool hideBackfaces) {
        GeometryPolygon* polygon = GeometryPolygonAt(g, index);
        if (polygon->flags & kPolygonHidden) return false;
        if (polygon->kind != kPolygonFaceOutline && polygon->kind != kPolygonFace) return false;
        if (polygon->cornerCount < 3) return false;
        if (backface != kNoGeometryGroup && IsPolygonInGroupSlot(g, polygon, backface)) {
            // Set by the counting walk only; the filling walk then rejects the same polygon at the
            // hidden test above.
            if (hideBackfaces) polygon->flags |= kPolygonHidden;
            return false;
        }
        return g->cornerVertexIndices && CornersInside(*g, *polygon);
    };

    int64_t total = 0;
    for (int32_t i = 0; i < g->polygonCount; ++i) {
        if (takes(i, true)) total += GeometryPolygonAt(g, i)->cornerCount - 2;
    }
    if (total == 0) return true;
    if (total > INT32_MAX) return false;
    auto* made = new (std::nothrow) CollisionTriangle[static_cast<size_t>(total)];
    if (!made) return false;

    int32_t n = 0;
    for (int32_t i = 0; i < g->polygonCount; ++i) {
        if (!takes(i, false)) continue;
        const GeometryPolygon* polygon = GeometryPolygonAt(g, i);
        const int32_t* corners = g->cornerVertexIndices + polygon->firstCorner;
        // With 5 corners k runs from 1 to 3 and gives 3 triangles, matching the cornerCount - 2
        // that was counted.
        for (int32_t k = 1; k + 1 < polygon->cornerCount; ++k) {
            CollisionTriangle& t = made[n];
            t.a = corners[0];
            t.b = corners[k];
            t.c = corners[k + 1];
            t.polygon = i;
            t.ownIndex = n;
            ++n;
        }
    }
    triangles = out = made;
    triangleCount = outCount = n;
    return true;
}
