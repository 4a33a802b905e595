// A host time change on the sample's live mesh (Voriz::KimbrelMesh bound to
// a copy of the sample scene, built at frame 0, its Voriz-frame track keyed
// 0 -> 0 and 29 -> 29): the mesh's go_to_frame moves the track, which
// applies its value (a vertex update, the normals freed, the bounding box
// and the display lists). Its reference, in the same run: the mesh
// builder's UpdateVertices alone on the same mesh at the same frames.
// Both walk the frames 0 to 29 over and over.
//
// Counters: "us/frame", "x update" (the time change over the update alone),
// "allocs/frame", the heap allocations of a frame after the first (the
// scene's posing makes some of its own every frame, in both rows), and
// "added allocs/frame", those of the time change beyond the update's
// (expected 0: the track, the normals, the box and the lists allocate
// nothing).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>

#include "bench/BenchCountingHeap.h"
#include "bench/BenchFrameLoop.h"
#include "host/KimbrelMesh.h"
#include "host/LoadedSceneCache.h"
#include "platform/host/CWinApp.h"
#include "platform/host/HostProgram.h"
#include "platform/toolbox/ToolboxStartup.h"
#include "platform/win32/Win32Path.h"

namespace {

namespace fs = std::filesystem;

constexpr long kFrames = 30;

// The sample copied into a scratch folder mapped as drive T:, the live mesh
// bound to it and built; made once for the program.
struct LiveSample {
    fs::path root;
    std::unique_ptr<Voriz::KimbrelMesh> mesh;
    double updateSeconds = 0.0;  // per frame, of the reference
    double updateAllocations = 0.0;  // per frame, of the reference

    LiveSample() {
        std::error_code ec;
        root = fs::temp_directory_path(ec) / ("voriz-bench-live-mesh-" + std::to_string(::getpid()));
        fs::remove_all(root, ec);
        fs::create_directories(root, ec);
        fs::copy(VORIZ_SAMPLE_DATA "/Voriz", root / "Voriz", fs::copy_options::recursive, ec);
        fs::copy_file(VORIZ_SAMPLE_DATA "/Wave.pz3", root / "Wave.pz3", ec);
        Win32SetDriveRoot('T', root.string().c_str());
        HostSetDriveRoot('T', root.string().c_str());
        ToolboxSetPortResourceFolder(fs::path(VORIZ_PORT_RESOURCE_FILE).parent_path().string().c_str());
        AfxGetApp()->WriteProfileString(kVorizProfileSection, kVorizPathKey, "T:\\Voriz\\Voriz.exe");
        mesh = std::make_unique<Voriz::KimbrelMesh>();
        if (!mesh->SetFile("T:\\Wave.pz3", true) || !mesh->Rebuild(0.0f, true)) {
            std::fprintf(stderr, "the sample cannot be built: %s\n", mesh->errorText.str);
            mesh.reset();
            return;
        }
        mesh->vorizTrack.add_key(0.0);
        mesh->vorizFrame = static_cast<float>(kFrames - 1);
        mesh->vorizTrack.add_key(static_cast<double>(kFrames - 1));
    }
    ~LiveSample() {
        mesh.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    LiveSample(const LiveSample&) = delete;
    LiveSample& operator=(const LiveSample&) = delete;
};

LiveSample& Sample() {
    static LiveSample sample;
    return sample;
}

// Runs step(frame) over the frames; sets the counters from the second
// frame on.
template <class Step>
double RunFrames(benchmark::State& state, Step&& step) {
    int64_t before = 0;
    const FrameRun run = RunFrameLoop(state, kFrames, step, [&] { before = g_allocations.load(); });
    state.counters["us/frame"] = run.perFrame * 1e6;
    state.counters["allocs/frame"] =
        run.frames ? static_cast<double>(g_allocations.load() - before) / static_cast<double>(run.frames) : 0.0;
    return run.perFrame;
}

void BM_UpdateVerticesAlone(benchmark::State& state) {
    Voriz::KimbrelMesh* mesh = Sample().mesh.get();
    if (!mesh) {
        state.SkipWithError("no sample");
        return;
    }
    Sample().updateSeconds = RunFrames(state, [&](long frame) {
        if (!mesh->UpdateVertices(static_cast<float>(frame), mesh)) state.SkipWithError(mesh->errorText.str);
    });
    Sample().updateAllocations = state.counters["allocs/frame"];
}
BENCHMARK(BM_UpdateVerticesAlone);

void BM_HostTimeChange(benchmark::State& state) {
    Voriz::KimbrelMesh* mesh = Sample().mesh.get();
    if (!mesh) {
        state.SkipWithError("no sample");
        return;
    }
    const double perFrame = RunFrames(state, [&](long frame) {
        mesh->go_to_frame(frame, GAnimationTrack::FirstField);
        if (mesh->vorizFrame != static_cast<float>(frame)) state.SkipWithError("the track did not apply");
    });
    if (Sample().updateSeconds > 0.0) {
        state.counters["x update"] = perFrame / Sample().updateSeconds;
        state.counters["added allocs/frame"] = state.counters["allocs/frame"] - Sample().updateAllocations;
    }
}
BENCHMARK(BM_HostTimeChange);

}  // namespace
