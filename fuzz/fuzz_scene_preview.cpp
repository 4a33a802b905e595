// Draws arbitrary bytes as a scene file the way voriz-preview does, with
// the lights' shadows: the bytes become T:\input.pz3 beside T:\Voriz (a
// copy of the sample's Voriz folder, made once), loaded into the cache's
// universe (started once, as in the program) and drawn at frame 1 in a small
// picture with the depth passes of every light that casts shadows. The seeds
// are small scenes with such a light (tests/data/shadows), and one scene in
// each display mode, with a figure and a prop of modes of their own, whose
// materials name the sample's maps (make-seeds.py beside them). Every drive
// letter maps into the scratch folder of this process.
//
// Invariants: an engine exception or a failed draw leaves no picture and a
// drawn one has the asked size; whatever happened, no depth pass is left
// open, and every light's map holds (side + 1)^2 values for a side in the
// allowed range, with at most one reduced level of (side / 2)^2 values.
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/figures/FiguresState.h"
#include "engine/figures/Light.h"
#include "engine/port/DynArray.h"
#include "engine/port/ObjList.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "fuzz/FuzzSupport.h"
#include "host/EngineBoundary.h"
#include "host/LoadedSceneCache.h"
#include "host/VorizSceneInterface.h"
#include "platform/toolbox/ToolboxStartup.h"
#include "platform/win32/Win32Path.h"
#include "render/preview/ScenePreview.h"

namespace {

#define CHECK(condition) fuzz_support::CheckAt((condition), __LINE__)

constexpr int32_t kWidth = 32;
constexpr int32_t kHeight = 24;

LoadedSceneCache* Setup() {
    if (!fuzz_support::MapScratchFolder("scene-preview")) return nullptr;
    const std::string root = Win32DriveRoot('T');
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if (!Win32SetDriveRoot(letter, root.c_str())) return nullptr;
    std::error_code ec;
    std::filesystem::copy(VORIZ_SAMPLE_DATA "/Voriz", std::filesystem::path(root) / "Voriz",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing, ec);
    if (ec) return nullptr;
    ToolboxSetPortResourceFolder(std::filesystem::path(VORIZ_PORT_RESOURCE_FILE).parent_path().string().c_str());
    static LoadedSceneCache cache;
    if (cache.StartUniverse(GFile("T:\\Voriz")) != 0) return nullptr;
    return &cache;
}

void CheckLights(const Scene& scene) {
    const ObjList* lights = scene.lights;
    for (int32_t i = 1; lights && i <= lights->Count(); ++i) {
        const auto* light = static_cast<const Light*>(lights->GetAt(i));
        if (!light || !light->depthMap) continue;
        const int32_t side = light->depthMapSide;
        CHECK(side >= kMinDepthMapSize && side <= kMaxDepthMapSize);
        CHECK(DynArray::Count(light->depthMap) == (side + 1) * (side + 1));
        CHECK(light->depthLevelCount >= 0 && light->depthLevelCount <= 1);
        if (light->depthLevelCount == 1 && light->depthLevels[0])
            CHECK(DynArray::Count(light->depthLevels[0]) == (side / 2) * (side / 2));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static LoadedSceneCache* const cache = Setup();
    CHECK(cache != nullptr);
    fuzz_support::WriteMappedFile("T:\\input.pz3", std::string(reinterpret_cast<const char*>(data), size));
    VorizSceneInterface* loaded = nullptr;
    if (cache->Load(GString("T:\\input.pz3"), &loaded) != 0 || !loaded) {
        CHECK(loaded == nullptr);
        return 0;
    }
    if (Scene* scene = loaded->scene; scene && scene->movieInfo) {
        loaded->MakeCurrent();
        PreviewSettings settings;
        settings.width = kWidth;
        settings.height = kHeight;
        settings.shadows = true;
        Picture picture;
        PreviewStatus drawn = PreviewStatus::Ok;
        const int32_t caught = CatchEngineExceptions([&] { drawn = RenderScenePreview(scene, settings, &picture); });
        CHECK(GetFiguresState().inDepthPass == 0);
        if (caught != 0 || drawn != PreviewStatus::Ok) {
            CHECK(caught != 0 || picture.pixels.empty());
        } else {
            CHECK(picture.width == kWidth && picture.height == kHeight);
            CHECK(picture.pixels.size() == static_cast<size_t>(kWidth) * kHeight);
        }
        CheckLights(*scene);
    }
    cache->Release(loaded);
    CHECK(cache->count == 0);
    return 0;
}
