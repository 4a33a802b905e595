// Drawing the figure guides: placing the guide meshes on the screen and
// drawing the guide box, head guides, hip and shoulder marks, vanishing
// lines and horizon that the document options switch on.
#include <cmath>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorEdges.h"
#include "engine/actors/ActorMeshSupport.h"
#include "engine/figures/Camera.h"
#include "engine/figures/Figure.h"
#include "engine/figures/FigureGuides.h"
#include "engine/figures/FiguresState.h"
#include "engine/math/Geometry.h"
#include "engine/math/Intersection.h"
#include "engine/math/Matrix4.h"
#include "engine/math/MatrixRotation.h"
#include "engine/math/WorkingCopy.h"
#include "engine/names/NameTranslation.h"
#include "engine/scene/PreviewRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "platform/toolbox/ToolboxRegions.h"
#include "platform/toolbox/ToolboxScreen.h"

namespace {

constexpr GuideColour kVanishingColour{{0, 24000, 0}};
constexpr GuideColour kHorizonColour{{20000, 20000, 4000}};
constexpr GuideColour kBlack{{0, 0, 0}};
constexpr GuideColour kWhite{{65535, 65535, 65535}};
// The horizon runs across the picture to this coordinate.
constexpr float kHorizonFar = 10000.0f;
// Points in front of the eye have a negative w, so w must lie below this small negative value.
// That also keeps the divide away from zero.
constexpr float kBehindEye = -0.00001f;
constexpr uint8_t kPatterned = 1;
// The rasteriser's stipple mask of patterned guide lines: dashes of 4.
constexpr uint32_t kGuideStipple = 4;

// Null when there is no renderer or it offers no line drawing; callers then fall back to the
// port's pen.
PreviewLines* GuideRasterizer() {
    PreviewRenderer* renderer = GetSceneState().GlobalRenderer;
    return renderer ? renderer->GetPreviewLines() : nullptr;
}

bool FitAll(int32_t bits, std::initializer_list<float> values) {
    for (float v : values)
        if (!ScreenCoordinateFits(v, bits)) return false;
    return true;
}

// The w values of a guide copy, one per vertex; none when they cannot be
// made.
float* GuideWValues(GeometryWorkingCopy* copy) {
    // The array is kept in the working copy and resized to its vertex count, so later draws can
    // use the same slot.
    auto*& slot = reinterpret_cast<float*&>(copy->actorArrays[kCopyWValues]);
    return SizeDynArray(slot, copy->vertexCount) ? slot : nullptr;
}

// Puts the mesh's vertices through m into the copy (x, y, z and w, no
// divide). False when the copy does not fit the mesh.
bool PlaceGuide(const Geometry* mesh, GeometryWorkingCopy* copy, const Matrix4& m) {
    // The transform below writes one entry per mesh vertex into arrays sized by the copy, so the
    // two counts have to agree.
    if (!mesh || !copy || !copy->positions || copy->vertexCount != mesh->vertexCount) return false;
    float* w = GuideWValues(copy);
    if (!w) return false;
    MatTransformPointsW(mesh->vertices, copy->positions, w, mesh->vertexCount, m);
    return true;
}

// Readable only after PlaceGuide has succeeded for this copy, as that is what sizes and fills the
// array.
const float* WValues(const GeometryWorkingCopy* copy) {
    return static_cast<const float*>(copy->actorArrays[kCopyWValues]);
}

// Each half-edge of a placed copy in chain order, at most the copy's count.
template <typename Fn>
void ForEachGuideEdge(const GeometryWorkingCopy* copy, Fn&& fn) {
    // The index also advances over edges skipped for bad vertex numbers. It therefore stays the
    // position in the chain, which DrawGuides needs to recognise the uprights.
    int32_t index = 0;
    for (const HalfEdge* e = copy->halfEdgeCount > 0 ? copy->halfEdges : nullptr; e && index < copy->halfEdgeCount;
         e = e->next, ++index) {
        if (e->from < 0 || e->to < 0 || e->from >= copy->vertexCount || e->to >= copy->vertexCount) continue;
        fn(index, *e);
    }
}

// Head guides and marks: both ends in front of the eye, divided by w; both
// w exactly 1, undivided; anything else is not drawn.
void DrawGuideEdgesByW(const GeometryWorkingCopy* copy) {
    // An edge with only one end in front of the eye is dropped whole, not clipped. For an end in
    // front, x -200 with w -2 becomes screen x 100.
    const Vec3* p = copy->positions;
    const float* w = WValues(copy);
    ForEachGuideEdge(copy, [&](int32_t, const HalfEdge& e) {
        const Vec3& a = p[e.from];
        const Vec3& b = p[e.to];
        const float wa = w[e.from], wb = w[e.to];
        if (wa < kBehindEye && wb < kBehindEye)
            DrawGuideLine3D(a.x / wa, a.y / wa, a.z, b.x / wb, b.y / wb, b.z, kPatterned);
        else if (wa == 1.0f && wb == 1.0f)
            DrawGuideLine3D(a.x, a.y, a.z, b.x, b.y, b.z, kPatterned);
    });
}

struct ScreenPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// The vanishing points of the placed box and their lines; D is the depth
// point, W the width point.
void DrawVanishingAndHorizon(const GeometryWorkingCopy* box, bool lines, bool horizon) {
    // Intersects pairs of box edges that are parallel in space to find where they meet on the
    // screen. It reads vertices 0 to 7 directly, so the caller has to place the box and check its
    // vertex count first.
    ScreenPoint p[8];
    const float* w = WValues(box);
    for (int32_t i = 0; i < 8; ++i) p[i] = {box->positions[i].x / w[i], box->positions[i].y / w[i]};
    // Two parallel box edges, a0-a1 and b0-b1, and the slot of found that their meeting point goes
    // into.
    struct Pair {
        int32_t a0, a1, b0, b1;
        int32_t records;  // 0 depth, 1 width, -1 none
    };
    // The order is top depth, top width, bottom depth, bottom width, then the front and back
    // uprights. A bottom pair that meets overwrites the top pair's point. The uprights get lines
    // but never take part in the horizon.
    static constexpr Pair kPairs[6] = {{3, 7, 2, 6, 0}, {2, 3, 6, 7, 1},  {0, 4, 1, 5, 0},
                                       {1, 0, 5, 4, 1}, {0, 3, 1, 2, -1}, {4, 7, 5, 6, -1}};
    ScreenPoint found[2];
    bool have[2] = {false, false};
    for (const Pair& pair : kPairs) {
        ScreenPoint v;
        // Edges that stay parallel on the screen have no meeting point. They are skipped, and a
        // point recorded by an earlier pair remains.
        if (!IntersectLines2D(p[pair.a0].x, p[pair.a0].y, p[pair.a1].x, p[pair.a1].y, p[pair.b0].x, p[pair.b0].y,
                              p[pair.b1].x, p[pair.b1].y, &v.x, &v.y))
            continue;
        if (pair.records >= 0) {
            found[pair.records] = v;
            have[pair.records] = true;
        }
        if (!lines) continue;
        for (const auto& [i, j] : {std::pair{pair.a0, pair.a1}, std::pair{pair.b0, pair.b1}}) {
            // Starts at the edge end nearer to the vanishing point in x, so the line continues the
            // edge instead of covering it. With ends at x 100 and 160 and the point at 400, it
            // starts at 160.
            const ScreenPoint& from = std::fabs(p[j].x - v.x) < std::fabs(p[i].x - v.x) ? p[j] : p[i];
            DrawGuideLine2D(from.x, from.y, v.x, v.y, kPatterned);
        }
    }
    if (!horizon) return;
    SetGuideColour(kHorizonColour);
    const ScreenPoint& d = found[0];
    const ScreenPoint& wp = found[1];
    if (have[0] && have[1]) {
        // The horizon runs through both points, stepping along the axis with the larger difference
        // to keep the divisor large. For d (100, 200) and wp (500, 240) the slope is 0.1, so it
        // goes from (0, 190) to (10000, 1190).
        const float dx = wp.x - d.x, dy = wp.y - d.y;
        if (std::fabs(dx) > std::fabs(dy))
            DrawGuideLine2D(0.0f, d.y - d.x * dy / dx, kHorizonFar, d.y + (kHorizonFar - d.x) * dy / dx, kPatterned);
        else if (dy == 0.0f)
            DrawGuideLine2D(0.0f, d.y, kHorizonFar, wp.y, kPatterned);
        else
            DrawGuideLine2D(d.x - d.y * dx / dy, 0.0f, d.x + (kHorizonFar - d.y) * dx / dy, kHorizonFar, kPatterned);
        return;
    }
    // One point: upright when the two box vertices' screen y (before the
    // divide, truncated) differ, else level.
    auto oneWay = [&](const ScreenPoint& v, int32_t i, int32_t j) {
        // The edge tested runs in the direction whose vanishing point is missing. Heights of 12.7
        // and 12.2 both truncate to 12 and give a level line; values too large for 32 bits count
        // as different.
        const float yi = box->positions[i].y, yj = box->positions[j].y;
        const bool differ = !FitAll(32, {yi, yj}) || std::trunc(yi) != std::trunc(yj);
        if (differ)
            DrawGuideLine2D(v.x, 0.0f, v.x, kHorizonFar, kPatterned);
        else
            DrawGuideLine2D(0.0f, v.y, kHorizonFar, v.y, kPatterned);
    };
    // The width point is tried first; if neither point was found, no horizon is drawn.
    if (have[1])
        oneWay(wp, 0, 4);
    else if (have[0])
        oneWay(d, 1, 0);
}

}  // namespace

