/*
 * Renders one frame of a scene into a 32-bit picture, and fills a light's depth map from the same
 * drawing code. RenderScenePreview checks its settings, puts a PreviewOwner in front of the
 * scene's owner, moves the scene to the frame, refreshes or frees the lights' maps, then draws
 * into an offscreen world and copies the pixels out. PreviewOwner answers frame messages during a
 * depth pass by drawing the scene into a square depth-only device and converting the stored
 * depths. Both paths meet in DrawSceneActors, which reads the shared inDepthPass flag to decide
 * what is drawn and how.
 */
#include "render/ScenePreview.h"

#include <cmath>
#include <vector>

#include "base/ScopedRestore.h"
#include "engine/actors/Actor.h"
#include "engine/figures/Camera.h"
#include "engine/figures/Figure.h"
#include "engine/figures/FiguresState.h"
#include "engine/figures/Light.h"
#include "engine/port/ObjList.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "render/OffscreenWorld.h"
#include "render/RenderDevice.h"
#include "render/RenderState.h"
#include "render/raster/RasterContext.h"

namespace {

constexpr float kColorScale = 1.0f / 65536.0f;
constexpr uint32_t kOpaque = 0xFF000000u;
// What the preview puts in place of a parallel camera's screen-matrix
// element 14 (ActorPreview.cpp).
constexpr float kParallelScreenDepth = -10.0f;
// The display mode of every actor the depth pass draws (FLATSHADED).
constexpr int32_t kDepthPassMode = 8;
// Depth only: depth test and write, no colour.
constexpr uint32_t kDepthOnlyFlags = kRasterDepthTest | kRasterDepthWrite;
// The map holds the surfaces nearest the light, which are the faces turned
// towards it (counter-clockwise seen from outside). The preview turns culling
// on for every mesh it draws, and orientation 1 drops exactly those faces
// (they run clockwise in the y-down pixel space): the depth pass keeps them.
constexpr uint8_t kDepthPassCullOrientation = 0;

// List positions run from 1 to Count() inclusive, and null items are skipped, so fn can rely on a
// non-null pointer. Count() is read again on each step.
template <class Fn>
void ForEachListed(const ObjList* list, Fn&& fn) {
    if (!list) return;
    for (int32_t i = 1; i <= list->Count(); ++i)
        if (void* item = list->GetAt(i)) fn(item);
}

void DrawActor(Actor* actor, const Matrix4* view) {
    if (!actor || !actor->IsOn()) return;
    // The depth map wants surfaces: every actor of the depth pass is drawn
    // filled, whatever its display mode.
    const ScopedRestore<int32_t> mode(actor->displayMode,
                                      GetFiguresState().inDepthPass ? kDepthPassMode : actor->displayMode);
    // Any result but 0 means there is nothing to draw, and the scoped display mode is put back on
    // this exit too.
    if (actor->PrepareDraw(view, false, false, nullptr, nullptr) != 0) return;
    actor->DrawPreview(actor->geometry, actor->meshCopy, 0);
}

// The renderer in use is this one until the scope ends.
class RendererInUse {
public:
    // Two places name the renderer, the render state and the scene state. Both are saved and
    // switched together, so that drawing code finds the same device through either.
    explicit RendererInUse(RenderDevice* device)
        : saved_(CurrentRenderState().renderer), savedPreview_(GetSceneState().GlobalRenderer) {
        CurrentRenderState().renderer = device;
        GetSceneState().GlobalRenderer = device;
    }
    ~RendererInUse() {
        CurrentRenderState().renderer = saved_;
        GetSceneState().GlobalRenderer = savedPreview_;
    }
    RendererInUse(const RendererInUse&) = delete;
    RendererInUse& operator=(const RendererInUse&) = delete;

private:
    RenderDevice* saved_;
    PreviewRenderer* savedPreview_;
};

// Has no status of its own: when the world offers no 32-bit pixels the picture stays empty, which
// RenderScenePreview reports as NoBuffer. Each exit unlocks the pixels.
void ReadPicture(OffscreenWorld& world, int32_t width, int32_t height, Picture* picture) {
    world.LockPixels();
    const ImageDescriptor* pixels = world.LockedPixels();
    if (!pixels || !pixels->firstRow || pixels->depth != 32) {
        world.UnlockPixels();
        return;
    }
    picture->width = width;
    picture->height = height;
    picture->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int32_t y = 0; y < height; ++y) {
        // Rows are reached through rowStep and not through the width, since the source rows need
        // not be packed. The picture's own rows are.
        const auto* row = reinterpret_cast<const uint32_t*>(pixels->firstRow + static_cast<ptrdiff_t>(y) * pixels->rowStep);
        // The top byte is forced to 255 whatever the buffer holds there: 0x00336699 becomes
        // 0xFF336699.
        for (int32_t x = 0; x < width; ++x)
            picture->pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                row[x] | kOpaque;
    }
    world.UnlockPixels();
}

}  // namespace

