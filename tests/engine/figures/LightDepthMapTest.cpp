#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/figures/Light.h"
#include "engine/math/MathState.h"
#include "engine/math/MathStateTesting.h"
#include "engine/math/RandomNumbers.h"
#include "engine/port/DynArray.h"
#include "engine/port/MessageSink.h"
#include "engine/scene/EngineOwner.h"
#include "engine/scene/ViewRegion.h"
#include "platform/toolbox/ToolboxMemoryTesting.h"
#include "tests/engine/figures/CameraTestSupport.h"
#include "tests/platform/toolbox/PortListsFile.h"
#include "tests/platform/win32/Win32TestFolder.h"

namespace {

class LightDepthMapTest : public CameraLightTest {
protected:
    void SetUp() override {
        CameraLightTest::SetUp();
        std::vector<std::string> messages(40);
        messages[kDepthMapFailedMessage - 1] = "no depth map";
        messages[kDepthMapSizeChangedMessage - 1] = "size changed: %s";
        UsePortLists({{1031, messages}}, folder_.Host("lists.rsr"));
        SetMessageSink(&sink_);
        SeedRandom(7);
    }
    void TearDown() override {
        RemoveMessageSink();
        ToolboxSetFreeMemoryFigure(-1, 0);
        ToolboxSetPortResourceFileAtHostPath(nullptr);
        CameraLightTest::TearDown();
    }
    // A shadow-casting light with a zero map of that side.
    Light* LightWithMap(int32_t size) {
        Light* light = NewLight("lamp");
        light->InitDefaults();
        light->SetShadowsOn(1);
        light->SetDepthMapSize(size);
        light->AllocDepthMap();
        return light;
    }
    static void Fill(Light* light, float value) {
        const int32_t n = light->depthMapSize;
        for (int32_t i = 0; i < n * n; ++i) light->depthMap[i] = value;
    }

    Win32TestFolder folder_;
    RecordingTextSink sink_;
};

TEST_F(LightDepthMapTest, AZeroMapLightsEverything) {
    Light* light = LightWithMap(16);
    ASSERT_NE(light->depthMap, nullptr);
    EXPECT_EQ(DynArray::Count(light->depthMap), 17 * 17);
    ASSERT_EQ(light->BuildDepthLevels(), 0);
    for (float x : {0.0f, 3.5f, 15.9f})
        for (float y : {0.0f, 7.25f, 15.9f})
            for (float z : {-50.0f, 0.0f, 3.0f}) EXPECT_EQ(light->ShadowLookup(Vec3{x, y, z}), 1.0f) << x << " " << y;
    // "Nothing seen" in its other form lights too.
    Fill(light, kDepthMapNothing);
    EXPECT_EQ(ShadowPcfSample(light->depthMap, 16, 5.5f, 5.5f, -50.0f), 1.0f);
}

TEST_F(LightDepthMapTest, DepthsNearerThanThePointShadeByTheStrength) {
    Light* light = LightWithMap(16);
    const float z = 2.0f;
    Fill(light, z + 0.015f);
    ASSERT_EQ(light->BuildDepthLevels(), 0);
    struct Case {
        float strength;
        float expected;
    };
    for (const Case& c : {Case{1.0f, 0.0f}, Case{0.25f, 0.75f}, Case{2.0f, 0.0f}}) {
        light->shadowStrength = c.strength;
        EXPECT_FLOAT_EQ(light->ShadowLookup(Vec3{7.3f, 4.6f, z}), c.expected) << c.strength;
    }
    // Half a block shadowed: a point on the boundary is partly lit.
    light->shadowStrength = 1.0f;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 8; ++x) light->depthMap[y * 16 + x] = 0.0f;
    ASSERT_EQ(light->BuildDepthLevels(), 0);
    const float partial = light->ShadowLookup(Vec3{8.0f, 8.0f, z});
    EXPECT_GT(partial, 0.2f);
    EXPECT_LT(partial, 0.8f);
    EXPECT_EQ(light->ShadowLookup(Vec3{2.0f, 8.0f, z}), 1.0f);
    EXPECT_EQ(light->ShadowLookup(Vec3{13.0f, 8.0f, z}), 0.0f);
}

