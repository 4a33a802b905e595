// Fixture of the scene-file library tests: the scene-text fixture (T:\Voriz
// as the engine current and writable folder, controlled string lists, a
// recording message sink) with fresh scene-model state, the scene-file
// reader installed and a scene with a recording owner.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorState.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/GeometryCache.h"
#include "engine/math/MathStateTesting.h"
#include "engine/port/FileSpec.h"
#include "engine/scene/MeshSink.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "engine/scenefile/SceneReader.h"
#include "base/ResourceFork.h"
#include "tests/engine/fileio/SceneTextTestSupport.h"
#include "tests/engine/scene/SceneBuilders.h"
#include "tests/engine/scene/SceneTestSupport.h"

// Lists the scene reader names: old resource paths (2032) and their library
// paths (2052), the universe file (2032 entry 44).
inline PortLists SceneReaderLists() {
    std::vector<std::string> oldPaths(44);
    oldPaths[3] = "Runtime\\Old\\fig";
    oldPaths[4] = "Runtime\\Figures\\man";
    oldPaths[43] = ":Runtime:Universe.pz3";
    std::vector<std::string> libraryPaths(9);
    libraryPaths[3] = ":Runtime:Libraries:fig";
    libraryPaths[4] = "x";
    libraryPaths[8] = ":Runtime:Libraries:default";
    return {{2032, oldPaths}, {2052, libraryPaths}};
}

// The host's frame step (the frame, then the whole scene brought to it),
// evaluated; the emitting pass hands every posed mesh to sink.
inline void PoseSceneInto(Scene* scene, float frame, MeshSink* sink) {
    scene->movieInfo->SetCurrentFrame(frame, 0, true);
    scene->UpdateAll();
    EXPECT_EQ(scene->Evaluate(nullptr, false, false, false), 0);
    scene->meshSink = sink;
    EXPECT_EQ(scene->EmitPosedMeshes(false), 0);
    scene->meshSink = nullptr;
}

// An actor a read made: the scene's actor of that name, else the last one
// of that internal name among the objects the scene holds unlisted (a
// section lists its object nowhere; doc lines and figure blocks do).
inline Actor* FindMadeActor(const Scene& scene, const char* name) {
    if (Actor* listed = scene.FindActorByName(name)) return listed;
    for (int32_t i = scene.unlisted.Count(); i >= 1; --i) {
        Actor* made = scene.unlisted.At(i);
        if (made && std::strcmp(made->internalName, name) == 0) return made;
    }
    return nullptr;
}

// A doc block whose "addActor" lines add the named actors at universe
// level, as a scene file lists every universe-level actor it holds.
inline std::string DocBlock(std::initializer_list<const char*> names) {
    std::string text = "doc\n{\n";
    for (const char* name : names) text += std::string("addActor ") + name + "\n";
    return text + "}\n";
}

// Walks from the engine current folder through the folders names gives, one
// at a time (each name shorter than a catalogue name's 255), so that a
// folder whose whole path is longer than that can be named by its id:
// *reached is the last. The current folder is left as it was. False when a
// step fails.
inline bool WalkToFolder(std::initializer_list<std::string> names, FileSpec* reached) {
    int16_t volume = 0;
    int32_t folder = 0;
    GetEngineCurrentFolder(&volume, &folder);
    bool walked = true;
    for (const std::string& name : names) {
        std::string step = name;
        if (reached->SetFolderFromPath(step.data()) != 0) {
            walked = false;
            break;
        }
        SetEngineCurrentFolder(reached->volume, reached->folderId);
    }
    SetEngineCurrentFolder(volume, folder);
    return walked;
}

class SceneFileTest : public SceneTextTest {
protected:
    void SetUp() override {
        SceneTextTest::SetUp();
        UseLists(SceneReaderLists());
        InstallSceneFileReader();
        GetFileIoState().SceneFileOptions = kReaderOptionsSceneRead;
        scene_ = std::make_unique<Scene>(nullptr, &owner_);
    }
    void TearDown() override {
        scene_.reset();
        OutOfMemoryFlag() = 0;
        SceneTextTest::TearDown();
    }
    // Reads text (written as Voriz/name) into the scene; the result.
    int32_t ReadText(const std::string& text, const std::string& name = "scene.pz3") {
        PutVoriz(name, text);
        return ReadSceneFile(scene_.get(), (":" + name).c_str(), 0, nullptr, 1);
    }

    // Writes an empty resource file at Voriz/relative.
    void PutResourceFile(const std::string& relative) {
        std::vector<uint8_t> bytes;
        ASSERT_EQ(SerializeResourceFork(ResourceFork(), bytes), ResourceForkStatus::Ok);
        PutVoriz(relative, std::string(bytes.begin(), bytes.end()));
    }

    SceneStateScope sceneState_;
    ActorStateScope actorState_;
    MathStateScope mathState_;  // the sine table of the rotations
    RecordingOwner owner_;
    std::unique_ptr<Scene> scene_;
};

// A geometry cache current for the rest of a test whose scene outlives it:
// when it goes, the scene's actors let go of the meshes it holds (props
// naming one OBJ file share its mesh), which it frees.
class ScopedGeometryCache {
public:
    explicit ScopedGeometryCache(std::unique_ptr<Scene>& scene) : scene_(scene) {
        GetFileIoState().geometryCache = &cache_;
    }
    ~ScopedGeometryCache() {
        for (int32_t i = 1; scene_ && scene_->actors && i <= scene_->actors->Count(); ++i) {
            auto* actor = static_cast<Actor*>(scene_->actors->GetAt(i));
            if (actor && cache_.HoldsGeometry(actor->geometry)) actor->geometry = nullptr;
        }
        GetFileIoState().geometryCache = nullptr;
    }
    ScopedGeometryCache(const ScopedGeometryCache&) = delete;
    ScopedGeometryCache& operator=(const ScopedGeometryCache&) = delete;
    GeometryCache& cache() { return cache_; }

private:
    GeometryCache cache_;
    std::unique_ptr<Scene>& scene_;
};
