/*
 * Writes props, cameras and lights to library files in the scene text format and reads camera and
 * light files back onto a scene. The exported functions build a path, set SceneFileOptions and
 * WriteFailedFlag in the shared file state, and then hand a content callback to
 * WriteLibraryTextFile or a path to ReadSceneFile. Those two fields are how choices and failures
 * travel between the steps, so they must be set before any section is written. The prop writer
 * also works through flags on the actors themselves: inclusion and smartParent decide what is
 * written and under which parent. A guard object returns the options to idle when an exported
 * reader or writer ends.
 */
#include "engine/figures/ObjectLibraryFiles.h"

#include <cstring>
#include <memory>

#include "base/ResourceFork.h"
#include "base/ScopedRestore.h"
#include "engine/actors/ActorKinds.h"
#include "engine/actors/ActorSectionWriter.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/channels/DeformerPropChannels.h"
#include "engine/figures/Camera.h"
#include "engine/figures/DeformerProps.h"
#include "engine/figures/Figure.h"
#include "engine/figures/FigureLibraryFiles.h"
#include "engine/figures/FigureWriter.h"
#include "engine/figures/Light.h"
#include "engine/figures/Prop.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/port/IndexedString.h"
#include "engine/port/MessageSink.h"
#include "engine/port/ObjList.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ReadSceneFile.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

// Tested by the camera writer, which emits the clear-keys line when this bit is absent.
// kCameraWriteOptions is 0x25, which does not contain 0x10, so camera files get that line.
constexpr uint32_t kOptionCurrentPose = 0x10;

// Declared first in each exported reader and writer, so that early returns and refusals also leave
// the options idle.
struct IdleOptionsOnExit {
    ~IdleOptionsOnExit() { GetFileIoState().SceneFileOptions = kReaderOptionsIdle; }
};

bool IsHelperProp(const Actor* actor) {
    return actor->IsKind(kDeformerPropFamily) || actor->GetTypeCode() == kBasePropCode ||
           actor->IsKind(kZonePropFamily);
}

// Null marks a type the prop writer does not handle, and WritePropLibraryFile turns it into a
// refusal before it changes any actor.
const char* PropExtension(uint32_t fileType) {
    switch (fileType) {
        case MakeFourCharCode("pp2T"): return "pp2";
        case MakeFourCharCode("pp2Z"): return "ppz";
        case MakeFourCharCode("hr2T"): return "hr2";
        case MakeFourCharCode("hr2Z"): return "hrz";
        default: return nullptr;
    }
}

bool IsHairType(uint32_t fileType) {
    return fileType == MakeFourCharCode("hr2T") || fileType == MakeFourCharCode("hr2Z");
}

bool Included(const Actor* actor) { return actor && (actor->flags & kActorIncluded) != 0; }

// The name itself, or root + folder + ":" + name when a folder is given.
bool CameraOrLightPath(int16_t rootEntry, const char* name, const char* folder, bool rawPath, char* out,
                       int32_t capacity) {
    // For a raw path the root stays empty and the folder is dropped, so the name alone forms the
    // path.
    char root[kIndexedStringBytes] = "";
    if (!rawPath) GetIndexedString(root, kLibraryRootList, rootEntry);
    return JoinLibraryPath(root, rawPath ? nullptr : folder, name, out, capacity);
}

int32_t FrameCount() {
    MovieInfo* movie = CurrentMovieInfo();
    return movie ? movie->GetFrameCount() : 1;
}

// The movie scene's frame range as the write range, in a movie of more than
// one frame unless keep; false when the scene refuses it.
bool TakeMovieRange(bool keep) {
    // FrameCount answers 1 when there is no current movie, so past this test the movie pointer can
    // be used without a null check.
    if (keep || FrameCount() <= 1) return true;
    MovieInfo* movie = CurrentMovieInfo();
    int32_t first = 0, last = 0;
    // GetFrameRange reports success as 0. The shared range is stored only after that, so a refusal
    // leaves the earlier values in place.
    if (!movie->scene || movie->scene->GetFrameRange(&first, &last) != 0) return false;
    FileIoState& io = GetFileIoState();
    io.WriteFrameFirst = first;
    io.WriteFrameLast = last;
    return true;
}

