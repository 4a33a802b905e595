// The engine state of the scene-file fuzz targets: every drive letter mapped
// into one scratch folder of this process, the port resource file's string
// lists and localised names loaded once, and per read a fresh universe's
// state (port, scene, actor and file states, a geometry cache and an
// image-map library, the scene reader installed) with T:\Voriz as the engine
// current folder.
#pragma once

#include <memory>
#include <string>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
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

// Every channel's keys rise strictly from a first key at frame 0.
inline void CheckKeyTracks(const Scene& scene) {
    ObjList* all = scene.CollectAllActors();
    for (int32_t i = 1; all && i <= all->Count(); ++i) {
        const auto* actor = static_cast<const Actor*>(static_cast<SceneObject*>(all->GetAt(i)));
        for (int32_t c = 1; actor && actor->channels && c <= actor->channels->Count(); ++c) {
            const auto* channel = static_cast<const Channel*>(static_cast<SceneObject*>(actor->channels->GetAt(c)));
            const KeyTrack* track = channel ? channel->keyTrack : nullptr;
            if (!track) continue;
            Check(track->KeyCount() >= 1 && track->KeyAt(0)->frame == 0);
            for (int32_t k = 1; k < track->KeyCount(); ++k) Check(track->KeyAt(k)->frame > track->KeyAt(k - 1)->frame);
        }
    }
    delete all;
}

}  // namespace fuzz_support
