// Actors drawn by their preview through the real render context into a
// frame: a cube and a three-part figure in the filled display modes, the
// ground shadow filled and as lines, and the depth cue; compared exactly
// with reference pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorPreview.h"
#include "engine/figures/Camera.h"
#include "engine/figures/Figure.h"
#include "engine/figures/FiguresState.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/math/WorkingCopy.h"
#include "engine/port/DynArray.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "platform/toolbox/ToolboxRegions.h"
#include "platform/toolbox/ToolboxScreen.h"
#include "render/image/DibImage.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/VertexTestSupport.h"

namespace {

constexpr int32_t kPreviewWidth = 96, kPreviewHeight = 64;
// The camera at kEye pitched down by the angle of cosine 0.96 and sine 0.28;
// a point at camera coordinates (x, y, z), z < 0 in front, lands at
// (k x / -z + cx, k y / z + cy).
constexpr Vec3 kEye{0.0f, 2.2f, 6.0f};
constexpr float kPitchCos = 0.96f, kPitchSin = 0.28f, kLens = 90.0f;
constexpr float kCentreX = 48.0f, kCentreY = 30.0f;

// A box from lo to hi: eight corners and six faces wound outward.
Geometry* PreviewBox(const Vec3& lo, const Vec3& hi) {
    Geometry* g = NewDefaultGeometry();
    DynArray::Free(g->vertices);
    g->vertices = DynArray::CreateOf<Vec3>(8, 0);
    for (int32_t i = 0; i < 8; ++i)
        g->vertices[i] = Vec3{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    g->vertexCount = 8;
    const int32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) AddGeometryPolygon(g, f, 4, nullptr, 0, kPolygonFaceOutline, nullptr, 0, nullptr, 0);
    return g;
}

class ActorPreviewRenderTest : public VertexContextTest {
protected:
    void SetUp() override {
        VertexContextTest::SetUp();
        scene_ = new Scene(nullptr, nullptr);
        camera_ = static_cast<Camera*>(Add("cam", kCameraCode));
        scene_->currentCamera = camera_;
        MatIdentity(camera_->vertexWorldMatrix);
        camera_->vertexWorldMatrix[12] = kEye.x;
        camera_->vertexWorldMatrix[13] = kEye.y;
        camera_->vertexWorldMatrix[14] = kEye.z;
        // World to camera: the eye to the origin, then the pitch about x.
        Matrix4 toEye, pitch;
        MatTranslate(-kEye.x, -kEye.y, -kEye.z, toEye);
        pitch = Matrix4{{1, 0, 0, 0, 0, kPitchCos, kPitchSin, 0, 0, -kPitchSin, kPitchCos, 0, 0, 0, 0, 1}};
        MatMultiply(toEye, pitch, scene_->matrices[0]);
        // Camera to screen: X = -k x + cx z, Y = k y + cy z, W = z (negative
        // in front; the preview's axis scale -1 turns it).
        const Matrix4 projection{{-kLens, 0, 0, 0, 0, kLens, 0, 0, kCentreX, kCentreY, 1, 1, 0, 0, -1, 0}};
        MatMultiply(scene_->matrices[0], projection, scene_->matrices[1]);
        SceneState& state = GetSceneState();
        state.GlobalRenderer = context;
        state.options.bgColor[0] = state.options.bgColor[1] = state.options.bgColor[2] = 60000;
        state.options.groundShadows = 0;

        image_ = new DibImage(kPreviewWidth, kPreviewHeight, 32, 1, 0);
        ASSERT_TRUE(image_->valid);
        ASSERT_TRUE(context->SetColorTarget(&image_->descriptor));
        ASSERT_TRUE(context->CreateDepthBuffer());
        context->SetBackgroundColor(0.1f, 0.15f, 0.3f);
        const float light[3] = {0.48f, -0.64f, -0.6f};
        context->SetLightDirection(0, light);
        context->Clear(nullptr);
    }
    void TearDown() override {
        GetSceneState().GlobalRenderer = nullptr;
        delete scene_;
        delete image_;
        VertexContextTest::TearDown();
    }
    Actor* Add(const char* name, TypeCode code) {
        auto* a = static_cast<Actor*>(CreateObjectByType(code, scene_, nullptr));
        a->SetInternalName(name, 0);
        scene_->actors->Append(a);
        scene_->actorNames.NoteInserted(scene_->actors, scene_->actors->Count());
        return a;
    }
    // An actor with a box mesh, its working copy and one own material.
    Actor* BoxActor(const char* name, const Vec3& lo, const Vec3& hi, const Vec3& kd, TypeCode code = kPropCode) {
        Actor* a = Add(name, code);
        a->geometry = PreviewBox(lo, hi);
        a->flags |= kActorCustomMaterial | kActorCastsShadow;
        MaterialRecord* m = CreateMaterialRecord();
        m->KdColor[0] = kd.x;
        m->KdColor[1] = kd.y;
        m->KdColor[2] = kd.z;
        m->KsColor[3] = 0.3f;
        a->materials = m;
        const int32_t entry = FindOrAddGeometryMaterial(a->geometry, "skin");
        a->geometry->materials[entry].record = m;
        a->meshCopy = BuildGeometryWorkingCopy(a->geometry);
        a->SetColor(0, 20000, 65535);
        return a;
    }
    void Cube() { actors_.push_back(BoxActor("cube", {-0.6f, 0.0f, -0.6f}, {0.6f, 1.2f, 0.6f}, {0.9f, 0.5f, 0.2f})); }
    // Hip, chest and head of a small figure, each its own body part.
    void Figure() {
        actors_.push_back(BoxActor("hip", {-0.5f, 0.0f, -0.3f}, {0.5f, 0.6f, 0.3f}, {0.3f, 0.4f, 0.9f}, kBodyPartCode));
        actors_.push_back(BoxActor("chest", {-0.6f, 0.6f, -0.35f}, {0.6f, 1.4f, 0.35f}, {0.9f, 0.3f, 0.3f}, kBodyPartCode));
        actors_.push_back(BoxActor("head", {-0.25f, 1.4f, -0.25f}, {0.25f, 1.9f, 0.25f}, {0.9f, 0.8f, 0.6f}, kBodyPartCode));
    }
    void DrawAll(int32_t mode) {
        for (Actor* a : actors_) {
            a->displayMode = mode;
            a->DrawPreview(a->geometry, a->meshCopy, 0);
        }
    }
    Picture Shot() const { return PictureOfImage(*image_); }

