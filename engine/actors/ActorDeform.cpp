// The per-frame deformation pass of an actor: the working copies are
// deformed by the channels and carried into world space or the view, the
// normals and seams follow, and the posed mesh goes to the scene's
// collector. Also the bounds and collision queries that use the same
// deformation.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorKinds.h"
#include "engine/actors/ActorMeshSupport.h"
#include "engine/actors/ActorPreview.h"
#include "engine/actors/ActorState.h"
#include "engine/actors/WeldMaps.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Camera.h"
#include "engine/figures/Figure.h"
#include "engine/figures/FiguresState.h"
#include "engine/math/BoundingBox.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/math/GeometryNormals.h"
#include "engine/math/GeometryTransform.h"
#include "engine/math/Matrix4.h"
#include "engine/math/WorkingCopy.h"
#include "engine/port/DynArray.h"
#include "engine/scene/MeshSink.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

// Scene flag: the projected points of the vertices are wanted.
constexpr uint32_t kProjectedPointsWanted = kSceneDeforming;
constexpr TypeCode kJointTwistFamily = 0x580000;
// The two bits of copyNormalsCurrent. A set bit means that the copy's normals match its deformed
// positions, so EmitPosedMesh need not compute them again.
constexpr uint8_t kMeshCopyBit = 0x1;
constexpr uint8_t kBoxCopyBit = 0x2;
// GetDepthRange starts with the minimum at +100000 and the maximum at -100000. An actor that adds
// no depth reports this inverted range, which a caller merging minimums and maximums can take in
// without effect.
constexpr float kDepthStart = 100000.0f;
constexpr float kScreenStart = 2147483648.0f;
// GetWorldBounds compares internalName with this, so the match is exact and depends on case.
constexpr char kGroundName[] = "GROUND";
constexpr Vec3 kDefaultNormal{0.0f, 0.0f, 1.0f};

bool CustomRendered() { return GetSceneState().options.customRenderedDisplay != 0; }

// The modes whose draw needs vertex normals.
bool ShadedMode(int32_t mode) {
    switch (mode) {
        case 4: case 5: case 6: case 7: case 8: case 10: case 14: case 15: case 16:
            return true;
        default:
            return false;
    }
}

bool LightingWanted(int32_t mode) { return CustomRendered() || mode == kModeEdgesOnly || mode == kModeSketchShaded; }

// The shared scratch array sized to count; null when it cannot be.
Vec3* Scratch(int32_t count) {
    // A reference to the shared pointer, so a reallocation is seen by later callers. The next call
    // reuses the same storage, so results must be used before anything else asks for scratch
    // space.
    Vec3*& scratch = GetActorState().ScratchVertices;
    return SizeDynArray(scratch, count) ? scratch : nullptr;
}

// Gives a followed by b; without b the result is a itself.
Matrix4 Times(const Matrix4& a, const Matrix4* b) {
    Matrix4 out = a;
    if (b) MatMultiply(a, *b, out);
    return out;
}

const Matrix4& SceneViewMatrix(const Actor& actor) {
    // Built once and kept for the whole run, because the function returns a reference and an actor
    // without a scene needs something to refer to.
    static const Matrix4 identity = [] {
        Matrix4 m;
        MatIdentity(m);
        return m;
    }();
    return actor.scene ? actor.scene->matrices[0] : identity;
}

// A polygon that gets a Newell normal: a face of three or more corners
// whose corners all lie in [0, vertexCount).
bool HasFaceNormal(const Geometry* g, const GeometryPolygon* p, int32_t vertexCount) {
    if (p->kind == kPolygonLine || p->kind == kPolygonPoints || p->cornerCount < 3) return false;
    // Compared by subtraction so that firstCorner + cornerCount cannot overflow. In a mesh of 12
    // corners, a four-sided polygon may start no later than corner 8.
    if (p->firstCorner < 0 || p->firstCorner > g->cornerCount - p->cornerCount) return false;
    for (int32_t k = 0; k < p->cornerCount; ++k) {
        const int32_t v = g->cornerVertexIndices[p->firstCorner + k];
        if (v < 0 || v >= vertexCount) return false;
    }
    return true;
}

// Unit polygon normals of vertices into polygonNormals and per vertex the
// unit sum of the normals of the faces using it ((0, 0, 1) for a vertex no
// face uses). The arrays are sized first; false when they cannot be.
bool PoseNormals(const Geometry* g, const Vec3* vertices, int32_t vertexCount, Vec3*& polygonNormals,
                 Vec3*& vertexNormals) {
    // The arrays come in by reference because sizing may replace them; the caller's pointers stay
    // valid even when this returns false.
    if (!SizeDynArray(polygonNormals, g->polygonCount) || !SizeDynArray(vertexNormals, vertexCount)) return false;
    Actor::ComputeFaceNormals(g, vertices, vertexCount, true, polygonNormals, nullptr);
    std::fill(vertexNormals, vertexNormals + vertexCount, Vec3{});
    for (int32_t p = 0; p < g->polygonCount; ++p) {
        const GeometryPolygon* polygon = GeometryPolygonAt(g, p);
        // ComputeFaceNormals gives such a polygon the default normal, which must not be mixed into
        // the vertex sums.
        if (!HasFaceNormal(g, polygon, vertexCount)) continue;
        for (int32_t k = 0; k < polygon->cornerCount; ++k) {
            // Unit normals are summed, so a large face counts no more than a small one. A vertex
            // shared by faces with normals (1, 0, 0) and (0, 1, 0) gets (1, 1, 0), which becomes
            // about (0.71, 0.71, 0).
            Vec3& sum = vertexNormals[g->cornerVertexIndices[polygon->firstCorner + k]];
            sum = Vec3Add(sum, polygonNormals[p]);
        }
    }
    for (int32_t v = 0; v < vertexCount; ++v) {
        const float length = Vec3Length(vertexNormals[v]);
        // The length is also zero when the normals of the faces cancel out, and then the default
        // serves as well.
        vertexNormals[v] = length > 0.0f ? Vec3{vertexNormals[v].x / length, vertexNormals[v].y / length,
                                                vertexNormals[v].z / length}
                                         : kDefaultNormal;
    }
    return true;
}