TEST_F(LightDepthMapTest, PointsOutsideTheMapAreLitAndTheLastColumnIsNeverRead) {
    Light* light = LightWithMap(16);
    Fill(light, 5.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Vec3& p : {Vec3{16.0f, 3.0f, 0.0f}, Vec3{3.0f, 16.0f, 0.0f}, Vec3{-0.01f, 3.0f, 0.0f},
                          Vec3{3.0f, -1.0f, 0.0f}, Vec3{nan, 3.0f, 0.0f}, Vec3{3.0f, nan, 0.0f},
                          Vec3{1e30f, 3.0f, 0.0f}})
        EXPECT_EQ(light->ShadowLookup(p), 1.0f) << p.x << " " << p.y;
    EXPECT_EQ(light->ShadowLookup(Vec3{15.5f, 3.0f, 0.0f}), 0.0f);

    // At x = n - 0.5 the point's own column is n - 1 and its neighbours
    // are held at column n - 2: a shadow in the last column alone counts
    // once in every three columns of each block, whatever the blend.
    std::vector<float> map(16 * 16, 0.0f);
    for (size_t y = 0; y < 16; ++y) map[y * 16 + 15] = 5.0f;
    EXPECT_NEAR(ShadowPcfSample(map.data(), 16, 15.5f, 8.0f, 0.0f), 2.0f / 3.0f, 1e-6f);
    for (size_t y = 0; y < 16; ++y) map[y * 16 + 14] = 5.0f;
    EXPECT_NEAR(ShadowPcfSample(map.data(), 16, 15.5f, 8.0f, 0.0f), 0.0f, 1e-6f);
    // Not a number, a missing map, sides below 2: lit.
    EXPECT_EQ(ShadowPcfSample(map.data(), 16, 8.0f, 8.0f, nan), 1.0f);
    EXPECT_EQ(ShadowPcfSample(nullptr, 16, 8.0f, 8.0f, 0.0f), 1.0f);
    EXPECT_EQ(ShadowPcfSample(map.data(), 1, 0.5f, 0.5f, 0.0f), 1.0f);
    EXPECT_EQ(ShadowPcfSample(map.data(), 0, 0.0f, 0.0f, 0.0f), 1.0f);
}

// The lookup's jitters are the random table's values as
// TableRandomInRange(0, 0.0025) draws them, the cursor moving (and wrapping)
// as those draws move it, read in place or from the copy a run of lookups
// makes; lookups through one run give the values single lookups give. The
// table is drawn at the first draw, not before.
TEST_F(LightDepthMapTest, JitterRunsDrawAsTheTableDraws) {
    MathStateScope fresh;
    {
        ShadowJitter unused(true);
    }
    EXPECT_EQ(GetMathState().randomTableNotDrawn, 1);
    for (const bool copied : {false, true}) {
        SCOPED_TRACE(copied);
        SeedRandom(800);  // wraps within the first draws
        std::vector<float> drawn;
        int32_t cursor = 0;
        {
            ShadowJitter jitter(copied);
            for (int32_t take = 0; take < 50; ++take) {
                const float* run = jitter.Take();
                drawn.insert(drawn.end(), run, run + kShadowSampleJitters);
            }
        }
        cursor = GetMathState().randomCursor;
        SeedRandom(800);
        std::vector<float> expected;
        for (size_t i = 0; i < drawn.size(); ++i)
            expected.push_back(static_cast<float>(TableRandomInRange(0.0, 0.0025)));
        EXPECT_EQ(drawn, expected);
        EXPECT_EQ(cursor, GetMathState().randomCursor);
    }

    Light* light = LightWithMap(16);
    for (int32_t i = 0; i < 17 * 17; ++i) light->depthMap[i] = 2.0f + 0.004f * static_cast<float>(i % 7);
    ASSERT_EQ(light->BuildDepthLevels(), 0);
    std::vector<Vec3> points;
    for (float x = 0.25f; x < 16.0f; x += 1.7f)
        for (float y = 0.5f; y < 16.0f; y += 2.3f) points.push_back(Vec3{x, y, 1.99f});
    points.push_back(Vec3{-1.0f, 3.0f, 0.0f});  // outside: draws nothing
    SeedRandom(3);
    std::vector<float> single;
    for (const Vec3& p : points) single.push_back(light->ShadowLookup(p));
    const int32_t cursor = GetMathState().randomCursor;
    SeedRandom(3);
    std::vector<float> run;
    {
        ShadowJitter jitter(true);
        for (const Vec3& p : points) run.push_back(light->ShadowLookup(p, jitter));
    }
    EXPECT_EQ(run, single);
    EXPECT_EQ(GetMathState().randomCursor, cursor);
    EXPECT_NE(std::count(single.begin(), single.end(), 1.0f), static_cast<ptrdiff_t>(single.size()));
}

