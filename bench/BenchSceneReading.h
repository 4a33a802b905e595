// Fresh engine states for reading one scene in a benchmark: the scene,
// actor and file states of their own, the scene reader installed and a new
// scene to read into (deleted first when the object goes).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/actors/ActorState.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileIoStateTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "engine/scenefile/SceneReader.h"

class BenchSceneReading {
public:
    BenchSceneReading() {
        InstallSceneFileReader();
        scene = new Scene(nullptr, nullptr);
        GetFileIoState().SceneFileOptions = kReaderOptionsSceneRead;
    }
    ~BenchSceneReading() { delete scene; }
    BenchSceneReading(const BenchSceneReading&) = delete;
    BenchSceneReading& operator=(const BenchSceneReading&) = delete;

private:
    SceneStateScope sceneState_;
    ActorStateScope actorState_;
    FileIoStateScope fileState_;

public:
    Scene* scene = nullptr;
};

// Times ReadSceneFile of the file at winPath into a fresh scene each round
// (the scene's making and teardown untimed); the last read's status.
inline int32_t ReadSceneTimed(benchmark::State& state, const char* winPath) {
    int32_t status = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            const BenchSceneReading reading;
            state.ResumeTiming();
            status = ReadSceneFile(reading.scene, nullptr, 0, winPath, 0);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    return status;
}