// The arrays of 5 hold four letters and the terminator, so a code of another length does not
// compile.
uint32_t CompressedOr(const char (&plain)[5], const char (&compressed)[5]) {
    return GetCompressOutput() ? MakeFourCharCode(compressed) : MakeFourCharCode(plain);
}

// A section through the given writer; a failure sets the write-error byte.
void WriteSection(Actor* actor, FileStream* stream, int32_t (*writer)(Actor*, FileStream*)) {
    // The flag is only ever raised here. One failed section therefore marks the whole file, and
    // each exported writer clears the flag before it starts.
    if (writer(actor, stream) == -1 || stream->HasWriteError()) GetFileIoState().WriteFailedFlag = 1;
}

// Gives the member function Write the plain function shape that WriteSection takes.
int32_t OwnWrite(Actor* actor, FileStream* stream) { return actor->Write(stream); }

void KeyAllChannels(Actor* actor) {
    ForEachChannelIn(actor->channels, [](Channel* channel) { channel->KeyCurrentFrame(); });
}

// Per universe actor of the camera reader: a camera's channels are keyed.
void KeyCameraChannels(Actor* actor) {
    if (actor && actor->GetTypeCode() == kCameraCode) KeyAllChannels(actor);
}

// Per universe actor of the camera writer: a camera's section, unless only
// the scene's current camera is written and this is another actor.
void WriteCameraSectionCallback(Actor* actor, FileStream* stream) {
    if (!actor) return;
    const Scene* scene = actor->scene;
    // With the current-only option a scene without a current camera writes no camera section,
    // since no actor here equals null.
    if ((GetFileIoState().SceneFileOptions & kCurrentCameraOnlyOption) && (!scene || actor != scene->currentCamera))
        return;
    if (actor->GetTypeCode() == kCameraCode) WriteSection(actor, stream, OwnWrite);
}

// Every channel of the scene tagged, every actor excluded.
void TagChannelsExcludeActors(const Scene* scene) {
    // The unique_ptr owns the collected list and releases it at the end. Clearing inclusion
    // everywhere first is what lets WritePropContent then include the current prop alone.
    std::unique_ptr<ObjList> all(scene->CollectAllActors());
    for (int32_t i = 1; all && i <= all->Count(); ++i) {
        Actor* actor = ActorInList(all.get(), i);
        if (!actor) continue;
        actor->SetIncluded(false);
        ForEachChannelIn(actor->channels, [](Channel* channel) { channel->flags |= kChannelTagged; });
    }
}

// Decides whether the current prop is written with its own parent.
void ChooseSmartParent(Prop* prop, uint32_t fileType, bool includedGiven) {
    prop->smartParent = 0;
    if ((!includedGiven && prop->IsKind(kDeformerPropFamily)) || prop->GetTypeCode() == kBasePropCode ||
        prop->IsKind(kZonePropFamily)) {
        prop->smartParent = 1;
    } else if (!IsHairType(fileType) && !includedGiven && prop->parent &&
               std::strcmp(prop->parent->internalName, "UNIVERSE") != 0) {
        if (SinkAlert(0, kKeepParentAlert, kKeepParentList, kKeepParentEntry) == 1) prop->smartParent = 1;
    }
}

