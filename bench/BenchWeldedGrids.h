// Body-part meshes of the figure benchmarks: grids of quads, kGridRows x
// kGridColumns vertices (1,250 a part), stacked so that each part's first
// row lies on the previous part's last row, and the weld map of that seam.
#pragma once

#include <cstdint>

#include "engine/math/Geometry.h"
#include "engine/port/DynArray.h"

inline constexpr int32_t kGridColumns = 25;
inline constexpr int32_t kGridRows = 50;
inline constexpr float kGridStep = 0.01f;

// The height of one grid: where the next part starts.
inline float GridHeight() { return static_cast<float>(kGridRows - 1) * kGridStep; }

// A grid of quads starting at height y.
inline Geometry* Grid(float y) {
    Geometry* g = NewDefaultGeometry();
    DynArray::Free(g->vertices);
    g->vertices = DynArray::CreateOf<Vec3>(kGridRows * kGridColumns, 0);
    g->vertexCount = kGridRows * kGridColumns;
    for (int32_t r = 0; r < kGridRows; ++r)
        for (int32_t c = 0; c < kGridColumns; ++c)
            g->vertices[r * kGridColumns + c] =
                Vec3{static_cast<float>(c) * kGridStep, y + static_cast<float>(r) * kGridStep, 0};
    for (int32_t r = 0; r + 1 < kGridRows; ++r)
        for (int32_t c = 0; c + 1 < kGridColumns; ++c) {
            const int32_t a = r * kGridColumns + c;
            const int32_t corners[4] = {a, a + 1, a + kGridColumns + 1, a + kGridColumns};
            AddGeometryPolygon(g, corners, 4, nullptr, 0, kPolygonFaceOutline, nullptr, 0, nullptr, 0);
        }
    return g;
}

// The weld map of a grid on the one below it: the first row goes to the
// other grid's last row, every other vertex to -1.
inline int32_t* SeamMap() {
    auto* map = DynArray::CreateOf<int32_t>(kGridRows * kGridColumns, 0);
    for (int32_t v = 0; v < kGridRows * kGridColumns; ++v)
        map[v] = v < kGridColumns ? (kGridRows - 1) * kGridColumns + v : -1;
    return map;
}
