// Fixtures of the material, map-line, figure and chain tests: the
// scene-file fixture with standard names, an image-map library set as the
// engine's, and string table 1029 (list 2029) holding two map paths; the
// figure fixture adds the scene's "UNIVERSE".
#pragma once

#include <memory>
#include <string>

#include "engine/actors/BodyPartActor.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/SceneState.h"
#include "tests/engine/scenefile/SceneFileTestSupport.h"

class MapLibraryTest : public SceneFileTest {
protected:
    void SetUp() override {
        SceneFileTest::SetUp();
        GetFileIoState().SceneFileOptions = kReaderOptionsSceneRead;  // the scene's constructor set 0x21
        PortLists lists = SceneReaderLists();
        lists[2029] = {":Runtime:textures:wood.tif", ":Runtime:textures:grid.tif"};
        UseLists(lists);
        library_ = std::make_unique<ImageMapLibrary>(nullptr);
        GetSceneState().ImageMaps = library_.get();
    }
    void TearDown() override {
        GetSceneState().ImageMaps = nullptr;
        library_.reset();
        SceneFileTest::TearDown();
    }

    StandardNames names_;
    std::unique_ptr<ImageMapLibrary> library_;
};

class FigureFileTest : public MapLibraryTest {
protected:
    void SetUp() override {
        MapLibraryTest::SetUp();
        universe_ = AddUniverseActor<BodyPartActor>(*scene_, "UNIVERSE");
        scene_->rootActor = universe_;
    }
    Actor* Find(const char* name) const { return FindMadeActor(*scene_, name); }

    BodyPartActor* universe_ = nullptr;
};
