// The engine state of the scene-file fuzz targets: every drive letter mapped
// into one scratch folder of this process, the port resource file's string
// lists and localised names loaded once, and per read a fresh universe's
// state (port, scene, actor and file states, a geometry cache and an
// image-map library, the scene reader installed) with T:\Voriz as the engine
// current folder.
#pragma once

#include <memory>
#include <string>

#include "engine/actors/ActorState.h"
#include "engine/fileio/FileIoStateTesting.h"
#include "engine/fileio/GeometryCache.h"
#include "engine/names/LocalizedNames.h"
#include "engine/port/DynArray.h"
#include "engine/port/FileSpec.h"
#include "engine/port/PortStateTesting.h"
#include "engine/port/WritableRoots.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "engine/scenefile/SceneReader.h"
#include "fuzz/FuzzSupport.h"
#include "platform/toolbox/ToolboxStringList.h"
#include "platform/win32/Win32Path.h"

namespace fuzz_support {

// Maps every drive letter to the target's scratch folder and loads the
// string lists and localised names (process-wide). The folder's host path,
// or "" on failure.
inline std::string MapSceneDrives(const char* target) {
    if (!MapScratchFolder(target)) return "";
    const std::string root = Win32DriveRoot('T');
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if (!Win32SetDriveRoot(letter, root.c_str())) return "";
    if (ToolboxSetPortResourceFileAtHostPath(VORIZ_PORT_RESOURCE_FILE) < 0) return "";
    LoadLocalizedNames();
    return root;
}

// One read's universe; T:\Voriz is writable when asked.
class SceneUniverse {
public:
    explicit SceneUniverse(bool writable = false) {
        FileSpec spec;
        char voriz[] = "T:\\Voriz";
        Check(spec.SetFolderFromPath(voriz) == 0);
        SetEngineCurrentFolder(spec.volume, spec.folderId);
        if (writable) PortAddWritableRoot(voriz);
        fileState_.State().geometryCache = cache_.get();
        fileState_.State().SceneFileOptions = kReaderOptionsSceneRead;
        InstallSceneFileReader();
        // The universe's image-map library, which map lines register into.
        sceneState_.State().ImageMaps = maps_.get();
    }
    ~SceneUniverse() {
        sceneState_.State().ImageMaps = nullptr;
        maps_.reset();
        fileState_.State().geometryCache = nullptr;
        cache_.reset();
        OutOfMemoryFlag() = 0;
    }
    SceneUniverse(const SceneUniverse&) = delete;
    SceneUniverse& operator=(const SceneUniverse&) = delete;

private:
    PortStateScope port_;
    SceneStateScope sceneState_;
    ActorStateScope actorState_;
    FileIoStateScope fileState_;
    std::unique_ptr<GeometryCache> cache_ = std::make_unique<GeometryCache>();
    std::unique_ptr<ImageMapLibrary> maps_ = std::make_unique<ImageMapLibrary>(nullptr);
};

}  // namespace fuzz_support
