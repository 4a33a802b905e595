// The scene's view regions: layouts, default cameras, the current region
// and camera, and the single-view switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/channels/Channel.h"
#include "engine/scene/ObjectFactory.h"
#include "tests/engine/scene/SceneBuilders.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

// Fixture that gives the four default cameras display names of its own. They match the second
// names that LayoutScene hands to its cameras, while the internal names there (MAIN_CAMERA and so
// on) are different, so a region that finds its camera here has found it by the localised name.
class SceneViewRegionsTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        // Localised camera names that differ from the canonical ones.
        SetLocalizedNameForTesting(1025, 1, "Main Camera");
        SetLocalizedNameForTesting(1025, 2, "Side Camera");
        SetLocalizedNameForTesting(1025, 3, "Top Camera");
        SetLocalizedNameForTesting(1025, 4, "Front Camera");
    }
    StandardNames names_;
};

// Corners in the order left, top, right, bottom, as fractions of the window. The table below is
// filled by position, so swapping two fields would change the expected rectangles without a
// compile error.
struct Rect4 {
    float left, top, right, bottom;
};

TEST_F(SceneViewRegionsTest, LayoutRectangles) {
    Scene scene(nullptr, nullptr);
    scene.SetupViewRegionLayouts();
    const Rect4 expected[kViewRegionCount] = {
        {0, 0, 1, 1},                                                                      // full window
        {0, 0, 0.5f, 0.5f},   {0.5f, 0, 1, 0.5f}, {0.5f, 0.5f, 1, 1}, {0, 0.5f, 0.5f, 1},  // four ports
        {0, 0, 0.5f, 1},      {0.5f, 0, 1, 0.5f}, {0.5f, 0.5f, 1, 1},                      // big left
        {0, 0, 0.5f, 0.5f},   {0.5f, 0, 1, 1},    {0, 0.5f, 0.5f, 1},                      // big right
        {0, 0, 1, 0.5f},      {0.5f, 0.5f, 1, 1}, {0, 0.5f, 0.5f, 1},                      // big top
        {0, 0, 0.5f, 0.5f},   {0.5f, 0, 1, 0.5f}, {0, 0.5f, 1, 1},                         // big bottom
        {0, 0, 0.5f, 1},      {0.5f, 0, 1, 1},                                             // left right
        {0, 0, 1, 0.5f},      {0, 0.5f, 1, 1},                                             // top bottom
    };
    for (int32_t i = 0; i < kViewRegionCount; ++i) {
        // The full window is a member of its own, not part of layoutRegions, so the table runs one
        // ahead of the array: row 5, the large port of "big left", is layoutRegions[4].
        const ViewRegion& r = i == 0 ? scene.fullRegion : scene.layoutRegions[i - 1];
        SCOPED_TRACE(i);
        // Exact comparison works because 0, 0.5 and 1 are all exact in binary floating point.
        EXPECT_EQ(r.left, expected[i].left);
        EXPECT_EQ(r.top, expected[i].top);
        EXPECT_EQ(r.right, expected[i].right);
        EXPECT_EQ(r.bottom, expected[i].bottom);
        // This scene has no cameras at all, so there is nothing to assign; the rectangles are set
        // regardless.
        EXPECT_EQ(r.camera, nullptr);
    }
    // Shared edges are inside both regions: the centre is in all four ports.
    for (int32_t i = 0; i < 4; ++i) EXPECT_TRUE(scene.layoutRegions[i].Contains(0.5f, 0.5f)) << i;
    EXPECT_EQ(scene.savedRegionActive[0], 1);
    EXPECT_EQ(scene.singleViewNesting, 0);
}

