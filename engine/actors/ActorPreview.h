// ActorPreview: the interactive preview of an actor's geometry
// (Actor::DrawPreview). One call draws one geometry (mesh, tracking box or
// indicator) from its working copy through the renderer of
// SceneState::GlobalRenderer: the flattened ground shadow, the filled and
// shaded polygons with their materials, then the edges; without a renderer,
// with fastDraw or in the custom-rendered style only 2-D lines.
//
// The values DrawPreview works out once are kept in a PreviewPass that
// every pass of the call reads: ActorPreview.cpp (entry and renderer set-up),
// ActorPreviewMaterials.cpp (materials), ActorPreviewPolygons.cpp (ground
// shadow, per-vertex colours, polygon pass); the edge pass and the line
// path draw the lines.
#pragma once

#include <array>
#include <cstdint>

#include "engine/math/Matrix4.h"
#include "engine/math/Vec3.h"
#include "engine/scene/DrawMode.h"

class Actor;
class Camera;
class PreviewRenderer;
class Scene;
struct Geometry;
struct GeometryPolygon;
struct GeometryWorkingCopy;
struct MaterialRecord;

// Display modes (the actor's and the document's).
inline constexpr int32_t kModeWireframe = 1;
inline constexpr int32_t kModeEdgesOnly = 2;
inline constexpr int32_t kModeSilhouette = 3;
inline constexpr int32_t kModeHidLine = 4;
inline constexpr int32_t kModeShaded = 5;
inline constexpr int32_t kModeShadedOutline = 6;
inline constexpr int32_t kModeSketchShaded = 7;
inline constexpr int32_t kModeFlatShaded = 8;
inline constexpr int32_t kModeTextureShaded = 10;
inline constexpr int32_t kModeSmoothLined = 14;
inline constexpr int32_t kModeFlatLined = 15;
inline constexpr int32_t kModeCartoonNoLine = 16;

// The z translation (screen-matrix element 14) the preview gives a parallel
// camera.
inline constexpr float kParallelScreenZ = -10.0f;

// The largest colour channel a line shows (the line rasteriser turns c into
// floor(c x 256) clamped to 255).
inline constexpr float kLineChannelMax = 255.0f / 256.0f;
// Colours of the drawing.
inline constexpr Vec3 kPreviewRed{kLineChannelMax, 0.0f, 0.0f};
inline constexpr Vec3 kPreviewGreen{0.0f, kLineChannelMax, 0.0f};
inline constexpr Vec3 kPreviewDimRed{0.9f, 0.0f, 0.0f};
inline constexpr Vec3 kPreviewDimGreen{0.0f, 0.9f, 0.0f};
// The polygon-selection display: marked and unmarked polygons.
inline constexpr Vec3 kSelectionMarked{1.0f, 0.1f, 0.1f};
inline constexpr Vec3 kSelectionUnmarked{0.2f, 0.2f, 0.2f};

// Every material's shininess goes over with this second value.
inline constexpr float kPreviewShininessStrength = 2.0f;

// A colour as the renderer takes it.
inline std::array<float, 3> PreviewRgb(const Vec3& v) { return {v.x, v.y, v.z}; }

// The actor's colour, three 16-bit channels (65535 full).
using PreviewColor16 = std::array<uint16_t, 3>;
// c / 65536 per channel.
Vec3 ColorFrom16(const uint16_t colour[3]);
inline Vec3 ColorFrom16(const PreviewColor16& colour) { return ColorFrom16(colour.data()); }

// What one DrawPreview call works out before it draws.
struct PreviewPass {
    Actor* actor = nullptr;
    Scene* scene = nullptr;
    Camera* camera = nullptr;
    PreviewRenderer* renderer = nullptr;  // null: the line path only
    Geometry* geometry = nullptr;
    GeometryWorkingCopy* copy = nullptr;
    uint8_t linesOnly = 0;
    float focal = 0.0f;  // the camera's focal length in inches; 0: parallel
    float hither = 0.0f;
    // Bones mode and a body part: drawn without depth test.
    bool bones = false;
    bool filled = false;
    bool edges = false;
    Vec3 axisScale{-1.0f, -1.0f, -1.0f};
    Vec3 lineScale{1.0f, 1.0f, 1.0f};
    Matrix4 inverseView;
    Vec3 eye;
    // The actor's material list (its first record is the default material).
    MaterialRecord* records = nullptr;
    // The colour the polygon loop starts with (the default material's Kd;
    // the actor colour without records).
    Vec3 polygonColour;

    // Arrays made for the call (DynArrays, freed by EndPreviewPass): the
    // per-vertex colours of scene flag 0x800, and per polygon corner the
    // reflection coordinates (u, v) and their indices.
    Vec3* vertexColours = nullptr;
    float* reflectionPairs = nullptr;
    uint32_t* reflectionIndices = nullptr;
    // A triangle of a fan and its texture corners.
    uint32_t triangle[3] = {};
    uint32_t triangleTexture[3] = {};
};

// The passes of one call.
// Works out the per-call values; false when nothing is to be drawn (no
// geometry or copy, the shadow pass and an actor that casts no shadow, no
// scene or camera).
bool BeginPreviewPass(Actor* actor, Geometry* geometry, GeometryWorkingCopy* copy, uint8_t linesOnly,
                      PreviewPass* pass);
void DrawPreviewGroundShadow(PreviewPass& pass);
void SetPreviewDefaultMaterial(PreviewPass& pass);
// Scene flag 0x800: a colour per vertex from its projected point; else
// none.
void SetPreviewVertexColors(PreviewPass& pass);
void DrawPreviewPolygons(PreviewPass& pass);
// Frees the call's arrays and takes back from the renderer every pointer
// to them; no colour source.
void EndPreviewPass(PreviewPass& pass);
// Modes drawn with shading (3, 5, 7, 8, 10, 14, 15, 16), or any mode under
// scene flag 0x800.
bool PreviewModeIsShaded(int32_t mode, const Scene* scene);
// The edge pass of the 3-D path and the line path (with fastDraw, the
// current-actor marker first).
void DrawPreviewEdgePass(PreviewPass& pass);
void DrawPreviewLinePath(PreviewPass& pass);

// M = first x second; each point p becomes (X / W, Y / W, -1 / W) of
// (p, 1) x M, or (0, 0, 0) when W is exactly 0.
void ProjectPoints(const Vec3* points, Vec3* out, int32_t count, const Matrix4& first, const Matrix4& second);
// Colours of normals as the reference matrix turns them: with N its upper
// 3 x 3 with each column normalised, c = (0.5, 0.5, 0.5) - 0.5 (N n);
// blended into out by weight when blend is set, else stored. True.
bool NormalsToColors(Vec3* out, const Vec3* normals, int32_t count, const Matrix4& reference, bool blend,
                     float weight);

// The sphere-style reflection coordinate (u, v) of a point p with normal n
// seen from eye: r, the eye vector reflected about n, gives
// u = atan2(r.z, -r.x) / 2 pi + 0.25 (0.5 when r.x and r.z are 0) and
// v = (r.y + 1) / 2.
void ReflectionCoordinate(const Vec3& eye, const Vec3& p, const Vec3& n, float* u, float* v);

// The selection display's verdict on one polygon (Actor::SetPreviewMaterial).
struct PolygonSelection {
    bool applies = false;  // the selection colour replaces the material's
    bool polySel = false;  // marked by polygon flags or group, not by the predicate
    Vec3 colour;           // marked red or dark grey
};
PolygonSelection SelectPolygon(const Scene* scene, const Geometry* geometry, const GeometryPolygon* polygon,
                               const Actor* actor);
