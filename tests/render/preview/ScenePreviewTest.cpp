// The preview pass and the lights' depth pass drawn by it: a light over a
// ground plane with a box on it.
#include "render/preview/ScenePreview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/channels/Channel.h"
#include "engine/channels/TransformChannels.h"
#include "engine/figures/Camera.h"
#include "engine/figures/FiguresState.h"
#include "engine/figures/Light.h"
#include "engine/math/Geometry.h"
#include "engine/math/MaterialRecord.h"
#include "engine/math/MathState.h"
#include "engine/math/Matrix4.h"
#include "engine/math/RandomNumbers.h"
#include "engine/port/DynArray.h"
#include "engine/scene/ViewRegion.h"
#include "platform/crt/CrtRand.h"
#include "platform/toolbox/ToolboxGraphics.h"
#include "render/context/RenderDevice.h"
#include "tests/engine/actors/ActorTestSupport.h"
#include "tests/engine/scene/SceneBuilders.h"

namespace {

constexpr double kOne = 134217728.0;  // 2^27

uint32_t Channel8(uint32_t pixel, int32_t shift) { return (pixel >> shift) & 0xFFu; }

TEST(ProjectedDepthTest, StoredDepthsBackToTheShadowCamerasProjectedDepth) {
    struct Case {
        const char* label;
        double q;  // the renderer's reciprocal depth
        float depthScale, focal, offset;
        float expected;
    };
    // Perspective f = 2, s = 0.5, a point at d = 4: q = f s / d = 0.25,
    // projected f (1 + 1 / d) = 2.5. Parallel, s = 1.1, m14 + 10 = 10, a
    // point at z = -1: q = s / (10 - z) = 0.1, projected z = -1.
    const Case cases[] = {
        {"perspective", 0.25, 0.5f, 2.0f, 0.0f, 2.5f},
        {"perspective, nearer is larger", 0.5, 0.5f, 2.0f, 0.0f, 3.0f},
        {"parallel", 0.1, 1.1f, 0.0f, 10.0f, -1.0f},
        {"parallel, nearer is larger", 0.11, 1.1f, 0.0f, 10.0f, 0.0f},
    };
    const int32_t base = 3 << 27;
    for (const Case& c : cases) {
        const auto stored = static_cast<int32_t>(base + c.q * kOne + 0.5);
        EXPECT_NEAR(ProjectedDepthOf(stored, base, c.depthScale, c.focal, c.offset), c.expected, 1e-5f) << c.label;
    }
    // Not drawn (at or below the base): 0.
    EXPECT_EQ(ProjectedDepthOf(base, base, 0.5f, 2.0f, 0.0f), 0.0f);
    EXPECT_EQ(ProjectedDepthOf(base - 5, base, 0.5f, 0.0f, 10.0f), 0.0f);
    EXPECT_EQ(ProjectedDepthOf(0, base, 0.5f, 2.0f, 0.0f), 0.0f);
    const int32_t buffer[4] = {0, base + (1 << 25), base, base + (1 << 26)};
    float map[4] = {9, 9, 9, 9};
    StoreProjectedDepths(buffer, 2, base, 0.5f, 2.0f, 0.0f, map);
    EXPECT_EQ((std::vector<float>(map, map + 4)), (std::vector<float>{0.0f, 2.5f, 0.0f, 3.0f}));
}

// A box from lo to hi (six quads).
Geometry* BoxMesh(const Vec3& lo, const Vec3& hi) {
    Geometry* mesh = NewGeometry(32);
    const Vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                       {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    const int32_t faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    for (const auto& f : faces) {
        const Vec3 corners[4] = {c[f[0]], c[f[1]], c[f[2]], c[f[3]]};
        AddPolygonWithVertices(mesh, corners, 0, 4, 0, nullptr);
    }
    return mesh;
}

class SceneDepthPassTest : public ActorModelTest {
protected:
    void SetUp() override {
        ActorModelTest::SetUp();
        scene_->SetViewRect(0, 0, 120, 160);
        universe_ = AddUniverseActor<BodyPartActor>(*scene_, "UNIVERSE");
        scene_->rootActor = universe_;
        ground_ = AddUniverseActor(*scene_, "ground");
        ground_->SetGeometry(BoxMesh({-4.0f, -0.1f, -4.0f}, {4.0f, 0.0f, 4.0f}), nullptr, false);
        box_ = AddUniverseActor(*scene_, "box");
        // Held above the ground (a box resting on it has a test of its own).
        box_->SetGeometry(BoxMesh({-0.5f, 0.75f, -0.5f}, {0.5f, 1.75f, 0.5f}), nullptr, false);
        for (Actor* a : {static_cast<Actor*>(ground_), static_cast<Actor*>(box_)}) {
            a->SetParent(universe_, 0, 0, 0, nullptr, 0, 0);
            a->flags |= kActorCastsShadow;
        }
        view_ = AddUniverseActor<Camera>(*scene_, "view");
        view_->SetUp(kCameraChannelsDone, kCameraChannelsDone);
        view_->SetParent(universe_, 0, 0, 0, nullptr, 0, 0);
        scene_->SetCurrentViewRegion(&scene_->fullRegion);
        scene_->SetCurrentCamera(view_, true);
        scene_->CreateSpotLight();
        light_ = static_cast<Light*>(scene_->FindActorByName("spotLight 1"));
        ASSERT_NE(light_, nullptr);
        ASSERT_NE(light_->shadowCamera, nullptr);
        // The strength comes from the light's channel (the map keeps its
        // size, 256).
        Set(light_, "shadowStrength", 1.0f);
        // Straight above the box, looking down.
        Set(light_, "xtran", 0.0f);
        Set(light_, "ytran", 4.0f);
        Set(light_, "ztran", 0.0f);
        Set(light_, "xrot", -90.0f);
        Set(light_, "yrot", 0.0f);
        scene_->owner = &relay_;
        scene_->UpdateAll();
    }
    void TearDown() override {
        scene_->owner = nullptr;
        ActorModelTest::TearDown();
    }
    static void Set(Actor* actor, const char* name, float value) {
        Channel* channel = actor->FindChannelByName(name);
        ASSERT_NE(channel, nullptr) << name;
        channel->SetValue(value);
        actor->SetUpdatePending(1);
    }
    // What the light's shading finds at a world point: the point through the
    // depth matrix, then the lookup.
    float LitAt(const Vec3& point) const { return light_->ShadowAt(point); }
    // The view camera at (0, 3, 6), turned down by 25 degrees towards the
    // box.
    void LookAtTheBox() {
        // Light grey where the actor colour serves, so that light and
        // shadow show.
        for (Actor* a : {static_cast<Actor*>(ground_), static_cast<Actor*>(box_)}) {
            a->color[0] = a->color[1] = a->color[2] = 50000;
            for (MaterialRecord* m = a->materials; m; m = m->next)
                for (int32_t i = 0; i < 3; ++i) {
                    m->KdColor[i] = 0.75f;
                    m->KsColor[i] = 0.0f;
                    m->KaColor[i] = 0.0f;
                }
        }
        AddChannelTo(view_, kRotateXChannelCode, "xrot", 1, -25.0f);
        AddChannelTo(view_, kTranslateYChannelCode, "ytran", 5, 3.0f);
        AddChannelTo(view_, kTranslateZChannelCode, "ztran", 6, 6.0f);
        view_->SetUpdatePending(1);
        scene_->UpdateAll();
    }
    Picture Draw(bool shadows) {
        scene_->owner = nullptr;  // the pass installs its own relay
        PreviewSettings settings;
        settings.width = kPictureWidth;
        settings.height = kPictureHeight;
        settings.shadows = shadows;
        settings.displayMode = kShadedMode;
        Picture picture;
        EXPECT_EQ(RenderScenePreview(scene_.get(), settings, &picture), PreviewStatus::Ok);
        return picture;
    }
    // The pixel the last pass's screen matrix puts a world point on.
    uint32_t PixelAt(const Picture& picture, const Vec3& point) const {
        Vec3 p;
        MatTransformPoints(&point, &p, 1, scene_->matrices[1]);
        const auto x = static_cast<int32_t>(p.x), y = static_cast<int32_t>(p.y);
        EXPECT_TRUE(x >= 0 && x < picture.width && y >= 0 && y < picture.height) << x << "," << y;
        if (!(x >= 0 && x < picture.width && y >= 0 && y < picture.height)) return 0;
        return picture.At(x, y) & 0xFFFFFFu;
    }

    static constexpr int32_t kShadedMode = 5;
    static constexpr int32_t kPictureWidth = 160;
    static constexpr int32_t kPictureHeight = 120;
    void ExpectShadowUnderTheBoxOnly() {
        ASSERT_NE(light_->depthMap, nullptr);
        for (const Vec3& under : {Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.3f, 0.0f, -0.2f}, Vec3{-0.25f, 0.0f, 0.3f}})
            EXPECT_LT(LitAt(under), 0.05f) << under.x << " " << under.z;
        for (const Vec3& beside : {Vec3{1.5f, 0.0f, 0.0f}, Vec3{0.0f, 0.0f, -1.5f}, Vec3{-1.2f, 0.0f, 1.2f}})
            EXPECT_GT(LitAt(beside), 0.95f) << beside.x << " " << beside.z;
        // The box's own top faces the light.
        EXPECT_GT(LitAt(Vec3{0.0f, 1.75f, 0.0f}), 0.95f);
    }

    PreviewOwner relay_{nullptr};
    BodyPartActor* universe_ = nullptr;
    Prop* ground_ = nullptr;
    Prop* box_ = nullptr;
    Camera* view_ = nullptr;
    Light* light_ = nullptr;
};

TEST_F(SceneDepthPassTest, ASpotLightShadowsTheGroundUnderTheBox) {
    light_->RenderDepthMap();
    ExpectShadowUnderTheBoxOnly();
    // Everything the pass changed came back.
    EXPECT_EQ(GetFiguresState().inDepthPass, 0);
    EXPECT_EQ(scene_->currentCamera, view_);
    EXPECT_EQ(scene_->currentRegion, &scene_->fullRegion);
    EXPECT_EQ(scene_->fullRegion.camera, view_);
    EXPECT_TRUE(view_->IsOn());
    EXPECT_FALSE(light_->shadowCamera->IsOn());
}

// The map keeps the faces turned towards the light: a box resting on the
// ground shades the ground right under itself, and its own top stays lit.
TEST_F(SceneDepthPassTest, ABoxRestingOnTheGroundShadowsTheGroundUnderIt) {
    box_->SetGeometry(BoxMesh({-0.5f, 0.0f, -0.5f}, {0.5f, 1.0f, 0.5f}), nullptr, false);
    box_->SetUpdatePending(1);
    scene_->UpdateAll();
    light_->RenderDepthMap();
    ASSERT_NE(light_->depthMap, nullptr);
    for (const Vec3& under : {Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.3f, 0.0f, -0.2f}, Vec3{-0.25f, 0.0f, 0.3f}})
        EXPECT_LT(LitAt(under), 0.05f) << under.x << " " << under.z;
    for (const Vec3& lit : {Vec3{1.5f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f}, Vec3{0.2f, 1.0f, -0.3f}})
        EXPECT_GT(LitAt(lit), 0.95f) << lit.x << " " << lit.y << " " << lit.z;
}