TEST_F(LightDepthMapTest, OneReducedLevelOfTheBlockMaxima) {
    struct Case {
        int32_t size;
        int32_t levelSide;  // 0: no level
    };
    for (const Case& c : {Case{256, 128}, Case{2, 0}, Case{3, 0}, Case{4, 2}, Case{5, 2}, Case{1024, 512}}) {
        SCOPED_TRACE(c.size);
        Light* light = LightWithMap(c.size);
        ASSERT_NE(light->depthMap, nullptr);
        ASSERT_EQ(light->BuildDepthLevels(), 0);
        if (c.levelSide == 0) {
            EXPECT_EQ(light->depthLevelCount, 0);
            EXPECT_EQ(light->depthLevels, nullptr);
        } else {
            ASSERT_EQ(light->depthLevelCount, 1);
            EXPECT_EQ(DynArray::Count(light->depthLevels[0]), c.levelSide * c.levelSide);
        }
    }
    // Each element is the largest of its 2 x 2 block (rows of the full side).
    Light* light = LightWithMap(5);
    light->depthMap[0 * 5 + 2] = 3.0f;
    light->depthMap[1 * 5 + 3] = 4.0f;
    light->depthMap[2 * 5 + 1] = -2.0f;
    light->depthMap[3 * 5 + 0] = 1.5f;
    ASSERT_EQ(light->BuildDepthLevels(), 0);
    const float* level = light->depthLevels[0];
    EXPECT_EQ((std::vector<float>(level, level + 4)), (std::vector<float>{0.0f, 4.0f, 1.5f, 0.0f}));
    // An odd side: the reduced level of side 2 is read inside at (4.9, 4.9)
    // (the sanitizer run would report a read past it).
    Fill(light, 9.0f);
    ASSERT_EQ(light->BuildDepthLevels(), 0);
    EXPECT_EQ(light->ShadowLookup(Vec3{4.9f, 4.9f, 0.0f}), 0.0f);
    // Without a map there is nothing to reduce.
    light->FreeDepthMap();
    EXPECT_EQ(light->BuildDepthLevels(), -1);
    EXPECT_EQ(light->depthLevelCount, 0);
}

TEST_F(LightDepthMapTest, AMapThatCannotBeMadeShowsTheMessageAndKeepsTheFailureFlag) {
    struct Case {
        const char* label;
        int32_t size;
        int32_t freeBytes;  // -1: the default
    };
    const Case cases[] = {
        {"free memory below the count", 256, 257 * 257 - 1},
        {"size 0", 0, -1},
        {"size 1", 1, -1},
        {"negative size", -5, -1},
        {"above 4096", 4097, -1},
        {"count past 32 bits", 100000, -1},
    };
    for (uint8_t before : {uint8_t{0}, uint8_t{1}})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            ToolboxSetFreeMemoryFigure(c.freeBytes, 0);
            sink_.texts.clear();
            Light* light = NewLight("lamp");
            light->InitDefaults();
            light->SetDepthMapSize(c.size);
            OutOfMemoryFlag() = before;
            light->AllocDepthMap();
            EXPECT_EQ(OutOfMemoryFlag(), before);
            OutOfMemoryFlag() = 0;
            EXPECT_EQ(light->depthMap, nullptr);
            EXPECT_EQ(sink_.texts, (std::vector<std::string>{"no depth map"}));
            EXPECT_EQ(light->BuildDepthLevels(), -1);
            EXPECT_EQ(light->ShadowLookup(Vec3{0.5f, 0.5f, 0.0f}), 1.0f);
        }
    // Just enough memory: a map.
    ToolboxSetFreeMemoryFigure(-1, 0);
    sink_.texts.clear();
    Light* light = LightWithMap(2);
    EXPECT_NE(light->depthMap, nullptr);
    EXPECT_TRUE(sink_.texts.empty());
}

