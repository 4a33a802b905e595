// The line side of the actor preview: the edge pass of the 3-D path
// (through the renderer's edge drawer), the current-actor marker step and
// the line path, which draws the outline edge list as 2-D lines through the
// line rasteriser or the port's pen and repeats them into the mask plane.
#include <cmath>
#include <initializer_list>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorEdges.h"
#include "engine/actors/ActorKinds.h"
#include "engine/actors/ActorMeshSupport.h"
#include "engine/actors/ActorPreview.h"
#include "engine/actors/ActorState.h"
#include "engine/figures/FiguresState.h"
#include "engine/math/EdgeTable.h"
#include "engine/math/Geometry.h"
#include "engine/math/WorkingCopy.h"
#include "engine/port/DynArray.h"
#include "engine/port/PortInput.h"
#include "engine/scene/OffscreenBuffer.h"
#include "engine/scene/PreviewRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "engine/scene/TypeCode.h"
#include "platform/toolbox/ToolboxRegions.h"
#include "platform/toolbox/ToolboxScreen.h"

namespace {

// Base line colour of kModeSketchShaded; an indicator copy or a selection colour replaces it in
// the edge pass.
constexpr Vec3 kSketchColour{0.1f, 0.1f, 0.1f};
// Multiplied component by component into the pass's line scale, so a scale of (1, 1, 1) becomes
// (2, 2, 1).
constexpr Vec3 kSketchScale{2.0f, 2.0f, 1.0f};
// Both ends of a line need a w below this before the line path divides by w, which keeps zero and
// near-zero divisors out.
constexpr float kBehindEye = -0.00001f;
// A depth range below this, negative ones included, is replaced by 1 so that the cue never divides
// by zero.
constexpr float kSmallestDepthRange = 0.000001f;
// Beyond the far end of the depth cue a line stays this far from the
// background toward the actor colour.
constexpr float kFarCue = 0.1f;
constexpr int32_t kCircleSegments = 32;

bool ModeIn(int32_t mode, std::initializer_list<int32_t> modes) {
    for (int32_t m : modes)
        if (m == mode) return true;
    return false;
}

// Passes a line colour through MinScalar with kLineChannelMax; the edge pass sends the colours it
// gives the drawer through here, selection colours included.
Vec3 LineLimited(const Vec3& colour) {
    Vec3 out;
    return colour.MinScalar(out, kLineChannelMax);
}

bool SelectionOn(const Scene& scene) { return scene.polygonSelection.on != 0; }
// Needs both the predicate pointer and its switch, so code behind this test may call the predicate
// without a null check.
bool PredicateOn(const Scene& scene) { return scene.polygonSelection.predicate && scene.polygonSelection.predicateOn; }

// The polygon of face, or none for -1 or a face the mesh does not have.
const GeometryPolygon* FacePolygon(const Geometry* g, int32_t face) {
    return face >= 0 && face < g->polygonCount ? GeometryPolygonAt(g, face) : nullptr;
}

// The selection colour of an edge between faces f1 and f2, when the
// selection display or its predicate gives one.
bool EdgeSelectionColour(const PreviewPass& pass, int32_t f1, int32_t f2, Vec3* colour) {
    const Scene& scene = *pass.scene;
    const PolygonSelectionDisplay& sel = scene.polygonSelection;
    // A border edge has a negative second face, which becomes null here and is skipped by anyFace,
    // so its one real face decides.
    const GeometryPolygon* faces[2] = {FacePolygon(pass.geometry, f1), FacePolygon(pass.geometry, f2)};
    auto anyFace = [&](auto&& test) {
        for (const GeometryPolygon* p : faces)
            if (p && test(p)) return true;
        return false;
    };
    bool marked = false;
    // The selection display takes precedence over the predicate. Within it the flag 0x10 test
    // comes first, then flag 0x8, then the group mask.
    if (SelectionOn(scene)) {
        // When the selection belongs to another actor, marked stays false, yet the function still
        // returns true and this actor's edges get the unmarked colour.
        if (sel.actor == pass.actor) {
            if (sel.markByFlag10)
                marked = anyFace([](const GeometryPolygon* p) { return (p->flags & 0x10) != 0; });
            else if (sel.markByFlag8)
                marked = anyFace([](const GeometryPolygon* p) { return (p->flags & 0x8) != 0; });
            else
                marked = anyFace([&](const GeometryPolygon* p) {
                    return (GetPolygonGroupWord(pass.geometry, p, sel.groupWord) & sel.groupMask) != 0;
                });
        }
    } else if (PredicateOn(scene)) {
        marked = anyFace([&](const GeometryPolygon* p) { return sel.predicate->Test(pass.actor, p); });
    } else {
        // colour is left untouched here, so the caller keeps the line colour already set in the
        // drawer.
        return false;
    }
    *colour = LineLimited(marked ? kSelectionMarked : kSelectionUnmarked);
    return true;
}

// The control points of the current curve prop, drawn as points.
void DrawCurveControlPoints(PreviewPass& pass, int32_t mode) {
    // Sets a base material from the actor's colour first, then walks the polygons and draws those
    // of kind kPolygonPoints, switching material where the mesh has one for them.
    Actor& actor = *pass.actor;
    PreviewRenderer& r = *pass.renderer;
    const Geometry* g = pass.geometry;
    Vec3 polygonColour = pass.polygonColour;
    Actor::SetPreviewMaterial(nullptr, {actor.color[0], actor.color[1], actor.color[2]}, &polygonColour, mode,
                              pass.scene, nullptr, &actor, g);
    GetSceneState().lastPreviewMaterial = nullptr;
    std::vector<uint32_t> corners;
    for (int32_t k = 0; k < g->polygonCount; ++k) {
        const GeometryPolygon* polygon = GeometryPolygonAt(g, k);
        if (polygon->kind != kPolygonPoints || polygon->cornerCount <= 0) continue;
        if (g->materialCount > 0 && g->materials && polygon->material < g->materialCount)
            Actor::SetPreviewMaterial(g->materials[polygon->material].record,
                                      {actor.color[0], actor.color[1], actor.color[2]}, &polygonColour, mode,
                                      pass.scene, polygon, &actor, g);
        // DrawPoints takes 32-bit indices, so the polygon's run of corner indices is copied into a
        // vector of that type, reused from one polygon to the next.
        corners.assign(g->cornerVertexIndices + polygon->firstCorner,
                       g->cornerVertexIndices + polygon->firstCorner + polygon->cornerCount);
        r.DrawPoints(corners.data(), polygon->cornerCount, &polygonColour.x);
    }
}

// The marker step that opens the line path under fastDraw.
void DrawCurrentActorMarkerStep(PreviewPass& pass) {
    Actor& actor = *pass.actor;
    PreviewRenderer* r = pass.renderer;
    if (!actor.IsCurrentActor() || !r || GetSceneState().options.customRenderedDisplay ||
        GetFiguresState().inDepthPass != 0 || (pass.scene->flags & kSceneGuidePropsHidden) != 0)
        return;
    Vec3 projected;
    // The centre goes through the actor's world matrix and then the scene's view projection, the
    // space the marker call expects.
    ProjectPoints(&actor.centre, &projected, 1, actor.vertexWorldMatrix, pass.scene->GetViewProjection());
    r->SetDepthBufferEnabled(0);
    DrawCurrentActorMarker(projected);
    // This colour outlasts the step: unless the copy is an indicator or depth cueing is on, the
    // line path sets no rasteriser colour of its own, so its lines are drawn in this one.
    const Vec3 colour = SelectionOn(*pass.scene) ? kPreviewGreen : kPreviewRed;
    r->GetPreviewLines()->SetColor(&colour.x);
    r->SetDepthBufferEnabled(1);
}

// The depth-cued colour of an edge whose nearer end lies at z.
void CueColour(const PreviewPass& pass, const int32_t d[3], float z, float range, uint16_t out[3]) {
    const SceneState& state = GetSceneState();
    // t is 0 at SceneDepthFarthest, where the actor's colour is full, and 1 at the other end,
    // where the background is reached. With actor 60000 and background 20000, d is 40000: t = 0.25
    // gives 50000, t = 1 gives 20000, t above 1 gives 24000, and a negative t leaves 60000.
    const float t = (state.SceneDepthFarthest - z) / range;
    for (int32_t c = 0; c < 3; ++c) {
        const int32_t actorC = pass.actor->color[c];
        int32_t v = actorC;
        if (t > 1.0f)
            v = static_cast<int32_t>(static_cast<float>(state.options.bgColor[c]) + static_cast<float>(d[c]) * kFarCue);
        else if (t >= 0.0f)
            v = actorC - static_cast<int32_t>(static_cast<float>(d[c]) * t);
        // v lies between the actor's and the background's channel, because d is their difference,
        // so the cast does not wrap for 16-bit channels.
        out[c] = static_cast<uint16_t>(v);
    }
}

}  // namespace