void SetGuideColour(const GuideColour& colour) {
    // Each 16-bit channel keeps its high byte, and green's is already in place, so it is only
    // masked. The horizon colour 20000, 20000, 4000 packs to 0x4E4E0F.
    if (PreviewLines* lines = GuideRasterizer())
        lines->SetColorPacked(uint32_t(colour.rgb[0] >> 8) << 16 | uint32_t(colour.rgb[1] & 0xFF00u) |
                              uint32_t(colour.rgb[2] >> 8));
    ToolboxForeColor(colour.rgb[0], colour.rgb[1], colour.rgb[2]);
}

// The range is checked before any conversion, because casting a float that does not fit the
// integer type is undefined.
void DrawGuideLine2D(float x1, float y1, float x2, float y2, uint8_t patterned) {
    if (PreviewLines* lines = GuideRasterizer()) {
        if (!FitAll(32, {x1, y1, x2, y2})) return;
        if (patterned) lines->SetStippleMask(kGuideStipple);
        lines->DrawLine2D(x1, y1, x2, y2);
        // Put back to 0 so that lines drawn later by others do not come out dashed.
        if (patterned) lines->SetStippleMask(0);
        return;
    }
    if (!FitAll(16, {x1, y1, x2, y2})) return;
    // The patterned argument has no effect on this path; the dashes come from the pen pattern that
    // DrawGuides sets.
    ToolboxMoveTo(static_cast<int16_t>(x1), static_cast<int16_t>(y1));
    ToolboxLineTo(static_cast<int16_t>(x2), static_cast<int16_t>(y2));
}