TEST_F(LightDepthMapTest, AFreshMapReplacesTheOldOne) {
    Light* light = LightWithMap(8);
    Fill(light, 4.0f);
    ASSERT_EQ(light->BuildDepthLevels(), 0);
    light->AllocDepthMap();
    ASSERT_NE(light->depthMap, nullptr);
    EXPECT_EQ(light->depthLevelCount, 0);  // the levels went with the old map
    EXPECT_EQ(light->depthMap[3], 0.0f);
    light->FreeDepthMap();
    EXPECT_EQ(light->depthMap, nullptr);
    light->FreeDepthMap();  // twice is harmless
}

// A map kept while its size holds starts each pass from zeros, its levels
// out of sight until they are built again over the same storage; a new size
// makes a new map and new levels of the new sides.
TEST_F(LightDepthMapTest, AMapKeptWhileItsSizeHoldsIsClearedAndRemadeWhenTheSizeMoves) {
    Light* light = LightWithMap(8);
    Fill(light, 4.0f);
    ASSERT_EQ(light->BuildDepthLevels(), 0);
    const float* map = light->depthMap;
    const float* level = light->depthLevels[0];
    light->AllocDepthMap();
    EXPECT_EQ(light->depthMap, map);
    EXPECT_EQ(light->depthLevelCount, 0);
    EXPECT_EQ(light->depthLevels, nullptr);
    EXPECT_EQ(std::count(map, map + 9 * 9, 0.0f), 9 * 9);
    Fill(light, 2.0f);
    ASSERT_EQ(light->BuildDepthLevels(), 0);
    ASSERT_EQ(light->depthLevelCount, 1);
    EXPECT_EQ(light->depthLevels[0], level);
    EXPECT_EQ((std::vector<float>(level, level + 16)), std::vector<float>(16, 2.0f));

    light->SetDepthMapSize(16);
    light->AllocDepthMap();
    ASSERT_NE(light->depthMap, nullptr);
    EXPECT_EQ(light->depthMapSide, 16);
    EXPECT_EQ(DynArray::Count(light->depthMap), 17 * 17);
    EXPECT_EQ(std::count(light->depthMap, light->depthMap + 17 * 17, 0.0f), 17 * 17);
    Fill(light, 3.0f);
    ASSERT_EQ(light->BuildDepthLevels(), 0);
    ASSERT_EQ(light->depthLevelCount, 1);
    EXPECT_EQ(DynArray::Count(light->depthLevels[0]), 8 * 8);
    // Shelved levels go with the map.
    light->AllocDepthMap();
    light->FreeDepthMap();
    EXPECT_EQ(light->depthMap, nullptr);
    EXPECT_EQ(light->BuildDepthLevels(), -1);
}

// --- The depth pass ----------------------------------------------------------

// Records the redraw request and what the pass looked like during it, and
// fills the light's map with a value.
class DepthPassOwner : public EngineOwner {
public:
    int32_t SceneNotify(Scene* scene, int32_t message) override {
        messages.push_back(message);
        inPass = GetFiguresState().inDepthPass;
        cameraDuring = scene->currentCamera;
        if (light && light->depthMap) {
            const int32_t n = light->depthMapSide;
            for (int32_t i = 0; i < n * n; ++i) light->depthMap[i] = fill;
        }
        // What a size channel reading the shadow camera's channels does.
        if (light && sizeDuring) light->SetDepthMapSize(sizeDuring);
        if (failDuring) throw std::runtime_error("the host failed");
        if (Channel* focal = cameraDuring ? cameraDuring->FindChannelByName("focal") : nullptr)
            focalDuring = focal->value;
        if (Channel* z = cameraDuring ? cameraDuring->FindChannelByName("ztran") : nullptr) ztranDuring = z->value;
        return 0;
    }
    Light* light = nullptr;
    float fill = 0.0f;
    std::vector<int32_t> messages;
    uint8_t inPass = 0;
    Camera* cameraDuring = nullptr;
    float focalDuring = -1.0f;
    float ztranDuring = 1.0f;
    int32_t sizeDuring = 0;
    bool failDuring = false;
};

