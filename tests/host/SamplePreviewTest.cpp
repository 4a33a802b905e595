// The sample scene drawn by the preview pass, as the host's preview window
// shows it, against numbered reference pictures and properties worked out
// by hand from data/sample/README.md.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Light.h"
#include "engine/math/RandomNumbers.h"
#include "engine/port/ObjList.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "host/VorizSceneInterface.h"
#include "render/preview/ScenePreview.h"
#include "tests/host/HostSceneTestSupport.h"
#include "tests/render/RenderTestSupport.h"

#ifdef VORIZ_SAMPLE_DATA
namespace {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;
constexpr int32_t kShaded = 5;
// Per channel: the debug, release and sanitizer builds round the same
// float arithmetic alike.
constexpr int32_t kTolerance = 1;

uint32_t Channel8(uint32_t pixel, int32_t shift) { return (pixel >> shift) & 0xFFu; }

// The light the scene registered last (the one Scene::CreateSpotLight made).
Light* LastLight(Scene* scene) {
    const int32_t count = scene->lights ? scene->lights->Count() : 0;
    return count > 0 ? static_cast<Light*>(scene->lights->GetAt(count)) : nullptr;
}

class SamplePreviewTest : public SampleSceneTest {
protected:
    void SetUp() override {
        SampleSceneTest::SetUp();
        ASSERT_NE(scene_, nullptr);
        ASSERT_EQ(scene_->MakeCurrent(), 0);
        scene = scene_->scene;
        ASSERT_NE(scene, nullptr);
    }
    Picture Draw(float frame, bool shadows = false) {
        PreviewSettings settings;
        settings.frame = frame;
        settings.width = kWidth;
        settings.height = kHeight;
        settings.shadows = shadows;
        settings.displayMode = kShaded;  // the sample names none
        Picture picture;
        EXPECT_EQ(RenderScenePreview(scene, settings, &picture), PreviewStatus::Ok);
        return picture;
    }
    // Where the screen matrix of the last pass puts a world point, held
    // inside the picture (the ball's centre at frame 0 lies on its bottom
    // edge: the ball's upper half is in the picture).
    void PixelOf(const Vec3& point, int32_t* x, int32_t* y) const {
        Vec3 p;
        MatTransformPoints(&point, &p, 1, scene->matrices[1]);
        *x = std::clamp(static_cast<int32_t>(p.x), 0, kWidth - 1);
        *y = std::clamp(static_cast<int32_t>(p.y), 0, kHeight - 1);
        EXPECT_LT(p.y, static_cast<float>(kHeight) + 0.5f);
        EXPECT_LT(p.x, static_cast<float>(kWidth));
    }
    // The highest row that holds a drawn (not black) pixel, and the middle
    // of its drawn pixels.
    static void Topmost(const Picture& picture, int32_t* row, double* column) {
        for (int32_t y = 0; y < picture.height; ++y) {
            int32_t first = -1, last = -1;
            for (int32_t x = 0; x < picture.width; ++x)
                if ((picture.At(x, y) & 0xFFFFFFu) != 0) {
                    if (first < 0) first = x;
                    last = x;
                }
            if (first >= 0) {
                *row = y;
                *column = (first + last) / 2.0;
                return;
            }
        }
        *row = -1;
        *column = -1;
    }
    // A spot light casting shadows, above and in front of the figure,
    // aimed at it; the spot alone casts (the sample's light no longer).
    Light* AddShadowSpot() {
        for (int32_t i = 1; scene->lights && i <= scene->lights->Count(); ++i)
            static_cast<Light*>(scene->lights->GetAt(i))->SetShadowsOn(0);
        SeedRandom(5);
        scene->CreateSpotLight();
        Light* light = LastLight(scene);
        EXPECT_TRUE(light && light->shadowCamera);
        if (!light || !light->shadowCamera) return nullptr;
        if (Channel* strength = light->FindChannelByName("shadowStrength")) strength->SetValueAtAllKeys(1.0f);
        const struct {
            const char* name;
            float value;
        } values[] = {{"xtran", 0.5f}, {"ytran", 2.0f}, {"ztran", 1.5f}, {"xrot", -45.0f}, {"yrot", 20.0f}};
        for (const auto& v : values) {
            Channel* channel = light->FindChannelByName(v.name);
            EXPECT_NE(channel, nullptr) << v.name;
            if (channel) channel->SetValueAtAllKeys(v.value);
        }
        light->SetUpdatePending(1);
        return light;
    }
    static void ExpectCornersBlack(const Picture& picture) {
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{kWidth - 1, 0}, std::pair{0, kHeight - 1},
                                   std::pair{kWidth - 1, kHeight - 1}})
            EXPECT_EQ(picture.At(x, y) & 0xFFFFFFu, 0u) << x << "," << y;
    }
    void ExpectBallRed(const Picture& picture, const Vec3& centre) const {
        int32_t x = 0, y = 0;
        PixelOf(centre, &x, &y);
        ASSERT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight) << x << "," << y;
        const uint32_t p = picture.At(x, y);
        EXPECT_GT(Channel8(p, 16), Channel8(p, 8)) << std::hex << p;
        EXPECT_GT(Channel8(p, 16), Channel8(p, 0)) << std::hex << p;
    }

    Scene* scene = nullptr;
};

