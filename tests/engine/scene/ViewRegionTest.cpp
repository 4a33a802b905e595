/*
 * Checks the link between a view region and its camera, the fitting of render sizes to an aspect
 * ratio, and the pass that makes an offscreen image opaque. A region hands its rectangle to the
 * camera and registers as a reference on it, so either side can go first without leaving a
 * dangling pointer. The fitting functions write their results into the global scene state, where
 * the tests read them back. Pixels are checked through an in-memory buffer that counts locks and
 * can refuse them.
 */
#include "engine/scene/ViewRegion.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/OffscreenBuffer.h"
#include "engine/scene/SceneState.h"
#include "tests/engine/scene/SceneBuilders.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class ViewRegionTest : public ModelTest {};

// Returns left, right, bottom, top, which is not the order SetRect takes (left, top, right,
// bottom). SetRect(0.5, 0, 1, 0.5) therefore reads back as {0.5, 1, 0.5, 0}.
std::vector<float> RectOf(const Camera* camera) { return {camera->screenLeft, camera->screenRight, camera->screenBottom, camera->screenTop}; }

TEST_F(ViewRegionTest, NewRegionAndSetRect) {
    ViewRegion region;
    EXPECT_EQ(region.left, 0.0f);
    EXPECT_EQ(region.right, 1.0f);
    EXPECT_EQ(region.top, 0.0f);
    EXPECT_EQ(region.bottom, 1.0f);
    EXPECT_EQ(region.active, 0);
    EXPECT_EQ(region.camera, nullptr);
    EXPECT_FALSE(region.IsEngineObject());
    region.SetRect(0.5f, 0.0f, 1.0f, 0.5f);  // left, top, right, bottom
    EXPECT_EQ(region.left, 0.5f);
    EXPECT_EQ(region.top, 0.0f);
    EXPECT_EQ(region.right, 1.0f);
    EXPECT_EQ(region.bottom, 0.5f);
}

TEST_F(ViewRegionTest, SetCameraGivesTheRectangleAndLinks) {
    Scene scene(nullptr, nullptr);
    Camera* first = AddUniverseActor<Camera>(scene, "first");
    Camera* second = AddUniverseActor<Camera>(scene, "second");
    ViewRegion region;
    region.SetRect(0.5f, 0.0f, 1.0f, 0.5f);
    region.SetCamera(first);
    EXPECT_EQ(region.camera, first);
    EXPECT_EQ(RectOf(first), (std::vector<float>{0.5f, 1.0f, 0.5f, 0.0f}));  // left, right, bottom, top
    EXPECT_TRUE(first->RefersTo(&region));

    // Another camera takes the link over; none clears it.
    region.SetCamera(second);
    EXPECT_FALSE(first->RefersTo(&region));
    EXPECT_TRUE(second->RefersTo(&region));
    region.SetCamera(nullptr);
    EXPECT_EQ(region.camera, nullptr);
    EXPECT_FALSE(second->RefersTo(&region));
}

TEST_F(ViewRegionTest, DeletedCameraClearsItsRegions) {
    Scene scene(nullptr, nullptr);
    // Made with plain new and kept out of the scene's lists, because the test deletes it by hand
    // while both regions still point to it.
    auto* camera = new Camera(&scene, nullptr);
    ViewRegion a;
    ViewRegion b;
    a.SetCamera(camera);
    b.SetCamera(camera);
    delete camera;
    EXPECT_EQ(a.camera, nullptr);
    EXPECT_EQ(b.camera, nullptr);
    a.SetActive(true);  // nothing left to turn on
    EXPECT_EQ(a.active, 1);

    // A region that goes first leaves the camera's list.
    Camera* kept = AddUniverseActor<Camera>(scene, "kept");
    {
        ViewRegion shortLived;
        shortLived.SetCamera(kept);
    }
    // A camera may have no reference list at all or an empty one; both count as zero references
    // here.
    EXPECT_EQ(kept->References() ? kept->References()->Count() : 0, 0);
}

TEST_F(ViewRegionTest, SetActiveTurnsTheCameraOnButNotOff) {
    Scene scene(nullptr, nullptr);
    Camera* camera = AddUniverseActor<Camera>(scene, "cam");
    // The camera starts off, so finding it on after SetActive(true) can come from the region
    // alone.
    camera->SetOn(false);
    ViewRegion region;
    region.SetCamera(camera);
    region.SetActive(true);
    EXPECT_TRUE(camera->IsOn());
    region.SetActive(false);
    EXPECT_EQ(region.active, 0);
    EXPECT_TRUE(camera->IsOn());
}

TEST_F(ViewRegionTest, ContainsIncludesTheEdges) {
    ViewRegion region;
    region.SetRect(0.0f, 0.0f, 0.5f, 0.5f);
    struct Case {
        float x, y;
        bool inside;
    };
    const Case cases[] = {{0.0f, 0.0f, true},  {0.5f, 0.5f, true},  {0.25f, 0.5f, true},
                          {0.51f, 0.2f, false}, {0.2f, -0.01f, false}, {0.2f, 0.6f, false}};
    for (const Case& c : cases) EXPECT_EQ(region.Contains(c.x, c.y), c.inside) << c.x << "," << c.y;
}