// Works in passes over one list of active actors: settle what is included, write the headers,
// write the sections, and then name the same actors in the doc block. Inclusion must be settled
// first, because the later passes select by that flag alone.
bool WritePropContent(Scene* scene, bool includedGiven, FileStream* stream) {
    FileIoState& io = GetFileIoState();
    io.SceneFileOptions |= kIncludedOnlyOption;
    Actor* current = CurrentActor();
    if (!includedGiven) {
        TagChannelsExcludeActors(scene);
        if (current && current->IsKind(kPropFamily)) current->SetIncluded(true);
    }
    std::unique_ptr<ObjList> active(scene->CollectActiveActors());
    const int32_t count = active ? active->Count() : 0;
    // Pass A: what the included objects bring with them; objects included
    // here that come later in the list take part in turn.
    for (int32_t i = 1; i <= count; ++i) {
        Actor* actor = ActorInList(active.get(), i);
        // An object that stands earlier in the list than the one that includes it is not visited
        // again here. The writing passes still pick it up, and their own IsHelperProp test keeps
        // its parent.
        if (!Included(actor)) continue;
        actor->flags |= kActorCustomMaterial;
        const bool prop = actor->IsKind(kPropFamily);
        // A prop whose parent is also being written keeps that parent, so the pair stays attached
        // in the file.
        if (prop && Included(actor->parent)) static_cast<Prop*>(actor)->smartParent = 1;
        SetDeformersIncluded(actor, true);
        if (IsHelperProp(actor)) static_cast<Prop*>(actor)->smartParent = 1;
    }
    for (int32_t i = 1; i <= count; ++i)
        if (Actor* actor = ActorInList(active.get(), i); Included(actor)) WriteActorHeader(actor, stream);
    // Pass C: an actor that does not keep its own parent is written as a
    // child of "UNIVERSE" (none when the scene has none); only the written
    // parent line changes, the actor stays at its place in the scene.
    Actor* universe = scene->FindActorByName("UNIVERSE");
    for (int32_t i = 1; i <= count; ++i) {
        Actor* actor = ActorInList(active.get(), i);
        if (!Included(actor)) continue;
        // Actors that are neither helper props nor props with smartParent set are written under
        // the universe. For the others the restore object swaps the parent with itself.
        const bool keepsParent =
            IsHelperProp(actor) || (actor->IsKind(kPropFamily) && static_cast<Prop*>(actor)->smartParent);
        // The own parent comes back however the write ends.
        const ScopedRestore<Actor*> ownParent(actor->parent, keepsParent ? actor->parent : universe);
        WriteSection(actor, stream, WriteActorSectionCallback);
    }
    // The closing block is written only if the headers and sections went through. Returning false
    // reports the failure to WriteLibraryTextFile.
    if (LibraryWriteFailed(stream) || !stream->Printf("doc\n\t{\n")) return false;
    for (int32_t i = 1; i <= count; ++i)
        if (Actor* actor = ActorInList(active.get(), i); Included(actor))
            stream->Printf("\taddActor %s\n", actor->internalName);
    return stream->Printf("\t}\n");
}

}  // namespace

void SetDeformersIncluded(Actor* actor, bool include) {
    if (!actor) return;
    auto includeDeformer = [include](DeformerProp* deformer) {
        for (int32_t z = 1; z <= deformer->ZoneCount(); ++z)
            if (ZoneProp* zone = deformer->ZoneAt(z)) zone->SetIncluded(include);
        if (deformer->baseProp) deformer->baseProp->SetIncluded(include);
    };
    // Deformers are found through the actor's own deformer channels. Channels of another type, or
    // without a deformer, are passed over.
    ForEachChannelIn(actor->channels, [&](Channel* channel) {
        if (channel->GetTypeCode() != kDeformerPropChannelCode) return;
        DeformerProp* deformer = static_cast<DeformerPropChannel*>(channel)->deformerProp;
        if (!deformer) return;
        deformer->SetIncluded(include);
        includeDeformer(deformer);
    });
    // When the actor is itself a deformer, its zones and base follow the flag but its own
    // inclusion is left to the caller.
    if (actor->IsKind(kDeformerPropFamily)) includeDeformer(static_cast<DeformerProp*>(actor));
}