// Turns a stored depth back into a distance, with 0 meaning that nothing was drawn there. A zero
// focal selects the parallel formula. For q = 1 and depthScale 0.5, focal 2 gives 2 + 1 / 0.5 = 4,
// while focal 0 with parallelOffset 10 gives 10 - 0.5 / 1 = 9.5.
float ProjectedDepthOf(int32_t stored, int32_t base, float depthScale, float focal, float parallelOffset) {
    const int64_t above = int64_t{stored} - base;
    // Written as a negated comparison so that a NaN scale also gives 0. Since above is at least 1
    // after this line, the division by q below has a non-zero divisor.
    if (above <= 0 || !(depthScale > 0.0f)) return 0.0f;
    const double q = static_cast<double>(above) / kDepthOne;
    if (focal != 0.0f) return static_cast<float>(static_cast<double>(focal) + q / static_cast<double>(depthScale));
    return static_cast<float>(static_cast<double>(parallelOffset) - static_cast<double>(depthScale) / q);
}

void StoreProjectedDepths(const int32_t* depths, int32_t n, int32_t base, float depthScale, float focal,
                          float parallelOffset, float* map) {
    if (!depths || !map || n <= 0) return;
    // Both arrays hold n rows of n values without padding, so one running index serves for both.
    const int64_t count = int64_t{n} * n;
    for (int64_t i = 0; i < count; ++i) map[i] = ProjectedDepthOf(depths[i], base, depthScale, focal, parallelOffset);
}

void DrawSceneActors(Scene* scene) {
    if (!scene || !scene->currentCamera) return;
    // The camera is brought up to date before its view is used for the actors.
    scene->currentCamera->UpdateView();
    const Matrix4* view = &scene->matrices[0];
    ForEachListed(scene->actors, [&](void* item) { DrawActor(static_cast<Actor*>(item), view); });
    ForEachListed(scene->figures, [&](void* item) {
        auto* figure = static_cast<Figure*>(item);
        if (!figure->visible) return;
        ForEachListed(figure->actors, [&](void* part) { DrawActor(static_cast<Actor*>(part), view); });
        // Guides are left out of a depth pass, where they would put depths into the map that
        // belong to no surface.
        if (!GetFiguresState().inDepthPass) figure->DrawGuides();
    });
}

void FillDepthMap(Scene* scene, Light* light) {
    if (!scene || !light || !light->depthMap) return;
    const int32_t n = light->depthMapSize;
    if (n < kMinDepthMapSize || n > kMaxDepthMapSize) return;
    // The device draws into this memory, so the vector must outlive it; Release at the end runs
    // before the vector is destroyed.
    std::vector<uint32_t> colour(static_cast<size_t>(n) * static_cast<size_t>(n), 0);
    RenderDevice* context = MakeSquareRenderDevice(n, colour.data());
    if (!context) return;
    {
        context->SetRasterFlags(kDepthOnlyFlags);
        context->SetCullOrientation(kDepthPassCullOrientation);
        context->Clear(nullptr);
        {
            RendererInUse inUse(context);
            DrawSceneActors(scene);
        }
        const ImageDescriptor* depth = context->GetDepthTarget();
        // Without a camera DrawSceneActors has drawn nothing, and the light's map keeps its former
        // contents.
        Camera* camera = scene->currentCamera;
        if (depth && depth->pixels && camera)
            StoreProjectedDepths(reinterpret_cast<const int32_t*>(depth->pixels), n, context->GetDepthBase(),
                                 context->GetDepthScale(), camera->focalInches,
                                 light->depthMatrix[14] - kParallelScreenDepth, light->depthMap);
    }
    context->Release();
}

