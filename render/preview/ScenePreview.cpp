#include "render/preview/ScenePreview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/ScopedRestore.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorPreview.h"
#include "engine/figures/Camera.h"
#include "engine/figures/Figure.h"
#include "engine/figures/FiguresState.h"
#include "engine/figures/Light.h"
#include "engine/math/MathState.h"
#include "engine/math/RandomNumbers.h"
#include "engine/port/ObjList.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/MapFileLookup.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/OffscreenBuffer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "platform/crt/CrtRand.h"
#include "render/context/RenderDevice.h"
#include "render/context/RenderState.h"
#include "render/preview/OffscreenWorld.h"
#include "render/raster/RasterContext.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr float kColorScale = 1.0f / 65536.0f;
constexpr uint32_t kOpaque = 0xFF000000u;
// Depth only: depth test and write, no colour.
constexpr uint32_t kDepthOnlyFlags = kRasterDepthTest | kRasterDepthWrite;
// Meshes turn their outer faces counter-clockwise towards the eye, which is
// clockwise in the y-down pixel space. The preview turns culling on for every
// mesh it draws, and the renderer's own orientation (1) drops exactly those
// faces: the preview and the depth pass (whose map holds the surfaces
// nearest the light) keep them.
constexpr uint8_t kFrontFacesOrientation = 0;
// Renderer light kinds and fall-off modes.
constexpr int32_t kRendererDirectional = 0;
constexpr int32_t kRendererSpot = 3;
constexpr int32_t kNoFallOff = 2;
constexpr int32_t kLinearFallOff = 3;
constexpr float kFullComponent = 65535.0f;
// The renderer keeps the reciprocal of a vertex's depth and interpolates it
// across the screen, which is exact for a perspective camera only: through a
// parallel camera a plane's stored depth sags between its corners (by
// (d1 - d0)^2 / (2 (d0 + d1)) midway along an edge from depth d0 to d1).
// The depth pass of a parallel shadow camera draws with the camera's depths
// squeezed by this factor around the preview's fixed depth, which keeps the
// sag well below the lookup's tolerance, and stretches them back.
constexpr float kParallelDepthSqueeze = 1.0f / 64.0f;
// The fixed seed of the random table during a preview: a frame is a
// function of the scene and its number.
constexpr uint32_t kPreviewRandomSeed = 1;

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
                                      GetFiguresState().inDepthPass ? kModeFlatShaded : actor->displayMode);
    if (actor->PrepareDraw(view, false, false, nullptr, nullptr) != 0) return;
    actor->DrawPreview(actor->geometry, actor->meshCopy, 0);
}

// Clears the renderer's buffers for a new frame, as a fresh renderer starts
// it: the line depth bias that a frame sets reaches the line rasterisers only
// at the next clear, so a kept renderer would draw its lines with the bias of
// the frame before, where a fresh one draws them with none.
void ClearForFrame(RenderDevice* renderer) {
    renderer->SetLineDepthBias(0.0f, 0);
    renderer->Clear(nullptr);
}

// The renderer in use is this one until the scope ends.
class RendererInUse {
public:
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

// The process-wide random table (the shadow lookup's jitter) drawn afresh
// from a fixed seed, its cursor at that seed's place, until the scope ends;
// then the table, its cursor and the runtime generator that draws it are
// put back as they were.
class FixedRandomTable {
public:
    FixedRandomTable() : crt_(GetCrtRandState().holdrand) {
        const MathState& math = GetMathState();
        std::copy(std::begin(math.randomTable), std::end(math.randomTable), std::begin(table_));
        notDrawn_ = math.randomTableNotDrawn;
        cursor_ = math.randomCursor;
        // Drawn now, so that whatever draws on the runtime generator
        // during the frame leaves the table alone.
        GetMathState().randomTableNotDrawn = 1;
        SeedRandom(kPreviewRandomSeed);
        (void)TableRandom();
        SeedRandom(kPreviewRandomSeed);
    }
    ~FixedRandomTable() {
        MathState& math = GetMathState();
        std::copy(std::begin(table_), std::end(table_), std::begin(math.randomTable));
        math.randomTableNotDrawn = notDrawn_;
        math.randomCursor = cursor_;
        GetCrtRandState().holdrand = crt_;
    }
    FixedRandomTable(const FixedRandomTable&) = delete;
    FixedRandomTable& operator=(const FixedRandomTable&) = delete;

private:
    uint32_t crt_;
    double table_[kRandomTableSize] = {};
    uint8_t notDrawn_ = 1;
    int32_t cursor_ = 0;
};

// The renderer made for a depth pass, released however the pass ends.
struct DeviceRelease {
    void operator()(RenderDevice* device) const { device->Release(); }
};
using OwnedDevice = std::unique_ptr<RenderDevice, DeviceRelease>;

// out[i] = in[i] | bits: sixteen bytes a step where SSE2 is there (the
// compiler keeps a loop of single words as it is).
void OrRow32(const uint32_t* in, size_t count, uint32_t bits, uint32_t* out) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi32(static_cast<int32_t>(bits));
    for (; i + 8 <= count; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(a, v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_or_si128(b, v));
    }
#endif
    for (; i < count; ++i) out[i] = in[i] | bits;
}