TEST_F(SceneDepthPassTest, AnInfiniteLightShadowsTheGroundUnderTheBox) {
    light_->CreateDefaultChannels(kLightInfinite);
    Set(light_, "xrot", -90.0f);
    Set(light_, "yrot", 0.0f);
    scene_->UpdateAll();
    ASSERT_EQ(light_->lightType, kLightInfinite);
    light_->RenderDepthMap();
    ExpectShadowUnderTheBoxOnly();
    EXPECT_EQ(scene_->currentCamera, view_);
}

TEST_F(SceneDepthPassTest, ThePreviewPassRunsTheDepthPassesOnlyWithShadows) {
    scene_->owner = nullptr;  // the pass installs its own relay
    PreviewSettings settings;
    settings.width = 40;
    settings.height = 30;
    settings.shadows = false;
    Picture picture;
    ASSERT_EQ(RenderScenePreview(scene_.get(), settings, &picture), PreviewStatus::Ok);
    EXPECT_EQ(picture.width, 40);
    EXPECT_EQ(picture.height, 30);
    EXPECT_EQ(light_->depthMap, nullptr);
    settings.shadows = true;
    ASSERT_EQ(RenderScenePreview(scene_.get(), settings, &picture), PreviewStatus::Ok);
    EXPECT_NE(light_->depthMap, nullptr);
    EXPECT_EQ(scene_->owner, nullptr);
    EXPECT_EQ(scene_->currentCamera, view_);

    struct Case {
        const char* label;
        int32_t width, height;
        float frame;
        PreviewStatus status;
    };
    for (const Case& c : {Case{"no width", 0, 10, 0.0f, PreviewStatus::BadSize},
                          Case{"too tall", 10, 8192, 0.0f, PreviewStatus::BadSize},
                          Case{"frame past the end", 10, 10, 30.0f, PreviewStatus::FrameOutside},
                          Case{"negative frame", 10, 10, -1.0f, PreviewStatus::FrameOutside}}) {
        settings.width = c.width;
        settings.height = c.height;
        settings.frame = c.frame;
        EXPECT_EQ(RenderScenePreview(scene_.get(), settings, &picture), c.status) << c.label;
        EXPECT_TRUE(picture.pixels.empty()) << c.label;
    }
}

