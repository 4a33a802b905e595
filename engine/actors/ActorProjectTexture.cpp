/*
 * Gives the polygons of one group new texture coordinates from a camera's view of the posed mesh.
 * The vertices are copied into the working copy, deformed by the channels and projected into a
 * temporary array. Each corner of a polygon in the group then appends a texture vertex and an
 * index naming it, and the polygon's texture polygon is set to that new run. EnsureTexturePolygons
 * has to succeed before this loop, which writes texture polygons by polygon index.
 */
#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Camera.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryExtract.h"
#include "engine/math/GeometryGroups.h"
#include "engine/math/WorkingCopy.h"
#include "engine/port/DynArray.h"

namespace {

constexpr int32_t kTextureGrowStep = 200;

// The texture part of the mesh with one texture polygon per polygon; false
// when it cannot be had.
bool EnsureTexturePolygons(Geometry* g) {
    if (!g->textureData) g->textureData = NewGeometryTextureData();
    GeometryTextureData* t = g->textureData;
    if (!t) return false;
    // Only the missing tail is blanked: with 10 texture polygons and 12 polygons, entries 10 and
    // 11 start empty while 0 to 9 keep their ranges.
    if (t->texturePolygonCount < g->polygonCount) {
        auto* grown = static_cast<TexturePolygon*>(DynArray::Resize(t->texturePolygons, g->polygonCount));
        if (!grown) return false;
        for (int32_t i = t->texturePolygonCount; i < g->polygonCount; ++i) grown[i] = TexturePolygon{};
        t->texturePolygons = grown;
        t->texturePolygonCount = g->polygonCount;
    }
    DynArray::SetGrowStep(t->textureVertices, kTextureGrowStep);
    DynArray::SetGrowStep(t->textureCornerIndices, kTextureGrowStep);
    return true;
}

}  // namespace

int32_t Actor::ProjectTextureFromCamera(Camera* camera, const char* group) {
    if (!camera || !geometry || !meshCopy || !meshCopy->positions || !OwnGeometry()) return -1;
    Geometry* g = geometry;
    const int32_t n = g->vertexCount;
    // The working copy must match the mesh it stands beside.
    if (meshCopy->vertexCount != n) return -1;
    // Deforming happens in the working copy, so the mesh's own vertices keep their rest positions.
    Vec3* work = meshCopy->positions;
    for (int32_t i = 0; i < n; ++i) work[i] = g->vertices[i];
    if (channels) {
        // Channel positions count from 1, and each channel deforms the result of those before it.
        for (int32_t i = 1; i <= channels->Count(); ++i)
            if (auto* channel = static_cast<Channel*>(channels->GetAt(i))) channel->Deform(work, n, nullptr);
    }
    Matrix4 viewProjection;
    camera->ComputeViewProjection(viewProjection);
    Matrix4 m;
    MatMultiply(vertexWorldMatrix, viewProjection, m);
    Vec3* projected = DynArray::CreateOf<Vec3>(n, 0);
    if (!projected) return -1;
    MatTransformPoints(work, projected, n, m);

    int32_t word = 0;
    const uint32_t mask = FindGeometryGroup(g, group, &word);
    if (mask == 0 || !EnsureTexturePolygons(g)) {
        DynArray::Free(projected);
        return -1;
    }
    GeometryTextureData* t = g->textureData;
    bool failed = false;
    for (int32_t p = 0; p < g->polygonCount && !failed; ++p) {
        const GeometryPolygon* polygon = GeometryPolygonAt(g, p);
        if ((GetPolygonGroupWord(g, polygon, word) & mask) == 0) continue;
        // Taken before the appends, so it marks where this polygon's run starts.
        const int32_t first = t->textureCornerCount;
        for (int32_t c = 0; c < polygon->cornerCount; ++c) {
            const int32_t corner = polygon->firstCorner + c;
            // A corner or vertex out of range becomes -1 and takes a default point, which keeps
            // the run as long as the polygon's corner count.
            const int32_t vertex = corner >= 0 && corner < g->cornerCount ? g->cornerVertexIndices[corner] : -1;
            const Vec3 at = vertex >= 0 && vertex < n ? projected[vertex] : Vec3{};
            // v runs opposite to projected y: y = 0.25 gives v = 0.75.
            const TextureVertex uv{at.x, 1.0f - at.y};
            // The count before the append is the new vertex's index; corners sharing a mesh vertex
            // still get separate texture vertices.
            const int32_t index = t->textureVertexCount;
            int16_t appendFailed = 0;
            TextureVertex* vertices = DynArray::AppendOf(t->textureVertices, &uv, 1, &appendFailed);
            if (appendFailed) {
                failed = true;
                break;
            }
            t->textureVertices = vertices;
            ++t->textureVertexCount;
            int32_t* corners = DynArray::AppendOf(t->textureCornerIndices, &index, 1, &appendFailed);
            if (appendFailed) {
                failed = true;
                break;
            }
            t->textureCornerIndices = corners;
            ++t->textureCornerCount;
        }
        // Set only once all corners are in, so a polygon cut short keeps its former range.
        if (!failed) t->texturePolygons[p] = TexturePolygon{first, polygon->cornerCount};
    }
    DynArray::Free(projected);
    if (failed) return -1;
    SetGeometrySource(kGeometrySourceProjected);
    CompactGeometry(g, false, true);
    return 0;
}