bool ScreenCoordinateFits(float v, int32_t bits) {
    // For 16 bits the limit is 32768: 32767.9 truncates to 32767 and fits, 32768 does not, and
    // -32768.9 still fits as -32768. Callers test before casting, since converting an out-of-range
    // float to an integer is undefined.
    const double limit = std::ldexp(1.0, bits - 1);
    const double t = std::trunc(static_cast<double>(v));
    return std::isfinite(v) && t >= -limit && t < limit;
}

void DrawCurrentActorMarker(const Vec3&) {}

void DrawSegment3D(float x1, float y1, float z1, float x2, float y2, float z2) {
    PreviewRenderer* r = GetSceneState().GlobalRenderer;
    if (!r) return;
    // The two points lie back to back, three floats each, and are addressed as indices 0 and 1.
    // The line takes whatever colour the rasteriser holds.
    const float points[6] = {x1, y1, z1, x2, y2, z2};
    r->GetPreviewLines()->DrawLineByIndex(points, 0, 1);
}

void DrawPreviewCircle(const Vec3& centre, float radius, const Vec3& colour) {
    PreviewRenderer* r = GetSceneState().GlobalRenderer;
    if (!r) return;
    r->GetPreviewLines()->SetColor(&colour.x);
    const float step = 2.0f * 3.14159265f / static_cast<float>(kCircleSegments);
    float px = 0.0f, py = 0.0f;
    // Runs through 33 points for 32 segments: i = 0 merely stores the start, and i = 32 comes back
    // to the full angle and closes the circle.
    for (int32_t i = 0; i <= kCircleSegments; ++i) {
        const float angle = static_cast<float>(i) * step;
        const float x = centre.x + radius * std::cos(angle);
        const float y = centre.y + radius * std::sin(angle);
        if (i > 0) DrawSegment3D(px, py, centre.z, x, y, centre.z);
        px = x;
        py = y;
    }
}