// The spot straight above the box shades the ground around the box's foot
// (the box's top, 4 - 1.75 below the light, spreads to 0.5 x 4 / 2.25 =
// 0.89 on the ground): a ground point there is darker than without the
// shadows, ground points outside stay as they were, and nothing anywhere is
// brighter.
TEST_F(SceneDepthPassTest, ThePreviewDrawsTheBoxsShadowOnTheGround) {
    LookAtTheBox();
    const Picture lit = Draw(false);
    const Picture shadowed = Draw(true);
    ASSERT_NE(light_->depthMap, nullptr);
    ASSERT_EQ(lit.pixels.size(), shadowed.pixels.size());
    const uint32_t before = PixelAt(lit, Vec3{0.0f, 0.0f, 0.7f});
    const uint32_t after = PixelAt(shadowed, Vec3{0.0f, 0.0f, 0.7f});
    EXPECT_NE(before, 0u);
    for (int32_t shift : {16, 8, 0})
        EXPECT_LE(Channel8(after, shift), Channel8(before, shift) / 4) << std::hex << after;
    for (const Vec3& outside : {Vec3{0.0f, 0.0f, 1.6f}, Vec3{1.6f, 0.0f, 0.5f}, Vec3{-1.6f, 0.0f, 1.0f}})
        EXPECT_EQ(PixelAt(shadowed, outside), PixelAt(lit, outside)) << outside.x << " " << outside.z;
    int32_t brighter = 0;
    for (size_t i = 0; i < lit.pixels.size(); ++i)
        for (int32_t shift : {16, 8, 0})
            if (Channel8(shadowed.pixels[i], shift) > Channel8(lit.pixels[i], shift)) ++brighter;
    EXPECT_EQ(brighter, 0);
}

