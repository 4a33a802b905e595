// What the export pass and the code that walks an exported mesh agree on:
// which faces are exported and where their texture corners are.
#pragma once

#include <cstdint>

#include "engine/math/Geometry.h"

// A face that is exported: visible, closed and of three or more corners.
// Lines and points count nowhere, whatever their corner count.
bool IsExportedFace(const GeometryPolygon* polygon);

// The texture vertices of a mesh that are really there (0 without texture data).
int32_t ExportTextureVertexCount(const GeometryTextureData* texture);

// Texture corners of polygon p that lie within the texture data, at most
// limit of them; 0 and null when they leave it.
int32_t ExportTextureCorners(const GeometryTextureData* texture, int32_t p, int32_t limit, const int32_t** corners);
