// The outline edge list of a working copy: its half-edge chain seen as the
// edges the preview's outline and hidden-line drawing decide on one by one,
// with the copy's per-polygon facing bytes as the mark table.
#pragma once

#include <cstdint>

#include "engine/math/Vec3.h"
#include "engine/math/WorkingCopy.h"

// One edge of the list: polygon, flags (kHalfEdgeOutline is the mark),
// next, and twinPointer as the opposite edge (null on an open border).
using OutlineEdge = HalfEdge;

struct OutlineEdgeList {
    OutlineEdge* firstEdge = nullptr;       // null: empty
    const uint8_t* polygonMarks = nullptr;  // one byte per polygon, non-zero: marked
    int32_t markCount = 0;                  // bytes in polygonMarks
    int32_t edgeCount = 0;                  // edges in the chain
};

// The list over copy's half-edges and facing bytes; empty for null.
OutlineEdgeList OutlineEdgesOf(GeometryWorkingCopy* copy);

// v truncated toward zero is a number that fits a signed integer of that
// many bits (screen coordinates of the 2-D lines: 32 for the renderer, 16
// for the port's pen).
bool ScreenCoordinateFits(float v, int32_t bits);

// Marks the current actor at its projected centre; draws nothing.
void DrawCurrentActorMarker(const Vec3& projectedCentre);
// A circle of 32 segments about centre in the plane z = centre.z, in
// colour, through the renderer's line rasteriser; nothing without a
// renderer.
void DrawPreviewCircle(const Vec3& centre, float radius, const Vec3& colour);
// The line between two (x, y, depth) points through the renderer's line
// rasteriser; nothing without a renderer.
void DrawSegment3D(float x1, float y1, float z1, float x2, float y2, float z2);