// Frames drawn with kept buffers, into one picture, are the pictures fresh
// draws give, whatever moves between them: the picture's size, the shadows
// on and off, the light's map size (the kept map is made anew at the new
// side), the light switched off (the renderer's own light, as a fresh one
// has). The buffers follow the scene, and free everything at the end (the
// sanitizer run would report a leak).
TEST_F(SceneDepthPassTest, FramesDrawnWithKeptBuffersAreTheFreshPictures) {
    LookAtTheBox();
    scene_->owner = nullptr;  // the pass installs its own relay
    struct Step {
        const char* label;
        int32_t width, height;
        bool shadows;
        int32_t mapSize;
        bool lightOn;
    };
    const Step steps[] = {
        {"first", 160, 120, true, 256, true},       {"again", 160, 120, true, 256, true},
        {"wider", 200, 120, true, 256, true},       {"back", 160, 120, true, 256, true},
        {"no shadows", 160, 120, false, 256, true}, {"shadows again", 160, 120, true, 256, true},
        {"smaller map", 160, 120, true, 64, true},  {"odd map", 120, 90, true, 33, true},
        {"light off", 120, 90, true, 33, false},    {"light on", 120, 90, true, 33, true},
    };
    PreviewBuffers buffers;
    Picture kept;
    for (const Step& step : steps) {
        Set(light_, "depthMapSize", static_cast<float>(step.mapSize));
        light_->SetLightOn(step.lightOn ? 1 : 0);
        PreviewSettings settings;
        settings.width = step.width;
        settings.height = step.height;
        settings.shadows = step.shadows;
        settings.displayMode = kShadedMode;
        ASSERT_EQ(RenderScenePreview(scene_.get(), settings, &kept, nullptr, &buffers), PreviewStatus::Ok)
            << step.label;
        const float* map = light_->depthMap;
        if (step.shadows && step.lightOn) {
            ASSERT_NE(map, nullptr) << step.label;
            EXPECT_EQ(light_->depthMapSide, step.mapSize) << step.label;
            EXPECT_EQ(DynArray::Count(light_->depthMap), (step.mapSize + 1) * (step.mapSize + 1)) << step.label;
        }
        Picture fresh;
        ASSERT_EQ(RenderScenePreview(scene_.get(), settings, &fresh), PreviewStatus::Ok) << step.label;
        // The map stays where it was while its size holds.
        EXPECT_EQ(light_->depthMap, map) << step.label;
        EXPECT_EQ(kept.width, step.width) << step.label;
        EXPECT_EQ(kept.height, step.height) << step.label;
        EXPECT_TRUE(kept.pixels == fresh.pixels) << step.label;
    }
    // The shadows drew something: the last picture is not the unshadowed one.
    PreviewSettings settings;
    settings.width = 120;
    settings.height = 90;
    settings.shadows = false;
    settings.displayMode = kShadedMode;
    Picture unshadowed;
    ASSERT_EQ(RenderScenePreview(scene_.get(), settings, &unshadowed, nullptr, &buffers), PreviewStatus::Ok);
    EXPECT_FALSE(unshadowed.pixels == kept.pixels);
    // A refused frame leaves the picture empty and the buffers usable.
    settings.width = 0;
    EXPECT_EQ(RenderScenePreview(scene_.get(), settings, &kept, nullptr, &buffers), PreviewStatus::BadSize);
    EXPECT_TRUE(kept.pixels.empty());
    buffers.Release();
    settings.width = 120;
    EXPECT_EQ(RenderScenePreview(scene_.get(), settings, &kept, nullptr, &buffers), PreviewStatus::Ok);
    EXPECT_TRUE(kept.pixels == unshadowed.pixels);
}