bool WritePropLibraryFile(Scene* scene, const char* name, const char* subfolder, const char* folder,
                          uint32_t fileType, uint8_t includedGiven, uint8_t fullPath) {
    IdleOptionsOnExit idle;
    const char* extension = PropExtension(fileType);
    if (!scene || !extension) return false;
    Actor* current = CurrentActor();
    const bool currentIsProp = current && current->IsKind(kPropFamily);
    // Without includedGiven the current prop is the content, so there must be one. With it, the
    // current actor may be anything or null.
    if (!includedGiven && !currentIsProp) return false;
    char joined[kLibraryPathBytes];
    char path[kLibraryPathBytes];
    const bool named = fullPath ? JoinLibraryPath("", nullptr, name, joined, sizeof joined)
                                : JoinLibraryPath(folder, subfolder, name, joined, sizeof joined);
    // The extension is replaced in a second buffer, so a name that arrives with another extension
    // still ends in the one for fileType.
    if (!named || !ReplacePathExtension(joined, extension, path, sizeof path)) return false;

    // The question to the user comes before the file is opened. This also resets smartParent on a
    // current prop when includedGiven is set, and the first pass of WritePropContent may raise it
    // again.
    if (currentIsProp) ChooseSmartParent(static_cast<Prop*>(current), fileType, includedGiven != 0);
    GetFileIoState().WriteFailedFlag = 0;
    GetFileIoState().SceneFileOptions = kPropWriteOptions;
    return WriteLibraryTextFile(path, fileType, [&](FileStream* stream) {
        return WritePropContent(scene, includedGiven != 0, stream);
    }) != 0;
}

bool WriteCameraLibraryFile(Scene* scene, const char* name, const char* folder, uint8_t currentOnly,
                            uint8_t includedOnly, uint8_t noRange) {
    IdleOptionsOnExit idle;
    FileIoState& io = GetFileIoState();
    io.WriteFailedFlag = 0;
    char path[kLibraryPathBytes];
    // A null folder is what marks the name as a complete path here, unlike the light functions,
    // which take a separate rawPath argument.
    if (!scene || !CameraOrLightPath(kCameraRootEntry, name, folder, folder == nullptr, path, sizeof path))
        return false;
    uint32_t options = kCameraWriteOptions | (includedOnly ? kIncludedOnlyOption : 0);
    // A refused range fails before the file is touched.
    if (!TakeMovieRange(currentOnly || noRange)) return false;
    if (currentOnly) options |= kCurrentCameraOnlyOption;
    io.SceneFileOptions = options;
    return WriteLibraryTextFile(path, CompressedOr("cm2T", "cm2Z"), [&](FileStream* stream) {
        if (!(options & kOptionCurrentPose) && !WriteClearKeysLine(stream)) return false;
        // Only actors directly in the scene's list are visited, and the callback picks the cameras
        // out of them.
        for (int32_t i = 1; scene->actors && i <= scene->actors->Count(); ++i)
            WriteCameraSectionCallback(ActorInList(scene->actors, i), stream);
        if (LibraryWriteFailed(stream) || !stream->Printf("\ndoc\n\t{\n")) return false;
        if (scene->currentCamera) stream->Printf("\tuseCamera %s\n", scene->currentCamera->internalName);
        return stream->Printf("\t}\n");
    }) != 0;
}

namespace {

// Reads path onto the scene under options, tells the owner; false when the
// read failed or there is no path.
bool ReadLibraryOntoScene(Scene* scene, const char* path, uint32_t options) {
    FileIoState& io = GetFileIoState();
    io.SceneFileOptions = options;
    // A path that could not be built counts as a failed read, but the options are still reset and
    // the owner is still told.
    const int32_t status = path ? ReadSceneFile(scene, path, 1, nullptr, 1) : -1;
    // Reset before the owner is notified, so code that runs in response sees the idle options and
    // not those of this read.
    io.SceneFileOptions = kReaderOptionsIdle;
    scene->NotifyOwner(kFrameMessage, 0);
    return status == 0;
}

}  // namespace