TEST_F(SamplePreviewTest, FirstFrame) {
    const Picture picture = Draw(0.0f);
    EXPECT_MATCHES_REFERENCE(picture, "330-sample-frame1-shaded.png", kTolerance);
    ExpectCornersBlack(picture);
    // The hat's tip (x = 0) is the highest point, on the middle column.
    int32_t row = 0;
    double column = 0;
    Topmost(picture, &row, &column);
    EXPECT_GE(row, 0);
    EXPECT_NEAR(column, (kWidth - 1) / 2.0, 1.0);
    ExpectBallRed(picture, Vec3{-0.5f, 0.0625f, 0.5f});
}

TEST_F(SamplePreviewTest, FrameFifteen) {
    const Picture picture = Draw(14.0f);
    EXPECT_MATCHES_REFERENCE(picture, "331-sample-frame15-shaded.png", kTolerance);
    ExpectCornersBlack(picture);
    // The raised left forearm (up to y = 1.21875, on +x) is highest: right
    // of the middle.
    int32_t row = 0;
    double column = 0;
    Topmost(picture, &row, &column);
    EXPECT_GE(row, 0);
    EXPECT_GT(column, kWidth / 2.0);
    ExpectBallRed(picture, Vec3{0.0f, 0.3125f, 0.5f});
}

// The sample's light casts shadows through its 1024 map: at frame fifteen
// the ball's lower left faces lie in the ball's own shadow; nothing is
// brighter, and the figure's lit faces keep their light (no cell of the
// map speckles them): outside the ball only faces turned away from the
// light, black but for a level, change.
TEST_F(SamplePreviewTest, FrameFifteenWithTheSamplesOwnShadows) {
    const Picture lit = Draw(14.0f);
    const Picture shadowed = Draw(14.0f, true);
    ASSERT_NE(scene->lights, nullptr);
    ASSERT_EQ(scene->lights->Count(), 1);
    const auto* light = static_cast<const Light*>(scene->lights->GetAt(1));
    ASSERT_NE(light->depthMap, nullptr);
    EXPECT_EQ(light->depthMapSize, 1024);
    ASSERT_EQ(lit.pixels.size(), shadowed.pixels.size());
    // The ball's box on the picture (centre 0 0.3125 0.5, radius 0.0625).
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    PixelOf(Vec3{-0.0625f, 0.375f, 0.5f}, &left, &top);
    PixelOf(Vec3{0.0625f, 0.25f, 0.5f}, &right, &bottom);
    int32_t darker = 0, brighter = 0, outside = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t a = lit.At(x, y), b = shadowed.At(x, y);
            for (int32_t shift : {16, 8, 0})
                if (Channel8(b, shift) > Channel8(a, shift)) ++brighter;
            if ((a & 0xFFFFFFu) == (b & 0xFFFFFFu)) continue;
            ++darker;
            const bool inBall = x >= left - 1 && x <= right + 1 && y >= top - 1 && y <= bottom + 1;
            if (!inBall && (Channel8(a, 16) > 1 || Channel8(a, 8) > 1 || Channel8(a, 0) > 1)) ++outside;
        }
    EXPECT_EQ(brighter, 0);
    EXPECT_GT(darker, 0);
    EXPECT_EQ(outside, 0);
    EXPECT_MATCHES_REFERENCE(shadowed, "334-sample-frame15-shadows.png", kTolerance);
}