// A prop whose drawing throws while armed (outside the depth pass).
class ThrowingProp : public Prop {
public:
    using Prop::Prop;
    int32_t PrepareDraw(const Matrix4* view, bool depthOnly, bool collect, float* nearest, float* farthest) override {
        if (armed && !GetFiguresState().inDepthPass) throw std::runtime_error("the drawing failed");
        return Prop::PrepareDraw(view, depthOnly, collect, nearest, farthest);
    }
    bool armed = false;
};

// A frame whose drawing throws leaves the kept buffers as usable as fresh
// ones, and the drawing world as it was.
TEST_F(SceneDepthPassTest, AFrameThatThrowsLeavesTheKeptBuffersUsable) {
    LookAtTheBox();
    auto* thrower = AddUniverseActor<ThrowingProp>(*scene_, "thrower");
    thrower->SetParent(universe_, 0, 0, 0, nullptr, 0, 0);
    scene_->owner = nullptr;  // the pass installs its own relay
    PreviewSettings settings;
    settings.width = kPictureWidth;
    settings.height = kPictureHeight;
    settings.displayMode = kShadedMode;
    PreviewBuffers buffers;
    Picture picture;
    ASSERT_EQ(RenderScenePreview(scene_.get(), settings, &picture, nullptr, &buffers), PreviewStatus::Ok);
    void* port = nullptr;
    ToolboxDevice* device = nullptr;
    ToolboxGetWorld(&port, &device);
    thrower->armed = true;
    EXPECT_THROW(RenderScenePreview(scene_.get(), settings, &picture, nullptr, &buffers), std::runtime_error);
    EXPECT_TRUE(picture.pixels.empty());
    void* portAfter = nullptr;
    ToolboxDevice* deviceAfter = nullptr;
    ToolboxGetWorld(&portAfter, &deviceAfter);
    EXPECT_EQ(portAfter, port);
    EXPECT_EQ(deviceAfter, device);
    thrower->armed = false;
    ASSERT_EQ(RenderScenePreview(scene_.get(), settings, &picture, nullptr, &buffers), PreviewStatus::Ok);
    Picture fresh;
    ASSERT_EQ(RenderScenePreview(scene_.get(), settings, &fresh), PreviewStatus::Ok);
    EXPECT_TRUE(picture.pixels == fresh.pixels);
}