// Slot cameras named by slot, and cameras found by their localised names.
struct LayoutScene {
    // Each test gets a scene of its own. Entries of slot stay null for slots that were not asked
    // for.
    Scene scene{nullptr, nullptr};
    Camera* slot[kSceneCameraSlots] = {};
    Camera *byMain, *bySide, *byTop, *byFront;
    // Fills only the requested slots, then adds the four cameras that can be found by name. Those
    // four are never put in a slot, so a test can tell from the internal name whether a region
    // took its camera from a slot (lower case) or by lookup (upper case).
    explicit LayoutScene(std::initializer_list<SceneCameraSlot> filled) {
        // Indexed by SceneCameraSlot, so the order of the names has to follow the order of that
        // enumeration.
        const char* const names[kSceneCameraSlots] = {"front", "top", "main", "aux", "right", "left",
                                                      "dolly", "posing", "face", "rhand", "lhand"};
        for (SceneCameraSlot s : filled) scene.cameras[s] = slot[s] = AddUniverseActor<Camera>(scene, names[s]);
        byMain = AddUniverseActor<Camera>(scene, "MAIN_CAMERA", "Main Camera");
        bySide = AddUniverseActor<Camera>(scene, "SIDE_CAMERA", "Side Camera");
        byTop = AddUniverseActor<Camera>(scene, "TOP_CAMERA", "Top Camera");
        byFront = AddUniverseActor<Camera>(scene, "FRONT_CAMERA", "Front Camera");
    }
    // Lays the regions out and returns the internal name of each region's camera, with "-" where
    // there is none. Entry 0 is the full window, so entry n is layoutRegions[n - 1]. Several tests
    // call this only for its side effect of assigning the default cameras.
    std::vector<std::string> Cameras() {
        scene.SetupViewRegionLayouts();
        std::vector<std::string> out{scene.fullRegion.camera ? scene.fullRegion.camera->internalName : "-"};
        for (const ViewRegion& r : scene.layoutRegions) out.push_back(r.camera ? r.camera->internalName : "-");
        return out;
    }
};

