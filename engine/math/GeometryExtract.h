// Taking one polygon group out of a Geometry as a mesh of its own, and
// dropping the vertices, vertex normals and texture data that no corner uses.
#pragma once

#include "engine/math/Geometry.h"

// A new mesh holding the polygons of one group, in order, with only the
// vertices, vertex normals, texture corners and texture vertices they use
// (renumbered in their old order), the whole material table (record pointers
// kept, not owned) and, with sameCapacity, the source's group capacity and
// the names of the groups still in use; otherwise capacity 32 and no groups.
// Polygons keep their kind, material, smoothing, normal and hidden bit;
// a polygon whose corner range lies outside the source's corner array is
// left out. Null when the group is missing (the name is matched exactly, not
// normalised), for a null mesh or name, or when an allocation fails.
Geometry* ExtractGeometryGroup(const Geometry* geometry, const char* groupName, bool sameCapacity);
// The same for the listed polygons (indices into the mesh, in the order
// given; indices outside it are skipped), whatever groups they belong to.
// Its cost follows the polygons taken, not the size of the mesh (save the
// group names with sameCapacity). Null for a null mesh or list, or when an
// allocation fails.
Geometry* ExtractGeometryPolygons(const Geometry* geometry, const int32_t* polygons, int32_t count, bool sameCapacity);
// The same, with a group table of only the groups the taken polygons belong
// to: their names in their old slot order from slot 0, the capacity the
// smallest multiple of 32 that holds them (at least 32). The polygons keep
// their memberships by name. Its cost follows the polygons taken, whatever
// the size of the source's group table.
Geometry* ExtractGeometryPolygonsWithTheirGroups(const Geometry* geometry, const int32_t* polygons, int32_t count);

// Removes what no corner uses:
// - with dropVertices, the vertices no corner names; the others keep their
//   order and the corners are renumbered;
// - always, the vertex normals no corner normal index names (the default
//   normal at 0 too); the vertex-normal count follows;
// - with dropTextureVertices and a texture part, the texture corners no
//   texture polygon covers (texture polygons are renumbered; one whose range
//   lies outside the texture corners gets 0 corners), then the texture
//   vertices no remaining texture corner names.
// Indices outside their range are left as they are. An allocation failure
// stops at that step, with the steps before it done.
void CompactGeometry(Geometry* geometry, bool dropVertices, bool dropTextureVertices);
