// Actor::DrawPreview: the entry, the choice between the 3-D path and the
// line path, the renderer set-up and the order of the passes.
#include "engine/actors/ActorPreview.h"

#include <cmath>
#include <initializer_list>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorMeshSupport.h"
#include "engine/actors/ActorState.h"
#include "engine/figures/Camera.h"
#include "engine/figures/FiguresState.h"
#include "engine/math/Geometry.h"
#include "engine/math/WorkingCopy.h"
#include "engine/port/DynArray.h"
#include "engine/scene/PreviewRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

// Depth steps of lines: the depth range >> 12, weighted 1 in perspective
// and 0 for a parallel camera.
constexpr int32_t kLineDepthShift = 12;
// Near distances: a parallel camera's, and the smallest hither used.
constexpr float kParallelNear = 1.1f;
constexpr float kSmallestHither = 0.0025f;
// The depth-cue range reaches a quarter past the scene's depth.
constexpr float kDepthCueReach = 1.25f;
// Taken off both ends of the fog range in perspective, before the division by the focal length; a
// parallel camera's range does without it.
constexpr float kDepthCueLead = 0.075f;
constexpr int32_t kScreenZElement = 14;

bool ModeIn(int32_t mode, std::initializer_list<int32_t> modes) {
    for (int32_t m : modes)
        if (m == mode) return true;
    return false;
}

}  // namespace

// A null scene is allowed and counts as the flag being clear. The shaded outline mode is absent
// from this list although BeginPreviewPass fills its polygons, so shaded and filled are separate
// questions.
bool PreviewModeIsShaded(int32_t mode, const Scene* scene) {
    return ModeIn(mode, {kModeSilhouette, kModeShaded, kModeSketchShaded, kModeFlatShaded, kModeTextureShaded,
                         kModeSmoothLined, kModeFlatLined, kModeCartoonNoLine}) ||
           (scene && (scene->flags & kSceneGuidePropsHidden) != 0);
}

// Nothing is written to the pass until the early checks have succeeded. A missing renderer does
// not make the result false: DrawPreview tests for it afterwards and turns to the line path.
bool BeginPreviewPass(Actor* actor, Geometry* geometry, GeometryWorkingCopy* copy, uint8_t linesOnly,
                      PreviewPass* pass) {
    if (!actor || !geometry || !copy || !pass) return false;
    if (GetFiguresState().inDepthPass && (actor->flags & kActorCastsShadow) == 0) return false;
    Scene* scene = actor->GetScene();
    if (!scene || !scene->currentCamera) return false;
    PreviewPass& p = *pass;
    p.actor = actor;
    p.scene = scene;
    p.camera = scene->currentCamera;
    p.renderer = GetSceneState().GlobalRenderer;
    p.geometry = geometry;
    p.copy = copy;
    p.linesOnly = linesOnly;
    p.camera->FocalInInches(&p.focal);
    p.hither = p.camera->hither;
    p.bones = (scene->flags & kSceneBonesShown) != 0 && actor->GetTypeCode() == kBodyPartCode;
    const int32_t mode = actor->GetDisplayMode(0);
    const bool guideHidden = (scene->flags & kSceneGuidePropsHidden) != 0;
    // The edges-only mode stays unfilled even under the scene flag, which fills every other mode:
    // wireframe (1) is normally unfilled but becomes filled once the flag is set.
    p.filled = mode != kModeEdgesOnly &&
               (ModeIn(mode, {kModeSilhouette, kModeHidLine, kModeShaded, kModeShadedOutline, kModeSketchShaded,
                              kModeFlatShaded, kModeTextureShaded, kModeSmoothLined, kModeFlatLined,
                              kModeCartoonNoLine}) ||
                guideHidden);
    // The two indicators are recognised by their working copy and get edges whatever the display
    // mode or the scene flag says.
    if (copy == actor->originIndicatorCopy || copy == actor->endPointIndicatorCopy)
        p.edges = true;
    else
        p.edges = !(ModeIn(mode, {kModeSilhouette, kModeShaded, kModeShadedOutline, kModeFlatShaded,
                                  kModeTextureShaded, kModeCartoonNoLine}) ||
                    guideHidden);
    // A parallel camera mirrors z alone, a perspective camera all three axes. The line scale keeps
    // just the magnitudes, so it is (1, 1, 1) in both cases.
    p.axisScale = p.focal == 0.0f ? Vec3{1.0f, 1.0f, -1.0f} : Vec3{-1.0f, -1.0f, -1.0f};
    p.lineScale = {std::fabs(p.axisScale.x), std::fabs(p.axisScale.y), std::fabs(p.axisScale.z)};
    // A view matrix that cannot be inverted is replaced by the identity, so the view direction set
    // later still has a defined matrix to work from.
    if (MatInvert(4, scene->matrices[0].m, p.inverseView.m) != kMatInvertDone) MatIdentity(p.inverseView);
    // This survives as the starting colour in the shaded modes when the actor has no material
    // record; otherwise SetPreviewDefaultMaterial overwrites it.
    p.polygonColour = ColorFrom16(actor->color);
    return true;
}