// The world's pixels into picture (opaque), over the storage it has; false
// when the pixels cannot be read.
bool ReadPicture(OffscreenWorld& world, int32_t width, int32_t height, Picture* picture) {
    world.LockPixels();
    const ImageDescriptor* pixels = world.LockedPixels();
    if (!pixels || !pixels->firstRow || pixels->depth != 32) {
        world.UnlockPixels();
        return false;
    }
    const auto w = static_cast<size_t>(width);
    picture->width = width;
    picture->height = height;
    picture->pixels.resize(w * static_cast<size_t>(height));
    uint32_t* out = picture->pixels.data();
    for (int32_t y = 0; y < height; ++y, out += w) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(pixels->firstRow + static_cast<ptrdiff_t>(y) * pixels->rowStep);
        OrRow32(row, w, kOpaque, out);
    }
    world.UnlockPixels();
    return true;
}

// Passes every call on to the maker in use and notes the files whose
// pictures cannot be read: each by the path the map's file was looked for
// at (EngineMapFile), the name the entry keeps when there is none. The map
// is looked for once: the maker is given the full path found, which it
// takes as it is.
class UnreadMapNoter final : public OffscreenBufferMaker {
public:
    explicit UnreadMapNoter(OffscreenBufferMaker* maker) : maker_(maker) {}
    OffscreenBuffer* NewBuffer() override { return maker_->NewBuffer(); }
    bool LoadPicture(OffscreenBuffer* buffer, const DualPathSpec& file) override {
        DualPathSpec looked = file;
        const bool resolved = EngineMapFile(file.winPath, looked.winPath);
        if (maker_->LoadPicture(buffer, resolved ? looked : file)) return true;
        const char* named = resolved ? looked.winPath : file.winPath;
        const std::string path(named, strnlen(named, kDualPathBytes));
        if (seen_.insert(path).second) unread.push_back(path);
        return false;
    }
    std::vector<std::string> unread;  // in the order first met

private:
    OffscreenBufferMaker* maker_;
    std::set<std::string> seen_;
};

// The image maps of the scene (its library's owner) loaded for as long as the
// guard lives; the maps it loaded are released with it, those the host had
// loaded before stay.
class SceneMapsLoaded {
public:
    SceneMapsLoaded(Scene* scene, std::vector<std::string>* unread) {
        SceneState& state = GetSceneState();
        if (!state.ImageMaps || state.ImageMaps->owner != scene || !state.MapBufferMaker) return;
        maps_ = state.ImageMaps;
        held_.assign(static_cast<size_t>(maps_->ImageCount()) + 1, false);
        for (int32_t i = 1; i <= maps_->ImageCount(); ++i) held_[static_cast<size_t>(i)] = HasBuffer(i);
        UnreadMapNoter noter(state.MapBufferMaker);
        try {
            {
                const ScopedRestore<OffscreenBufferMaker*> maker(state.MapBufferMaker, &noter);
                // The preview draws image maps only: bump maps stay unloaded.
                maps_->LoadSceneMaps(1, 0);
            }
            if (unread) unread->insert(unread->end(), noter.unread.begin(), noter.unread.end());
        } catch (...) {
            // No destructor runs for a guard whose constructor throws.
            ReleaseLoaded();
            throw;
        }
    }
    ~SceneMapsLoaded() { ReleaseLoaded(); }
    SceneMapsLoaded(const SceneMapsLoaded&) = delete;
    SceneMapsLoaded& operator=(const SceneMapsLoaded&) = delete;

private:
    bool HasBuffer(int32_t index) const {
        const MapEntry* entry = maps_->GetImage(index);
        return entry && entry->buffer;
    }
    // Releases the image maps loaded since the guard began.
    void ReleaseLoaded() {
        for (int32_t i = 1; maps_ && i <= maps_->ImageCount(); ++i)
            if (static_cast<size_t>(i) >= held_.size() || !held_[static_cast<size_t>(i)]) maps_->ReleaseImage(i);
    }

