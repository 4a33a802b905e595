// Fresh engine states for reading one scene in a benchmark: the scene,
// actor and file states of their own, the scene reader installed and a new
// scene to read into (deleted first when the object goes).
#pragma once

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
