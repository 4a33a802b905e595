// The small Voriz folder and scene of tests/data/scene, copied into the
// scene-file fixture's drive: the Voriz folder over T:\Voriz (the engine
// current folder) and the scenes into T:\Scenes.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/actors/MeshHolders.h"
#include "engine/fileio/GeometryCache.h"
#include "tests/engine/scenefile/SceneFileTestSupport.h"

inline std::string SceneTestDataPath(const std::string& relative) {
    return std::string(VORIZ_TEST_DATA) + "/scene/" + relative;
}

inline std::string ReadTestDataFile(const std::string& relative) {
    std::ifstream in(SceneTestDataPath(relative), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class SceneDataTest : public SceneFileTest {
protected:
    void SetUp() override {
        SceneFileTest::SetUp();
        namespace fs = std::filesystem;
        fs::copy(SceneTestDataPath("Voriz"), folder_.Host("Voriz"),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        folder_.MakeFolder("Scenes");
        GetFileIoState().geometryCache = &cache_;
    }
    void TearDown() override {
        scene_.reset();  // while the cache is installed: meshes it holds are its own
        EXPECT_TRUE(GeometryCacheReferencesMatch("at the test's end")) << "every hand-out was given back";
        GetFileIoState().geometryCache = nullptr;
        SceneFileTest::TearDown();
    }
    // Writes bytes as T:\Scenes\name and reads that file into the scene.
    int32_t ReadScene(const std::string& bytes, const std::string& name = "Scene.pz3") {
        Put("Scenes/" + name, bytes);
        return ReadSceneFile(scene_.get(), nullptr, 0, folder_.Win("Scenes\\" + name).c_str(), 1);
    }

    GeometryCache cache_;
};