// The scene's lights light the preview: the box's front face (+z, towards
// the camera) is brighter under a light in front of it than under the same
// light turned to shine on its back.
TEST_F(SceneDepthPassTest, ThePreviewIsLitByTheScenesLights) {
    LookAtTheBox();
    light_->CreateDefaultChannels(kLightInfinite);
    Set(light_, "xrot", 0.0f);
    Set(light_, "yrot", 0.0f);  // +z axis towards the camera: shines on the front
    scene_->UpdateAll();
    const uint32_t front = PixelAt(Draw(false), Vec3{0.0f, 1.25f, 0.5f});
    Set(light_, "yrot", 180.0f);
    scene_->UpdateAll();
    const uint32_t back = PixelAt(Draw(false), Vec3{0.0f, 1.25f, 0.5f});
    // The box's material colour is drawn at random when it is made, so the
    // channels are summed: only the ambient light is left on the back.
    auto sum = [](uint32_t p) { return Channel8(p, 16) + Channel8(p, 8) + Channel8(p, 0); };
    EXPECT_GT(sum(front), sum(back) + 10) << std::hex << front << " " << back;

    // Only lights that are on count; none on keeps the renderer's own light.
    std::vector<uint32_t> colour(16, 0);
    RenderDevice* renderer = MakeSquareRenderDevice(4, colour.data());
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(renderer->SetLightCount(3));
    LoadSceneLights(scene_.get(), renderer);
    EXPECT_EQ(renderer->GetLightCount(), 1);
    light_->lightOn = 0;
    ASSERT_TRUE(renderer->SetLightCount(3));
    LoadSceneLights(scene_.get(), renderer);
    EXPECT_EQ(renderer->GetLightCount(), 3);
    renderer->Release();
}