float* WValues(GeometryWorkingCopy* copy) {
    auto* w = static_cast<float*>(copy->actorArrays[kCopyWValues]);
    const bool sized = SizeDynArray(w, copy->vertexCount);
    // The array is untyped in the copy, so the pointer is stored back even when sizing failed, as
    // SizeDynArray may have changed it.
    copy->actorArrays[kCopyWValues] = w;
    return sized ? w : nullptr;
}

// Projected points (divided by w unless w is 1) into the copy's array.
void StoreProjectedPoints(GeometryWorkingCopy* copy, const float* w, int32_t count) {
    auto* points = static_cast<Vec3*>(copy->actorArrays[kCopyProjectedPoints]);
    const bool sized = SizeDynArray(points, count);
    copy->actorArrays[kCopyProjectedPoints] = points;
    if (!sized) return;
    for (int32_t i = 0; i < count; ++i) {
        const Vec3& p = copy->positions[i];
        // The copy's own positions keep their undivided values. A position (4, 2, 8) with w 2 is
        // stored as (2, 1, 4).
        points[i] = w[i] == 1.0f ? p : Vec3{p.x / w[i], p.y / w[i], p.z / w[i]};
    }
}

// Leaves out the joint twist and smooth scale channels, so the rest pose handed to the collector
// takes on the other channels without these bends.
bool AcceptForRestPose(const Channel* c) {
    return !IsOfFamily(c, kJointTwistFamily) && !IsOfFamily(c, kSmoothScaleFamily);
}

// CreateMorphFromDeformers bakes only the work of these three exact channel types into the new
// morph.
bool AcceptForDeformerMorph(const Channel* c) {
    return IsExactType(c, kDeformerPropChannelCode) || IsExactType(c, kTargetGeomChannelCode) ||
           IsExactType(c, kRuntimeLinkChannelCode);
}

}  // namespace

// Channels run in list order, each on the result of the one before, so reordering the list can
// change the shape. A null accept lets every channel through. The vertices are in the actor's own
// space, as is the pivot.
void DeformVertices(const Actor& actor, Vec3* vertices, int32_t count, bool (*accept)(const Channel*)) {
    if (!actor.channels) return;
    Vec3 pivot = actor.GetPivot();
    for (int32_t i = 1; i <= actor.channels->Count(); ++i) {
        Channel* c = ChannelInList(actor.channels, i);
        if (c && (!accept || accept(c))) c->Deform(vertices, count, &pivot);
    }
}

ActorState::~ActorState() {
    if (ScratchVertices) DynArray::Free(ScratchVertices);
}

// The matrix for mesh vertices. The box is carried by vertexWorldMatrix directly, so code that
// handles both has to choose by which one it holds.
const Matrix4& Actor::VertexMatrix() const { return hasSmoothScale && Bends() ? worldMatrix : vertexWorldMatrix; }

void Actor::DeformByChannel(Channel* channel, Actor* actor) {
    if (!channel || !actor) return;
    Vec3 pivot;
    actor->GetPivot(&pivot);
    if (actor->UseBoxGeometry()) {
        if (actor->boxCopy) channel->Deform(actor->boxCopy->positions, actor->boxCopy->vertexCount, &pivot);
    } else if (actor->meshCopy && actor->geometry) {
        // The smaller count is used so that a copy made for another vertex count is not overrun.
        channel->Deform(actor->meshCopy->positions, std::min(actor->geometry->vertexCount, actor->meshCopy->vertexCount),
                        &pivot);
    }
}

