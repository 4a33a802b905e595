// The filled passes of the preview: the flattened ground shadow, the
// per-vertex colours of scene flag 0x800, the SHADEDOUTLINE background fill
// and the polygon pass with its materials, texture corners, reflection
// coordinates and triangle fans.
//
// A polygon's corners are read only where its corner range lies inside the
// corner array; its material record only at an index inside the material
// entries; its texture corners only from a texture polygon of the same
// index inside the texture polygons, with a range inside the texture
// corners and at least the polygon's corner count. The renderer reads a
// texture index for every corner it draws, so a polygon without texture
// corners hands over none rather than keeping an earlier polygon's list.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorMeshSupport.h"
#include "engine/actors/ActorPreview.h"
#include "engine/math/EdgeTable.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/math/MathTables.h"
#include "engine/math/WorkingCopy.h"
#include "engine/port/DynArray.h"
#include "engine/port/PortInput.h"
#include "engine/scene/PreviewRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "engine/scene/TypeCode.h"

namespace {

constexpr char kNoShadowActorName[] = "GROUND";
// The ground shadow presses y to this fraction before projecting.
constexpr float kShadowFlatten = 0.00001f;
// Scale of the matrix whose third row gives the shadow's view direction.
constexpr float kShadowViewStretch = 100000.0f;
constexpr uint32_t kShadowShadeLevels = 128;
// Under scene flag 0x800 a projected point's larger component is limited
// to this, and -64 .. 64 maps to 0 .. 128/130.
constexpr float kPointColourLimit = 64.0f;
constexpr float kPointColourSpan = 130.0f;
constexpr float kPointColourBlue = 0.5f;
// Keys of the sketch style, tested in this order, and the style each sets.
constexpr int32_t kSketchKeys[4][2] = {{'1', 4}, {'2', 1}, {'3', 2}, {'4', 3}};
constexpr int32_t kReflectionGrowStep = 4;


bool GuideHidden(const Scene* scene) { return scene && (scene->flags & kSceneGuidePropsHidden) != 0; }

// The polygon's corner vertex indices, or null when its range leaves the
// corner array.
const uint32_t* CornersOf(const Geometry& g, const GeometryPolygon& polygon) {
    if (!g.cornerVertexIndices || polygon.firstCorner < 0 || polygon.cornerCount < 0 ||
        polygon.firstCorner > g.cornerCount - polygon.cornerCount)
        return nullptr;
    return reinterpret_cast<const uint32_t*>(g.cornerVertexIndices + polygon.firstCorner);
}

// The record of the polygon's material entry; null outside the entries.
const MaterialRecord* RecordOf(const Geometry& g, const GeometryPolygon& polygon) {
    if (!g.materials || polygon.material >= g.materialCount) return nullptr;
    return g.materials[polygon.material].record;
}

// The texture corner indices of polygon i, or null when it has none that
// can serve all its corners.
const uint32_t* TextureCornersOf(const Geometry& g, int32_t i, int32_t cornerCount) {
    const GeometryTextureData* t = g.textureData;
    if (!t || !t->texturePolygons || !t->textureCornerIndices || i >= t->texturePolygonCount) return nullptr;
    const TexturePolygon& tp = t->texturePolygons[i];
    if (tp.cornerCount < 1 || tp.cornerCount < cornerCount || tp.firstCorner < 0 ||
        tp.firstCorner > t->textureCornerCount - tp.cornerCount)
        return nullptr;
    return reinterpret_cast<const uint32_t*>(t->textureCornerIndices + tp.firstCorner);
}

// A polygon of 3 corners in one call; more as the fan (c0, c[k-1], c[k]).
void DrawFan(PreviewPass& pass, const uint32_t* corners, int32_t count, const float* colour) {
    PreviewRenderer& r = *pass.renderer;
    if (count == 3) {
        r.DrawPolygon(corners, 3, colour);
        return;
    }
    uint32_t* tri = pass.triangle;
    for (int32_t k = 2; k < count; ++k) {
        tri[0] = corners[0];
        tri[1] = corners[k - 1];
        tri[2] = corners[k];
        r.DrawPolygon(tri, 3, colour);
    }
}

bool IsCurveProp(const Actor& actor) { return actor.IsKind(kCurvePropFamily); }

void FilledShadow(PreviewPass& pass, const Vec3& shadow, bool depthCue) {
    PreviewRenderer& r = *pass.renderer;
    const std::array<float, 3> black{};
    r.SetSpecularColor(black.data());
    r.SetAmbientReflectance(black.data());
    Vec3 colour;
    if (depthCue) {
        r.SetEmissiveColor(PreviewRgb(shadow).data());
        r.SetDisplayMode(kDrawGouraud);
    } else {
        r.SetEmissiveColor(black.data());
        r.SetDisplayMode(kDrawFlat);
        colour = shadow;
    }
    const std::array<float, 3> rgb = PreviewRgb(colour);
    const std::array<float, 3> shadowRgb = PreviewRgb(shadow);
    const Geometry& g = *pass.geometry;
    for (int32_t i = 0; i < g.polygonCount; ++i) {
        const GeometryPolygon& polygon = *GeometryPolygonAt(&g, i);
        const uint32_t* corners = CornersOf(g, polygon);
        if (!corners || polygon.kind == kPolygonPoints) continue;
        if (polygon.kind == kPolygonLine) {
            r.DrawLineStrip(corners, polygon.cornerCount, shadowRgb.data());
            continue;
        }
        r.SetFaceNormals(nullptr);
        if (polygon.cornerCount >= 3) DrawFan(pass, corners, polygon.cornerCount, rgb.data());
    }
}

void LineShadow(PreviewPass& pass, const Vec3& shadow, bool depthCue) {
    PreviewRenderer& r = *pass.renderer;
    PreviewEdgeDrawer* drawer = r.GetEdgeDrawer();
    const EdgeTable* table = pass.copy->edgeTable;
    if (!drawer || !table) return;
    const int32_t savedLights = r.GetLightCount();
    r.SetLightCount(0);
    const std::array<float, 3> shadowRgb = PreviewRgb(shadow);
    const uint32_t vertexCount = pass.copy->vertexCount > 0 ? static_cast<uint32_t>(pass.copy->vertexCount) : 0;
    for (int32_t e = 0; e < table->edges.Count(); ++e) {
        const EdgeRecord& edge = table->edges[e];
        const auto v1 = static_cast<uint32_t>(edge.vertex1), v2 = static_cast<uint32_t>(edge.vertex2);
        if (depthCue && v1 < vertexCount) {
            // Unlit: only emission and the depth cue colour the vertex.
            r.ShadeVertices(&v1, 1, shadowRgb.data());
            if (const float* shaded = r.GetShadedColors()) {
                const float* c = shaded + size_t{v1} * 3;
                Vec3 lineColour;
                Vec3{c[0], c[1], c[2]}.MinScalar(lineColour, kLineChannelMax);
                drawer->SetLineColor(lineColour);
            }
        }
        drawer->DrawSegment(v1, v2);
    }
    r.SetLightCount(savedLights);
}

}  // namespace