class DepthPassTest : public LightDepthMapTest {
protected:
    void SetUp() override {
        LightDepthMapTest::SetUp();
        scene_->owner = &owner_;
        view_ = NewCamera("view");
        scene_->SetCurrentViewRegion(&scene_->fullRegion);
        scene_->SetCurrentCamera(view_, true);
        light_ = NewLight("lamp");
        light_->InitDefaults();
        light_->SetShadowsOn(1);
        light_->SetDepthMapSize(16);
        shadow_ = NewCamera("shadow", kCameraModelDepth);
        AddChannelTo(shadow_, 0x80010, "focal", 12, 38.0f);
        AddChannelTo(shadow_, 0x8002C, "ztran", 6, 5.0f);
        shadow_->SetParent(light_, 0, 0, 0, nullptr, 0, 0);
        owner_.light = light_;
        owner_.fill = 3.0f;
        owner_.messages.clear();
    }
    void TearDown() override {
        scene_->owner = nullptr;
        LightDepthMapTest::TearDown();
    }
    // The flag down, the view camera current and on, the regions and the
    // shadow camera as before the pass.
    void ExpectAsBeforeThePass() const {
        EXPECT_EQ(GetFiguresState().inDepthPass, 0);
        EXPECT_EQ(scene_->currentCamera, view_);
        EXPECT_EQ(scene_->currentRegion, &scene_->fullRegion);
        EXPECT_EQ(scene_->fullRegion.camera, view_);
        EXPECT_EQ(scene_->singleViewNesting, 0);
        EXPECT_TRUE(view_->IsOn());
        EXPECT_FALSE(shadow_->IsOn());
    }

    DepthPassOwner owner_;
    Camera* view_ = nullptr;
    Light* light_ = nullptr;
    Camera* shadow_ = nullptr;
};

TEST_F(DepthPassTest, ThePassHasTheOwnerRedrawThroughTheShadowCamera) {
    light_->SetShadowCamera(shadow_);
    for (int32_t type : {kLightInfinite, kLightSpot}) {
        SCOPED_TRACE(type);
        light_->lightType = type;
        owner_.messages.clear();
        light_->RenderDepthMap();
        EXPECT_EQ(owner_.messages, std::vector<int32_t>{1072});
        EXPECT_EQ(owner_.inPass, 1);
        EXPECT_EQ(owner_.cameraDuring, shadow_);
        EXPECT_EQ(owner_.ztranDuring, type == kLightInfinite ? -100.0f : 0.0f);
        if (type == kLightInfinite) {
            EXPECT_EQ(owner_.focalDuring, 0.0f);
        }
        // Everything comes back; the map holds what the redraw stored.
        ExpectAsBeforeThePass();
        ASSERT_NE(light_->depthMap, nullptr);
        EXPECT_EQ(light_->depthMap[5], 3.0f);
        ASSERT_EQ(light_->depthLevelCount, 1);
        EXPECT_EQ(light_->depthLevels[0][5], 3.0f);
        EXPECT_EQ(light_->ShadowLookup(Vec3{8.0f, 8.0f, 1.0f}), 0.0f);
        EXPECT_EQ(light_->ShadowLookup(Vec3{8.0f, 8.0f, 3.5f}), 1.0f);
    }
}

TEST_F(DepthPassTest, ALightThatCastsNoShadowMakesNoPass) {
    struct Case {
        const char* label;
        uint8_t doShadow;
        float strength;
        bool camera;
    };
    for (const Case& c : {Case{"doShadow 0", 0, 1.0f, true}, Case{"strength 0", 1, 0.0f, true},
                          Case{"no shadow camera", 1, 1.0f, false}}) {
        SCOPED_TRACE(c.label);
        light_->SetShadowsOn(c.doShadow);
        light_->shadowStrength = c.strength;
        light_->SetShadowCamera(c.camera ? shadow_ : nullptr);
        owner_.messages.clear();
        light_->RenderDepthMap();
        EXPECT_TRUE(owner_.messages.empty());
        EXPECT_EQ(light_->depthMap, nullptr);
        EXPECT_EQ(scene_->currentCamera, view_);
    }
}

TEST_F(DepthPassTest, NoMapNoPass) {
    light_->SetShadowCamera(shadow_);
    light_->SetDepthMapSize(1);
    light_->RenderDepthMap();
    EXPECT_TRUE(owner_.messages.empty());
    EXPECT_EQ(sink_.texts, (std::vector<std::string>{"no depth map"}));
    EXPECT_EQ(light_->ShadowLookup(Vec3{0.5f, 0.5f, 0.0f}), 1.0f);
}