// Newell's method: every edge adds to the normal, so faces that are not quite flat or not convex
// still get a sensible one. Before normalizing, the length is twice the area: the unit square
// (0,0,0), (1,0,0), (1,1,0), (0,1,0) gives (0, 0, 2). A polygon without a usable face gets (0, 0,
// 1) and counts as facing front.
void Actor::ComputeFaceNormals(const Geometry* g, const Vec3* vertices, int32_t vertexCount, bool normalize,
                               Vec3* out, uint8_t* backFacing) {
    if (!g || !out) return;
    for (int32_t p = 0; p < g->polygonCount; ++p) {
        const GeometryPolygon* polygon = GeometryPolygonAt(g, p);
        if (!vertices || !HasFaceNormal(g, polygon, vertexCount)) {
            out[p] = kDefaultNormal;
            if (backFacing) backFacing[p] = 0;
            continue;
        }
        const int32_t* corners = g->cornerVertexIndices + polygon->firstCorner;
        double nx = 0.0, ny = 0.0, nz = 0.0;
        for (int32_t k = 0; k < polygon->cornerCount; ++k) {
            const Vec3& a = vertices[corners[k]];
            // The remainder joins the last corner back to the first and closes the loop.
            const Vec3& b = vertices[corners[(k + 1) % polygon->cornerCount]];
            nx += (static_cast<double>(a.y) - b.y) * (static_cast<double>(a.z) + b.z);
            ny += (static_cast<double>(a.z) - b.z) * (static_cast<double>(a.x) + b.x);
            nz += (static_cast<double>(a.x) - b.x) * (static_cast<double>(a.y) + b.y);
        }
        if (normalize) {
            const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
            // A face with no area keeps a zero normal, which avoids a division by zero.
            if (length > 0.0) {
                nx /= length;
                ny /= length;
                nz /= length;
            }
        }
        out[p] = Vec3{static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(nz)};
        // This takes the eye to be at the origin, so vertices must be in view space when
        // backFacing is asked for. With the first corner at (0, 0, -5), a normal of (0, 0, 1)
        // gives -5 and faces the eye; (0, 0, -1) gives 5 and faces away.
        if (backFacing) backFacing[p] = Vec3Dot(out[p], vertices[corners[0]]) > 0.0f ? 1 : 0;
    }
}

// Works on the copy's positions in whatever space the last pass left them, and does not touch
// copyNormalsCurrent.
bool Actor::ComputeVertexNormals() {
    if (!CopyFits(geometry, meshCopy)) return false;
    return PoseNormals(geometry, meshCopy->positions, geometry->vertexCount, meshCopy->polygonNormals,
                       meshCopy->vertexNormals);
}

// --- The pass ---------------------------------------------------------

int32_t Actor::PrepareDraw(const Matrix4* view, bool depthOnly, bool emit, float* minDepth, float* maxDepth) {
    // An actor that is off is passed over only when it has no figure.
    if ((flags & kActorOff) && !figure) return 0;
    // The camera being looked through is not drawn.
    if (scene && scene->currentCamera && static_cast<const Actor*>(scene->currentCamera) == this) return 0;
    if (depthOnly) {
        GetDepthRange(view, minDepth, maxDepth);
        return 0;
    }
    // Binding comes next, so each mesh is first given a material if it has none.
    for (Geometry* g : {geometry, trackingBox, originIndicator})
        if (g && g->materialCount == 0) AddPreviewMaterial(g);
    if (!figure || (flags & kActorCustomMaterial)) {
        BindOwnMaterials();
    } else {
        BindFigureMaterials(UseBoxGeometry() ? trackingBox : geometry);
    }
    // The collector's failure is the pass's failure.
    if (emit) return EmitPosedMesh();
    if (CustomRendered()) SetUpdatePending(1);

    const EngineDocumentOptions& options = GetSceneState().options;
    const bool fastPlaying = AnimationPlaying() && options.fastTracking;
    // With nothing pending and no box display or fast playback, the working copies from the last
    // pass are used again. The box is deformed only for box display or fast playback; a plain
    // pending update takes the full mesh.
    if (options.boxesAlways || fastPlaying || updatePending) {
        if ((options.boxesAlways || fastPlaying) && UseBoxGeometry())
            DeformBoxForDraw(view);
        else
            DeformForDraw(view);
    }
    if (displayOrigin) TransformOriginIndicator(view);
    if (showEndPointIndicator) TransformEndPointIndicator(view);
    return OutOfMemoryFlag() ? -1 : 0;
}

namespace {

// What DeformForDraw and DeformBoxForDraw share once the working vertices
// are deformed: lighting preparation, the world or projection branch, the
// seams, the screen rectangle and the view centre.
struct DrawTarget {
    Geometry* geometry;
    GeometryWorkingCopy* copy;
    uint8_t normalsBit;
    bool box;
};

// Skips a redeform during playback while the current actor is a camera.
bool SkipWhilePlaying(int32_t mode) {
    if (!AnimationPlaying() || !IsOfFamily(CurrentActor(), kCameraCode)) return false;
    if (!CustomRendered() && (mode == kModeSketchShaded || mode == kModeEdgesOnly)) return false;
    const MovieInfo* movie = CurrentMovieInfo();
    return !(movie && movie->FrameChanged());
}

}  // namespace