void DrawPreviewGroundShadow(PreviewPass& pass) {
    Actor& actor = *pass.actor;
    const SceneState& state = GetSceneState();
    if (pass.focal == 0.0f || ActorNameMatches(&actor, kNoShadowActorName) || !state.options.groundShadows ||
        (actor.flags & kActorCastsShadow) == 0 || IsCurveProp(actor))
        return;
    PreviewRenderer& r = *pass.renderer;
    Matrix4 flatten, shadowMatrix, stretch;
    MatScale(1.0f, kShadowFlatten, 1.0f, flatten);
    MatMultiply(flatten, pass.scene->GetViewProjection(), shadowMatrix);
    MatScale(1.0f, kShadowViewStretch, 1.0f, stretch);
    r.SetViewDirectionFromMatrix(stretch, true);
    r.SetObjectTransform(shadowMatrix, pass.axisScale, Vec3{}, false);
    if (PreviewLines* lines = r.GetPreviewLines()) lines->SetShadeLevels(kShadowShadeLevels);

    if (!pass.copy->edgeTable) return;
    Vec3 shadow;
    shadow.SetNearBlack();
    if (PreviewEdgeDrawer* drawer = r.GetEdgeDrawer()) {
        drawer->SetRenderer(&r);
        Vec3 lineColour;
        shadow.MinScalar(lineColour, kLineChannelMax);
        drawer->SetLineColor(lineColour);
        drawer->SetStyle(0);
        drawer->SetLineScale(pass.lineScale);
    }
    r.SetDepthBufferEnabled(pass.filled && !pass.bones ? 1 : 0);
    const bool shaded = PreviewModeIsShaded(actor.GetDisplayMode(0), pass.scene);
    r.SetLineLoopMode(shaded ? 0 : 1);
    if (actor.GetDisplayMode(0) == kModeSketchShaded && IsShiftKeyDown()) {
        int32_t& style = GetSceneState().sketchStyle;
        for (const auto& key : kSketchKeys)
            if (IsKeyDown(key[0])) style = key[1];
    }
    const bool depthCue = state.options.depthCue != 0;
    if (PreviewModeIsShaded(actor.GetDisplayMode(0), pass.scene))
        FilledShadow(pass, shadow, depthCue);
    else
        LineShadow(pass, shadow, depthCue);
    r.SetDepthBufferEnabled(pass.bones ? 0 : 1);
    r.SetLineLoopMode(1);
}