    ImageMapLibrary* maps_ = nullptr;
    std::vector<bool> held_;  // by image index: loaded before the guard
};

}  // namespace

struct PreviewBuffers::DepthDevice {
    int32_t side = 0;
    bool used = false;  // by the frame being drawn
    std::vector<uint32_t> colour;
    OwnedDevice device;
};

PreviewBuffers::PreviewBuffers() = default;

PreviewBuffers::~PreviewBuffers() { Release(); }

void PreviewBuffers::Release() {
    if (world_) world_->Dispose();
    world_.reset();
    depthDevices_.clear();
    scene_ = nullptr;
}

void PreviewBuffers::BeginFrame(const Scene* scene) {
    if (scene != scene_) Release();
    scene_ = scene;
    for (const auto& kept : depthDevices_) kept->used = false;
}

OffscreenWorld* PreviewBuffers::WorldOf(int32_t width, int32_t height) {
    if (world_ && world_->HasWorld() && RendererOf(*world_) && world_->width == width && world_->height == height)
        return world_.get();
    if (world_) world_->Dispose();
    world_.reset();
    auto made = std::make_unique<OffscreenWorld>();
    made->Create(static_cast<int16_t>(width), static_cast<int16_t>(height), 0, kRequestedDepthRenderer);
    if (!made->HasWorld() || !RendererOf(*made)) {
        made->Dispose();
        return nullptr;
    }
    world_ = std::move(made);
    return world_.get();
}

RenderDevice* PreviewBuffers::DepthDeviceOf(int32_t n) {
    for (const auto& kept : depthDevices_)
        if (kept->side == n) {
            kept->used = true;
            return kept->device.get();
        }
    auto made = std::make_unique<DepthDevice>();
    made->side = n;
    made->colour.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0);
    made->device.reset(MakeSquareRenderDevice(n, made->colour.data()));
    if (!made->device) return nullptr;
    made->used = true;
    depthDevices_.push_back(std::move(made));
    return depthDevices_.back()->device.get();
}

void PreviewBuffers::EndFrame() {
    if (world_) ForgetCachedTextures(RendererOf(*world_));
    std::erase_if(depthDevices_, [](const std::unique_ptr<DepthDevice>& kept) { return !kept->used; });
    for (const auto& kept : depthDevices_) ForgetCachedTextures(kept->device.get());
}

float ProjectedDepthOf(int32_t stored, int32_t base, float depthScale, float focal, float parallelOffset) {
    const int64_t above = int64_t{stored} - base;
    if (above <= 0 || !(depthScale > 0.0f)) return 0.0f;
    const double q = static_cast<double>(above) / kDepthOne;
    if (focal != 0.0f) return static_cast<float>(static_cast<double>(focal) + q / static_cast<double>(depthScale));
    return static_cast<float>(static_cast<double>(parallelOffset) - static_cast<double>(depthScale) / q);
}

void StoreProjectedDepths(const int32_t* depths, int32_t n, int32_t base, float depthScale, float focal,
                          float parallelOffset, float* map) {
    if (!depths || !map || n <= 0) return;
    const int64_t count = int64_t{n} * n;
    // Where nothing was drawn (much of a map): 0, without the conversion.
    for (int64_t i = 0; i < count; ++i)
        map[i] = depths[i] > base ? ProjectedDepthOf(depths[i], base, depthScale, focal, parallelOffset) : 0.0f;
}