// The spot's depth pass draws the figure into its map; the picture with
// the spot's shadows is nowhere brighter than without them, and darker
// where the figure shades itself.
TEST_F(SamplePreviewTest, FrameFifteenWithASpotLightsShadows) {
    Light* spot = AddShadowSpot();
    ASSERT_NE(spot, nullptr);
    spot->SetShadowsOn(0);
    const Picture lit = Draw(14.0f, true);
    EXPECT_EQ(spot->depthMap, nullptr);
    spot->SetShadowsOn(1);
    const Picture shadowed = Draw(14.0f, true);
    ASSERT_NE(spot->depthMap, nullptr);
    int32_t seen = 0;
    for (int32_t i = 0; i < spot->depthMapSize * spot->depthMapSize; ++i)
        if (spot->depthMap[i] != 0.0f) ++seen;
    EXPECT_GT(seen, 0);
    EXPECT_LT(seen, spot->depthMapSize * spot->depthMapSize);
    ExpectCornersBlack(shadowed);
    ASSERT_EQ(lit.pixels.size(), shadowed.pixels.size());
    int32_t brighter = 0;
    for (size_t i = 0; i < lit.pixels.size(); ++i)
        for (int32_t shift : {16, 8, 0})
            if (Channel8(shadowed.pixels[i], shift) > Channel8(lit.pixels[i], shift)) ++brighter;
    EXPECT_EQ(brighter, 0);
    int32_t darker = 0;
    for (size_t i = 0; i < lit.pixels.size(); ++i)
        if ((shadowed.pixels[i] & 0xFFFFFFu) != (lit.pixels[i] & 0xFFFFFFu)) ++darker;
    EXPECT_GT(darker, 0);
    EXPECT_MATCHES_REFERENCE(shadowed, "332-sample-frame15-spot-shadows.png", kTolerance);
}

// Frames drawn one after another with kept buffers, the size changing
// between them, are the pictures fresh draws give; the spot's shadowed
// frame fifteen among them is the reference picture.
TEST_F(SamplePreviewTest, FramesDrawnWithKeptBuffersAreTheFreshPictures) {
    ASSERT_NE(AddShadowSpot(), nullptr);
    const struct {
        float frame;
        int32_t width, height;
        bool shadows;
    } steps[] = {{0.0f, kWidth, kHeight, true},  {14.0f, kWidth, kHeight, true}, {7.0f, 80, 60, true},
                 {14.0f, kWidth, kHeight, false}, {14.0f, kWidth, kHeight, true}};
    PreviewBuffers buffers;
    Picture kept;
    for (const auto& step : steps) {
        PreviewSettings settings;
        settings.frame = step.frame;
        settings.width = step.width;
        settings.height = step.height;
        settings.shadows = step.shadows;
        settings.displayMode = kShaded;
        ASSERT_EQ(RenderScenePreview(scene, settings, &kept, nullptr, &buffers), PreviewStatus::Ok);
        Picture fresh;
        ASSERT_EQ(RenderScenePreview(scene, settings, &fresh), PreviewStatus::Ok);
        EXPECT_TRUE(kept.pixels == fresh.pixels) << step.frame << " " << step.width;
    }
    EXPECT_MATCHES_REFERENCE(kept, "332-sample-frame15-spot-shadows.png", kTolerance);
}

