// Writing a mesh as an inline geometry block of the scene text format (the
// lines between the braces that follow "geomCustom"), read back by the
// inline geometry reader.
#pragma once

#include <cstdint>

#include "engine/math/Vec3.h"

class FileStream;
struct Geometry;

// The count lines, the vertices (from vertices when given, else the mesh's
// own; vertices holds vertexCount points), the texture vertices, then each
// polygon with its "usemtl", "g" and "s" lines where they change from the
// polygon before. Hidden polygons write only their "usemtl" line; "fo"
// polygons are written as "f". Texture data without texture vertices is
// written as none; the mesh is not changed. 0, or -1 without stream or mesh
// or when the stream reports a failed write.
int32_t WriteGeometryBlock(FileStream* stream, const Geometry* geometry, const Vec3* vertices = nullptr);