void DrawGuideLine3D(float x1, float y1, float, float x2, float y2, float, uint8_t patterned) {
    DrawGuideLine2D(x1, y1, x2, y2, patterned);
}

// Updates worldCentre and, given a camera, facingPoint before looking at the guide options, so
// both are refreshed even when no guide is switched on. The guides themselves are all placed first
// and then drawn.
void Figure::DrawGuides() {
    Actor* root = rootActor;
    if (!root) return;
    worldCentre = CarriedBy(centre, root->vertexWorldMatrix);
    // Dividing by the square root of 3 makes the diagonal (s, s, s) exactly size long: size 3
    // gives s of about 1.732. A size of 0 uses 0.5 instead.
    const float s = size == 0.0f ? 0.5f : std::sqrt(size * size * (1.0f / 3.0f));
    const Vec3 corner = CarriedBy(Vec3Add(centre, Vec3{s, s, s}), root->vertexWorldMatrix);
    // Measured after the root's transform, so scaling in that matrix is included in the radius.
    const float r = Vec3Length(Vec3Sub(corner, worldCentre));
    // A scene without a camera (an import may have none) keeps the facing
    // point and draws nothing.
    Camera* camera = scene ? scene->currentCamera : nullptr;
    // Past this point the scene is known to exist, since the camera came from it; the matrix
    // lookup further down relies on that.
    if (!camera) return;
    Vec3 eye;
    camera->EyePosition(&eye);
    Vec3 toEye = Vec3Sub(eye, worldCentre);
    Vec3 forward{0.0f, 0.0f, 1.0f};
    Matrix4 q;
    MatRotateVectorToVector(forward, toEye, q);
    // The offset lies along x while the rotation turns z towards the eye, so the point sits r away
    // from the centre, at right angles to the line of sight.
    facingPoint = Vec3Add(worldCentre, CarriedBy(Vec3{r, 0.0f, 0.0f}, q));

    const EngineDocumentOptions& options = GetSceneState().options;
    const FiguresState& figures = GetFiguresState();
    if (!options.headGuides && !options.horizon && !options.vanishingLines && !options.hipShoulder) return;
    if (figures.inDepthPass || figures.guideOption || options.customRenderedDisplay) return;
    // The box is needed for every guide: without it the head guides and marks are not drawn
    // either.
    if (!guideBoxGeometry || !guideBoxCopy) return;
    // The marks are built at the first draw that needs them. The hip mesh stands for both, so
    // while it cannot be built, the attempt is repeated at each draw.
    if (!hipMarkGeometry) {
        BuildHipMark();
        BuildShoulderMark();
    }

    char hipName[kObjectNameBytes];
    char chestName[kObjectNameBytes];
    CanonicalToLocalPartName("hip", hipName, sizeof hipName);
    CanonicalToLocalPartName("chest", chestName, sizeof chestName);
    Actor* hip = FindActorByDisplayName(hipName);
    // The guides stand under the hip, or under the root when the figure has no part of that name.
    const Actor* placer = hip ? hip : root;
    Matrix4 placerWorld;
    placer->GetWorldTransform(placerWorld);
    const Vec3 o = CarriedBy(placer->originCopy, placerWorld);
    const Matrix4& viewProjection = scene->matrices[1];
    Matrix4 ground;
    // Only x and z follow the placer; y gets no offset, so raising the hip does not lift the
    // guides.
    MatPostTranslate(root->geometryMatrix, o.x, 0.0f, o.z, ground);
    Matrix4 m;
    MatMultiply(ground, viewProjection, m);
    if (!PlaceGuide(guideBoxGeometry, guideBoxCopy, m)) return;

    const bool fixedOutput = figures.figureGuideOption != 0;
    // With figureGuideOption set the lines are black on white, otherwise white on black.
    const GuideColour& back = fixedOutput ? kWhite : kBlack;
    ToolboxBackColor(back.rgb[0], back.rgb[1], back.rgb[2]);
    SetGuideColour(fixedOutput ? kBlack : kWhite);
    ToolboxPenPattern(kToolboxGuidePattern1);

    // The head guides share the box's matrix, so both stand on the same spot. A failed placement
    // only leaves this guide out, while a failed box ends the draw.
    const bool heads = options.headGuides && headGuideCopy && PlaceGuide(headGuideGeometry, headGuideCopy, m);
    auto placeMark = [&](Actor* part, const Geometry* mark, GeometryWorkingCopy* copy) {
        if (!options.hipShoulder || !part || !mark || !copy) return false;
        Matrix4 partWorld, mh;
        // Marks are built in their part's geometry space, so they go through that part's matrices
        // and follow its pose, unlike the box and head guides.
        MatMultiply(part->geometryMatrix, part->worldMatrix, partWorld);
        MatMultiply(partWorld, viewProjection, mh);
        return PlaceGuide(mark, copy, mh);
    };
    const bool hipPlaced = placeMark(hip, hipMarkGeometry, hipMarkCopy);
    const bool chestPlaced = placeMark(FindActorByDisplayName(chestName), shoulderMarkGeometry, shoulderMarkCopy);
    if (guideBoxCopy->halfEdgeCount <= 0) return;

    if (options.vanishingLines) {
        const Vec3* p = guideBoxCopy->positions;
        const float* w = WValues(guideBoxCopy);
        ForEachGuideEdge(guideBoxCopy, [&](int32_t index, const HalfEdge& e) {
            // Relies on BuildGuideBox adding the uprights as the first four edges; changing the
            // order there would hide the wrong ones here.
            if (index < 4) return;  // the uprights
            DrawGuideLine3D(p[e.from].x / w[e.from], p[e.from].y / w[e.from], p[e.from].z, p[e.to].x / w[e.to],
                            p[e.to].y / w[e.to], p[e.to].z, kPatterned);
        });
    }
    if (heads) DrawGuideEdgesByW(headGuideCopy);
    if (hipPlaced) DrawGuideEdgesByW(hipMarkCopy);
    if (chestPlaced) DrawGuideEdgesByW(shoulderMarkCopy);
    // Set before the return so that this pattern is what remains on the pen when neither vanishing
    // lines nor horizon follow.
    ToolboxPenPattern(kToolboxGuidePattern2);
    if (!options.vanishingLines && !options.horizon) return;
    ToolboxPenPattern(kToolboxGuidePattern1);
    SetGuideColour(kVanishingColour);
    if (guideBoxCopy->vertexCount < 8) return;
    // The horizon needs the vanishing points too, so they are computed even when only the horizon
    // is switched on.
    DrawVanishingAndHorizon(guideBoxCopy, options.vanishingLines != 0, options.horizon != 0);
}
