// The preview pass and the lights' depth pass drawn by it: a light over a
// ground plane with a box on it.
#include "render/ScenePreview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/channels/Channel.h"
#include "engine/figures/Camera.h"
#include "engine/figures/FiguresState.h"
#include "engine/figures/Light.h"
#include "engine/math/Geometry.h"
#include "engine/math/RandomNumbers.h"
#include "engine/scene/ViewRegion.h"
#include "tests/engine/actors/ActorTestSupport.h"
#include "tests/engine/scene/SceneBuilders.h"

namespace {

constexpr double kOne = 134217728.0;  // 2^27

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
        SeedRandom(11);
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
    float LitAt(const Vec3& point) const {
        Vec3 p;
        float w = 0.0f;
        MatTransformPointsW(&point, &p, &w, 1, light_->depthMatrix);
        if (w < -0.01f || w == 1.0f) {
            p.x /= w;
            p.y /= w;
            if (light_->lightType != kLightInfinite) p.z /= w;
        } else {
            p.y = -10000.0f;
        }
        return light_->ShadowLookup(p);
    }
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

}  // namespace
