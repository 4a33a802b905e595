// The actor's part of a scene export: counting what it will append, and
// appending its posed world-space mesh to the scene's export sink.
#include <algorithm>
#include <cstring>

#include "engine/actors/ActorExport.h"

#include "engine/actors/Actor.h"
#include "engine/actors/ActorMeshSupport.h"
#include "engine/math/Geometry.h"
#include "engine/math/Matrix4.h"
#include "engine/math/Triangulate.h"
#include "engine/math/WorkingCopy.h"
#include "engine/port/DynArray.h"
#include "engine/scene/ExportSink.h"
#include "engine/scene/Scene.h"

namespace {

// Counts what one actor's mesh adds to an export and appends that mesh to the scene's sink. Both
// entry points start with the same refusal test and share one test for exported faces, so the
// totals and the triangles rest on the same choice of faces. The export builds the pose in the
// actor's working positions: rest vertices, deformation, world matrix, normals, then seams. Those
// positions are lent to a temporary geometry copy, which can be cut into triangles without
// touching the source mesh. Zero means success, and a non-zero status stops the work.
constexpr int32_t kExportCorners = 3;

// The first export code that applies, else 0.
int32_t ExportRefusal(const Actor& actor) {
    // The order decides which code is reported when several apply, and the geometry pointer has to
    // be tested before the counts read through it.
    if (!actor.geometry) return kExportNoMesh;
    if (!actor.meshCopy) return kExportNoMeshCopy;
    if (!(actor.flags & kActorIncluded)) return kExportNotIncluded;
    if (actor.geometry->vertexCount <= 0) return kExportNoVertices;
    if (actor.geometry->polygonCount <= 0) return kExportNoPolygons;
    return 0;
}

// A copy of the mesh that lends the working vertices for its lifetime; the
// copy's own vertex array comes back before it is freed.
class PosedCopy {
public:
    PosedCopy(const Geometry* mesh, Vec3* positions) : copy_(CopyGeometry(mesh, 0)) {
        if (!copy_) return;
        own_ = copy_->vertices;
        // From here the copy's vertex pointer refers to memory this object does not own. Without
        // the swap in the destructor, the borrowed array would go to FreeGeometry and the copy's
        // own array would be lost.
        copy_->vertices = positions;
    }
    ~PosedCopy() {
        if (!copy_) return;
        copy_->vertices = own_;
        FreeGeometry(copy_);
    }
    // A copied object would hold the same geometry and free it a second time.
    PosedCopy(const PosedCopy&) = delete;
    PosedCopy& operator=(const PosedCopy&) = delete;
    Geometry* get() const { return copy_; }

private:
    Geometry* copy_;
    Vec3* own_ = nullptr;
};

// Splits the copy's faces into triangles; false when storage ran short.
// The sticky failure flag keeps any earlier failure.
bool TriangulatePosedCopy(Geometry* copy) {
    uint8_t& failed = OutOfMemoryFlag();
    const uint8_t before = failed;
    // Cleared so that the value after the call speaks for this triangulation alone. With an
    // earlier failure of 1 and a clean run here, the function returns true and the flag goes back
    // to 1.
    failed = 0;
    TriangulateGeometry(copy, kExportCorners, nullptr);
    const bool ok = failed == 0;
    failed = static_cast<uint8_t>(before | failed);
    return ok;
}

// Every visible triangle of the exported mesh, with its texture corners
// when the mesh has texture vertices. The first non-zero answer.
int32_t ExportTriangles(ExportSink& sink, const Geometry* g, int32_t vertexBase, int32_t textureBase) {
    // A null t means that no texture call is made for the whole mesh.
    const GeometryTextureData* t = ExportTextureVertexCount(g->textureData) > 0 ? g->textureData : nullptr;
    const int32_t corners = std::min(g->cornerCount, DynArray::Count(g->cornerVertexIndices));
    for (int32_t p = 0; p < g->polygonCount; ++p) {
        const GeometryPolygon* polygon = GeometryPolygonAt(g, p);
        if (!IsExportedFace(polygon) || polygon->cornerCount != kExportCorners) continue;
        // Written as a subtraction so that a huge firstCorner cannot overflow. With 12 usable
        // corners the last accepted start is 9; with fewer than 3 the bound is negative and no
        // start passes.
        if (polygon->firstCorner < 0 || polygon->firstCorner > corners - kExportCorners) continue;
        const int32_t* triangle = g->cornerVertexIndices + polygon->firstCorner;
        if (std::any_of(triangle, triangle + kExportCorners, [g](int32_t v) { return v < 0 || v >= g->vertexCount; }))
            continue;
        if (t) {
            const int32_t* uvs = nullptr;
            const int32_t count = ExportTextureCorners(t, p, kExportCorners, &uvs);
            // The texture corners go to the sink before the triangle they belong to. A polygon
            // without usable corners still makes the call, with null and a count of 0.
            if (const int32_t status = sink.SetExportTriangleUVs(textureBase, uvs, count)) return status;
        }
        if (const int32_t status = sink.AddExportTriangle(vertexBase, triangle, polygon->material)) return status;
    }
    return 0;
}

// Appends the exported mesh: vertices, the source mesh's texture
// coordinates, the triangles when asked, the vertex normals.
int32_t AppendPosedMesh(ExportSink& sink, const Geometry* exported, const GeometryTextureData* texture,
                        const Vec3* normals, int32_t normalCount, int32_t vertexBase, int32_t textureBase,
                        bool withTriangles) {
    // The first non-zero status ends the append, and what the sink has already taken is not
    // withdrawn here.
    if (const int32_t status = sink.AddExportVertices(exported->vertexCount, exported->vertices)) return status;
    if (const int32_t count = ExportTextureVertexCount(texture))
        if (const int32_t status = sink.AddExportTexCoords(count, texture->textureVertices)) return status;
    if (withTriangles)
        if (const int32_t status = ExportTriangles(sink, exported, vertexBase, textureBase)) return status;
    // Normals need one entry for each vertex; a shorter array is left out and the append still
    // succeeds.
    if (normals && normalCount >= exported->vertexCount) return sink.AddExportNormals(exported->vertexCount, normals);
    return 0;
}

}  // namespace