void DrawSceneActors(Scene* scene, Matrix4* screen) {
    if (!scene || !scene->currentCamera) return;
    scene->currentCamera->UpdateView();
    if (screen) *screen = scene->matrices[1];
    if (GetFiguresState().inDepthPass) {
        Matrix4& m = scene->matrices[1];
        // The lookup reads map element c as the depth at pixel coordinate
        // c, where the renderer samples pixel c at c + 1/2: the picture
        // moves by half a pixel (x and y plus w / 2).
        for (int32_t r = 0; r < 4; ++r) {
            m[4 * r] += 0.5f * m[4 * r + 3];
            m[4 * r + 1] += 0.5f * m[4 * r + 3];
        }
        if (scene->currentCamera->focalInches == 0.0f)
            for (int32_t i : {2, 6, 10}) m[i] *= kParallelDepthSqueeze;
    }
    const Matrix4* view = &scene->matrices[0];
    ForEachListed(scene->actors, [&](void* item) { DrawActor(static_cast<Actor*>(item), view); });
    ForEachListed(scene->figures, [&](void* item) {
        auto* figure = static_cast<Figure*>(item);
        if (!figure->visible) return;
        ForEachListed(figure->actors, [&](void* part) { DrawActor(static_cast<Actor*>(part), view); });
        if (!GetFiguresState().inDepthPass) figure->DrawGuides();
    });
}

void LoadSceneLights(Scene* scene, RenderDevice* renderer) {
    if (!scene || !renderer) return;
    std::vector<Light*> lights;
    ForEachListed(scene->lights, [&](void* item) {
        auto* light = static_cast<Light*>(item);
        if (light->IsLightOn()) lights.push_back(light);
    });
    if (lights.empty() || !renderer->SetLightCount(static_cast<int32_t>(lights.size()))) return;
    for (size_t i = 0; i < lights.size(); ++i) {
        Light& light = *lights[i];
        const auto index = static_cast<int32_t>(i);
        renderer->ResetLight(index);
        renderer->SetLightEnabled(index, 1);
        const bool spot = light.lightType == kLightSpot;
        renderer->SetLightKind(index, spot ? kRendererSpot : kRendererDirectional);
        float direction[3] = {};
        light.LightDirection(&direction[0], &direction[1], &direction[2], false);
        renderer->SetLightDirection(index, direction);
        uint16_t rgb[3] = {};
        light.GetColor16(rgb, false);
        const float colour[3] = {rgb[0] / kFullComponent, rgb[1] / kFullComponent, rgb[2] / kFullComponent};
        renderer->SetLightColor(index, colour);
        renderer->SetLightSpecular(index, colour);
        const float position[3] = {light.worldMatrix[12], light.worldMatrix[13], light.worldMatrix[14]};
        renderer->SetLightPosition(index, position);
        if (spot) renderer->SetLightSpotCone(index, light.cosOuterAngle, light.cosInnerAngle);
        if (light.distEnd != 0.0f && light.distStart < light.distEnd) {
            renderer->SetLightAttenuation(index, kLinearFallOff);
            renderer->SetLightRange(index, light.distStart, light.distEnd);
        } else {
            renderer->SetLightAttenuation(index, kNoFallOff);
        }
    }
}

bool WorldPointAtPixel(const Matrix4& inverseScreen, float focal, int32_t stored, int32_t base, float depthScale,
                       float parallelOffset, int32_t x, int32_t y, Vec3* world) {
    if (int64_t{stored} <= base) return false;
    const Vec3 pixel{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f,
                     ProjectedDepthOf(stored, base, depthScale, focal, parallelOffset)};
    Vec3 p;
    float w = 0.0f;
    MatTransformPointsW(&pixel, &p, &w, 1, inverseScreen);
    if (w == 0.0f || !std::isfinite(w)) return false;
    *world = Vec3{p.x / w, p.y / w, p.z / w};
    return std::isfinite(world->x) && std::isfinite(world->y) && std::isfinite(world->z);
}