void Actor::DeformForDraw(const Matrix4* view) {
    // Done before the early returns, so worldOrigin is current even for an actor without a mesh or
    // in a skipped pass.
    MatTransformPoints(&origin, &worldOrigin, 1, vertexWorldMatrix);
    if (!geometry || !meshCopy) return;
    // A copy that no longer fits the mesh is remade, then tested again, since the code below
    // copies vertexCount points into it.
    if (!CopyFits(geometry, meshCopy) && !MakeWorkingCopies()) return;
    if (!CopyFits(geometry, meshCopy)) return;
    const int32_t mode = GetDisplayMode(0);
    if (SkipWhilePlaying(mode)) return;
    // These are the normals of the undeformed mesh, recomputed only after an edit marked them
    // dirty and only if the array already has room for every polygon.
    if (AreGeometryNormalsDirty(geometry) && geometry->polygonNormals &&
        DynArray::Count(geometry->polygonNormals) >= geometry->polygonCount) {
        ComputeFaceNormals(geometry, geometry->vertices, geometry->vertexCount, true, geometry->polygonNormals,
                           nullptr);
        ClearGeometryNormalsDirty(geometry);
    }
    // While this flag is set, secondPositions do not hold the present shape. FinishDraw clears it
    // after storing world positions; otherwise RebuildDeformedGeometry does the work when asked.
    flags |= kActorGeometryChanged;
    const int32_t n = geometry->vertexCount;
    // Each pass starts from the undeformed vertices. Deforming the last result again would add the
    // same bend twice.
    if (n > 0) std::memcpy(meshCopy->positions, geometry->vertices, sizeof(Vec3) * static_cast<size_t>(n));
    if (channels) {
        for (int32_t i = 1; i <= channels->Count(); ++i)
            if (Channel* c = ChannelInList(channels, i)) {
                // All values are cached before the first channel deforms, so channels that read
                // one another see one consistent set. The flags are dropped again once the last
                // has run.
                c->CacheCurrentValue();
                c->SetCacheFlag(1);
            }
        for (int32_t i = 1; i <= channels->Count(); ++i) DeformByChannel(ChannelInList(channels, i), this);
        for (int32_t i = 1; i <= channels->Count(); ++i)
            if (Channel* c = ChannelInList(channels, i)) c->SetCacheFlag(0);
    }
    // The positions have changed, so the old normals are stale. This comes before FinishDraw,
    // which may set the bit again.
    copyNormalsCurrent &= static_cast<uint8_t>(~kMeshCopyBit);
    FinishDraw(view, geometry, meshCopy, false);
}

void Actor::DeformBoxForDraw(const Matrix4* view) {
    if (!AnimationPlaying()) MatTransformPoints(&origin, &worldOrigin, 1, vertexWorldMatrix);
    if (!trackingBox || !boxCopy || !CopyFits(trackingBox, boxCopy)) return;
    const int32_t mode = GetDisplayMode(0);
    if (SkipWhilePlaying(mode)) return;
    if (AreGeometryNormalsDirty(trackingBox) && trackingBox->polygonNormals &&
        DynArray::Count(trackingBox->polygonNormals) >= trackingBox->polygonCount) {
        ComputeFaceNormals(trackingBox, trackingBox->vertices, trackingBox->vertexCount, true,
                           trackingBox->polygonNormals, nullptr);
        ClearGeometryNormalsDirty(trackingBox);
    }
    flags |= kActorGeometryChanged;
    const int32_t n = trackingBox->vertexCount;
    if (n > 0) std::memcpy(boxCopy->positions, trackingBox->vertices, sizeof(Vec3) * static_cast<size_t>(n));
    // Unlike the mesh pass, the box pass deforms without first caching the channel values.
    DeformVertices(*this, boxCopy->positions, n);
    copyNormalsCurrent &= static_cast<uint8_t>(~kBoxCopyBit);
    FinishDraw(view, trackingBox, boxCopy, true);
}

void Actor::FinishDraw(const Matrix4* view, Geometry* g, GeometryWorkingCopy* copy, bool box) {
    const bool custom = CustomRendered();
    const int32_t mode = GetDisplayMode(0);
    const int32_t n = g->vertexCount;
    // Must be the same choice PrepareLighting makes for its view matrix, or lighting and positions
    // would disagree.
    const Matrix4& vertexMatrix = box ? vertexWorldMatrix : VertexMatrix();
    Matrix4 m = Times(vertexMatrix, view);
    Vec3* scratch = Scratch(n);
    if (!scratch || OutOfMemoryFlag()) return;

    const bool lighting = box ? (updatePending || AnimationPlaying()) && LightingWanted(mode) : LightingWanted(mode);
    // This has to come before the branches below: it reads positions in the actor's own space, and
    // both branches overwrite them in place.
    if (lighting && !PrepareLighting(g, copy, scratch, box)) return;

    const uint8_t bit = box ? kBoxCopyBit : kMeshCopyBit;
    // Without custom rendering or a wish for projected points, the vertices end in world space;
    // otherwise they go through the view as well and keep their w.
    if (!custom && !(scene && (scene->flags & kProjectedPointsWanted))) {
        MatTransformPoints(copy->positions, copy->positions, n, vertexMatrix);
        // Normals are skipped for an actor that is off during playback and for modes that don't
        // shade; the silhouette mode needs them only with depth cueing.
        const bool skipNormals = (AnimationPlaying() && !IsOn()) ||
                                 !(ShadedMode(mode) || (mode == kModeSilhouette && GetSceneState().options.depthCue));
        if (!skipNormals && PoseNormals(g, copy->positions, n, copy->polygonNormals, copy->vertexNormals))
            copyNormalsCurrent |= bit;
        // secondPositions keep the world shape for later queries, so the changed flag can be
        // cleared. The projection branch does neither, and leaves the flag set.
        if (n > 0) std::memcpy(copy->secondPositions, copy->positions, sizeof(Vec3) * static_cast<size_t>(n));
        flags &= ~kActorGeometryChanged;
    } else {
        float* w = WValues(copy);
        if (!w) return;
        MatTransformPointsW(copy->positions, copy->positions, w, n, m);
        if (scene && (scene->flags & kProjectedPointsWanted)) StoreProjectedPoints(copy, w, n);
    }
    // The weld maps pair mesh vertices; the box has none.
    if (!box) CloseSeams(mode);

    // For a bending actor with smooth scale, m was made from worldMatrix. The box and the centre
    // below are carried by vertexWorldMatrix, so m is made again.
    if (hasSmoothScale && Bends()) m = Times(vertexWorldMatrix, view);
    if (!AnimationPlaying()) {
        if (!trackingBox || !boxCopy) {
            for (float& v : screenRect) v = 0.0f;
        } else {
            // The inverted start makes the first point set all four sides. Points (3, 5) and (-1,
            // 8) give screenRect -1, 3, 5, 8: the x range, then the y range.
            float lo[2] = {kScreenStart, kScreenStart}, hi[2] = {-kScreenStart, -kScreenStart};
            for (int32_t i = 0; i < trackingBox->vertexCount; ++i) {
                Vec3 p;
                // The undeformed box is used, so the rectangle follows the actor's transform but
                // not the bends of its channels.
                MatTransformPoints(&trackingBox->vertices[i], &p, 1, m);
                lo[0] = std::min(lo[0], p.x);
                hi[0] = std::max(hi[0], p.x);
                lo[1] = std::min(lo[1], p.y);
                hi[1] = std::max(hi[1], p.y);
            }
            screenRect[0] = lo[0];
            screenRect[1] = hi[0];
            screenRect[2] = lo[1];
            screenRect[3] = hi[1];
        }
    }
    MatTransformPoints(&centre, &viewCentre, 1, m);
}

