// GeometryContentChecksum: a 64-bit checksum of what a mesh holds, so that a
// mesh shared by several users can be checked for writes in place.
//
// It covers every array a user could change: vertices, corners, polygon
// records, texture data, material entries (name and reserved word), group
// names and group sets, vertex normals and corner normal indices, with
// their counts, and the mesh flags. It leaves out what each user of a
// shared mesh refreshes or binds for itself: the polygon normals (recomputed
// from the vertices and corners, which are covered, always to the same
// values), the polygons' facing bit (set by each draw), the
// normals-out-of-date and included flag bits, and the material entries'
// record pointers.
#pragma once

#include <cstdint>

#include "engine/math/Geometry.h"

// The checksum of the mesh's content; 0 for null.
uint64_t GeometryContentChecksum(const Geometry* geometry);