    Scene* scene_ = nullptr;
    Camera* camera_ = nullptr;
    DibImage* image_ = nullptr;
    std::vector<Actor*> actors_;
};

struct PreviewModeCase {
    int32_t mode;
    const char* name;
};
constexpr PreviewModeCase kPreviewModes[] = {
    {kModeShaded, "shaded"}, {kModeFlatShaded, "flatshaded"}, {kModeSilhouette, "silhouette"}, {kModeHidLine, "hidline"}};

TEST_F(ActorPreviewRenderTest, CubeInTheFilledModes) {
    Cube();
    int32_t number = 290;
    for (const PreviewModeCase& m : kPreviewModes) {
        SCOPED_TRACE(m.name);
        context->Clear(nullptr);
        DrawAll(m.mode);
        EXPECT_MATCHES_REFERENCE(Shot(), std::to_string(number++) + "-preview-cube-" + m.name + ".png", 0);
    }
}

TEST_F(ActorPreviewRenderTest, FigureInTheFilledModes) {
    Figure();
    int32_t number = 294;
    for (const PreviewModeCase& m : kPreviewModes) {
        SCOPED_TRACE(m.name);
        context->Clear(nullptr);
        DrawAll(m.mode);
        EXPECT_MATCHES_REFERENCE(Shot(), std::to_string(number++) + "-preview-figure-" + m.name + ".png", 0);
    }
}

TEST_F(ActorPreviewRenderTest, GroundShadowFilledAndAsLines) {
    Figure();
    GetSceneState().options.groundShadows = 1;
    DrawAll(kModeShaded);
    EXPECT_MATCHES_REFERENCE(Shot(), "298-preview-shadow-filled.png", 0);
    // SHADEDOUTLINE draws its shadow as edges (and no edge pass of its own).
    context->Clear(nullptr);
    DrawAll(kModeShadedOutline);
    EXPECT_MATCHES_REFERENCE(Shot(), "299-preview-shadow-lines.png", 0);
}

TEST_F(ActorPreviewRenderTest, DepthCueFadesTowardTheBackground) {
    Figure();
    // A second figure farther away.
    const std::vector<Actor*> near = actors_;
    const char* const farNames[] = {"farHip", "farChest", "farHead"};
    for (size_t k = 0; k < near.size(); ++k) {
        const Actor* a = near[k];
        Actor* far = BoxActor(farNames[k], {}, {}, {});
        FreeGeometryWorkingCopy(far->meshCopy);
        const Geometry* g = a->geometry;
        for (int32_t v = 0; v < g->vertexCount; ++v) {
            far->geometry->vertices[v] = Vec3{g->vertices[v].x + 1.6f, g->vertices[v].y, g->vertices[v].z - 6.0f};
        }
        far->meshCopy = BuildGeometryWorkingCopy(far->geometry);
        far->geometry->materials[0].record->KdColor[0] = 0.3f;
        actors_.push_back(far);
    }
    SceneState& state = GetSceneState();
    state.options.depthCue = 1;
    // The view-space z range of the scene's actors (negative in front).
    state.SceneDepthNearest = -13.0f;
    state.SceneDepthFarthest = -4.0f;
    DrawAll(kModeShaded);
    EXPECT_MATCHES_REFERENCE(Shot(), "300-preview-depth-cue.png", 0);
}

}  // namespace