bool Actor::PrepareLighting(Geometry* g, GeometryWorkingCopy* copy, Vec3* scratch, bool box) {
    const bool custom = CustomRendered();
    const int32_t n = g->vertexCount;
    const Matrix4 toView = Times(box ? vertexWorldMatrix : VertexMatrix(), &SceneViewMatrix(*this));
    MatTransformPoints(copy->positions, scratch, n, toView);
    // The geometry functions below read the vertices from g, so the view-space points stand in for
    // them until this scope ends, on whichever return path.
    ScopedMeshVertices lend(g, scratch);
    if (!SizeDynArray(copy->polygonVectors, g->polygonCount) || !SizeDynArray(copy->polygonFacing, g->polygonCount))
        return false;
    if (box) {
        // The box function reports facing through the polygon flags, which are then copied to
        // polygonFacing. The mesh path gets both results from ComputeFaceNormals.
        if (ComputePolygonNormalsAndFacing(g, copy->polygonVectors) != kNormalsDone) return false;
        for (int32_t p = 0; p < g->polygonCount; ++p)
            copy->polygonFacing[p] = (GeometryPolygonAt(g, p)->flags & kPolygonFacesAway) ? 1 : 0;
    } else {
        ComputeFaceNormals(g, scratch, n, custom, copy->polygonVectors, copy->polygonFacing);
    }
    auto* tangents = static_cast<TangentPair*>(copy->reserved);
    // The copy owns this array between passes, so the old one is freed before the pointer is
    // replaced.
    if (tangents) DynArray::Free(tangents);
    tangents = UsesTextures() ? ComputePolygonTangents(g) : nullptr;
    copy->reserved = tangents;
    // In the plain modes the polygon tangents stay with the copy. Custom rendering instead folds
    // them into the vertices and frees them below.
    if (!custom) return true;

    if (!box) {
        // Mirrors polygonFacing back into the flags, so that the mesh ends up marked as the box
        // function marks the box.
        for (int32_t p = 0; p < g->polygonCount; ++p) {
            GeometryPolygon* polygon = GeometryPolygonAt(g, p);
            polygon->flags = copy->polygonFacing[p] ? polygon->flags | kPolygonFacesAway
                                                    : polygon->flags & ~kPolygonFacesAway;
        }
    }
    TangentPair* vertexPairs = nullptr;
    if (tangents) {
        // A TangentPair takes six floats, so vertex 2 has floats 12 to 17. If sizing fails,
        // vertexPairs stays null and only normals are made.
        if (SizeDynArray(vertexTangents, 6 * n)) vertexPairs = reinterpret_cast<TangentPair*>(vertexTangents);
    }
    ComputeVertexNormalsAndTangents(g, copy->polygonVectors, &vertexNormals, tangents, vertexPairs);
    if (tangents) DynArray::Free(tangents);
    // Cleared with the free, or the next pass would free the same array again.
    copy->reserved = nullptr;
    if (box || GetSceneState().options.boxesAlways || !Bends() || !vertexNormals) return true;
    // Seams shade without a crease: welded vertices take the partner's
    // normal (and tangent).
    const int32_t own = DynArray::Count(vertexNormals);
    for (int32_t k = 0; k < std::min(weldCount, kMaxWelds); ++k) {
        const Actor* partner = weldPartners[k];
        const int32_t* map = weldMaps[k];
        if (!partner || !partner->IsOn() || !map || !partner->vertexNormals) continue;
        const int32_t theirs = DynArray::Count(partner->vertexNormals);
        const int32_t theirTangents = partner->vertexTangents ? DynArray::Count(partner->vertexTangents) : 0;
        ForEachWeldedVertex(map, WeldMapCount(map), std::min(own, n), theirs, [&](int32_t v, int32_t at) {
            vertexNormals[v] = partner->vertexNormals[at];
            // 6 * at + 5 is the last float of the partner's pair: for vertex 3 that is 23, so the
            // partner needs at least 24 floats.
            if (vertexPairs && 6 * at + 5 < theirTangents)
                vertexPairs[v] = reinterpret_cast<const TangentPair*>(partner->vertexTangents)[at];
        });
    }
    return true;
}