void SetPreviewVertexColors(PreviewPass& pass) {
    PreviewRenderer& r = *pass.renderer;
    const int32_t count = pass.copy->vertexCount;
    if (!GuideHidden(pass.scene) || count <= 0) {
        r.SetColorSource(nullptr, 3, 0);
        return;
    }
    pass.vertexColours = DynArray::CreateOf<Vec3>(count, 0);
    if (!pass.vertexColours) {
        r.SetColorSource(nullptr, 3, 0);
        return;
    }
    const auto* points = static_cast<const Vec3*>(pass.copy->actorArrays[kCopyProjectedPoints]);
    const int32_t known = points ? std::min(DynArray::Count(points), count) : 0;
    for (int32_t v = 0; v < count; ++v) {
        const float x = v < known ? points[v].x : 0.0f, y = v < known ? points[v].y : 0.0f;
        const float f = x == 0.0f ? 1.0f : std::clamp(x, -kPointColourLimit, kPointColourLimit) / x;
        const float g = y == 0.0f ? 1.0f : std::clamp(y, -kPointColourLimit, kPointColourLimit) / y;
        const float s = std::min(f, g);
        pass.vertexColours[v] = Vec3{(s * x + kPointColourLimit) / kPointColourSpan,
                                     (s * y + kPointColourLimit) / kPointColourSpan, kPointColourBlue};
    }
    r.SetColorSource(reinterpret_cast<const float*>(pass.vertexColours), 3, count);
}

namespace {

// Grows the reflection arrays to pairs coordinate pairs and indices corner
// indices; false when they cannot be had (no reflection coordinates then).
bool SizeReflectionArrays(PreviewPass& pass, int32_t pairs, int32_t indices) {
    if (!pass.reflectionPairs) pass.reflectionPairs = static_cast<float*>(DynArray::CreateWithGrowStep(0, 2 * sizeof(float), kReflectionGrowStep));
    if (!pass.reflectionIndices)
        pass.reflectionIndices = static_cast<uint32_t*>(DynArray::CreateWithGrowStep(0, sizeof(uint32_t), kReflectionGrowStep));
    if (!pass.reflectionPairs || !pass.reflectionIndices) return false;
    if (DynArray::Count(pass.reflectionPairs) < pairs) {
        void* grown = DynArray::Resize(pass.reflectionPairs, pairs);
        if (!grown) return false;
        pass.reflectionPairs = static_cast<float*>(grown);
    }
    if (DynArray::Count(pass.reflectionIndices) < indices) {
        void* grown = DynArray::Resize(pass.reflectionIndices, indices);
        if (!grown) return false;
        pass.reflectionIndices = static_cast<uint32_t*>(grown);
    }
    return DynArray::Count(pass.reflectionPairs) >= pairs && DynArray::Count(pass.reflectionIndices) >= indices;
}

Vec3 ScaledByInvSqrt(const Vec3& v) {
    const auto k = static_cast<float>(InvSqrt(static_cast<double>(Vec3Dot(v, v))));
    return Vec3{v.x * k, v.y * k, v.z * k};
}

}  // namespace

void ReflectionCoordinate(const Vec3& eye, const Vec3& p, const Vec3& n, float* u, float* v) {
    const Vec3 e = ScaledByInvSqrt(Vec3Sub(eye, p));
    const float twice = 2.0f * Vec3Dot(e, n);
    const Vec3 r = ScaledByInvSqrt(Vec3{twice * n.x - e.x, twice * n.y - e.y, twice * n.z - e.z});
    constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;
    *u = r.z == 0.0f && r.x == 0.0f ? 0.5f : std::atan2(r.z, -r.x) / kTurn + 0.25f;
    *v = (r.y + 1.0f) * 0.5f;
}