void ApplySceneShadows(Scene* scene, const ImageDescriptor& depth, int32_t base, float depthScale,
                       const Matrix4& screen, Picture* picture) {
    if (!scene || !scene->currentCamera || !picture || !depth.firstRow || depth.depth != 32) return;
    std::vector<const Light*> casters;
    ForEachListed(scene->lights, [&](void* item) {
        const auto* light = static_cast<const Light*>(item);
        if (light->CastsShadows() && light->depthMap) casters.push_back(light);
    });
    if (casters.empty()) return;
    Matrix4 inverse;
    if (MatInvert(4, screen.m, inverse.m) != kMatInvertDone) return;
    const float focal = scene->currentCamera->focalInches;
    const float parallelOffset = screen[14] - kParallelScreenZ;
    const int32_t width = std::min(picture->width, depth.width);
    const int32_t height = std::min(picture->height, depth.height);
    ShadowJitter jitter(true);
    for (int32_t y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const int32_t*>(depth.firstRow + static_cast<ptrdiff_t>(y) * depth.rowStep);
        uint32_t* out = picture->pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(picture->width);
        for (int32_t x = 0; x < width; ++x) {
            if (int64_t{row[x]} <= base) continue;  // nothing drawn
            Vec3 point;
            if (!WorldPointAtPixel(inverse, focal, row[x], base, depthScale, parallelOffset, x, y, &point)) continue;
            float lit = 1.0f;
            for (const Light* light : casters) lit *= light->ShadowAt(point, jitter);
            if (!(lit < 1.0f)) continue;
            lit = std::max(lit, 0.0f);
            uint32_t pixel = out[x] & kOpaque;
            for (int32_t shift = 0; shift < 24; shift += 8) {
                const auto channel = static_cast<float>((out[x] >> shift) & 0xFFu);
                pixel |= static_cast<uint32_t>(channel * lit + 0.5f) << shift;  // both at least 0
            }
            out[x] = pixel;
        }
    }
}

void FillDepthMap(Scene* scene, Light* light, PreviewBuffers* buffers) {
    if (!scene || !light || !light->depthMap) return;
    // The map was made for depthMapSide; the shadow camera maps the picture
    // to the size of now. A pass at another size draws nothing (the depth
    // pass refuses it).
    const int32_t n = light->depthMapSide;
    if (n < kMinDepthMapSize || n > kMaxDepthMapSize || light->depthMapSize != n) return;
    Camera* camera = scene->currentCamera;
    if (!camera) return;
    // Without kept buffers, the renderer lives for this pass.
    PreviewBuffers ownBuffers;
    RenderDevice* context = (buffers ? buffers : &ownBuffers)->DepthDeviceOf(n);
    if (!context) return;
    context->SetRasterFlags(kDepthOnlyFlags);
    context->SetCullOrientation(kFrontFacesOrientation);
    ClearForFrame(context);
    {
        RendererInUse inUse(context);
        DrawSceneActors(scene);
    }
    const ImageDescriptor* depth = context->GetDepthTarget();
    if (!depth || !depth->pixels) return;
    const auto* stored = reinterpret_cast<const int32_t*>(depth->pixels);
    const int32_t base = context->GetDepthBase();
    const float depthScale = context->GetDepthScale();
    const float focal = camera->focalInches;
    if (focal != 0.0f) {
        StoreProjectedDepths(stored, n, base, depthScale, focal, 0.0f, light->depthMap);
        return;
    }
    // Parallel: drawn squeezed around the preview's fixed depth (see
    // kParallelDepthSqueeze), the camera-space depth is m14 plus the
    // squeezed one stretched back.
    const float m14 = light->depthMatrix[14];
    const int64_t count = int64_t{n} * n;
    for (int64_t i = 0; i < count; ++i) {
        const float squeezed = ProjectedDepthOf(stored[i], base, depthScale, 0.0f, -kParallelScreenZ);
        light->depthMap[i] = stored[i] > base ? m14 + squeezed / kParallelDepthSqueeze : 0.0f;
    }
}

