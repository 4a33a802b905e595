// The receiving side of a scene export: the flat arrays that actors append
// their posed meshes to. The plug-in host implements it and installs it on
// the scene for the export pass, as it installs the mesh sink.
#pragma once

#include <cstdint>

#include "engine/math/Geometry.h"
#include "engine/math/Vec3.h"

// Every operation answers 0 on success (and for a count of 0), -1 when the
// array it writes to is missing and -2 when the reserved total would be
// passed. Without an installed sink the actors answer -1.
class ExportSink {
public:
    virtual ~ExportSink() = default;
    // Appends count vertices after those already there.
    virtual int32_t AddExportVertices(int32_t count, const Vec3* vertices) = 0;
    // Appends count vertex normals (their own counter).
    virtual int32_t AddExportNormals(int32_t count, const Vec3* normals) = 0;
    // Appends count texture coordinates and widens the running u and v range.
    virtual int32_t AddExportTexCoords(int32_t count, const TextureVertex* coordinates) = 0;
    // Appends one triangle: the three corners + vertexBase serve as vertex
    // and as normal indices; the material is numbered from the sink's base.
    virtual int32_t AddExportTriangle(int32_t vertexBase, const int32_t corners[3], int32_t material) = 0;
    // Texture indices of the next triangle: the first count (at most 3)
    // corners + textureBase, 0 for the rest.
    virtual int32_t SetExportTriangleUVs(int32_t textureBase, const int32_t* corners, int32_t count) = 0;
};