namespace {

// A filled polygon whose material maps reflections: it gets reflection
// coordinates in TEXTURESHADED.
bool ReflectionMapped(const GeometryPolygon& polygon, const MaterialRecord* record, const uint32_t* corners) {
    return record && record->reflectionMap > 1 && corners && polygon.kind != kPolygonLine &&
           polygon.kind != kPolygonPoints;
}

// The mesh's texture vertices followed by the reflection coordinates of the
// corners of every reflection-mapped polygon (in polygon order) into the
// renderer in one load, so that the textured polygons keep their
// coordinates whatever comes between them. The index of the first
// reflection pair (the texture vertex count); -1 when there are none or the
// arrays cannot be had.
int32_t LoadReflectionCoordinates(PreviewPass& pass) {
    const Geometry& g = *pass.geometry;
    const GeometryTextureData* texture = g.textureData;
    const int32_t textureVertices =
        texture && texture->textureVertices
            ? std::clamp(texture->textureVertexCount, 0, DynArray::Count(texture->textureVertices))
            : 0;
    int64_t pairs = textureVertices;
    int32_t widest = 0;
    for (int32_t i = 0; i < g.polygonCount; ++i) {
        const GeometryPolygon& polygon = *GeometryPolygonAt(&g, i);
        if (!ReflectionMapped(polygon, RecordOf(g, polygon), CornersOf(g, polygon))) continue;
        const int32_t count = polygon.cornerCount;  // a packed field: no reference to it
        pairs += count;
        widest = std::max(widest, count);
    }
    if (widest == 0 || pairs > INT32_MAX || !SizeReflectionArrays(pass, static_cast<int32_t>(pairs), widest))
        return -1;
    float* out = pass.reflectionPairs;
    for (int32_t k = 0; k < textureVertices; ++k, out += 2) {
        out[0] = texture->textureVertices[k].u;
        out[1] = texture->textureVertices[k].v;
    }
    const GeometryWorkingCopy& copy = *pass.copy;
    const auto vertexCount = static_cast<uint32_t>(copy.vertexCount > 0 ? copy.vertexCount : 0);
    for (int32_t i = 0; i < g.polygonCount; ++i) {
        const GeometryPolygon& polygon = *GeometryPolygonAt(&g, i);
        const uint32_t* corners = CornersOf(g, polygon);
        if (!ReflectionMapped(polygon, RecordOf(g, polygon), corners)) continue;
        for (int32_t k = 0; k < polygon.cornerCount; ++k, out += 2) {
            const uint32_t vertex = corners[k];
            Vec3 p, n;
            if (vertex < vertexCount) {
                p = copy.positions[vertex];
                if (copy.vertexNormals) n = copy.vertexNormals[vertex];
            }
            ReflectionCoordinate(pass.eye, p, n, &out[0], &out[1]);
        }
    }
    PreviewRenderer& r = *pass.renderer;
    r.SetTexCoordSource(pass.reflectionPairs, 2, static_cast<int32_t>(pairs));
    if (!r.LoadTexCoords()) return -1;
    return textureVertices;
}

void BackgroundFill(PreviewPass& pass) {
    PreviewRenderer& r = *pass.renderer;
    const std::array<float, 3> black{};
    r.SetSpecular(0.0f, kPreviewShininessStrength);
    r.SetSpecularColor(black.data());
    r.SetAmbientReflectance(black.data());
    r.SetDisplayMode(kDrawFlat);
    const Geometry& g = *pass.geometry;
    const Scene& scene = *pass.scene;
    const Vec3 background = ColorFrom16(GetSceneState().options.bgColor);
    const PolygonSelectionDisplay& d = scene.polygonSelection;
    for (int32_t i = 0; i < g.polygonCount; ++i) {
        const GeometryPolygon& polygon = *GeometryPolygonAt(&g, i);
        Vec3 colour = background;
        if (d.on && d.actor == pass.actor) {
            const PolygonSelection sel = SelectPolygon(&scene, &g, &polygon, pass.actor);
            // Marking by group leaves the unmarked polygons the background.
            if (sel.polySel) colour = sel.colour;
        }
        if (d.predicate && d.predicateOn)
            colour = d.predicate->Test(pass.actor, &polygon) ? kSelectionMarked : kSelectionUnmarked;
        const std::array<float, 3> rgb = PreviewRgb(colour);
        r.SetEmissiveColor(rgb.data());
        const uint32_t* corners = CornersOf(g, polygon);
        if (corners && polygon.kind != kPolygonLine && polygon.cornerCount >= 3)
            DrawFan(pass, corners, polygon.cornerCount, rgb.data());
    }
}

}  // namespace

