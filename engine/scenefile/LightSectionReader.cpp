// The "light" section of the scene text format.
#include <memory>
#include <new>

#include "engine/actors/ActorKinds.h"
#include "engine/figures/Camera.h"
#include "engine/figures/Light.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/port/ObjList.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeCode.h"
#include "engine/scenefile/ActorSectionReader.h"
#include "engine/scenefile/NestedReader.h"

namespace {

constexpr char kLightWithNoName[] = "camWithNoName";  // the name unnamed light sections get

// Null unless the current actor is exactly a light, which is what makes the downcast valid. The
// line handlers below test for that null before they touch the light.
Light* SectionLight(const KeywordReader* reader) {
    Actor* actor = SectionActor(reader);
    return IsExactType(actor, kLightCode) ? static_cast<Light*>(actor) : nullptr;
}

// Keywords a light shares with other actor sections. ReadLightSection fetches each handler by name
// through ActorSectionHandler, so an entry added here needs a handler there.
constexpr const char* kLightBodyKeywords[] = {"off",      "on",       "name",         "dynamicsLock",
                                              "hidden",   "customMaterial", "addToMenu", "origin",
                                              "endPoint", "channels", "geomResource", "includeInDepthCue",
                                              "parent",   "displayOrigin",  "bend"};

// One option bit decides when a new light enters the scene: clear, NewLight adds it at creation;
// set, ReadLightSection hands it to InsertLight after the block. Both places must test the same
// condition, or a light would be added twice or not at all.
bool InsertsLights() { return (GetFileIoState().SceneFileOptions & kOptionParentByActorNames) != 0; }

// Works without a scene too: the light is then created with a null owner and added nowhere. Null
// means the factory made no object.
Light* NewLight(Scene* scene, const char* name) {
    auto* light = static_cast<Light*>(CreateObjectByType(kLightCode, scene, scene ? scene->owner : nullptr));
    if (!light) return nullptr;
    light->InitDefaults();
    light->SetInternalName(name, 0);
    light->SetDisplayName(name, 0);
    // The scene keeps what the file makes; a light library read inserts its
    // lights when their sections end.
    if (scene && !InsertsLights()) scene->AddActorLast(light, 1, false);
    return light;
}

// A light library's light joins the scene's light list; a light the scene
// already holds is only registered, never listed twice.
void InsertLight(Scene* scene, Light* light) {
    if (scene->HoldsLight(light)) return;
    if (light->figure || scene->actorNames.Holds(scene->actors, light))
        scene->RegisterLight(light);
    else
        scene->InsertActor(light, 1);
    // Reached after either way of joining, but not for a light the scene already listed.
    light->UpdateHierarchy();
}

}  // namespace

void* ReadLightDepthMapSize(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    Light* light = SectionLight(reader);
    int32_t size = 0;
    if (light && stream->ReadLong(&size)) light->SetDepthMapSize(size);
    return nullptr;
}

void* ReadLightDepthCamera(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    Light* light = SectionLight(reader);
    if (!light) return nullptr;
    char name[kRestOfLineBytes];
    // Keeps the name a valid empty string should the read store nothing.
    name[0] = '\0';
    // Read before the scene is tested, so the line is consumed even when there is no scene to
    // search.
    stream->ReadRestOfLine(name, sizeof name);
    const Scene* scene = reader->scene;
    if (!scene) return nullptr;
    // A camera the scene's own reader remembers under this name wins over an actor of the same
    // name found by the scene.
    SceneObject* found = scene->keywordReader
                             ? static_cast<SceneObject*>(scene->keywordReader->LookupCache("camera", name))
                             : nullptr;
    if (!found) found = scene->FindActorByName(name);
    // A name that leads to something other than a camera leaves the shadow camera as it was.
    if (IsOfFamily(found, kCameraCode)) light->SetShadowCamera(static_cast<Camera*>(found));
    return nullptr;
}

void* ReadLightDoShadow(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    Light* light = SectionLight(reader);
    int32_t value = 0;
    // Only the low byte counts: 1 gives 1, 256 gives 0 and -1 gives 255. A failed read changes
    // nothing.
    if (light && stream->ReadLong(&value)) light->SetShadowsOn(static_cast<uint8_t>(value & 0xFF));
    return nullptr;
}

void* ReadLightOn(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    Light* light = SectionLight(reader);
    int32_t value = 0;
    if (light && stream->ReadLong(&value)) light->SetLightOn(static_cast<uint8_t>(value & 0xFF));
    return nullptr;
}

void* ReadLightType(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    Light* light = SectionLight(reader);
    int32_t type = 0;
    // The type goes straight to CreateDefaultChannels. ReadLightSection calls it again with the
    // light's own type after the block, so a section without this line gets that call as well.
    if (light && stream->ReadLong(&type)) light->CreateDefaultChannels(type);
    return nullptr;
}

// Picks the light in order: the cached object, the scene's actor of that name, then a new light.
// The body's lines then act on it through the reader's current object, and the result is null only
// when the reader or the light cannot be made.
void* ReadLightSection(FileStream* stream, KeywordReader* outer, const char*, const char* name, void* cached) {
    const std::unique_ptr<KeywordReader> reader = NewNestedReader(outer);
    if (!reader) return nullptr;
    Scene* scene = reader->scene;
    reader->SetName(name && name[0] ? name : kLightWithNoName);

    // Only a light is taken as the section's object: an actor of another
    // kind with the name gets a new light beside it.
    SceneObject* found = static_cast<SceneObject*>(cached);
    if (!found && scene) found = scene->FindActorByName(reader->name);
    Light* light = IsExactType(found, kLightCode) ? static_cast<Light*>(found) : NewLight(scene, reader->name);
    if (!light) {
        // Consumes the body, so the outer reader goes on after this section instead of taking its
        // lines as keywords.
        SkipBlock(stream);
        return nullptr;
    }
    // Converted to the base first because object pointers travel untyped here and are cast back as
    // SceneObject, as with cached above.
    reader->SetCurrentObject(static_cast<SceneObject*>(light));
    for (const char* keyword : kLightBodyKeywords) reader->AddKeyword(keyword, ActorSectionHandler(keyword), 0);
    reader->AddKeyword("depthMapSize", ReadLightDepthMapSize, 0);
    reader->AddKeyword("depthCamera", ReadLightDepthCamera, 0);
    reader->AddKeyword("doShadow", ReadLightDoShadow, 0);
    reader->AddKeyword("lightOn", ReadLightOn, 0);
    reader->AddKeyword("storageOffset", ActorSectionHandler("storageOffset"), 0);
    reader->AddKeyword("lightType", ReadLightType, 0);
    reader->ReadBlock(stream);

    light->CreateDefaultChannels(light->lightType);
    // Runs last, so the light is inserted as its lines and default channels left it.
    if (scene && InsertsLights()) InsertLight(scene, light);
    return static_cast<SceneObject*>(light);
}