bool IsExportedFace(const GeometryPolygon* p) {
    return !(p->flags & kPolygonHidden) && p->cornerCount >= kExportCorners && p->kind != kPolygonLine &&
           p->kind != kPolygonPoints;
}

int32_t ExportTextureVertexCount(const GeometryTextureData* t) {
    if (!t || !t->textureVertices) return 0;
    // A negative count becomes 0, and a count of 100 over an array of 80 becomes 80.
    return std::clamp(t->textureVertexCount, 0, DynArray::Count(t->textureVertices));
}

int32_t ExportTextureCorners(const GeometryTextureData* t, int32_t p, int32_t limit, const int32_t** corners) {
    *corners = nullptr;
    // Only the upper bounds of p are tested, so callers pass an index of zero or more.
    if (!t || !t->texturePolygons || !t->textureCornerIndices || p >= t->texturePolygonCount ||
        p >= DynArray::Count(t->texturePolygons))
        return 0;
    const TexturePolygon& tp = t->texturePolygons[p];
    const int32_t available = std::min(t->textureCornerCount, DynArray::Count(t->textureCornerIndices));
    // The polygon's whole corner run must fit, even when limit would take only part of it. With 10
    // available and 4 corners, a start of 6 passes and 7 gives 0.
    if (tp.cornerCount <= 0 || tp.firstCorner < 0 || tp.firstCorner > available - tp.cornerCount) return 0;
    *corners = t->textureCornerIndices + tp.firstCorner;
    return std::min(tp.cornerCount, limit);
}

int32_t Actor::CountExportGeometry(int32_t* triangles, int32_t* polygons, int32_t* vertices, int32_t* textureVertices,
                                   int32_t* maxCorners) const {
    if (const int32_t refusal = ExportRefusal(*this)) return refusal;
    // The largest corner count starts from the caller's value, so one maximum can run over several
    // actors. The totals are written only after the loop, and a refusal leaves them untouched.
    int32_t addTriangles = 0, addPolygons = 0, largest = *maxCorners;
    for (int32_t p = 0; p < geometry->polygonCount; ++p) {
        const GeometryPolygon* polygon = GeometryPolygonAt(geometry, p);
        if (!IsExportedFace(polygon)) continue;
        const int32_t corners = polygon->cornerCount;  // read out of the packed record
        largest = std::max(largest, corners);
        // A face of n corners makes n - 2 triangles: 3 corners give 1, 5 give 3.
        addTriangles += corners - 2;
        ++addPolygons;
    }
    *triangles += addTriangles;
    *polygons += addPolygons;
    *maxCorners = largest;
    *vertices += geometry->vertexCount;
    *textureVertices += ExportTextureVertexCount(geometry->textureData);
    return 0;
}

int32_t Actor::ExportGeometry(int32_t vertexBase, int32_t textureBase, bool withTriangles) {
    if (const int32_t refusal = ExportRefusal(*this)) return refusal;
    if (!CopyFits(geometry, meshCopy) && !MakeWorkingCopies()) return kExportNoMemory;
    // Tested again after the rebuild because the copy below writes one position for each source
    // vertex into this array.
    if (!CopyFits(geometry, meshCopy)) return kExportNoMemory;

    // The posed world-space mesh in the working array, with its normals.
    const int32_t n = geometry->vertexCount;
    std::memcpy(meshCopy->positions, geometry->vertices, sizeof(Vec3) * static_cast<size_t>(n));
    DeformVertices(*this, meshCopy->positions, n);
    MatTransformPoints(meshCopy->positions, meshCopy->positions, n, VertexMatrix());
    if (!ComputeVertexNormals()) return kExportNoMemory;
    // Seams take the exported pose of every included partner.
    if (Bends()) {
        for (int32_t k = 0; k < std::min(weldCount, kMaxWelds); ++k) {
            const Actor* partner = weldPartners[k];
            // A partner that is left out of the export does not pull the seam; the vertices there
            // keep this actor's own pose.
            if (!partner || !weldMaps[k] || !(partner->flags & kActorIncluded) || !partner->meshCopy) continue;
            CopyWeldedVertices(meshCopy, partner->meshCopy, weldMaps[k], true, false);
        }
    }

    PosedCopy posed(geometry, meshCopy->positions);
    if (!posed.get() || (withTriangles && !TriangulatePosedCopy(posed.get()))) return kExportNoMemory;
    ExportSink* sink = scene ? scene->exportSink : nullptr;
    // The sink is looked up last, so the working positions already hold the exported pose when -1
    // is returned.
    if (!sink) return -1;
    const Vec3* normals = meshCopy->vertexNormals;
    return AppendPosedMesh(*sink, posed.get(), geometry->textureData, normals, normals ? DynArray::Count(normals) : 0,
                           vertexBase, textureBase, withTriangles);
}
