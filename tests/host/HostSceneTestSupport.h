// Support of the host-side scene tests: a started universe on a temporary
// Voriz folder (T:\Voriz), scenes built in code with meshes, and a mesh sink
// that records what it is handed.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Props.h"
#include "engine/math/Geometry.h"
#include "engine/port/DualPathSpec.h"
#include "engine/scene/MeshSink.h"
#include "engine/scene/Scene.h"
#include "host/ObjectEnumeration.h"
#include "host/VorizUniverse.h"
#include "tests/engine/port/PortPlatformFixture.h"
#include "tests/engine/scene/SceneBuilders.h"
#include "tests/platform/win32/Win32TestFolder.h"

// Gives the actor a mesh of one polygon over count new vertices (count from
// 3), starting at x.
inline void GiveMesh(Actor* actor, int32_t count = 3, float x = 0.0f) {
    Geometry* mesh = NewGeometry(32);
    std::vector<Vec3> corners;
    for (int32_t i = 0; i < count; ++i)
        corners.push_back(Vec3{x + static_cast<float>(i), static_cast<float>(i % 2), 0.0f});
    ASSERT_EQ(AddPolygonWithVertices(mesh, corners.data(), 0, count, 0, nullptr), 1);
    ASSERT_EQ(actor->SetGeometry(mesh, nullptr, false), 0);  // the actor owns it
}

// One posed mesh as the sink saw it.
struct PosedMeshRecord {
    std::string internalName;
    std::string parentName;
    std::string figureName;
    int32_t vertexCount = 0;
    std::vector<Vec3> vertices;
    uint32_t id = 0;  // of the three names, as the mesh collector computes it
};

class RecordingMeshSink : public MeshSink {
public:
    int32_t AddPosedMesh(const char* internalName, const char*, const char* parentInternalName, const char*,
                         const char* figureName, Geometry* mesh, const Vec3*, const Vec3*) override {
        PosedMeshRecord r;
        r.internalName = internalName ? internalName : "";
        r.parentName = parentInternalName ? parentInternalName : "";
        r.figureName = figureName ? figureName : "";
        r.vertexCount = mesh ? mesh->vertexCount : 0;
        if (mesh && mesh->vertices) r.vertices.assign(mesh->vertices, mesh->vertices + mesh->vertexCount);
        r.id = ComputeObjectId(internalName, parentInternalName, figureName);
        meshes.push_back(r);
        return status;
    }
    int32_t Finish() override { return 0; }

    const PosedMeshRecord* Find(const std::string& name) const {
        for (const PosedMeshRecord& r : meshes)
            if (r.internalName == name) return &r;
        return nullptr;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const PosedMeshRecord& r : meshes) names.push_back(r.internalName);
        return names;
    }

    std::vector<PosedMeshRecord> meshes;
    int32_t status = 0;
};

// The scene of the enumeration tests, built in the scene state in use:
//
// UNIVERSE
//   ball (prop, mesh)
//   BODY (root of figure "Boxer", no mesh) -> hip -> chest -> head
//     head's child hat: a prop kept at universe level (no figure)
//     chest's child badge: a prop of the figure
//   cam (camera) -> lens (prop)
//   lite (light) -> bulb (prop)
struct EnumerationScene {
    Scene* scene = new Scene(nullptr, nullptr);  // handed to an interface
    Actor* universe;
    Prop *ball, *hat, *badge, *lens, *bulb;
    Figure* figure;
    BodyPartActor *body, *hip, *chest, *head;
    Camera* cam;
    Light* lite;

    EnumerationScene() {
        universe = AddUniverseActor<BodyPartActor>(*scene, "UNIVERSE");
        scene->rootActor = universe;
        ball = AddUniverseActor(*scene, "ball", "Ball");
        ball->SetParent(universe, 0, 0, 0, nullptr, 0, 0);
        figure = AddFigure(*scene, "Boxer");
        body = AddPart(figure, "BODY");
        hip = AddPart(figure, "hip", "Hip");
        chest = AddPart(figure, "chest");
        head = AddPart(figure, "head");
        body->SetParent(universe, 0, 0, 0, nullptr, 0, 0);
        hip->SetParent(body, 0, 0, 0, nullptr, 0, 0);
        chest->SetParent(hip, 0, 0, 0, nullptr, 0, 0);
        head->SetParent(chest, 0, 0, 0, nullptr, 0, 0);
        hat = AddUniverseActor(*scene, "hat");
        hat->SetParent(head, 0, 0, 0, nullptr, 0, 0);
        hat->figure = nullptr;
        badge = Named(new Prop(kPropCode, scene, nullptr), "badge");
        figure->AddActor(badge);
        badge->SetParent(chest, 0, 0, 0, nullptr, 0, 0);
        cam = AddUniverseActor<Camera>(*scene, "cam");
        cam->SetParent(universe, 0, 0, 0, nullptr, 0, 0);
        lens = AddUniverseActor(*scene, "lens");
        lens->SetParent(cam, 0, 0, 0, nullptr, 0, 0);
        lite = AddUniverseActor<Light>(*scene, "lite");
        lite->SetParent(universe, 0, 0, 0, nullptr, 0, 0);
        bulb = AddUniverseActor(*scene, "bulb");
        bulb->SetParent(lite, 0, 0, 0, nullptr, 0, 0);
        GiveMesh(ball, 6);
        GiveMesh(hip, 4);
        GiveMesh(chest, 5);
        GiveMesh(head, 3);
        GiveMesh(hat, 3);
        GiveMesh(badge, 3);
        GiveMesh(lens, 3);
        GiveMesh(bulb, 3);
    }
};

