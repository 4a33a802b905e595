// Fixture of the camera and light tests: a scene with a square view, the
// figures state, a recording mesh sink, and helpers for vectors and the
// stock-mesh folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/figures/Camera.h"
#include "engine/figures/FiguresState.h"
#include "engine/figures/Light.h"
#include "engine/port/FileSpec.h"
#include "engine/scene/MeshSink.h"
#include "engine/scene/Scene.h"
#include "tests/engine/math/GeometryTestSupport.h"
#include "engine/channels/Channel.h"
#include "engine/channels/ChannelState.h"
#include "engine/math/MathStateTesting.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ObjectFactory.h"
#include "tests/engine/actors/ActorTestSupport.h"
#include "tests/platform/win32/Win32TestFolder.h"

// Counts the meshes handed to it and answers 5 for each.
class CountingSink : public MeshSink {
public:
    int32_t AddPosedMesh(const char*, const char*, const char*, const char*, const char*, Geometry*, const Vec3*,
                         const Vec3*) override {
        ++meshes;
        return 0;
    }
    int32_t Finish() override { return 0; }
    int32_t meshes = 0;
};

#define EXPECT_VEC3_NEAR(actual, ex, ey, ez, tolerance) \
    do {                                                 \
        const Vec3 v_ = (actual);                        \
        EXPECT_NEAR(v_.x, (ex), (tolerance));            \
        EXPECT_NEAR(v_.y, (ey), (tolerance));            \
        EXPECT_NEAR(v_.z, (ez), (tolerance));            \
    } while (0)

class CameraLightTest : public ActorModelTest {
protected:
    void SetUp() override {
        ActorModelTest::SetUp();
        scene_->SetViewRect(0, 0, 400, 400);
    }
    // A set-up camera of the scene's universe list, of that model, with its
    // transforms brought up to date.
    Camera* NewCamera(const char* name, int32_t model = kCameraModelVoriz) {
        auto* camera = static_cast<Camera*>(NewActor(name, kCameraCode));
        camera->SetUp(kCameraChannelsDone, kCameraChannelsDone);
        camera->SetModel(model);
        camera->Actor::UpdateHierarchy();
        return camera;
    }
    Light* NewLight(const char* name) {
        auto* light = static_cast<Light*>(NewActor(name, kLightCode));
        scene_->RegisterLight(light);
        return light;
    }

    FiguresStateScope figuresState_;
};

// A Voriz folder "Voriz" in a test folder, made the engine current folder.
class VorizFolder {
public:
    VorizFolder() {
        folder_.MakeFolder("Voriz");
        FileSpec spec;
        std::string path = folder_.Win("Voriz");
        path_ = path;
        spec.SetFolderFromPath(path.data());
        SetEngineCurrentFolder(spec.volume, spec.folderId);
    }
    ~VorizFolder() { SetEngineCurrentFolder(0, 0); }
    // Writes a file under the Voriz folder ('/' separators).
    void Add(const std::string& relative, const std::string& contents) const {
        folder_.MakeFile("Voriz/" + relative, contents);
    }
    // The folder's Windows path.
    const std::string& Win() const { return path_; }

private:
    Win32TestFolder folder_;
    std::string path_;
};