void Actor::CloseSeams(int32_t mode) {
    if (!Bends() || weldCount <= 0 || !meshCopy) return;
    const bool custom = CustomRendered();
    // Only the shaded modes made normals in the plain path, so only then are there any to copy.
    const bool normalsToo = !custom && ShadedMode(mode);
    const bool shadowPass = GetFiguresState().inDepthPass != 0;
    // weldPartners and weldMaps are read up to kMaxWelds entries, whatever weldCount says.
    for (int32_t k = 0; k < std::min(weldCount, kMaxWelds); ++k) {
        Actor* partner = weldPartners[k];
        const int32_t* map = weldMaps[k];
        if (!partner || !partner->IsOn() || !partner->meshCopy || !map) continue;
        // The first seam pass counts the welded edges in both edge tables.
        if (!weldNormalsDone) CountEdgeUse(k);
        // The partner's positions are taken as they stand, so the seam meets only if the partner's
        // last pass left them in the same space. The second positions are copied only in the depth
        // pass, and not when normals are.
        CopyWeldedVertices(meshCopy, partner->meshCopy, map, normalsToo, !normalsToo && shadowPass);
    }
    // Set after the loop, so that every partner's edges are counted in the first pass and in no
    // later one.
    weldNormalsDone = 1;
}

void CopyWeldedVertices(GeometryWorkingCopy* own, const GeometryWorkingCopy* theirs, const int32_t* map,
                        bool normals, bool secondPositions) {
    auto* ownW = static_cast<float*>(own->actorArrays[kCopyWValues]);
    const int32_t ownWCount = ownW ? DynArray::Count(ownW) : 0;
    const int32_t ownNormals = own->vertexNormals ? DynArray::Count(own->vertexNormals) : 0;
    const auto* theirW = static_cast<const float*>(theirs->actorArrays[kCopyWValues]);
    const int32_t theirWCount = theirW ? DynArray::Count(theirW) : 0;
    const int32_t theirNormals = theirs->vertexNormals ? DynArray::Count(theirs->vertexNormals) : 0;
    // A map made for another mesh may be shorter or longer than this one,
    // and name vertices the partner no longer has: such entries are passed
    // over.
    ForEachWeldedVertex(map, WeldMapCount(map), own->vertexCount, theirs->vertexCount, [&](int32_t v, int32_t at) {
        own->positions[v] = theirs->positions[at];
        // A projected position has meaning only with its own w, so the two are copied together
        // where both arrays reach.
        if (v < ownWCount && at < theirWCount) ownW[v] = theirW[at];
        if (normals && v < ownNormals && at < theirNormals) own->vertexNormals[v] = theirs->vertexNormals[at];
        if (secondPositions) own->secondPositions[v] = theirs->secondPositions[at];
    });
}

void Actor::TransformOriginIndicator(const Matrix4* view) {
    if (!displayOrigin || !originIndicator || !originIndicatorCopy) return;
    Matrix4 m;
    // Points go through these matrices from left to right: out to the actor's origin, through the
    // inverse orientation, into the world, and then into the view.
    MatTranslate(origin.x, origin.y, origin.z, m);
    if (UsesOrientation()) MatMultiply(m, inverseOrientationMatrix, m);
    MatMultiply(m, worldMatrix, m);
    if (view) MatMultiply(m, *view, m);
    PlaceIndicator(originIndicatorCopy, m);
}

void Actor::TransformEndPointIndicator(const Matrix4* view) {
    if (!showEndPointIndicator || !originIndicator || !endPointIndicatorCopy) return;
    Matrix4 m;
    MatTranslate(endPoint.x, endPoint.y, endPoint.z, m);
    if (UsesOrientation()) {
        Matrix4 about;
        MatTranslate(origin.x, origin.y, origin.z, about);
        MatMultiply(about, inverseOrientationMatrix, about);
        MatPostTranslate(about, -origin.x, -origin.y, -origin.z, about);
        // about stands on the left and so acts first: the indicator is turned before it is moved
        // to the end point, which keeps that position itself out of the turn.
        MatMultiply(about, m, m);
    }
    MatMultiply(m, worldMatrix, m);
    if (view) MatMultiply(m, *view, m);
    PlaceIndicator(endPointIndicatorCopy, m);
}

void Actor::PlaceIndicator(GeometryWorkingCopy* copy, const Matrix4& m) {
    const int32_t n = std::min(originIndicator->vertexCount, copy->vertexCount);
    if (copy->polygonBytes) std::memset(copy->polygonBytes, 0, static_cast<size_t>(DynArray::Count(copy->polygonBytes)));
    // The source is the indicator's own vertices each time, so repeated calls don't build on one
    // another. Both indicators share originIndicator's mesh but have separate copies.
    float* w = WValues(copy);
    if (!w || !copy->positions) return;
    MatTransformPointsW(originIndicator->vertices, copy->positions, w, n, m);
}