// A started universe on T:\Voriz (a temporary folder), made by each test.
class HostUniverseTest : public PortPlatformTest {
protected:
    void SetUp() override {
        PortPlatformTest::SetUp();
        folder_ = std::make_unique<Win32TestFolder>();
        ToolboxSetPortResourceFolder(PortResourceFolder().c_str());
        folder_->MakeFolder("Voriz");
        std::strcpy(block_.winPath, "T:\\Voriz");
    }
    void TearDown() override {
        universes_.clear();
        folder_.reset();
        PortPlatformTest::TearDown();
    }
    // A new started universe, current; the fixture deletes it.
    VorizUniverse* StartUniverse(const char* folder = "T:\\Voriz") {
        DualPathSpec block;
        std::strcpy(block.winPath, folder);
        universes_.push_back(std::make_unique<VorizUniverse>(block));
        EXPECT_EQ(universes_.back()->Start(), 0);
        return universes_.back().get();
    }

    std::unique_ptr<Win32TestFolder> folder_;
    DualPathSpec block_;
    std::vector<std::unique_ptr<VorizUniverse>> universes_;
};

#ifdef VORIZ_SAMPLE_DATA
#include "engine/math/MathStateTesting.h"
#include "host/LoadedSceneCache.h"
#include "host/VorizSceneInterface.h"
#include "platform/host/HostProgram.h"
#include "platform/host/HostTesting.h"
#include "tests/host/ScriptedHostUi.h"

// Copies the sample Voriz folder as Voriz (reading writes geometry-cache
// companions beside the OBJ files) and the sample scene as Wave.pz3 into
// folder.
inline void CopySample(const Win32TestFolder& folder) {
    const std::filesystem::path sample(VORIZ_SAMPLE_DATA);
    std::filesystem::remove_all(folder.Host("Voriz"));
    std::filesystem::copy(sample / "Voriz", folder.Host("Voriz"), std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(sample / "Wave.pz3", folder.Host("Wave.pz3"));
}

// The sample scene, loaded through a cache: a copy of the sample Voriz
// folder as T:\Voriz (reading writes geometry-cache companions beside the
// OBJ files) and the scene as T:\Wave.pz3.
class SampleSceneTest : public HostUniverseTest {
protected:
    void SetUp() override {
        HostUniverseTest::SetUp();
        CopySample(*folder_);
        cache_ = std::make_unique<LoadedSceneCache>();
        ASSERT_EQ(cache_->StartUniverse(GFile("T:\\Voriz")), 0);
        ASSERT_EQ(cache_->Load("T:\\Wave.pz3", &scene_), 0);
    }
    void TearDown() override {
        if (scene_) cache_->Release(scene_);
        cache_.reset();
        HostUniverseTest::TearDown();
    }

    MathStateScope math_;  // the sine table of the rotations
    std::unique_ptr<LoadedSceneCache> cache_;
    VorizSceneInterface* scene_ = nullptr;
};

// The module's side over a copy of the sample (T:\Voriz and T:\Wave.pz3,
// drive T: mapped for the host too): the host's state reset, a scripted user
// interface installed, the module's resources linked in and the process-wide
// cache's universe started; all of it undone after the test.
class LinkedSampleTest : public HostUniverseTest {
protected:
    void SetUp() override {
        HostUniverseTest::SetUp();
        CopySample(*folder_);
        HostResetStateForTesting();
        HostInstallUi(&ui_);
        HostSetDriveRoot('T', folder_->Host().c_str());
        module_ = std::make_unique<LinkedModuleResources>();
        ASSERT_NE(module_->instance(), nullptr);
        ASSERT_EQ(TheLoadedSceneCache().StartUniverse(GFile("T:\\Voriz")), 0);
    }
    void TearDown() override {
        LoadedSceneCache& cache = TheLoadedSceneCache();
        delete cache.universe;
        cache.universe = nullptr;
        module_.reset();
        HostSetDriveRoot('T', nullptr);
        HostInstallUi(nullptr);
        HostResetStateForTesting();
        HostUniverseTest::TearDown();
    }

    MathStateScope math_;  // the sine table of the rotations
    ScriptedHostUi ui_;
    std::unique_ptr<LinkedModuleResources> module_;
};
#endif