namespace {

TEST_F(ActorPreviewRenderTest, TheContextServesAsThePreviewRenderer) {
    PreviewRenderer& r = *context;
    ASSERT_NE(r.GetEdgeDrawer(), nullptr);
    EXPECT_EQ(r.GetEdgeDrawer()->GetRenderer(), context) << "one drawer per context, drawing through it";
    EXPECT_EQ(r.GetPreviewLines(), context->GetLineRasterizer());
    // Emptying the light list keeps the records for the restore.
    const float red[3] = {1.0f, 0.0f, 0.0f};
    context->SetLightColor(0, red);
    const int32_t lights = r.GetLightCount();
    ASSERT_EQ(lights, 1);
    ASSERT_TRUE(r.SetLightCount(0));
    ASSERT_TRUE(r.SetLightCount(lights));
    EXPECT_EQ(context->Light(0)->colour[0], 1.0f);
    EXPECT_EQ(context->Light(0)->colour[1], 0.0f);
    // The shading routine writes the shaded colours: unlit, only emission.
    const float vertices[6] = {0, 0, -5, 1, 0, -5};
    const float normals[6] = {0, 0, 1, 0, 0, 1};
    r.SetVertexSource(vertices, 3, 2);
    r.SetNormalSource(normals, 3, 2);
    ASSERT_TRUE(r.SetObjectTransform(scene_->matrices[1], Vec3{-1, -1, -1}, Vec3{}, false));
    EXPECT_TRUE(r.HasShadingCache());
    r.SetLightCount(0);
    const float emission[3] = {0.25f, 0.5f, 0.75f};
    r.SetEmissiveColor(emission);
    const float none[3] = {};
    r.SetAmbientReflectance(none);
    r.SetShadingModel(3);
    const uint32_t second = 1;
    const float black[3] = {};
    r.ShadeVertices(&second, 1, black);
    ASSERT_NE(r.GetShadedColors(), nullptr);
    const float* shaded = r.GetShadedColors() + 3;
    EXPECT_NEAR(shaded[0], 0.25f, 1.0f / 256.0f);
    EXPECT_NEAR(shaded[2], 0.75f, 1.0f / 256.0f);
    r.SetLightCount(lights);
    // A drawer handed a renderer of another kind draws nothing.
    ViewLineDrawer alone;
    alone.SetRenderer(nullptr);
    EXPECT_EQ(alone.GetRenderer(), nullptr);
    alone.SetLineColor(Vec3{0.5f, 0.25f, 0.125f});
    EXPECT_EQ(alone.colour[1], 0.25f);
    alone.DrawSegment(0, 1);
    PreviewLines& lines = *r.GetPreviewLines();
    lines.SetStippleMask(4);
    EXPECT_EQ(context->GetLineRasterizer()->stippleMask, 4u);
    lines.SetStippleMask(0);
}

// The facing bytes the deformation pass would leave: 1 for a face turned
// away from the eye.
void FaceTheEye(Actor* a) {
    GeometryWorkingCopy& copy = *a->meshCopy;
    const Geometry* g = a->geometry;
    for (int32_t k = 0; k < g->polygonCount; ++k) {
        const Vec3& p = g->vertices[g->cornerVertexIndices[GeometryPolygonAt(g, k)->firstCorner]];
        const Vec3 toEye{kEye.x - p.x, kEye.y - p.y, kEye.z - p.z};
        copy.polygonFacing[k] = Vec3Dot(copy.polygonNormals[k], toEye) < 0.0f ? 1 : 0;
    }
}

// The line side: the cube's edges in the line modes, and the figure guides
// through the renderer and through the port's pen alone.
TEST_F(ActorPreviewRenderTest, CubeInTheLineModes) {
    Cube();
    FaceTheEye(actors_.front());
    const PreviewModeCase modes[] = {{kModeWireframe, "wireframe"},
                                     {kModeEdgesOnly, "edgesonly"},
                                     {kModeShadedOutline, "shadedoutline"},
                                     {kModeSketchShaded, "sketchshaded"}};
    int32_t number = 310;
    for (int32_t style = 1; style <= 4; ++style) {
        for (const PreviewModeCase& m : modes) {
            if (m.mode != kModeSketchShaded && style > 1) continue;
            SCOPED_TRACE(m.name);
            GetSceneState().sketchStyle = style;
            context->Clear(nullptr);
            DrawAll(m.mode);
            std::string name = std::to_string(number++) + "-preview-cube-" + m.name;
            if (m.mode == kModeSketchShaded) name += "-style" + std::to_string(style);
            EXPECT_MATCHES_REFERENCE(Shot(), name + ".png", 0);
        }
    }
}

class FigureGuidesRenderTest : public ActorPreviewRenderTest {
protected:
    void SetUp() override {
        ActorPreviewRenderTest::SetUp();
        figure_ = static_cast<::Figure*>(CreateObjectByType(kFigureCode, scene_, nullptr));
        scene_->figures->Append(figure_);
        figure_->Init("Figure 1");
        root_ = Part("BODY", {-0.05f, 0.0f, -0.05f}, {0.05f, 0.1f, 0.05f});
        figure_->rootActor = root_;
        Part("hip", {-0.2f, 0.8f, -0.12f}, {0.2f, 1.0f, 0.12f});
        Part("chest", {-0.22f, 1.0f, -0.14f}, {0.22f, 1.35f, 0.14f});
        figure_->canonType = 8.0f;
        figure_->BuildGuideBox();
        figure_->BuildHeadGuides();
        // Turned so that both vanishing points lie in the picture's plane.
        MatIdentity(root_->geometryMatrix);
        const float c = 0.8660254f, s = 0.5f;
        root_->geometryMatrix[0] = c;
        root_->geometryMatrix[2] = -s;
        root_->geometryMatrix[8] = s;
        root_->geometryMatrix[10] = c;
        root_->geometryMatrix[13] = -0.2f;
        // Tall enough for the whole box: the figure scaled by 2.
        for (int32_t k : {0, 1, 2, 4, 5, 6, 8, 9, 10}) root_->geometryMatrix[k] *= 2.0f;
        EngineDocumentOptions& o = GetSceneState().options;
        o.headGuides = o.horizon = o.vanishingLines = o.hipShoulder = 1;
    }
    Actor* Part(const char* name, const Vec3& lo, const Vec3& hi) {
        auto* a = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, scene_, nullptr));
        a->SetInternalName(name, 0);
        a->SetDisplayName(name, 0);
        a->geometry = PreviewBox(lo, hi);
        figure_->AddActor(a);
        return a;
    }

    FiguresStateScope figuresState_;
    ::Figure* figure_ = nullptr;
    Actor* root_ = nullptr;
};

TEST_F(FigureGuidesRenderTest, EveryGuideThroughTheRenderer) {
    figure_->DrawGuides();
    EXPECT_MATCHES_REFERENCE(Shot(), "317-figure-guides.png", 0);
}

TEST_F(FigureGuidesRenderTest, EveryGuideThroughThePen) {
    GetSceneState().GlobalRenderer = nullptr;
    const ImageDescriptor& d = image_->descriptor;
    ASSERT_EQ(d.rowStep, d.pitch) << "rows top first";
    ToolboxPixelMap map;
    map.baseAddress = d.firstRow;
    map.rowBytes = kToolboxPixelMapFlag | d.pitch;
    map.bounds = ToolboxRect{0, 0, static_cast<int16_t>(d.height), static_cast<int16_t>(d.width)};
    map.direct = true;
    map.pixelSize = 32;
    ToolboxSetPortPixelMap(&map);
    figure_->DrawGuides();
    ToolboxSetPortPixelMap(nullptr);
    EXPECT_MATCHES_REFERENCE(Shot(), "318-figure-guides-pen.png", 0);
}

}  // namespace
