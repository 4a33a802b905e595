// The preview pass on the sample scene at 640 x 480 (render/preview/ScenePreview.h):
// ms per preview frame without and with shadows (a spot light that casts
// them is added, as the sample's own light casts none; without shadows its
// depth pass is skipped), each drawn with buffers kept across the frames
// (PreviewBuffers) and with buffers made per frame. The references, in the
// same run: the posing of the same frames alone (the frame set,
// Scene::UpdateAll and Scene::Evaluate), and the drawing alone (the frame
// posed and the actors drawn into an offscreen buffer made once, nothing
// read back).
// Each walks frames 0 to 29 over and over.
//
// Counters: "ms/frame", "x posing" and "x drawing" (the preview frame over
// each reference), and "faults/frame", the minor page faults per frame from
// the second frame on (getrusage).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include "bench/BenchFrameLoop.h"
#include "bench/BenchLoadedSample.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Light.h"
#include "engine/math/RandomNumbers.h"
#include "engine/port/ObjList.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "render/context/RenderDevice.h"
#include "render/preview/OffscreenWorld.h"
#include "render/preview/ScenePreview.h"

namespace {

constexpr long kFrames = 30;
constexpr int32_t kShaded = 5;

// The light the scene registered last (the one Scene::CreateSpotLight made).
Light* LastLight(Scene* scene) {
    const int32_t count = scene->lights ? scene->lights->Count() : 0;
    return count > 0 ? static_cast<Light*>(scene->lights->GetAt(count)) : nullptr;
}

// The sample loaded once for the program, with the shadow spot light added.
struct PreviewSample : BenchLoadedSample {
    double posingSeconds = 0.0;   // per frame, of the references
    double drawingSeconds = 0.0;

    PreviewSample() : BenchLoadedSample("voriz-bench-scene-preview-") {
        if (!scene) return;
        SeedRandom(5);
        scene->CreateSpotLight();
        if (auto* spot = LastLight(scene)) {
            const struct {
                const char* name;
                float value;
            } values[] = {{"xtran", 0.5f}, {"ytran", 2.0f}, {"ztran", 1.5f}, {"xrot", -45.0f}, {"yrot", 20.0f}};
            for (const auto& v : values)
                if (Channel* channel = spot->FindChannelByName(v.name)) channel->SetValueAtAllKeys(v.value);
            spot->SetUpdatePending(1);
        }
    }
};

PreviewSample& Sample() {
    static PreviewSample sample;
    return sample;
}

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Runs step(frame) over the frames; "ms/frame" and "faults/frame" from the
// second frame on.
template <class Step>
double RunFrames(benchmark::State& state, Step&& step) {
    long faults = 0;
    const FrameRun run = RunFrameLoop(state, kFrames, step, [&] { faults = MinorFaults(); });
    faults = MinorFaults() - faults;
    state.counters["ms/frame"] = run.perFrame * 1e3;
    if (run.frames > 0)
        state.counters["faults/frame"] = static_cast<double>(faults) / static_cast<double>(run.frames);
    return run.perFrame;
}

void BM_PosingAlone(benchmark::State& state) {
    Scene* scene = Sample().scene;
    if (!scene) {
        state.SkipWithError("no sample");
        return;
    }
    Sample().posingSeconds = RunFrames(state, [&](long frame) {
        scene->movieInfo->SetCurrentFrame(static_cast<float>(frame), 0, false);
        scene->UpdateAll();
        benchmark::DoNotOptimize(scene->Evaluate(nullptr, false, false, false));
    });
}
BENCHMARK(BM_PosingAlone)->Unit(benchmark::kMillisecond);

// What a frame cannot do without: the frame posed and the actors drawn
// through the scene's lights into a buffer made once.
void BM_DrawingAlone(benchmark::State& state) {
    Scene* scene = Sample().scene;
    if (!scene) {
        state.SkipWithError("no sample");
        return;
    }
    OffscreenWorld world;
    world.Create(kPreviewDefaultWidth, kPreviewDefaultHeight, 0, kRequestedDepthRenderer);
    if (!world.HasWorld() || !RendererOf(world)) {
        state.SkipWithError("no buffer");
        return;
    }
    const int32_t mode = scene->displayMode;
    scene->displayMode = kShaded;
    scene->SetViewRect(0, 0, kPreviewDefaultHeight, kPreviewDefaultWidth);
    Sample().drawingSeconds = RunFrames(state, [&](long frame) {
        scene->movieInfo->SetCurrentFrame(static_cast<float>(frame), 0, false);
        scene->UpdateAll();
        world.BeginDrawing();
        RenderDevice* renderer = RendererOf(world);
        renderer->Clear(nullptr);
        LoadSceneLights(scene, renderer);
        DrawSceneActors(scene);
        world.EndDrawing();
    });
    scene->displayMode = mode;
    world.Dispose();
}
BENCHMARK(BM_DrawingAlone)->Unit(benchmark::kMillisecond);

void PreviewFrames(benchmark::State& state, bool shadows, bool keep) {
    Scene* scene = Sample().scene;
    if (!scene) {
        state.SkipWithError("no sample");
        return;
    }
    PreviewSettings settings;
    settings.shadows = shadows;
    settings.displayMode = kShaded;
    Picture picture;
    PreviewBuffers buffers;
    const double perFrame = RunFrames(state, [&](long frame) {
        settings.frame = static_cast<float>(frame);
        if (RenderScenePreview(scene, settings, &picture, nullptr, keep ? &buffers : nullptr) != PreviewStatus::Ok)
            state.SkipWithError("not drawn");
    });
    if (Sample().posingSeconds > 0.0) state.counters["x posing"] = perFrame / Sample().posingSeconds;
    if (Sample().drawingSeconds > 0.0) state.counters["x drawing"] = perFrame / Sample().drawingSeconds;
}

void BM_PreviewFrame(benchmark::State& state) { PreviewFrames(state, false, true); }
BENCHMARK(BM_PreviewFrame)->Unit(benchmark::kMillisecond);

void BM_PreviewFrameMadeAfresh(benchmark::State& state) { PreviewFrames(state, false, false); }
BENCHMARK(BM_PreviewFrameMadeAfresh)->Unit(benchmark::kMillisecond);

void BM_PreviewFrameWithShadows(benchmark::State& state) { PreviewFrames(state, true, true); }
BENCHMARK(BM_PreviewFrameWithShadows)->Unit(benchmark::kMillisecond);

void BM_PreviewFrameWithShadowsMadeAfresh(benchmark::State& state) { PreviewFrames(state, true, false); }
BENCHMARK(BM_PreviewFrameWithShadowsMadeAfresh)->Unit(benchmark::kMillisecond);

}  // namespace
