// The "camera" section of the scene text format.
#include <cstring>
#include <memory>
#include <new>

#include "engine/actors/ActorKinds.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Camera.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/port/DynArray.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeCode.h"
#include "engine/scenefile/ActorSectionReader.h"
#include "engine/scenefile/NestedReader.h"

namespace {

// Stands in for a missing name when the new camera is named. The scene is not searched for it, so
// an unnamed section without a cached object makes a new camera.
constexpr char kCameraWithNoName[] = "camWithNoName";
constexpr double kCameraConventionVersion = 3.8;  // compared in double: a file of 3.8 counts as older
// Also compared in double: 4.009 in single precision is about 4.0089998, so a file of exactly that
// version still has its values rewritten by RepairHither.
constexpr double kHitherRepairVersion = 4.009;
constexpr int32_t kHitherKind = 14;
constexpr float kHitherMax = 1.0e6f;
constexpr float kUnsetHither = 1.1f;
constexpr float kOldHither = 0.0156f;

// The actor-body keywords a camera section accepts, in their order.
constexpr const char* kCameraBodyKeywords[] = {"off",    "on",           "name",         "dynamicsLock",
                                               "hidden", "customMaterial", "addToMenu",  "origin",
                                               "endPoint", "channels",    "parent",       "geomResource",
                                               "includeInDepthCue"};
// Kept apart from the body keywords because "port" and "cameraModel" are registered between the
// two groups.
constexpr const char* kCameraTailKeywords[] = {"displayOrigin", "bend", "storageOffset"};

Camera* NewCamera(Scene* scene, const char* name, int32_t state) {
    auto* camera = static_cast<Camera*>(CreateObjectByType(kCameraCode, scene, scene ? scene->owner : nullptr));
    if (!camera) return nullptr;
    camera->SetUp(state, state);
    camera->SetInternalName(name, 0);
    camera->SetDisplayName(name, 0);
    if (scene) scene->AddActorLast(camera, 1, false);  // the scene keeps what the file makes
    return camera;
}

// Forces the channel's limits to 0 through 1.0e6 for every file version, then rewrites the value
// for files older than 4.009. A single reading decides for all keys: 0 becomes 1.1 and hides the
// channel, while anything else, say 0.5, becomes 0.0156 and leaves it visible.
void RepairHither(Camera* camera) {
    Channel* hither = camera->FindChannelByKind(kHitherKind);
    if (!hither) return;
    hither->SetHidden(false);
    hither->SetMin(0.0f);
    hither->SetMax(kHitherMax);
    hither->flags |= kChannelForceLimits;
    if (static_cast<double>(GetFileIoState().SceneFileVersion) >= kHitherRepairVersion) return;
    float value = 0.0f;
    hither->GetValue(&value);
    if (value == 0.0f) {
        hither->SetValueAtAllKeys(kUnsetHither);
        hither->SetInitValue(kUnsetHither);
        hither->SetHidden(true);
    } else {
        hither->SetValueAtAllKeys(kOldHither);
        hither->SetInitValue(kOldHither);
    }
}

}  // namespace

// Reads up to four numbers and drops them, stopping at the first that is missing. Consuming them
// keeps them from being left for the block reader; the camera itself is not changed.
void* ReadCameraKeywordPort(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    if (!SectionActor(reader)) return nullptr;
    float value = 0.0f;
    for (int i = 0; i < 4 && stream->ReadFloat(&value); ++i) {
    }
    return nullptr;
}

void* ReadCameraKeywordModel(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    Actor* actor = SectionActor(reader);
    if (!actor) return nullptr;
    char token[kSectionTokenBytes];
    // The word is read before the type is checked, so it is consumed even when the actor is not a
    // camera. A word other than the three below leaves the model as it is.
    if (!stream->ReadToken(token, sizeof token) || !IsExactType(actor, kCameraCode)) return nullptr;
    auto* camera = static_cast<Camera*>(actor);
    if (std::strcmp(token, "voriz") == 0) camera->SetModel(1);
    if (std::strcmp(token, "real") == 0) camera->SetModel(2);
    if (std::strcmp(token, "depth") == 0) camera->SetModel(3);
    return nullptr;
}

void* ReadCameraSection(FileStream* stream, KeywordReader* outer, const char*, const char* name, void* cached) {
    const std::unique_ptr<KeywordReader> reader = NewNestedReader(outer);
    if (!reader) return nullptr;
    Scene* scene = reader->scene;
    const bool named = name && name[0] != '\0';
    reader->SetName(named ? name : kCameraWithNoName);
    const int32_t state = static_cast<double>(GetFileIoState().SceneFileVersion) < kCameraConventionVersion
                              ? kCameraChannelsPending
                              : kCameraChannelsDone;

    // Only a camera is taken as the section's object: an actor of another
    // kind with the name gets a new camera beside it.
    SceneObject* found = static_cast<SceneObject*>(cached);
    // The cached object wins over the name search, and only a section with a name of its own is
    // searched for.
    if (!found && named && scene) found = scene->FindActorByName(name);
    Camera* camera = IsExactType(found, kCameraCode) ? static_cast<Camera*>(found) : nullptr;
    if (!camera) camera = NewCamera(scene, reader->name, state);
    if (!camera) {
        // The block has to be consumed even without a camera, or the outer reader would go on
        // inside its braces.
        SkipBlock(stream);
        return nullptr;
    }
    // Written again after NewCamera because a camera that was cached or found in the scene did not
    // get its state from this file's version.
    camera->channelValueState = state;

    reader->SetCurrentObject(static_cast<SceneObject*>(camera));
    for (const char* keyword : kCameraBodyKeywords) reader->AddKeyword(keyword, ActorSectionHandler(keyword), 0);
    reader->AddKeyword("port", ReadCameraKeywordPort, 0);
    reader->AddKeyword("cameraModel", ReadCameraKeywordModel, 0);
    for (const char* keyword : kCameraTailKeywords) reader->AddKeyword(keyword, ActorSectionHandler(keyword), 0);
    // With the scene's settings kept, the camera is still found or made and still goes through
    // RepairHither, but none of its block's lines are applied.
    if (GetFileIoState().KeepSceneSettings)
        SkipBlock(stream);
    else
        reader->ReadBlock(stream);

    // Has to follow the block, since limits and values read from the file would otherwise replace
    // the repaired ones.
    RepairHither(camera);
    if (scene && (GetFileIoState().SceneFileOptions & kOptionParentByActorNames)) {
        if (!scene->FindActorByName(camera->internalName)) scene->AddActorLast(camera, 1, false);
        // UNIVERSE is only the fallback: a parent the camera already has, from the block or from
        // before, stays.
        if (!camera->parent) camera->SetParentByName("UNIVERSE");
        camera->UpdateHierarchy();
    }
    return static_cast<SceneObject*>(camera);
}