// A world point through the camera's screen matrix to its pixel and
// projected depth, stored as the renderer stores it (base + 2^27 q), comes
// back within a pixel's width; perspective and parallel.
TEST_F(SceneDepthPassTest, WorldPointAtPixelUndoesTheScreenMatrix) {
    LookAtTheBox();
    for (const float focal : {0.0f, 1.0f}) {
        if (focal == 0.0f)
            Set(view_, "focal", 0.0f);
        else
            Set(view_, "focal", 50.0f);
        scene_->UpdateAll();
        view_->UpdateView();
        const Matrix4 screen = scene_->matrices[1];
        Matrix4 inverse;
        ASSERT_EQ(MatInvert(4, screen.m, inverse.m), kMatInvertDone);
        const float f = view_->focalInches;
        ASSERT_EQ(f == 0.0f, focal == 0.0f);
        const float depthScale = 0.25f;
        const float offset = screen[14] + 10.0f;
        const int32_t base = 3 << 27;
        for (const Vec3& point : {Vec3{0.3f, 0.2f, -0.4f}, Vec3{-1.0f, 0.0f, 1.5f}, Vec3{0.5f, 1.75f, 0.5f}}) {
            Vec3 p;
            float w = 0.0f;
            MatTransformPointsW(&point, &p, &w, 1, screen);
            const float projected = f != 0.0f ? p.z / w : p.z;
            const double q = f != 0.0f ? depthScale * (projected - f) : depthScale / (offset - projected);
            const auto stored = static_cast<int32_t>(base + q * kOne + 0.5);
            const auto x = static_cast<int32_t>(p.x / w), y = static_cast<int32_t>(p.y / w);
            Vec3 back;
            ASSERT_TRUE(WorldPointAtPixel(inverse, f, stored, base, depthScale, offset, x, y, &back));
            EXPECT_NEAR(back.x, point.x, 0.08f) << focal;
            EXPECT_NEAR(back.y, point.y, 0.08f) << focal;
            EXPECT_NEAR(back.z, point.z, 0.08f) << focal;
        }
        Vec3 none;
        EXPECT_FALSE(WorldPointAtPixel(inverse, f, base, base, depthScale, offset, 5, 5, &none));
    }
}

// The lookup's jitter draws on the process-wide random table: the preview
// draws it afresh from a fixed seed for each frame and puts it back, so a
// frame drawn twice is the same picture, and whoever else draws on the
// table or the runtime generator sees no change.
TEST_F(SceneDepthPassTest, AFrameDrawnTwiceIsTheSamePicture) {
    LookAtTheBox();
    // Someone drew on the table and the runtime generator before.
    SeedRandomFromTime();
    (void)TableRandom();
    const MathState& math = GetMathState();
    const std::vector<double> table(std::begin(math.randomTable), std::end(math.randomTable));
    const int32_t cursor = math.randomCursor;
    const uint32_t runtime = GetCrtRandState().holdrand;
    const Picture first = Draw(true);
    EXPECT_EQ(std::vector<double>(std::begin(math.randomTable), std::end(math.randomTable)), table);
    EXPECT_EQ(math.randomCursor, cursor);
    EXPECT_EQ(GetCrtRandState().holdrand, runtime);
    for (int32_t i = 0; i < 5; ++i) (void)TableRandom();
    const Picture second = Draw(true);
    EXPECT_EQ(first.pixels, second.pixels);
    // The shadow is there: the pictures are not equal by being unshadowed.
    EXPECT_NE(first.pixels, Draw(false).pixels);
}