// Chooses one colour, style and scale for the drawer from the display mode, then walks the copy's
// edge table and draws the edges that pass the mode's tests. Actor, renderer, scene and copy must
// be non-null; the edge table and facing bytes may be missing.
void DrawPreviewEdgePass(PreviewPass& pass) {
    Actor& actor = *pass.actor;
    PreviewRenderer& r = *pass.renderer;
    Scene& scene = *pass.scene;
    GeometryWorkingCopy& copy = *pass.copy;
    const int32_t mode0 = actor.GetDisplayMode(0);
    bool cueLines = GetSceneState().options.depthCue && mode0 != kModeSketchShaded;
    // Comes before the edge table test below, so the control points appear even for a copy without
    // a table.
    if (actor.IsCurrentActor() && !pass.filled && IsOfFamily(&actor, kCurvePropFamily))
        DrawCurveControlPoints(pass, mode0);

    // Copied before the hidden-line branch may overwrite the emissive colour, and after the
    // control points have set their materials.
    const float* emission = r.GetEmissiveColor();
    Vec3 lineColour = emission ? Vec3{emission[0], emission[1], emission[2]} : Vec3{};
    if (SelectionOn(scene) || PredicateOn(scene)) lineColour = Vec3{};
    if (!copy.edgeTable || !copy.polygonFacing) return;
    PreviewEdgeDrawer& drawer = *r.GetEdgeDrawer();
    drawer.SetRenderer(&r);

    const Vec3 actorColour = ColorFrom16(actor.color);
    const int32_t mode = actor.GetDisplayMode(0);
    if (mode == kModeHidLine) {
        if (cueLines) {
            if (r.HasShadingCache()) r.ResetVertexFloats();
            r.SetEmissiveColor(&actorColour.x);
        }
        if (!SelectionOn(scene) && !PredicateOn(scene)) lineColour = actorColour;
        drawer.SetLineColor(LineLimited(lineColour));
        drawer.SetStyle(0);
        drawer.SetLineScale(pass.lineScale);
    } else if (mode == kModeSketchShaded) {
        drawer.SetLineColor(LineLimited(kSketchColour));
        drawer.SetStyle(GetSceneState().sketchStyle);
        Vec3 scale;
        drawer.SetLineScale(Vec3MulComponents(scale, kSketchScale, pass.lineScale));
    } else {
        drawer.SetLineColor(LineLimited(lineColour));
        drawer.SetStyle(0);
        drawer.SetLineScale(pass.lineScale);
    }
    // The indicator copies override the mode's choice. Cueing must go off as well, or the shading
    // in the loop would replace their fixed colour.
    const bool origin = pass.copy == actor.originIndicatorCopy;
    if (origin || pass.copy == actor.endPointIndicatorCopy) {
        drawer.SetLineColor(LineLimited(origin ? kPreviewDimGreen : kPreviewDimRed));
        cueLines = false;
        drawer.SetStyle(0);
        drawer.SetLineScale(pass.lineScale);
    }

    // Read back after all the branches, so that shading starts from the colour finally chosen and
    // not from that of the previous edge.
    const Vec3 base = drawer.GetLineColor();
    const int32_t lights = r.GetLightCount();
    // No lights take part while the edges are shaded and drawn; the saved count is put back after
    // the loop, which has no early return.
    r.SetLightCount(0);
    const int32_t facingCount = DynArray::Count(copy.polygonFacing);
    const EdgeTable& table = *copy.edgeTable;
    for (int32_t k = 0; k < table.edges.Count(); ++k) {
        const EdgeRecord& e = table.edges[k];
        if (e.vertex1 < 0 || e.vertex2 < 0 || e.vertex1 >= copy.vertexCount || e.vertex2 >= copy.vertexCount) continue;
        // A negative otherFace is let through because it means an open border, but face itself
        // must index the facing bytes.
        if (e.face < 0 || e.face >= facingCount || e.otherFace >= facingCount) continue;
        const int32_t edgeMode = actor.GetDisplayMode(0);
        if (edgeMode == kModeSketchShaded && e.flag > 1) continue;
        // These two modes keep the silhouette alone: facing bytes 1 and 0 draw the edge, 1 and 1
        // skip it, and a border edge is drawn when its one byte is 0. Other modes go on with inner
        // edges too.
        if (edgeMode == kModeEdgesOnly || edgeMode == kModeSketchShaded) {
            const bool outline = e.otherFace < 0 ? copy.polygonFacing[e.face] == 0
                                                 : copy.polygonFacing[e.face] != copy.polygonFacing[e.otherFace];
            if (!outline) continue;
        }
        const auto v1 = static_cast<uint32_t>(e.vertex1);
        const auto v2 = static_cast<uint32_t>(e.vertex2);
        if (cueLines) {
            // The first vertex alone is shaded and colours the whole edge. Colours are three
            // floats per vertex, so vertex 5 reads entries 15 to 17.
            r.ShadeVertices(&v1, 1, &base.x);
            if (const float* shaded = r.GetShadedColors())
                drawer.SetLineColor(LineLimited(Vec3{shaded[3 * v1], shaded[3 * v1 + 1], shaded[3 * v1 + 2]}));
        }
        Vec3 selection;
        // Comes after the cue colour so that a selection or predicate colour wins over it.
        if (EdgeSelectionColour(pass, e.face, e.otherFace, &selection)) drawer.SetLineColor(selection);
        drawer.DrawSegment(v1, v2);
    }
    r.SetLightCount(lights);
    const int32_t endMode = actor.GetDisplayMode(0);
    if (endMode == kModeEdgesOnly || endMode == kModeWireframe) {
        r.SetDepthBufferEnabled(pass.bones ? 0 : 1);
        r.GetPreviewLines()->SetStippleMask(0);
    }
}

