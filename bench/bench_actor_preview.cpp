// Actor::DrawPreview per frame: an 80-actor figure of 100,000 triangles
// (each actor a sphere of 625 quads, which the preview fans into two
// triangles each) in SHADED into a 640 x 480 32-bit frame with a depth
// buffer, without and with the ground shadow; against, in the same run,
// the draw-pipelines benchmark's 100,000-triangle sphere drawn straight
// through the render context (Gouraud). The difference is the cost of the
// preview's logic: materials, per-polygon hand-over and the fans. Times
// are ms per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/BenchSphereFrame.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorPreview.h"
#include "engine/figures/Camera.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/math/WorkingCopy.h"
#include "engine/port/DynArray.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

constexpr int32_t kFrameWidth = 640, kFrameHeight = 480;
constexpr int32_t kColumns = 10, kRows = 8;  // 80 actors
constexpr int32_t kRings = 25;               // 25 x 25 quads an actor
constexpr float kRadius = 0.22f, kSpacing = 0.5f, kDepth = -4.0f, kLens = 500.0f;

// A sphere of kRings x kRings quads about centre.
Geometry* QuadSphere(const Vec3& centre) {
    Geometry* g = NewDefaultGeometry();
    constexpr int32_t side = kRings + 1;
    DynArray::Free(g->vertices);
    g->vertices = DynArray::CreateOf<Vec3>(side * side, 0);
    g->vertexCount = side * side;
    constexpr double kPi = 3.14159265358979323846;
    for (int32_t i = 0; i < side; ++i)
        for (int32_t j = 0; j < side; ++j) {
            const double polar = kPi * i / kRings, around = 2.0 * kPi * j / kRings;
            g->vertices[i * side + j] = Vec3{centre.x + kRadius * static_cast<float>(std::sin(polar) * std::cos(around)),
                                             centre.y + kRadius * static_cast<float>(std::cos(polar)),
                                             centre.z + kRadius * static_cast<float>(std::sin(polar) * std::sin(around))};
        }
    for (int32_t i = 0; i < kRings; ++i)
        for (int32_t j = 0; j < kRings; ++j) {
            const int32_t a = i * side + j, b = a + side;
            const int32_t corners[4] = {a, a + 1, b + 1, b};
            AddGeometryPolygon(g, corners, 4, nullptr, 0, kPolygonFaceOutline, nullptr, 0, nullptr, 0);
        }
    return g;
}

struct PreviewScene {
    PreviewScene() {
        scene = new Scene(nullptr, nullptr);
        auto* camera = static_cast<Camera*>(CreateObjectByType(kCameraCode, scene, nullptr));
        scene->actors->Append(camera);
        scene->currentCamera = camera;
        MatIdentity(camera->vertexWorldMatrix);
        // The eye at the origin looking along -z: X = -k x + cx z, Y = k y + cy z, W = z.
        MatIdentity(scene->matrices[0]);
        scene->matrices[1] = Matrix4{{-kLens, 0, 0, 0, 0, kLens, 0, 0, kFrameWidth / 2.0f, kFrameHeight / 2.0f, 1, 1,
                                      0, 0, -1, 0}};
        for (int32_t r = 0; r < kRows; ++r)
            for (int32_t c = 0; c < kColumns; ++c) {
                auto* a = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, scene, nullptr));
                scene->actors->Append(a);
                a->displayMode = kModeShaded;
                a->flags |= kActorCustomMaterial | kActorCastsShadow;
                const Vec3 centre{(static_cast<float>(c) - (kColumns - 1) / 2.0f) * kSpacing,
                                  (static_cast<float>(r) - (kRows - 1) / 2.0f) * kSpacing, kDepth};
                a->geometry = QuadSphere(centre);
                MaterialRecord* m = CreateMaterialRecord();
                m->KdColor[0] = 0.3f + 0.05f * static_cast<float>(c);
                a->materials = m;
                const int32_t entry = FindOrAddGeometryMaterial(a->geometry, "skin");
                a->geometry->materials[entry].record = m;
                a->meshCopy = BuildGeometryWorkingCopy(a->geometry);
                actors.push_back(a);
                triangles += 2 * a->geometry->polygonCount;
            }
    }
    ~PreviewScene() { delete scene; }
    Scene* scene = nullptr;
    std::vector<Actor*> actors;
    int64_t triangles = 0;
};

void PreviewFrames(benchmark::State& state, bool shadows) {
    PreviewScene preview;
    RenderContext* context = new RenderContext;
    DibImage* image = new DibImage(kFrameWidth, kFrameHeight, 32, 1, 0);
    if (!image->valid || !context->SetColorTarget(&image->descriptor) || !context->CreateDepthBuffer()) {
        state.SkipWithError("no frame");
    } else {
        SceneState& sceneState = GetSceneState();
        sceneState.GlobalRenderer = context;
        sceneState.options.groundShadows = shadows ? 1 : 0;
        const float light[3] = {-0.48f, 0.64f, 0.6f};
        context->SetLightDirection(0, light);
        for (auto _ : state) {
            context->Clear(nullptr);
            for (Actor* a : preview.actors) a->DrawPreview(a->geometry, a->meshCopy, 0);
            benchmark::ClobberMemory();
        }
        uint8_t centre[4], corner[4];
        // The centre of the sphere at (0.25, 0.25): (125 x + 320, 240 - 125 y).
        image->GetPixel(351, 209, centre);
        image->GetPixel(0, 0, corner);
        if (std::memcmp(centre, corner, 3) == 0) state.SkipWithError("nothing drawn");
        sceneState.GlobalRenderer = nullptr;
    }
    state.counters["triangles"] = static_cast<double>(preview.triangles);
    delete image;
    context->Release();
}

void PreviewShaded80Actors(benchmark::State& state) { PreviewFrames(state, false); }
void PreviewShaded80ActorsWithGroundShadow(benchmark::State& state) { PreviewFrames(state, true); }
BENCHMARK(PreviewShaded80Actors)->Unit(benchmark::kMillisecond);
BENCHMARK(PreviewShaded80ActorsWithGroundShadow)->Unit(benchmark::kMillisecond);

// The reference of the same run: the pipelines benchmark's sphere.
void PipelinesSphereGouraud(benchmark::State& state) { bench_sphere::DrawFrame(state, 0); }
BENCHMARK(PipelinesSphereGouraud)->Unit(benchmark::kMillisecond);

}  // namespace