int32_t PreviewOwner::SceneNotify(Scene* scene, int32_t message) {
    if (message != kFrameMessage || !GetFiguresState().inDepthPass || !scene)
        return OwnerRelay::SceneNotify(scene, message);
    Camera* camera = scene->currentCamera;
    if (camera && camera->IsDepthModel() && camera->parent && camera->parent->typeCode == kLightCode)
        FillDepthMap(scene, static_cast<Light*>(camera->parent), buffers_);
    return 0;
}

PreviewStatus RenderScenePreview(Scene* scene, const PreviewSettings& settings, Picture* picture,
                                 std::vector<std::string>* unreadMaps, PreviewBuffers* buffers) {
    // Left empty unless the frame is drawn; its storage is drawn over.
    struct EmptyUnlessDrawn {
        Picture* picture;
        bool drawn = false;
        ~EmptyUnlessDrawn() {
            if (drawn) return;
            picture->width = picture->height = 0;
            picture->pixels.clear();
        }
    } result{picture};
    if (settings.width < 1 || settings.height < 1 || settings.width > kPreviewMaxSide ||
        settings.height > kPreviewMaxSide)
        return PreviewStatus::BadSize;
    if (!scene || !scene->movieInfo) return PreviewStatus::NoCamera;
    if (!(settings.frame >= 0.0f) || settings.frame >= static_cast<float>(scene->movieInfo->GetFrameCount()))
        return PreviewStatus::FrameOutside;
    // Without kept buffers, this frame's are freed when it ends.
    PreviewBuffers ownBuffers;
    PreviewBuffers& kept = buffers ? *buffers : ownBuffers;
    kept.BeginFrame(scene);
    struct FrameEnd {
        PreviewBuffers& kept;
        ~FrameEnd() { kept.EndFrame(); }
    };
    const FixedRandomTable fixedTable;
    PreviewOwner relay(scene->owner, &kept);
    const ScopedRestore<EngineOwner*> owner(scene->owner, &relay);
    const ScopedRestore<int32_t> mode(scene->displayMode,
                                      settings.displayMode ? settings.displayMode : scene->displayMode);
    scene->SetViewRect(0, 0, settings.height, settings.width);
    scene->movieInfo->SetCurrentFrame(settings.frame, 0, false);
    scene->UpdateAll();
    if (!scene->currentCamera) return PreviewStatus::NoCamera;
    const SceneMapsLoaded maps(scene, unreadMaps);
    // Before the maps go: the renderers drop what they cached of them.
    const FrameEnd frameEnd{kept};

    if (!GetFiguresState().inDepthPass) {
        ForEachListed(scene->lights, [&](void* item) {
            auto* light = static_cast<Light*>(item);
            if (settings.shadows)
                light->RenderDepthMap();
            else
                light->FreeDepthMap();
        });
    }

    OffscreenWorld* world = kept.WorldOf(settings.width, settings.height);
    if (!world) return PreviewStatus::NoBuffer;
    world->BeginDrawing();
    // However the drawing ends, the kept buffer stops drawing (the port
    // comes back).
    struct DrawingEnds {
        OffscreenWorld* world;
        ~DrawingEnds() {
            while (world->drawingLevel > 0) world->EndDrawing();
        }
    } drawingEnds{world};
    RenderDevice* renderer = RendererOf(*world);
    const uint16_t* bg = GetSceneState().options.bgColor;
    renderer->SetBackgroundColor(bg[0] * kColorScale, bg[1] * kColorScale, bg[2] * kColorScale);
    ClearForFrame(renderer);
    renderer->SetCullOrientation(kFrontFacesOrientation);
    // A kept renderer starts from the lights a fresh one has (a scene
    // without a light that is on keeps them).
    if (renderer->SetLightCount(1)) renderer->ResetLight(0);
    LoadSceneLights(scene, renderer);
    Matrix4 screen;
    DrawSceneActors(scene, &screen);
    world->EndDrawing();
    if (!ReadPicture(*world, settings.width, settings.height, picture)) return PreviewStatus::NoBuffer;
    if (settings.shadows)
        if (const ImageDescriptor* depth = renderer->GetDepthTarget())
            ApplySceneShadows(scene, *depth, renderer->GetDepthBase(), renderer->GetDepthScale(), screen, picture);
    result.drawn = true;
    return PreviewStatus::Ok;
}