// The same with the figure drawn TEXTURESHADED: each frame loads the
// shirt's map afresh, and a kept renderer draws it as a fresh one does.
TEST_F(SamplePreviewTest, TexturedFramesDrawnWithKeptBuffersAreTheFreshPictures) {
    constexpr int32_t kTextureShaded = 10;
    const Picture shaded = Draw(14.0f);
    ASSERT_NE(scene->figures, nullptr);
    for (int32_t i = 1; i <= scene->figures->Count(); ++i) {
        auto* figure = static_cast<Figure*>(scene->figures->GetAt(i));
        figure->displayMode = kTextureShaded;  // its materials' maps are loaded
        for (int32_t j = 1; figure->actors && j <= figure->actors->Count(); ++j)
            static_cast<Actor*>(figure->actors->GetAt(j))->displayMode = kTextureShaded;
    }
    PreviewBuffers buffers;
    Picture kept;
    for (const float frame : {14.0f, 0.0f, 14.0f}) {
        PreviewSettings settings;
        settings.frame = frame;
        settings.width = kWidth;
        settings.height = kHeight;
        settings.shadows = false;
        ASSERT_EQ(RenderScenePreview(scene, settings, &kept, nullptr, &buffers), PreviewStatus::Ok);
        Picture fresh;
        ASSERT_EQ(RenderScenePreview(scene, settings, &fresh), PreviewStatus::Ok);
        EXPECT_TRUE(kept.pixels == fresh.pixels) << frame;
    }
    // The map was drawn.
    EXPECT_FALSE(kept.pixels == shaded.pixels);

    // The preview released the maps it loaded; maps the host loaded before
    // it are drawn as they are and stay loaded.
    ImageMapLibrary* maps = GetSceneState().ImageMaps;
    ASSERT_NE(maps, nullptr);
    auto mapBuffers = [maps] {
        std::vector<const OffscreenBuffer*> held;
        for (int32_t i = 1; i <= maps->ImageCount(); ++i) held.push_back(maps->GetImage(i)->buffer);
        return held;
    };
    const std::vector<const OffscreenBuffer*> none(static_cast<size_t>(maps->ImageCount()), nullptr);
    EXPECT_EQ(mapBuffers(), none);
    maps->LoadSceneMaps(1, 0);
    const std::vector<const OffscreenBuffer*> host = mapBuffers();
    EXPECT_NE(host, none);
    PreviewSettings settings;
    settings.frame = 14.0f;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.shadows = false;  // as the frames above
    Picture overHost;
    ASSERT_EQ(RenderScenePreview(scene, settings, &overHost), PreviewStatus::Ok);
    EXPECT_EQ(mapBuffers(), host);
    EXPECT_TRUE(overHost.pixels == kept.pixels);
    maps->ReleaseLoadedImages();
}

// In every display mode, with and without a spot's shadows, frame fifteen
// drawn with buffers that drew the first frame before is the picture a
// fresh draw gives, byte for byte: the lined and outlined modes draw their
// lines at the depth a fresh renderer gives them. The figure follows the
// document's mode, as the sample's ball does (9 is the code its body parts
// name).
TEST_F(SamplePreviewTest, EveryDisplayModeDrawsTheFreshPictureWithKeptBuffers) {
    constexpr int32_t kUseParent = 9;
    ASSERT_NE(scene->figures, nullptr);
    for (int32_t i = 1; i <= scene->figures->Count(); ++i)
        static_cast<Figure*>(scene->figures->GetAt(i))->displayMode = kUseParent;
    Light* spot = AddShadowSpot();
    ASSERT_NE(spot, nullptr);
    const Picture shaded = Draw(14.0f);
    for (const bool shadows : {false, true}) {
        for (const int32_t mode : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 15, 16}) {
            PreviewSettings settings;
            settings.width = kWidth;
            settings.height = kHeight;
            settings.shadows = shadows;
            settings.displayMode = mode;
            PreviewBuffers buffers;
            Picture kept;
            ASSERT_EQ(RenderScenePreview(scene, settings, &kept, nullptr, &buffers), PreviewStatus::Ok);
            settings.frame = 14.0f;
            ASSERT_EQ(RenderScenePreview(scene, settings, &kept, nullptr, &buffers), PreviewStatus::Ok);
            Picture fresh;
            ASSERT_EQ(RenderScenePreview(scene, settings, &fresh), PreviewStatus::Ok);
            int32_t differ = 0;
            for (size_t p = 0; p < fresh.pixels.size() && p < kept.pixels.size(); ++p)
                if (kept.pixels[p] != fresh.pixels[p]) ++differ;
            EXPECT_EQ(kept.pixels.size(), fresh.pixels.size()) << "mode " << mode << " shadows " << shadows;
            EXPECT_EQ(differ, 0) << "mode " << mode << " shadows " << shadows;
            // The mode governs the picture: only SHADED draws what SHADED does.
            if (!shadows) {
                EXPECT_EQ(fresh.pixels == shaded.pixels, mode == kShaded) << "mode " << mode;
            }
        }
    }
}

}  // namespace
#endif