// The order matters: vertex sources and camera state first, then fog, ground shadow, default
// material, transforms and per-vertex colours, and last the polygons and edges. Once past the
// line-path return, the call must end in EndPreviewPass, which detaches and frees the arrays of
// the pass.
void Actor::DrawPreview(Geometry* drawn, GeometryWorkingCopy* workingCopy, uint8_t linesOnly) {
    PreviewPass pass;
    if (!BeginPreviewPass(this, drawn, workingCopy, linesOnly, &pass)) return;
    const SceneState& state = GetSceneState();
    if (!pass.renderer || state.fastDraw || state.options.customRenderedDisplay) {
        DrawPreviewLinePath(pass);
        return;
    }
    PreviewRenderer& r = *pass.renderer;
    Scene& s = *pass.scene;
    GeometryWorkingCopy& copy = *workingCopy;
    Matrix4 identity;
    MatIdentity(identity);
    pass.records = GetMaterialList();

    // The renderer is given pointers into the working copy, read as three packed floats per
    // vertex, so the copy has to stay in place until drawing is done.
    r.SetVertexSource(reinterpret_cast<const float*>(copy.positions), 3, copy.vertexCount);
    r.SetNormalSource(reinterpret_cast<const float*>(copy.vertexNormals), 3, copy.vertexCount);
    r.SetCornerIndicesA(nullptr);
    if (pass.focal == 0.0f) {
        r.SetLineDepthBias(0.0f, kLineDepthShift);
        r.SetDepthScale(kParallelNear);
    } else {
        r.SetLineDepthBias(1.0f, kLineDepthShift);
        // The hither distance has a floor: 0.001 goes over as 0.0025, while 0.5 is passed
        // unchanged.
        r.SetDepthScale(pass.hither > kSmallestHither ? pass.hither : kSmallestHither);
    }
    r.SetBilinearFiltering(1);
    // The flag is added to those already set, so the renderer's other raster flags are kept.
    r.SetRasterFlags(r.GetRasterFlags() | kPreviewScreenDoorFlag);
    r.SetBackfaceCulling(1);
    pass.camera->EyePosition(&pass.eye);

    // Both the document option and the actor's own setting must agree. The else branch switches
    // fog off explicitly, so a setting from an earlier actor does not carry over.
    if (state.options.depthCue && includeInDepthCue) {
        r.SetFogEnabled(1);
        const Vec3 background = ColorFrom16(state.options.bgColor);
        const float rgb[3] = {background.x, background.y, background.z};
        r.SetFogColor(rgb);
        const float nearest = state.SceneDepthNearest, farthest = state.SceneDepthFarthest;
        const float reach = (farthest - nearest) * kDepthCueReach;
        // With SceneDepthNearest -20 and SceneDepthFarthest -10, reach is 12.5 and the parallel
        // range runs from 10 to 22.5. In perspective with focal 2 it runs from 4.9625 to 11.2125.
        if (pass.focal == 0.0f)
            r.SetFogRange(-farthest, reach - farthest);
        else
            r.SetFogRange((-farthest - kDepthCueLead) / pass.focal, (reach - farthest - kDepthCueLead) / pass.focal);
    } else {
        r.SetFogEnabled(0);
    }

    DrawPreviewGroundShadow(pass);
    // Set after the ground shadow, so the bones setting governs the polygons and edges that
    // follow.
    r.SetDepthBufferEnabled(pass.bones ? 0 : 1);
    r.SetLineLoopMode(1);
    SetPreviewDefaultMaterial(pass);

    pass.camera->FocalInInches(&pass.focal);
    r.SetLightTransform(identity);
    r.SetViewDirectionFromMatrix(pass.inverseView, pass.focal != 0.0f);
    // This writes into the scene's own matrix and has to come before SetObjectTransform, which
    // takes that matrix on the next line.
    if (pass.focal == 0.0f) s.GetViewProjection()[kScreenZElement] = kParallelScreenZ;
    r.SetObjectTransform(s.GetViewProjection(), pass.axisScale, Vec3{}, false);

    SetPreviewVertexColors(pass);
    // Source and scale are set before LoadTexCoords. The scale of -1 flips the v direction.
    if (const GeometryTextureData* texture = drawn->textureData) {
        r.SetTexCoordSource(reinterpret_cast<const float*>(texture->textureVertices), 2, texture->textureVertexCount);
        r.SetTextureScale(1.0f, -1.0f);
        r.LoadTexCoords();
    }
    if (pass.filled) DrawPreviewPolygons(pass);
    if (pass.edges) DrawPreviewEdgePass(pass);
    EndPreviewPass(pass);
}