void Actor::GetDepthRange(const Matrix4* view, float* minDepth, float* maxDepth) {
    float lo = kDepthStart, hi = -kDepthStart;
    // Every exit goes through here, so the outputs that were asked for are written even when the
    // actor adds nothing.
    auto finish = [&] {
        if (minDepth) *minDepth = lo;
        if (maxDepth) *maxDepth = hi;
    };
    if (!IsOn()) return finish();
    const bool box = UseBoxGeometry();
    Geometry* g = box ? trackingBox : geometry;
    GeometryWorkingCopy* copy = box ? boxCopy : meshCopy;
    if (!g || !copy) return finish();
    // The box is deformed on each call; the mesh only when an update is pending or there is no
    // tracking box. This comes before the includeInDepthCue test, so an actor left out of the
    // range is still brought up to date.
    if (box)
        DeformBoxForDraw(view);
    else if (updatePending || !trackingBox)
        DeformForDraw(view);
    if (!includeInDepthCue || !CopyFits(g, copy)) return finish();
    // With custom rendering the positions have already been through the view in FinishDraw, so
    // their z values are read directly. Otherwise they are in world space and go through the
    // scene's view matrix first.
    if (CustomRendered()) {
        GetWorkingCopyZRange(copy, &lo, &hi);
        return finish();
    }
    Vec3* scratch = Scratch(g->vertexCount);
    if (!scratch) return finish();
    MatTransformPoints(copy->positions, scratch, g->vertexCount, SceneViewMatrix(*this));
    for (int32_t i = 0; i < g->vertexCount; ++i) {
        lo = std::min(lo, scratch[i].z);
        hi = std::max(hi, scratch[i].z);
    }
    finish();
}

int32_t Actor::EmitPosedMesh() {
    const bool box = UseBoxGeometry();
    Geometry* g = box ? trackingBox : geometry;
    GeometryWorkingCopy* copy = box ? boxCopy : meshCopy;
    MeshSink* sink = scene ? scene->meshSink : nullptr;
    // Having nothing to hand over is success, not failure. A copy that exists but no longer fits
    // is a failure, as the posed vertices would not match the mesh.
    if (!g || !copy || copy->halfEdgeCount < 1 || !sink) return 0;
    if (!CopyFits(g, copy)) return -1;
    g->flags |= kGeometryIncluded;
    // An actor that is off is still handed over, but without the included mark.
    if (!IsOn()) g->flags &= ~kGeometryIncluded;

    const int32_t n = g->vertexCount;
    Vec3* handed = copy->positions;
    Vec3* restPose = nullptr;
    Vec3* restPolygonNormals = nullptr;
    Vec3* restVertexNormals = nullptr;
    // Called on every way out from here, as any of the three arrays may have been allocated when a
    // later step fails.
    auto freeRest = [&] {
        for (Vec3* a : {restPose, restPolygonNormals, restVertexNormals})
            if (a) DynArray::Free(a);
    };
    if (sink->optionA) {
        // The undeformed vertices in the actor's own space, with the morphs
        // when the collector wants them; normals of these same vertices.
        restPose = DynArray::CreateOf<Vec3>(n, 0);
        if (!restPose) return -1;
        if (n > 0) std::memcpy(restPose, g->vertices, sizeof(Vec3) * static_cast<size_t>(n));
        if (sink->optionB) DeformVertices(*this, restPose, n, AcceptForRestPose);
        // The normals come from the same undeformed vertices that are handed over; the copy's
        // normals belong to the posed shape.
        if (!PoseNormals(g, restPose, n, restPolygonNormals, restVertexNormals)) {
            freeRest();
            return -1;
        }
        handed = restPose;
    } else {
        const uint8_t bit = box ? kBoxCopyBit : kMeshCopyBit;
        // Normals are computed only if the last pass skipped them or the positions have changed
        // since, and the bit then saves the next call the work.
        if (!(copyNormalsCurrent & bit)) {
            if (!PoseNormals(g, copy->positions, n, copy->polygonNormals, copy->vertexNormals)) return -1;
            copyNormalsCurrent |= bit;
        }
    }
    int32_t status;
    {
        // The inner scope matters: g must have its own vertices back before freeRest releases the
        // array lent to it.
        ScopedMeshVertices lend(g, handed);
        status = sink->AddPosedMesh(internalName, displayName, parent ? parent->internalName : nullptr,
                                    parent ? parent->displayName : nullptr, figure ? figure->displayName : nullptr, g,
                                    restPose ? restVertexNormals : copy->vertexNormals,
                                    restPose ? restPolygonNormals : copy->polygonNormals);
    }
    freeRest();
    return status != 0 ? -1 : 0;
}

// --- Bounds and collision -----------------------------------------------

void Actor::GetBounds(float* minX, float* minY, float* minZ, float* maxX, float* maxY, float* maxZ, float* centreX,
                      float* centreY, float* centreZ) const {
    if (!geometry) {
        *minX = *minY = *minZ = kNoBoundsMin;
        *maxX = *maxY = *maxZ = kNoBoundsMax;
        return;
    }
    Vec3* scratch = Scratch(geometry->vertexCount);
    if (!scratch || OutOfMemoryFlag()) return;
    // These bounds are of the undeformed mesh placed in the world. GetWorldBounds is the one that
    // applies the channels.
    MatTransformPoints(geometry->vertices, scratch, geometry->vertexCount, vertexWorldMatrix);
    ScopedMeshVertices lend(geometry, scratch);
    GetGeometryBounds(geometry, minX, minY, minZ, maxX, maxY, maxZ, centreX, centreY, centreZ);
}