// A size that moves during the pass (a size channel reading the shadow
// camera's channels, which the pass sets) would have the map filled,
// reduced and read at a side it was not made for: the pass is refused with
// the message that says so and names both sizes (in range or not), and the
// next pass, made at the new size, is kept.
TEST_F(DepthPassTest, APassWhoseSizeMovedIsRefused) {
    light_->SetShadowCamera(shadow_);
    for (const int32_t moved : {5000, 1, 40}) {
        SCOPED_TRACE(moved);
        light_->SetDepthMapSize(16);
        sink_.texts.clear();
        owner_.messages.clear();
        owner_.sizeDuring = moved;
        light_->RenderDepthMap();
        EXPECT_EQ(owner_.messages, std::vector<int32_t>{1072});
        EXPECT_EQ(light_->depthMap, nullptr);
        EXPECT_EQ(light_->depthMapSide, 0);
        EXPECT_EQ(light_->depthLevels, nullptr);
        EXPECT_EQ(sink_.texts, (std::vector<std::string>{"size changed: 16 to " + std::to_string(moved)}));
        EXPECT_EQ(light_->ShadowLookup(Vec3{8.0f, 8.0f, 1.0f}), 1.0f);
        ExpectAsBeforeThePass();
    }

    sink_.texts.clear();
    light_->RenderDepthMap();  // made at 40, drawn at 40
    EXPECT_TRUE(sink_.texts.empty());
    ASSERT_NE(light_->depthMap, nullptr);
    EXPECT_EQ(light_->depthMapSide, 40);
    EXPECT_EQ(DynArray::Count(light_->depthMap), 41 * 41);
    EXPECT_EQ(light_->ShadowLookup(Vec3{30.0f, 30.0f, 1.0f}), 0.0f);
}

// A size set after the map was made changes nothing until the next map:
// the reduced level and the lookup use the side of the map.
TEST_F(LightDepthMapTest, TheMapIsReadAtTheSideItWasMadeFor) {
    Light* light = LightWithMap(16);
    Fill(light, 3.0f);
    light->SetDepthMapSize(1064);
    EXPECT_EQ(light->depthMapSide, 16);
    ASSERT_EQ(light->BuildDepthLevels(), 0);
    ASSERT_EQ(light->depthLevelCount, 1);
    EXPECT_EQ(DynArray::Count(light->depthLevels[0]), 8 * 8);
    EXPECT_EQ(light->ShadowLookup(Vec3{8.0f, 8.0f, 1.0f}), 0.0f);
    // Inside 1064, outside the map.
    EXPECT_EQ(light->ShadowLookup(Vec3{500.0f, 20.0f, 1.0f}), 1.0f);
    EXPECT_EQ(light->ShadowLookup(Vec3{15.5f, 16.0f, 1.0f}), 1.0f);
    light->FreeDepthMap();
    EXPECT_EQ(light->depthMapSide, 0);
}

// A failure half way through the pass (here the host's redraw throws)
// leaves the engine as it was before the pass: the flag down, the cameras
// and view regions back, no map; the next pass works.
TEST_F(DepthPassTest, AFailingPassPutsEverythingBack) {
    light_->SetShadowCamera(shadow_);
    for (int32_t type : {kLightInfinite, kLightSpot}) {
        SCOPED_TRACE(type);
        light_->lightType = type;
        owner_.failDuring = true;
        EXPECT_THROW(light_->RenderDepthMap(), std::runtime_error);
        EXPECT_EQ(owner_.inPass, 1);
        ExpectAsBeforeThePass();
        EXPECT_EQ(light_->depthMap, nullptr);
        EXPECT_EQ(light_->depthMapSide, 0);
        owner_.failDuring = false;
        owner_.messages.clear();
        light_->RenderDepthMap();
        EXPECT_EQ(owner_.messages, std::vector<int32_t>{1072});
        ASSERT_NE(light_->depthMap, nullptr);
        EXPECT_EQ(light_->ShadowLookup(Vec3{8.0f, 8.0f, 1.0f}), 0.0f);
    }
}

}  // namespace
