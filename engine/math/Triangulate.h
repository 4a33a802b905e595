// Splitting the polygons of a Geometry into triangles by ear clipping.
#pragma once

#include <cstdint>

#include "engine/math/Geometry.h"
#include "engine/math/Vec3.h"

// Splits every visible face (kinds 0 and 2) of more than cornerLimit corners
// (at least 3) into pieces of at most cornerLimit corners: ears are cut off
// while more than cornerLimit corners remain, the remainder is the last
// piece. The search for an ear starts after the corner where the last cut
// ended, so a convex polygon (0 1 2 3 4) gives (0 1 2), (2 3 4), (4 0 2).
// An ear is a corner that turns the way of the polygon's (Newell) normal and
// whose triangle holds no other corner, so every piece of a simple polygon
// lies inside it; a spike of no width (or a repeated position) is cut as a
// piece of no area. Polygons without such an ear (self-intersecting) fall
// back to the first corner that turns the right way; a polygon without one,
// or without a normal (all corners on a line), stays whole.
// The pieces are appended with the kind, group words, material, smoothing,
// normal indices and (when the polygon's texture polygon has as many corners)
// texture corners of the polygon; the polygon is then hidden. With
// perPolygon (a DynArray of one Vec3 per polygon), element p is appended once
// for every piece of polygon p. Polygons whose corners lie outside the mesh
// are left alone. Texture polygons are padded with empty ones up to the
// polygon count first, so that each piece pairs with its own. With a limit
// of 3 the arrays get room for every triangle before the pass, and they grow
// in steps of 1000 (vertices 500); afterwards ValidateGeometry and
// EnsureGeometryNormalArrays run. A failed append stops the pass with the
// pieces made so far (the polygon being split stays visible).
void TriangulateGeometry(Geometry* geometry, int32_t cornerLimit, Vec3** perPolygon);