// Takes over only the frame message of a depth pass and passes everything else on to the relayed
// owner. A taken message answers 0 even if the camera belongs to no light.
int32_t PreviewOwner::SceneNotify(Scene* scene, int32_t message) {
    if (message != kFrameMessage || !GetFiguresState().inDepthPass || !scene) return OwnerRelay::SceneNotify(scene, message);
    Camera* camera = scene->currentCamera;
    // The type code test is what makes the cast to Light valid.
    if (camera && camera->IsDepthModel() && camera->parent && camera->parent->typeCode == kLightCode)
        FillDepthMap(scene, static_cast<Light*>(camera->parent));
    return 0;
}

PreviewStatus RenderScenePreview(Scene* scene, const PreviewSettings& settings, Picture* picture) {
    *picture = Picture{};
    if (settings.width < 1 || settings.height < 1 || settings.width > kPreviewMaxSide ||
        settings.height > kPreviewMaxSide)
        return PreviewStatus::BadSize;
    if (!scene || !scene->movieInfo) return PreviewStatus::NoCamera;
    // The negated test also turns away NaN. With 100 frames, 99.5 is accepted and 100 is not.
    if (!(settings.frame >= 0.0f) || settings.frame >= static_cast<float>(scene->movieInfo->GetFrameCount()))
        return PreviewStatus::FrameOutside;
    // The relay is declared before the scoped owner, so the scene has its old owner back before
    // the relay is destroyed.
    PreviewOwner relay(scene->owner);
    const ScopedRestore<EngineOwner*> owner(scene->owner, &relay);
    const ScopedRestore<int32_t> mode(scene->displayMode, settings.displayMode ? settings.displayMode : scene->displayMode);
    // The rectangle is passed as top, left, bottom, right, hence height before width.
    scene->SetViewRect(0, 0, settings.height, settings.width);
    scene->movieInfo->SetCurrentFrame(settings.frame, 0, false);
    scene->UpdateAll();
    if (!scene->currentCamera) return PreviewStatus::NoCamera;

    // Depth maps are not started from within a depth pass, which would nest one pass in another.
    if (!GetFiguresState().inDepthPass) {
        ForEachListed(scene->lights, [&](void* item) {
            auto* light = static_cast<Light*>(item);
            if (settings.shadows)
                light->RenderDepthMap();
            else
                light->FreeDepthMap();
        });
    }

    OffscreenWorld world;
    world.Create(static_cast<int16_t>(settings.width), static_cast<int16_t>(settings.height), 0,
                 kRequestedDepthRenderer);
    if (!world.HasWorld() || !RendererOf(world)) {
        world.Dispose();
        return PreviewStatus::NoBuffer;
    }
    world.BeginDrawing();
    if (RenderDevice* renderer = RendererOf(world)) {
        const uint16_t* bg = GetSceneState().options.bgColor;
        // Channels are 16-bit, so the factor maps 32768 to 0.5 and 65535 to just under 1.
        renderer->SetBackgroundColor(bg[0] * kColorScale, bg[1] * kColorScale, bg[2] * kColorScale);
        renderer->Clear(nullptr);
    }
    DrawSceneActors(scene);
    world.EndDrawing();
    ReadPicture(world, settings.width, settings.height, picture);
    world.Dispose();
    return picture->pixels.empty() ? PreviewStatus::NoBuffer : PreviewStatus::Ok;
}
