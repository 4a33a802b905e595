// The scene's view regions: the layout rectangles and default cameras, the
// current region and camera, and the switch to one full-window view.
#include "engine/actors/Actor.h"
#include "engine/figures/Props.h"
#include "engine/names/LocalizedNames.h"
#include "engine/scene/Scene.h"

namespace {

// Camera names of list 1025.
enum CameraName : int16_t { kMainName = 1, kSideName = 2, kTopName = 3, kFrontName = 4 };

// One region: its rectangle and its default camera. When slot `when` is
// set the region gets the camera of slot `then` (even none); otherwise the
// camera whose display name is the localised `name`.
struct RegionLayout {
    float left, top, right, bottom;
    int32_t when;
    int32_t then;
    int16_t name;
};

constexpr RegionLayout kFullWindow = {0.0f, 0.0f, 1.0f, 1.0f, kMainCamera, kMainCamera, kMainName};

constexpr RegionLayout kLayouts[kLayoutRegionCount] = {
    // FourPorts_p1 .. p4
    {0.0f, 0.0f, 0.5f, 0.5f, kFrontCamera, kFrontCamera, kFrontName},
    {0.5f, 0.0f, 1.0f, 0.5f, kTopCamera, kTopCamera, kTopName},
    {0.5f, 0.5f, 1.0f, 1.0f, kRightCamera, kMainCamera, kMainName},
    {0.0f, 0.5f, 0.5f, 1.0f, kMainCamera, kRightCamera, kSideName},
    // ThreePortsBigLeft_p1 .. p3
    {0.0f, 0.0f, 0.5f, 1.0f, kTopCamera, kRightCamera, kSideName},
    {0.5f, 0.0f, 1.0f, 0.5f, kRightCamera, kTopCamera, kTopName},
    {0.5f, 0.5f, 1.0f, 1.0f, kMainCamera, kMainCamera, kMainName},
    // ThreePortsBigRight_p1 .. p3
    {0.0f, 0.0f, 0.5f, 0.5f, kRightCamera, kTopCamera, kTopName},
    {0.5f, 0.0f, 1.0f, 1.0f, kMainCamera, kMainCamera, kMainName},
    {0.0f, 0.5f, 0.5f, 1.0f, kTopCamera, kFrontCamera, kFrontName},
    // ThreePortsBigTop_p1 .. p3
    {0.0f, 0.0f, 1.0f, 0.5f, kRightCamera, kFaceCamera, kMainName},
    {0.5f, 0.5f, 1.0f, 1.0f, kMainCamera, kRightHandCamera, kFrontName},
    {0.0f, 0.5f, 0.5f, 1.0f, kTopCamera, kLeftHandCamera, kSideName},
    // ThreePortsBigBottom_p1 .. p3
    {0.0f, 0.0f, 0.5f, 0.5f, kRightCamera, kFaceCamera, kFrontName},
    {0.5f, 0.0f, 1.0f, 0.5f, kMainCamera, kDollyCamera, kTopName},
    {0.0f, 0.5f, 1.0f, 1.0f, kTopCamera, kMainCamera, kMainName},
    // TwoPortsLeftRight_p1, p2
    {0.0f, 0.0f, 0.5f, 1.0f, kTopCamera, kFaceCamera, kSideName},
    {0.5f, 0.0f, 1.0f, 1.0f, kTopCamera, kMainCamera, kMainName},
    // TwoPortsTopBottom_p1, p2
    {0.0f, 0.0f, 1.0f, 0.5f, kTopCamera, kTopCamera, kTopName},
    {0.0f, 0.5f, 1.0f, 1.0f, kTopCamera, kMainCamera, kMainName},
};

Camera* DefaultCamera(const Scene& scene, const RegionLayout& layout) {
    if (scene.cameras[layout.when]) return scene.cameras[layout.then];
    Actor* found = scene.FindActorByDisplayName(LocalizedName(kCameraNameList, layout.name));
    // Only a camera can show a region.
    return found && found->GetTypeCode() == kCameraCode ? static_cast<Camera*>(found) : nullptr;
}

void Lay(Scene& scene, ViewRegion& region, const RegionLayout& layout) {
    region.SetRect(layout.left, layout.top, layout.right, layout.bottom);
    if (!region.camera) region.SetCamera(DefaultCamera(scene, layout));
}

}  // namespace

void Scene::SetupViewRegionLayouts() {
    // Every rectangle first, then the cameras in table order.
    fullRegion.SetRect(kFullWindow.left, kFullWindow.top, kFullWindow.right, kFullWindow.bottom);
    for (int32_t i = 0; i < kLayoutRegionCount; ++i) {
        const RegionLayout& layout = kLayouts[i];
        layoutRegions[i].SetRect(layout.left, layout.top, layout.right, layout.bottom);
    }
    Lay(*this, fullRegion, kFullWindow);
    for (int32_t i = 0; i < kLayoutRegionCount; ++i) Lay(*this, layoutRegions[i], kLayouts[i]);
}

void Scene::SetCurrentCamera(Camera* camera, bool assignToRegion) {
    currentCamera = camera;
    if (camera) camera->SetOn(true);
    if (assignToRegion && currentRegion) currentRegion->SetCamera(camera);
}

void Scene::SetCurrentViewRegion(ViewRegion* region) {
    currentRegion = region;
    if (region) currentCamera = region->camera;
}

void Scene::DeactivateViewRegions() {
    fullRegion.SetActive(false);
    for (ViewRegion& region : layoutRegions) region.SetActive(false);
}

void Scene::PushSingleViewRegion() {
    singleViewNesting += 1;
    if (singleViewNesting > 1) return;
    savedRegionActive[0] = fullRegion.active;
    for (int32_t i = 0; i < kLayoutRegionCount; ++i) savedRegionActive[i + 1] = layoutRegions[i].active;
    DeactivateViewRegions();
    HideAllCameras();
    fullRegion.SetActive(true);
    SetCurrentViewRegion(&fullRegion);
}

void Scene::PopViewRegions() {
    singleViewNesting -= 1;
    if (singleViewNesting >= 1) return;
    fullRegion.SetActive(savedRegionActive[0] != 0);
    for (int32_t i = 0; i < kLayoutRegionCount; ++i) layoutRegions[i].SetActive(savedRegionActive[i + 1] != 0);
}