TEST_F(SceneViewRegionsTest, DefaultCameras) {
    using V = std::vector<std::string>;
    struct Case {
        const char* label;
        std::initializer_list<SceneCameraSlot> slots;
        V cameras;  // full window, then the 20 layout regions
    };
    // The fallback belongs to the region and not to the slot. With every slot filled, "face"
    // appears in entries 11, 14 and 17; with none filled, these fall back to MAIN_CAMERA,
    // FRONT_CAMERA and SIDE_CAMERA in turn. In the last case entries 3, 6, 8, 11 and 14 are the
    // ones left empty.
    const Case cases[] = {
        {"no slots: the named cameras",
         {},
         V{"MAIN_CAMERA", "FRONT_CAMERA", "TOP_CAMERA", "MAIN_CAMERA", "SIDE_CAMERA", "SIDE_CAMERA", "TOP_CAMERA",
           "MAIN_CAMERA", "TOP_CAMERA", "MAIN_CAMERA", "FRONT_CAMERA", "MAIN_CAMERA", "FRONT_CAMERA", "SIDE_CAMERA",
           "FRONT_CAMERA", "TOP_CAMERA", "MAIN_CAMERA", "SIDE_CAMERA", "MAIN_CAMERA", "TOP_CAMERA", "MAIN_CAMERA"}},
        {"every slot",
         {kFrontCamera, kTopCamera, kMainCamera, kAuxCamera, kRightCamera, kLeftCamera, kDollyCamera, kPosingCamera,
          kFaceCamera, kRightHandCamera, kLeftHandCamera},
         V{"main", "front", "top", "main", "right", "right", "top", "main", "top", "main", "front", "face", "rhand",
           "lhand", "face", "dolly", "main", "face", "main", "top", "main"}},
        // "if right: main": with the right slot set and the main slot
        // empty, FourPorts_p3 gets no camera.
        {"right without main",
         {kRightCamera},
         V{"MAIN_CAMERA", "FRONT_CAMERA", "TOP_CAMERA", "-", "SIDE_CAMERA", "SIDE_CAMERA", "-", "MAIN_CAMERA", "-",
           "MAIN_CAMERA", "FRONT_CAMERA", "-", "FRONT_CAMERA", "SIDE_CAMERA", "-", "TOP_CAMERA", "MAIN_CAMERA",
           "SIDE_CAMERA", "MAIN_CAMERA", "TOP_CAMERA", "MAIN_CAMERA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new scene for each case, because a region that already has a camera keeps it when the
        // layouts are set up again.
        LayoutScene s(c.slots);
        EXPECT_EQ(s.Cameras(), c.cameras);
    }
}

TEST_F(SceneViewRegionsTest, RegionKeepsItsCameraAndNonCamerasAreSkipped) {
    LayoutScene s({});
    Camera* own = AddUniverseActor<Camera>(s.scene, "own");
    // A rectangle unlike any default one, so that the reset done by the layout set-up can be seen.
    s.scene.layoutRegions[1].SetRect(0.1f, 0.2f, 0.3f, 0.4f);
    s.scene.layoutRegions[1].SetCamera(own);
    // A prop that bears the localised main camera name is no camera.
    s.scene.actors->MoveToFront(AddUniverseActor(s.scene, "impostor", "Main Camera"));
    const auto cameras = s.Cameras();
    // Entry 2 is layoutRegions[1], since entry 0 is the full window. The camera assigned
    // beforehand wins over the default TOP_CAMERA.
    EXPECT_EQ(cameras[2], "own");
    // The impostor is first in the actor list and ends the search by name. The full window is left
    // empty even though the real main camera stands further down the list.
    EXPECT_EQ(cameras[0], "-");
    // The rectangle is reset all the same; "FourPorts_p2" gives a camera
    // left 0.5, right 1, bottom 0.5, top 0.
    EXPECT_EQ(s.scene.layoutRegions[1].left, 0.5f);
    // A new camera shows that SetCamera passes on the rectangle the layout set, and not the
    // earlier one of 0.1 to 0.4. The camera's fields are read in the order left, right, bottom,
    // top.
    Camera* probe = AddUniverseActor<Camera>(s.scene, "probe");
    s.scene.layoutRegions[1].SetCamera(probe);
    const std::vector<float> rect{probe->screenLeft, probe->screenRight, probe->screenBottom, probe->screenTop};
    EXPECT_EQ(rect, (std::vector<float>{0.5f, 1.0f, 0.5f, 0.0f}));
}

TEST_F(SceneViewRegionsTest, DeletedCameraClearsItsRegions) {
    LayoutScene s({kMainCamera});
    s.Cameras();
    Camera* main = s.slot[kMainCamera];
    // Two regions share the camera, so deleting it has to clear every region that points to it and
    // not just the first one found.
    ASSERT_EQ(s.scene.fullRegion.camera, main);
    ASSERT_EQ(s.scene.layoutRegions[6].camera, main);
    // The actor list and the camera slot are cleared by hand before the delete, so that neither
    // keeps a pointer to the deleted camera. The region pointers are left alone, since clearing
    // those is what is tested.
    s.scene.actors->RemoveAt(s.scene.actors->IndexOf(main));
    s.scene.cameras[kMainCamera] = nullptr;
    delete main;
    EXPECT_EQ(s.scene.fullRegion.camera, nullptr);
    EXPECT_EQ(s.scene.layoutRegions[6].camera, nullptr);
    // Activating the regions afterwards is safe.
    s.scene.fullRegion.SetActive(true);
    s.scene.layoutRegions[6].SetActive(true);
}

TEST_F(SceneViewRegionsTest, CurrentRegionAndCamera) {
    Scene scene(nullptr, nullptr);
    Camera* a = AddUniverseActor<Camera>(scene, "a");
    Camera* b = AddUniverseActor<Camera>(scene, "b");
    // Both cameras start switched off, so that a later IsOn shows which call turned one on.
    a->SetOn(false);
    b->SetOn(false);
    scene.layoutRegions[0].SetCamera(a);
    scene.SetCurrentViewRegion(&scene.layoutRegions[0]);
    EXPECT_EQ(scene.currentRegion, &scene.layoutRegions[0]);
    EXPECT_EQ(scene.currentCamera, a);
    EXPECT_FALSE(a->IsOn());  // not turned on

    // The second argument decides whether the current region takes the camera too. With false,
    // region 0 keeps a although b is now current; with true, b is written into the region.
    scene.SetCurrentCamera(b, false);
    EXPECT_EQ(scene.currentCamera, b);
    EXPECT_TRUE(b->IsOn());
    EXPECT_EQ(scene.layoutRegions[0].camera, a);
    scene.SetCurrentCamera(b, true);
    EXPECT_EQ(scene.layoutRegions[0].camera, b);

    scene.SetCurrentViewRegion(nullptr);
    // Leaving the region does not clear the current camera.
    EXPECT_EQ(scene.currentCamera, b);
    scene.SetCurrentCamera(a, true);  // no current region: nothing assigned
    EXPECT_EQ(scene.layoutRegions[0].camera, b);
}

TEST_F(SceneViewRegionsTest, NestedSingleView) {
    LayoutScene s({kMainCamera, kFrontCamera, kTopCamera, kRightCamera});
    s.Cameras();
    Scene& scene = s.scene;
    // The state to be restored at the end: the four ports are active and the full window is not.
    for (int i : {0, 1, 2, 3}) scene.layoutRegions[i].SetActive(true);
    scene.fullRegion.SetActive(false);
    Camera* front = s.slot[kFrontCamera];

    // The first push takes the nesting from 0 to 1 and remembers which regions were active before
    // it switches to the full window.
    scene.PushSingleViewRegion();
    EXPECT_EQ(scene.singleViewNesting, 1);
    EXPECT_EQ(scene.fullRegion.active, 1);
    for (const ViewRegion& r : scene.layoutRegions) EXPECT_EQ(r.active, 0);
    EXPECT_FALSE(front->IsOn());                        // universe-level cameras hidden
    // The main camera is universe-level as well, so being hidden with the others must not be its
    // final state: the active full window has it on.
    EXPECT_TRUE(s.slot[kMainCamera]->IsOn());           // the full window's camera is on
    EXPECT_EQ(scene.currentRegion, &scene.fullRegion);
    EXPECT_EQ(scene.currentCamera, s.slot[kMainCamera]);

    // A push inside a single view only raises the nesting. Were it to save the flags again, it
    // would save "full window only", and the last pop could not bring the four ports back.
    scene.PushSingleViewRegion();
    scene.PopViewRegions();
    EXPECT_EQ(scene.singleViewNesting, 1);
    EXPECT_EQ(scene.fullRegion.active, 1);  // still single view
    for (const ViewRegion& r : scene.layoutRegions) EXPECT_EQ(r.active, 0);

    scene.PopViewRegions();
    EXPECT_EQ(scene.singleViewNesting, 0);
    EXPECT_EQ(scene.fullRegion.active, 0);
    // Only the pop that reaches nesting 0 restores the flags: 1 for regions 0 to 3 and 0 for the
    // rest.
    for (int i = 0; i < kLayoutRegionCount; ++i) EXPECT_EQ(scene.layoutRegions[i].active, i < 4 ? 1 : 0) << i;
    EXPECT_TRUE(front->IsOn());  // turned on again by its region
    EXPECT_EQ(scene.currentRegion, &scene.fullRegion);  // not restored
}

TEST_F(SceneViewRegionsTest, ActivatingAttachedCamerasReattachesThem) {
    Scene scene(nullptr, nullptr);
    scene.rootActor = AddUniverseActor(scene, "UNIVERSE");
    Figure* figure = AddFigure(scene, "Figure 1");
    AddPart(figure, "hip:1");
    BodyPartActor* head = AddPart(figure, "head:1");
    BodyPartActor* hand = AddPart(figure, "lHand:1");
    // The face and hand cameras look for their body part in the current figure, so it has to be
    // set before a region is activated.
    scene.currentFigure = figure;
    Camera* face = AddUniverseActor<Camera>(scene, "FACE_CAMERA");
    Camera* left = AddUniverseActor<Camera>(scene, "LHAND_CAMERA");
    // Being registered in its slot is what ties a camera to a body part: the face slot goes with
    // the head, the left hand slot with lHand.
    scene.cameras[kFaceCamera] = face;
    scene.cameras[kLeftHandCamera] = left;
    face->SetOn(false);

    scene.layoutRegions[0].SetCamera(face);
    scene.layoutRegions[1].SetCamera(left);
    // Assigning a camera to a region leaves its parent alone. Activating the region turns the
    // camera on and attaches it to the part, as the left hand camera shows by staying on the root
    // actor until its own region is activated.
    scene.layoutRegions[0].SetActive(true);
    EXPECT_TRUE(face->IsOn());
    EXPECT_EQ(face->parent, head);  // "head:1": the suffix is ignored
    EXPECT_EQ(face->target, head);
    EXPECT_EQ(left->parent, scene.rootActor);  // not yet activated
    scene.layoutRegions[1].SetActive(true);
    EXPECT_EQ(left->parent, hand);
}

}  // namespace