bool ReadCameraLibraryFile(Scene* scene, const char* name, const char* folder) {
    IdleOptionsOnExit idle;
    if (!scene) return false;
    GetFileIoState().WriteFailedFlag = 0;
    char path[kLibraryPathBytes];
    const bool named = CameraOrLightPath(kCameraRootEntry, name, folder, folder == nullptr, path, sizeof path);
    // Keying comes before the read, so the cameras' present values are stored at the current frame
    // before the file can change them. It happens even if the path was refused.
    for (int32_t i = 1; scene->actors && i <= scene->actors->Count(); ++i)
        KeyCameraChannels(ActorInList(scene->actors, i));
    return ReadLibraryOntoScene(scene, named ? path : nullptr, kCameraReadOptions);
}

bool LoadLightSet(Scene* scene, const char* name, const char* folder, uint8_t rawPath) {
    IdleOptionsOnExit idle;
    if (!scene) return false;
    GetFileIoState().WriteFailedFlag = 0;
    char path[kLibraryPathBytes];
    const bool named = CameraOrLightPath(kLightRootEntry, name, folder, rawPath != 0, path, sizeof path);
    for (int32_t i = 1; scene->actors && i <= scene->actors->Count(); ++i)
        if (Actor* actor = ActorInList(scene->actors, i); actor && actor->IsKind(kLightCode)) KeyAllChannels(actor);
    // GetLight counts from 0, while the actor lists in this code count from 1. The lights go off
    // before the read, so lights the file brings in are not switched off by this loop.
    for (int32_t i = 0; i < scene->LightCount(); ++i)
        if (Actor* light = scene->GetLight(i); light && light->IsKind(kLightCode))
            static_cast<Light*>(light)->SetLightOn(0);
    return ReadLibraryOntoScene(scene, named ? path : nullptr, kLightReadOptions);
}

namespace {

// The scene's lights, universe level first, then each figure's, in order.
template <typename Visit>
void ForEachSceneLight(const Scene* scene, Visit&& visit) {
    // A null list is treated as empty, which covers scenes and figures without actors.
    auto walk = [&](const ObjList* list) {
        for (int32_t i = 1; list && i <= list->Count(); ++i)
            if (Actor* actor = ActorInList(list, i); actor && actor->IsKind(kLightCode))
                visit(static_cast<Light*>(actor));
    };
    walk(scene->actors);
    for (int32_t f = 1; scene->figures && f <= scene->figures->Count(); ++f)
        if (auto* figure = static_cast<const Figure*>(scene->figures->GetAt(f))) walk(figure->actors);
}

}  // namespace

bool WriteLightLibraryFile(Scene* scene, const char* name, const char* folder, uint8_t taggedOnly, uint8_t rawPath,
                           uint8_t singleFrame) {
    IdleOptionsOnExit idle;
    FileIoState& io = GetFileIoState();
    io.WriteFailedFlag = 0;
    char path[kLibraryPathBytes];
    if (!scene || !CameraOrLightPath(kLightRootEntry, name, folder, rawPath != 0, path, sizeof path)) return false;
    io.SceneFileOptions = kLightWriteOptions | (taggedOnly ? kIncludedOnlyOption : 0);
    // A refused range returns before the file is opened, and the guard puts the options back to
    // idle.
    if (!TakeMovieRange(singleFrame != 0)) return false;
    const bool written = WriteLibraryTextFile(path, CompressedOr("lt2T", "lt2Z"), [&](FileStream* stream) {
        if (!WriteClearKeysLine(stream)) return false;
        // The first walk writes the headers and the second the sections, both in the same order,
        // with each shadow camera ahead of its light. A light without a shadow camera is written
        // alone.
        ForEachSceneLight(scene, [stream](Light* light) {
            if (light->shadowCamera) WriteActorHeader(light->shadowCamera, stream);
            WriteActorHeader(light, stream);
        });
        ForEachSceneLight(scene, [stream](Light* light) {
            if (light->shadowCamera) WriteSection(light->shadowCamera, stream, OwnWrite);
            WriteSection(light, stream, OwnWrite);
        });
        return !LibraryWriteFailed(stream);
    }) != 0;
    // The follow-up step runs only for a file that was written successfully.
    if (written) AfterLibraryWrite(path);
    return written;
}