void Actor::GetWorldBounds(BoundingBox* box) const {
    if (!box) return;
    const bool useBox = UseBoxGeometry();
    Geometry* g = useBox ? trackingBox : geometry;
    GeometryWorkingCopy* copy = useBox ? boxCopy : meshCopy;
    if (!CopyFits(g, copy)) return;
    const bool ground = std::strcmp(internalName, kGroundName) == 0;
    // The ground is worked out even when it is off, though it never widens the box below.
    if (!IsOn() && !ground) return;
    const int32_t n = g->vertexCount;
    if (n > 0) std::memcpy(copy->positions, g->vertices, sizeof(Vec3) * static_cast<size_t>(n));
    DeformVertices(*this, copy->positions, n);
    // The own-space shape stays in positions and the world shape goes to secondPositions. Both are
    // refreshed even for an actor that is then left out of the box.
    MatTransformPoints(copy->positions, copy->secondPositions, n, useBox ? vertexWorldMatrix : VertexMatrix());
    // Only actors that are on and cast a shadow widen the box; the ground, cameras and lights are
    // left out.
    if ((flags & kActorCastsShadow) && IsOn() && !ground && !IsExactType(this, kCameraCode) &&
        !IsExactType(this, kLightCode))
        ExtendBoxByPoints(copy->secondPositions, n, *box);
}

Vec3* Actor::RebuildDeformedGeometry() {
    if (!geometry || geometry->vertexCount < 1 || !CopyFits(geometry, meshCopy)) return nullptr;
    // The stored world positions are still good, so the deformation is not repeated. The array
    // belongs to the copy and the next pass overwrites it.
    if (!(flags & kActorGeometryChanged)) return meshCopy->secondPositions;
    const int32_t n = geometry->vertexCount;
    std::memcpy(meshCopy->secondPositions, geometry->vertices, sizeof(Vec3) * static_cast<size_t>(n));
    DeformVertices(*this, meshCopy->secondPositions, n);
    MatTransformPoints(meshCopy->secondPositions, meshCopy->secondPositions, n, VertexMatrix());
    flags &= ~kActorGeometryChanged;
    return meshCopy->secondPositions;
}

// The changed flag speaks for the mesh, so the box is deformed again on each call.
Vec3* Actor::RebuildDeformedBoxGeometry() {
    if (!trackingBox || trackingBox->vertexCount < 1 || !CopyFits(trackingBox, boxCopy)) return nullptr;
    const int32_t n = trackingBox->vertexCount;
    std::memcpy(boxCopy->secondPositions, trackingBox->vertices, sizeof(Vec3) * static_cast<size_t>(n));
    DeformVertices(*this, boxCopy->secondPositions, n);
    MatTransformPoints(boxCopy->secondPositions, boxCopy->secondPositions, n, vertexWorldMatrix);
    return boxCopy->secondPositions;
}

void Actor::BeginWorldVertices() {
    // savedVertices also marks that the swap is in force. A second call does nothing, so calls
    // don't nest: one EndWorldVertices undoes them all.
    if (savedVertices || !geometry || !geometry->vertices) return;
    const int32_t n = geometry->vertexCount;
    auto* world = DynArray::CreateOf<Vec3>(n, 0);
    if (!world) return;
    if (n > 0) std::memcpy(world, geometry->vertices, sizeof(Vec3) * static_cast<size_t>(n));
    DeformVertices(*this, world, n);
    MatTransformPoints(world, world, n, VertexMatrix());
    // From here geometry->vertices is the temporary world array, and whatever reads the mesh sees
    // world positions until EndWorldVertices frees it and puts the original back.
    savedVertices = geometry->vertices;
    geometry->vertices = world;
}

void Actor::EndWorldVertices() {
    if (!savedVertices) return;
    if (geometry) {
        DynArray::Free(geometry->vertices);
        geometry->vertices = savedVertices;
    }
    savedVertices = nullptr;
}

// --- Morphs from the deformed mesh --------------------------------------

void Actor::CreateMorphFromDeformers(const char* name) {
    if (!geometry || !geometry->vertices || !CopyFits(geometry, meshCopy)) return;
    const int32_t n = geometry->vertexCount;
    // The working copy serves as scratch space here, which is why an update is requested at the
    // end.
    std::memcpy(meshCopy->positions, geometry->vertices, sizeof(Vec3) * static_cast<size_t>(n));
    DeformVertices(*this, meshCopy->positions, n, AcceptForDeformerMorph);
    // A stand-in mesh lending the deformed vertices; it owns nothing.
    Geometry target;
    target.vertices = meshCopy->positions;
    target.vertexCount = n;
    CreateMorphFromGeometry(&target, name);
    // Cleared before target goes out of scope, so its teardown cannot release the working copy's
    // positions.
    target.vertices = nullptr;
    // The positions now hold only the deformers' part of the shape, so the next pass must deform
    // them afresh.
    SetUpdatePending(1);
    UpdateHierarchy();
    if (scene) scene->flags |= kSceneDirtyBit8;
}