// A depth pass that fails half way (the host's redraw throws) leaves the
// scene as usable as before: the next preview is the picture a fresh one
// gives.
TEST_F(SceneDepthPassTest, APreviewAfterAFailedDepthPassIsAsFresh) {
    LookAtTheBox();
    const Picture fresh = Draw(true);
    class FailingOwner : public EngineOwner {
    public:
        int32_t SceneNotify(Scene*, int32_t message) override {
            if (message == kFrameMessage && GetFiguresState().inDepthPass) throw std::runtime_error("the host failed");
            return 0;
        }
    } failing;
    scene_->owner = &failing;
    EXPECT_THROW(light_->RenderDepthMap(), std::runtime_error);
    EXPECT_EQ(GetFiguresState().inDepthPass, 0);
    EXPECT_EQ(scene_->currentCamera, view_);
    EXPECT_FALSE(light_->shadowCamera->IsOn());
    const Picture after = Draw(true);
    EXPECT_EQ(after.pixels, fresh.pixels);
}

// A surface that nothing hides from the light is drawn as without shadows
// where the light falls on it within about 30 degrees of its normal; a
// parallel light's shadow camera included. (Farther off, the map's
// half-size level, whose samples reach some 4 pixels from the point, finds
// the surface itself nearer than the lookup's fixed tolerance: at the
// map's 256 x 256 that begins near 38 degrees.) The box over the ground
// still shades the ground under it.
TEST_F(SceneDepthPassTest, ALitSurfaceIsNotInItsOwnShadow) {
    LookAtTheBox();
    light_->CreateDefaultChannels(kLightInfinite);
    Set(light_, "yrot", 0.0f);
    box_->SetOn(false);
    struct Case {
        const char* label;
        int32_t type;
        float xrot, yrot;
    };
    for (const Case& c : {Case{"infinite, straight down", kLightInfinite, -90.0f, 0.0f},
                          Case{"infinite, 30 degrees off", kLightInfinite, -60.0f, 0.0f},
                          Case{"infinite, 25 degrees off, turned", kLightInfinite, -65.0f, 40.0f},
                          Case{"spot above", kLightSpot, -90.0f, 0.0f}}) {
        SCOPED_TRACE(c.label);
        light_->CreateDefaultChannels(c.type);
        if (c.type == kLightSpot) {
            Set(light_, "xtran", 0.0f);
            Set(light_, "ytran", 4.0f);
            Set(light_, "ztran", 0.0f);
        }
        Set(light_, "xrot", c.xrot);
        Set(light_, "yrot", c.yrot);
        scene_->UpdateAll();
        const Picture lit = Draw(false);
        const Picture shadowed = Draw(true);
        ASSERT_NE(light_->depthMap, nullptr);
        ASSERT_EQ(lit.pixels.size(), shadowed.pixels.size());
        int32_t worst = 0;
        for (size_t i = 0; i < lit.pixels.size(); ++i)
            for (int32_t shift : {16, 8, 0})
                worst = std::max(worst, static_cast<int32_t>(Channel8(lit.pixels[i], shift)) -
                                            static_cast<int32_t>(Channel8(shadowed.pixels[i], shift)));
        EXPECT_LE(worst, 1);
    }
    // Straight down, the box's shadow is the box's outline on the ground.
    light_->CreateDefaultChannels(kLightInfinite);
    Set(light_, "xrot", -90.0f);
    Set(light_, "yrot", 0.0f);
    box_->SetOn(true);
    scene_->UpdateAll();
    const Picture lit = Draw(false);
    const Picture shadowed = Draw(true);
    for (const Vec3& under : {Vec3{0.3f, 0.0f, 0.3f}, Vec3{-0.3f, 0.0f, 0.4f}}) {
        const uint32_t before = PixelAt(lit, under), after = PixelAt(shadowed, under);
        EXPECT_NE(before, 0u);
        for (int32_t shift : {16, 8, 0})
            EXPECT_LE(Channel8(after, shift), Channel8(before, shift) / 4) << std::hex << after;
    }
    EXPECT_EQ(PixelAt(shadowed, Vec3{1.2f, 0.0f, 0.6f}), PixelAt(lit, Vec3{1.2f, 0.0f, 0.6f}));
}

}  // namespace