// Settles which edges to skip through their outline marks, sets up colours and target, then draws
// each remaining edge once, and again into the mask plane if there is one.
void DrawPreviewLinePath(PreviewPass& pass) {
    SceneState& state = GetSceneState();
    Actor& actor = *pass.actor;
    GeometryWorkingCopy& copy = *pass.copy;
    const bool custom = state.options.customRenderedDisplay != 0;
    // Display-mode tests are all false in the custom-rendered style.
    auto modeIs = [&](std::initializer_list<int32_t> modes) {
        return !custom && ModeIn(actor.GetDisplayMode(0), modes);
    };
    if (state.fastDraw) DrawCurrentActorMarkerStep(pass);

    int32_t d[3];
    // Signed, since a channel of the actor may be darker than the background's.
    for (int32_t c = 0; c < 3; ++c) d[c] = int32_t{actor.color[c]} - int32_t{state.options.bgColor[c]};
    ToolboxPenPattern(kToolboxBlackPattern);
    // Also makes the half-edges the copy's own, which has to happen before the marks are written
    // below.
    const OutlineEdgeList list = OutlineEdgesOf(&copy);
    if (!list.firstEdge) return;
    // Nothing is drawn here for these styles. The normals are dropped on the way out, except in
    // the custom-rendered style while no animation plays.
    if (pass.linesOnly && !state.fastDraw &&
        (custom ||
         modeIs({kModeWireframe, kModeSilhouette, kModeHidLine, kModeShaded, kModeShadedOutline, kModeSketchShaded,
                 kModeFlatShaded, kModeTextureShaded, kModeSmoothLined, kModeFlatLined, kModeCartoonNoLine}))) {
        // The next deformation pass makes the normals again.
        if (!(custom && !AnimationPlaying())) {
            DynArray::Free(actor.vertexNormals);
            actor.vertexNormals = nullptr;
        }
        return;
    }
    // A mark means skip in the loop below. The neighbour rule leaves an edge unmarked when its own
    // polygon's byte is 0 and the opposite one's is non-zero or there is no opposite polygon, so
    // an outline edge is drawn from one side; clearing leaves both sides to be drawn.
    if (state.fastDraw || modeIs({kModeEdgesOnly}))
        actor.FlagEdgesByNeighbour(pass.geometry, &copy);
    else
        actor.ClearEdgeFlags(pass.geometry, &copy);
    float range = state.SceneDepthFarthest - state.SceneDepthNearest;
    if (range < kSmallestDepthRange) range = 1.0f;
    if (GetFiguresState().figureGuideOption)
        ToolboxBackColor(0xFFFF, 0xFFFF, 0xFFFF);
    else
        ToolboxBackColor(state.options.bgColor[0], state.options.bgColor[1], state.options.bgColor[2]);
    ToolboxForeColor(actor.color[0], actor.color[1], actor.color[2]);

    PreviewRenderer* r = pass.renderer;
    // Holding the control key selects the pen even when a renderer exists.
    const bool useRaster = r && !IsControlKeyDown();
    PreviewLines* lines = useRaster ? r->GetPreviewLines() : nullptr;
    if (useRaster) {
        const bool origin = pass.copy == actor.originIndicatorCopy;
        if (origin || pass.copy == actor.endPointIndicatorCopy) {
            const Vec3& colour = origin ? kPreviewDimGreen : kPreviewDimRed;
            lines->SetColor(&colour.x);
            r->SetDepthBufferEnabled(0);
        }
    }
    MaskPlane* mask =
        pass.scene->drawingBuffer && pass.scene->drawingBuffer->mask.bytes ? &pass.scene->drawingBuffer->mask : nullptr;
    const Vec3* v = copy.positions;
    const auto* w = static_cast<const float*>(copy.actorArrays[kCopyWValues]);
    // Without w values the count is 0, so the index test in the loop skips each edge and nothing
    // is read through the null pointer.
    const int32_t wCount = w ? DynArray::Count(w) : 0;
    // The pen's coordinates are cast to int16_t, so its range is the narrower one.
    const int32_t bits = useRaster ? 32 : 16;
    int32_t steps = 0;
    // The step limit ends the walk even if the chain loops back on itself.
    for (OutlineEdge* e = list.firstEdge; e && steps < list.edgeCount; e = e->next, ++steps) {
        if (e->polygon < 0 || e->polygon >= pass.geometry->polygonCount) continue;
        if (GeometryPolygonAt(pass.geometry, e->polygon)->kind == kPolygonPoints) continue;
        if (e->flags & kHalfEdgeOutline) continue;
        // Both halves are marked before the checks below, so a shared edge is drawn once, and one
        // rejected by them is not tried again from its other side.
        e->flags |= kHalfEdgeOutline;
        if (e->twinPointer) e->twinPointer->flags |= kHalfEdgeOutline;
        const int32_t a = e->from, b = e->to;
        if (!v || a < 0 || b < 0 || a >= copy.vertexCount || b >= copy.vertexCount || a >= wCount || b >= wCount)
            continue;
        if (state.options.depthCue) {
            uint16_t colour[3];
            // The larger z gives the smaller t, so the whole line takes the colour of the end
            // closer to the actor's full colour.
            CueColour(pass, d, std::max(v[a].z, v[b].z), range, colour);
            ToolboxBackColor(state.options.bgColor[0], state.options.bgColor[1], state.options.bgColor[2]);
            ToolboxForeColor(colour[0], colour[1], colour[2]);
            // Keeps the high byte of each channel: 0xFFFF, 0x8000, 0 packs to 0xFF8000.
            if (useRaster)
                lines->SetColorPacked(uint32_t(colour[0] >> 8) << 16 | uint32_t(colour[1] >> 8) << 8 |
                                      uint32_t(colour[2] >> 8));
        }
        float sx[2], sy[2];
        // Both ends must be of the same kind. With w below the threshold they are divided, so x =
        // -6 and w = -2 give 3; with w exactly 1 the positions are used as they are; a mixed pair
        // is skipped.
        if (w[a] < kBehindEye && w[b] < kBehindEye) {
            sx[0] = v[a].x / w[a], sy[0] = v[a].y / w[a], sx[1] = v[b].x / w[b], sy[1] = v[b].y / w[b];
        } else if (w[a] == 1.0f && w[b] == 1.0f) {
            sx[0] = v[a].x, sy[0] = v[a].y, sx[1] = v[b].x, sy[1] = v[b].y;
        } else {
            continue;
        }
        if (!ScreenCoordinateFits(sx[0], bits) || !ScreenCoordinateFits(sy[0], bits) ||
            !ScreenCoordinateFits(sx[1], bits) || !ScreenCoordinateFits(sy[1], bits))
            continue;
        // Truncated once and shared, so the rasteriser, the pen and the mask get the same end
        // points: 12.9 becomes 12 and -0.5 becomes 0.
        const auto x1 = static_cast<int32_t>(sx[0]), y1 = static_cast<int32_t>(sy[0]);
        const auto x2 = static_cast<int32_t>(sx[1]), y2 = static_cast<int32_t>(sy[1]);
        if (useRaster) {
            lines->DrawLine2D(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                              static_cast<float>(y2));
        } else {
            ToolboxMoveTo(static_cast<int16_t>(x1), static_cast<int16_t>(y1));
            ToolboxLineTo(static_cast<int16_t>(x2), static_cast<int16_t>(y2));
        }
        if (mask) {
            mask->MoveTo(x1, y1);
            mask->LineTo(x2, y2);
        }
    }
    ToolboxPenPattern(kToolboxBlackPattern);
    // Undoes the switch-off made for the indicator copies; for other copies it sets the depth
    // buffer on as well.
    if (useRaster) r->SetDepthBufferEnabled(1);
}