// Takes its sides in the order the ShortRect array stores them: top, left, bottom, right. Rect(0,
// 0, 100, 200) is thus 200 wide and 100 high.
ShortRect Rect(int16_t top, int16_t left, int16_t bottom, int16_t right) {
    ShortRect r;
    r.v[0] = top;
    r.v[1] = left;
    r.v[2] = bottom;
    r.v[3] = right;
    return r;
}

TEST_F(ViewRegionTest, FitRenderSizeToAspect) {
    SceneState& state = GetSceneState();
    EXPECT_EQ(state.RenderWindowWidth, 640);
    EXPECT_EQ(state.RenderWindowHeight, 480);
    EXPECT_EQ(state.RenderBaseWidth, 640);
    EXPECT_FLOAT_EQ(state.ReferenceAspect, 640.0f / 480.0f);
    state.ReferenceAspect = 1.333f;
    struct Case {
        const char* label;
        ShortRect window;
        int32_t width, height;
    };
    // The rows share one state and must stay in this order. The first gives 960 / 480 = 2, the
    // proportion of a 200 x 100 window, and the second 640 / 640 = 1. The rows with a zero side
    // expect the 640 x 640 left by the second.
    const Case cases[] = {
        {"200 x 100", Rect(0, 0, 100, 200), 960, 480},
        {"100 x 100", Rect(10, 10, 110, 110), 640, 640},
        {"zero height changes nothing", Rect(5, 0, 5, 300), 640, 640},
        {"zero width changes nothing", Rect(0, 7, 90, 7), 640, 640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FitRenderSizeToAspect(c.window);
        EXPECT_EQ(state.RenderWindowWidth, c.width);
        EXPECT_EQ(state.RenderWindowHeight, c.height);
    }
}

TEST_F(ViewRegionTest, FitRectToReferenceAspect) {
    SceneState& state = GetSceneState();
    state.ReferenceAspect = 2.0f;
    struct Case {
        const char* label;
        ShortRect in;
        ShortRect out;
    };
    // With an aspect of 2, a rectangle 300 wide and 100 high keeps 100 * 2 = 200 of its width and
    // loses 50 on either side, giving 50 to 250. One 100 wide and 200 high keeps 100 / 2 = 50 of
    // its height, moved down by (200 - 50) / 2 = 75, so 10 becomes 85. The last rows expect that
    // result to stay, so order matters.
    const Case cases[] = {
        {"too wide: narrowed and centred", Rect(0, 0, 100, 300), Rect(0, 50, 100, 250)},
        {"too tall: lowered and centred", Rect(10, 0, 210, 100), Rect(85, 0, 135, 100)},
        {"zero width changes nothing", Rect(1, 5, 9, 5), Rect(85, 0, 135, 100)},
        {"zero height changes nothing", Rect(4, 0, 4, 80), Rect(85, 0, 135, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FitRectToReferenceAspect(c.in);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(state.FittedRect.v[i], c.out.v[i]) << i;
    }
}

// Backs the offscreen interface with a vector, so the pixels can be read after the call. The
// stride counts 32-bit words and may exceed the width.
class MemoryBuffer : public OffscreenBuffer {
public:
    MemoryBuffer(int32_t w, int32_t h, int32_t strideWords) : width_(w), height_(h), stride_(strideWords) {
        pixels.assign(static_cast<size_t>(h * strideWords), 0x00123456u);
    }
    void Dispose() override {}
    void RestorePort() override {}
    // A refused lock is still counted but leaves the descriptor alone; LockedPixels then returns
    // null, which is how the caller learns of the refusal.
    void LockPixels() override {
        ++locks;
        if (!refuse)
            descriptor_.Init(reinterpret_cast<uint8_t*>(pixels.data()), stride_ * 4, width_, height_, 32, 32, 4, 1, 0);
    }
    void UnlockPixels() override { ++unlocks; }
    ImageDescriptor* LockedPixels() override { return refuse ? nullptr : &descriptor_; }
    std::vector<uint32_t> pixels;
    int locks = 0;
    int unlocks = 0;
    bool refuse = false;

private:
    int32_t width_, height_, stride_;
    ImageDescriptor descriptor_;
};

TEST_F(ViewRegionTest, SetOpaqueAlpha) {
    MemoryBuffer buffer(3, 2, 4);  // one spare pixel per row
    SetOpaqueAlpha(&buffer);
    EXPECT_EQ(buffer.locks, 1);
    EXPECT_EQ(buffer.unlocks, 1);
    // The top byte becomes 0xFF and the colour bits stay. The fourth word of each row lies past
    // the width of 3 and must keep its zero alpha, which shows that the pass steps by stride but
    // writes by width.
    const std::vector<uint32_t> expected = {0xFF123456u, 0xFF123456u, 0xFF123456u, 0x00123456u,
                                            0xFF123456u, 0xFF123456u, 0xFF123456u, 0x00123456u};
    EXPECT_EQ(buffer.pixels, expected);

    MemoryBuffer refused(2, 2, 2);
    refused.refuse = true;
    SetOpaqueAlpha(&refused);
    // An unlock belongs to a lock that gave pixels, so a refused one gets none.
    EXPECT_EQ(refused.unlocks, 0);
    EXPECT_EQ(refused.pixels[0], 0x00123456u);
    SetOpaqueAlpha(nullptr);
}

}  // namespace