void DrawPreviewPolygons(PreviewPass& pass) {
    PreviewRenderer& r = *pass.renderer;
    Actor& actor = *pass.actor;
    Geometry& g = *pass.geometry;
    SceneState& state = GetSceneState();
    const int32_t mode = actor.GetDisplayMode(0);
    const bool shaded = PreviewModeIsShaded(mode, pass.scene);
    state.lastPreviewMaterial = nullptr;
    r.SetShadingModel(0);
    const bool textureFallback = !g.textureData && mode == kModeTextureShaded;
    if (mode == kModeShadedOutline && !IsCurveProp(actor)) BackgroundFill(pass);
    if (g.materialCount == 0) AddPreviewMaterial(&g);
    state.lastPreviewMaterial = nullptr;
    const PolygonSelectionDisplay& selection = pass.scene->polygonSelection;
    const bool depthCue = state.options.depthCue != 0;
    const std::array<uint16_t, 3> actorColour{actor.color[0], actor.color[1], actor.color[2]};
    bool perVertex = false, flatNormal = false;
    // The pair of the next reflection-mapped polygon's first corner, once
    // the first of them has loaded the coordinates of all.
    constexpr int32_t kNotLoaded = -2;
    int32_t nextReflection = kNotLoaded;
    for (int32_t i = 0; i < g.polygonCount; ++i) {
        const GeometryPolygon& polygon = *GeometryPolygonAt(&g, i);
        const MaterialRecord* record = RecordOf(g, polygon);
        const int32_t currentMode = actor.GetDisplayMode(0);
        if (g.materialCount > 0 &&
            (record != state.lastPreviewMaterial || selection.on || selection.predicateOn)) {
            state.lastPreviewMaterial = record;
            const bool reflectionMapped = record && record->reflectionMap > 1;
            const int32_t m = textureFallback && !reflectionMapped ? kModeShaded : currentMode;
            Actor::SetPreviewMaterial(record, actorColour, &pass.polygonColour, m, pass.scene, &polygon, &actor, &g);
            perVertex = GuideHidden(pass.scene);
            flatNormal = (currentMode == kModeSilhouette && !depthCue) || currentMode == kModeFlatShaded ||
                         currentMode == kModeFlatLined || currentMode == kModeHidLine;
        }
        const uint32_t* corners = CornersOf(g, polygon);
        if (!corners) continue;
        const int32_t count = polygon.cornerCount;
        const std::array<float, 3> polygonRgb = PreviewRgb(pass.polygonColour);
        if (polygon.kind == kPolygonLine) {
            if (r.GetDisplayMode() == kDrawLitTexture) {
                r.SetDisplayMode(kDrawFlat);
                r.DrawLineStrip(corners, count, polygonRgb.data());
                r.SetDisplayMode(kDrawLitTexture);
            } else {
                r.DrawLineStrip(corners, count, polygonRgb.data());
            }
            continue;
        }
        if (polygon.kind == kPolygonPoints) {
            if (actor.IsCurrentActor()) r.DrawPoints(corners, count, polygonRgb.data());
            continue;
        }
        const float* colour = perVertex ? nullptr : polygonRgb.data();
        if (flatNormal && pass.copy->polygonNormals && i < DynArray::Count(pass.copy->polygonNormals))
            r.SetFaceNormals(reinterpret_cast<const float*>(pass.copy->polygonNormals + i));
        bool reflected = false;
        if (currentMode == kModeTextureShaded && ReflectionMapped(polygon, record, corners)) {
            if (nextReflection == kNotLoaded) nextReflection = LoadReflectionCoordinates(pass);
            if (nextReflection >= 0 && count <= DynArray::Count(pass.reflectionIndices) &&
                count <= DynArray::Count(pass.reflectionPairs) - nextReflection) {
                for (int32_t k = 0; k < count; ++k) pass.reflectionIndices[k] = static_cast<uint32_t>(nextReflection + k);
                nextReflection += count;
                reflected = true;
            }
        }
        if (count >= 3) {
            const uint32_t* textureCorners = TextureCornersOf(g, i, count);
            if (count == 3 || !shaded) {
                // Without corners of its own a polygon gets none: the list of
                // an earlier polygon may have fewer entries than its corners.
                r.SetCornerIndicesA(reflected ? pass.reflectionIndices : textureCorners);
                r.DrawPolygon(corners, count, colour);
            } else if (reflected || textureCorners) {
                const uint32_t* t = reflected ? pass.reflectionIndices : textureCorners;
                r.SetCornerIndicesA(pass.triangleTexture);
                for (int32_t k = 2; k < count; ++k) {
                    pass.triangleTexture[0] = t[0];
                    pass.triangleTexture[1] = t[k - 1];
                    pass.triangleTexture[2] = t[k];
                    pass.triangle[0] = corners[0];
                    pass.triangle[1] = corners[k - 1];
                    pass.triangle[2] = corners[k];
                    r.DrawPolygon(pass.triangle, 3, colour);
                }
            } else {
                r.SetCornerIndicesA(nullptr);
                DrawFan(pass, corners, count, colour);
            }
        }
    }
}