void EndPreviewPass(PreviewPass& pass) {
    // The renderer keeps the index and coordinate pointers it was given:
    // none may outlive the arrays of this call, nor the geometry.
    if (PreviewRenderer* r = pass.renderer) {
        r->SetCornerIndicesA(nullptr);
        // Reflection pairs exist only if this call made them, and the renderer may still point at
        // them. The geometry's own texture coordinates are put back, or none, before the pairs are
        // freed below.
        if (pass.reflectionPairs) {
            const GeometryTextureData* texture = pass.geometry ? pass.geometry->textureData : nullptr;
            if (texture)
                r->SetTexCoordSource(reinterpret_cast<const float*>(texture->textureVertices), 2,
                                     texture->textureVertexCount);
            else
                r->SetTexCoordSource(nullptr, 2, 0);
        }
    }
    DynArray::Free(pass.vertexColours);
    DynArray::Free(pass.reflectionPairs);
    DynArray::Free(pass.reflectionIndices);
    // Cleared so that a second call on the same pass does not free the same memory twice.
    pass.vertexColours = nullptr;
    pass.reflectionPairs = nullptr;
    pass.reflectionIndices = nullptr;
    if (pass.renderer) pass.renderer->SetColorSource(nullptr, 3, 0);
}

// Points are row vectors, with the translation in elements 12 to 15. The z column is not computed
// because the result's z carries -1 / W: X = 4, Y = 2, W = 2 gives (2, 1, -0.5).
void ProjectPoints(const Vec3* points, Vec3* out, int32_t count, const Matrix4& first, const Matrix4& second) {
    if (!points || !out || count <= 0) return;
    Matrix4 m;
    MatMultiply(first, second, m);
    for (int32_t i = 0; i < count; ++i) {
        // The point is copied before out is written, so points and out may be the same array.
        const Vec3 p = points[i];
        const float x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
        const float y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
        const float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
        if (w == 0.0f) {
            out[i] = Vec3{};
            continue;
        }
        out[i] = Vec3{x / w, y / w, -1.0f / w};
    }
}

// The rows of N are dotted with the normal, whereas ProjectPoints sums down the columns; for a
// pure rotation this turns the normal the opposite way. An empty or null input also answers true
// and leaves out untouched.
bool NormalsToColors(Vec3* out, const Vec3* normals, int32_t count, const Matrix4& reference, bool blend,
                     float weight) {
    if (!out || !normals || count <= 0) return true;
    // N[i][j] is element 4i + j divided by the length of column j.
    float n[3][3];
    for (int32_t j = 0; j < 3; ++j) {
        const float a = reference[j], b = reference[4 + j], c = reference[8 + j];
        const float length = std::sqrt(a * a + b * b + c * c);
        // A column of zero length becomes zeros instead of dividing by zero, and that component of
        // the normal then adds nothing.
        const float k = length > 0.0f ? 1.0f / length : 0.0f;
        for (int32_t i = 0; i < 3; ++i) n[i][j] = reference[4 * i + j] * k;
    }
    for (int32_t v = 0; v < count; ++v) {
        const Vec3 d = normals[v];
        // A unit result from -1 to 1 maps to 1 down to 0. With an identity reference, the normal
        // (0, 0, 1) becomes (0.5, 0.5, 0). Longer normals can leave that range, as nothing is
        // clamped.
        const Vec3 c{0.5f - 0.5f * (n[0][0] * d.x + n[0][1] * d.y + n[0][2] * d.z),
                     0.5f - 0.5f * (n[1][0] * d.x + n[1][1] * d.y + n[1][2] * d.z),
                     0.5f - 0.5f * (n[2][0] * d.x + n[2][1] * d.y + n[2][2] * d.z)};
        // Blending reads out, so it must already hold colours: 0.8 blended with 0.4 at weight 0.25
        // gives 0.6 + 0.1 = 0.7.
        if (blend) {
            const float keep = 1.0f - weight;
            out[v] = Vec3{out[v].x * keep + c.x * weight, out[v].y * keep + c.y * weight,
                          out[v].z * keep + c.z * weight};
        } else {
            out[v] = c;
        }
    }
    return true;
}
