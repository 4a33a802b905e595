/*
 * Turns the lines of a "doc" block into changes to the scene and the engine's document options.
 * ReadDocBlock joins the fixed keywords and the view-region keywords into one table and runs a
 * nested read, in which the handlers are called by keyword. A handler takes its values off the
 * stream first and only then decides whether they apply, so a passed-over line is still consumed.
 * Objects are looked up by name, and a wrong type counts as not found. The handlers share the
 * scene from BlockScene, the options in GetSceneState, and the list of added actors, whose
 * hierarchies are updated after the read.
 */
#include "engine/scenefile/DocBlockReader.h"

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/FixedField.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorKinds.h"
#include "engine/actors/ActorState.h"
#include "engine/figures/Camera.h"
#include "engine/figures/Figure.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/fileio/PathLine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "engine/scenefile/ActorSectionReader.h"
#include "engine/scenefile/AnimSetsBlock.h"
#include "engine/scenefile/DocBlockTables.h"
#include "engine/scenefile/NestedBlockReader.h"

namespace {

// How an option keyword stores its integer.
enum class OptionStore : uint8_t {
    kUseLimits,     // Scene::SetUseLimits with the low byte
    kEngineAndCopy, // engine option and scene copy
    kGround,        // the same, then the actor GROUND on or off
    kLoop,          // engine option and scene copy, the low byte
    kEngineOnly,    // engine option
    kEngineByte,    // engine option, the low byte
    kGroundShadows, // the 32-bit engine option
    kHandLock,      // the scene byte
};

// The store kind decides which member pointers ReadDocOption follows, so a row may leave null only
// the ones its kind does not use: kEngineOnly and kEngineByte need no copy, kHandLock needs no
// engine member, and kGroundShadows needs neither.
struct DocOption {
    const char* keyword;
    OptionStore store;
    uint8_t EngineDocumentOptions::*engine;
    uint8_t DocumentDisplayOptions::*copy;
};
// A row takes effect only if its keyword is also registered with ReadDocOption in kDocKeywords; a
// new option needs both entries.
constexpr DocOption kDocOptions[] = {
    {"useLimits", OptionStore::kUseLimits, &EngineDocumentOptions::useLimits, &DocumentDisplayOptions::useLimits},
    {"headGuides", OptionStore::kEngineAndCopy, &EngineDocumentOptions::headGuides, &DocumentDisplayOptions::headGuides},
    {"horizon", OptionStore::kEngineAndCopy, &EngineDocumentOptions::horizon, &DocumentDisplayOptions::horizon},
    {"vanishingLines", OptionStore::kEngineAndCopy, &EngineDocumentOptions::vanishingLines,
     &DocumentDisplayOptions::vanishingLines},
    {"hipShoulder", OptionStore::kEngineAndCopy, &EngineDocumentOptions::hipShoulder,
     &DocumentDisplayOptions::hipShoulder},
    {"groundDisplay", OptionStore::kGround, &EngineDocumentOptions::groundDisplay,
     &DocumentDisplayOptions::groundDisplay},
    {"depthCue", OptionStore::kEngineAndCopy, &EngineDocumentOptions::depthCue, &DocumentDisplayOptions::depthCue},
    {"boxesAlways", OptionStore::kEngineAndCopy, &EngineDocumentOptions::boxesAlways,
     &DocumentDisplayOptions::boxesAlways},
    {"bgPicOn", OptionStore::kEngineAndCopy, &EngineDocumentOptions::backgroundPicture,
     &DocumentDisplayOptions::bgPicOn},
    {"loopInterpolation", OptionStore::kLoop, &EngineDocumentOptions::loopInterpolation,
     &DocumentDisplayOptions::loopInterpolation},
    {"doBalance", OptionStore::kEngineByte, &EngineDocumentOptions::doBalance, nullptr},
    {"quatInterpolation", OptionStore::kEngineOnly, &EngineDocumentOptions::quatInterpolation, nullptr},
    {"groundShadows", OptionStore::kGroundShadows, nullptr, nullptr},
    {"bendBodies", OptionStore::kEngineByte, &EngineDocumentOptions::bendBodies, nullptr},
    {"handLockOn", OptionStore::kHandLock, nullptr, &DocumentDisplayOptions::handLockOn},
    {"fastTracking", OptionStore::kEngineAndCopy, &EngineDocumentOptions::fastTracking,
     &DocumentDisplayOptions::fastTracking},
};

// Pairs a word of the "displayMode" line with the code stored in Scene::displayMode. The match is
// exact, with case.
struct DisplayWord {
    const char* word;
    int32_t mode;
};
// Words whose mode does not depend on the file; "SHADED" does, the custom
// and muscle modes leave wireframe, and any other word too.
constexpr DisplayWord kDisplayWords[] = {
    {"WIREFRAME", 1},     {"BACKFACE", 1},     {"EDGESONLY", 2},     {"SILHOUETTE", 3},  {"HIDLINE", 4},
    {"SKETCHSHADED", 7},  {"TEXTURESHADED", 10}, {"FLATSHADED", 8},  {"SHADEDOUTLINE", 6}, {"SMOOTHSHADE", 5},
    {"SMOOTHLINED", 14},  {"FLATLINED", 15},   {"CARTOONNOLINE", 16},
};
// Kept out of kDisplayWords because its mode is chosen from the file version in
// ReadDocDisplayMode.
constexpr char kShadedWord[] = "SHADED";
constexpr char kCustomRenderedWord[] = "CUSTOMRENDERED";

// The 66 keywords in their order; the view-region keywords follow.
constexpr KeywordRegistration kDocKeywords[] = {
    {"addActor", ReadDocAddActor},
    {"rootActor", ReadDocRootActor},
    {"addCamera", ReadDocAddCamera},
    {"addLight", ReadDocAddLight},
    {"useCamera", ReadDocUseCamera},
    {"pickActor", ReadDocPickActor},
    {"setlight1", ReadDocSetLight},
    {"setlight2", ReadDocSetLight},
    {"setlight3", ReadDocSetLight},
    {"rightCamera", ReadDocCameraRole},
    {"leftCamera", ReadDocCameraRole},
    {"posingCamera", ReadDocCameraRole},
    {"faceCamera", ReadDocCameraRole},
    {"rHandCamera", ReadDocCameraRole},
    {"lHandCamera", ReadDocCameraRole},
    {"dollyCamera", ReadDocCameraRole},
    {"topCamera", ReadDocCameraRole},
    {"frontCamera", ReadDocCameraRole},
    {"mainCamera", ReadDocCameraRole},
    {"auxCamera", ReadDocCameraRole},
    {"displayMode", ReadDocDisplayMode},
    {"dimensions", ReadDocDimensions},
    {"screenPlace", ReadDocScreenPlace},
    {"paperTexture", ReadDocPaperTexture},
    {"useLimits", ReadDocOption},
    {"headGuides", ReadDocOption},
    {"horizon", ReadDocOption},
    {"vanishingLines", ReadDocOption},
    {"hipShoulder", ReadDocOption},
    {"groundDisplay", ReadDocOption},
    {"depthCue", ReadDocOption},
    {"boxesAlways", ReadDocOption},
    {"bgPicOn", ReadDocOption},
    {"loopInterpolation", ReadDocOption},
    {"doBalance", ReadDocOption},
    {"quatInterpolation", ReadDocOption},
    {"groundShadows", ReadDocOption},
    {"bendBodies", ReadDocOption},
    {"backgroundFile", ReadDocBackgroundFile},
    {"bgColor", ReadDocColor},
    {"fgColor", ReadDocColor},
    {"shadowColor", ReadDocColor},
    {"handLockOn", ReadDocOption},
    {"fastTracking", ReadDocOption},
    {"animSets", ReadAnimSetsBlock},
    {"pythonStartupScript", ReadDocStartupScript},
};
// 46 fixed keywords and 20 view-region keywords. Adding or dropping one stops the build until the
// count here is changed too.
static_assert(std::size(kDocKeywords) + kLayoutRegionCount == 66);

// A 32-bit option kept in a byte: the low byte, or 1 when that is 0 but the
// value is not, so the option is on exactly when the value is not 0.
uint8_t OptionByte(int32_t n) {
    // 2 stays 2, 258 (0x102) gives 2, and 256 (0x100), whose low byte is 0, gives 1 instead of
    // reading as off.
    const uint8_t low = LowByteOf(n);
    return (low == 0 && n != 0) ? 1 : low;
}

// Asked by the handlers after they have read their values, so that a kept setting still moves the
// stream past its arguments.
bool KeepSettings() { return GetFileIoState().KeepSceneSettings != 0; }

// The name on the rest of the line.
void ReadName(FileStream* stream, char (&name)[kRestOfLineBytes]) { stream->ReadRestOfLine(name, sizeof name); }

Actor* AsActor(SceneObject* object) { return IsOfFamily(object, kActorFamily) ? static_cast<Actor*>(object) : nullptr; }

// The test is for the exact camera type, not the actor family, so an object of another type gives
// null and the caller passes the line over.
Camera* AsCamera(void* object) {
    auto* o = static_cast<SceneObject*>(object);
    return IsExactType(o, kCameraCode) ? static_cast<Camera*>(o) : nullptr;
}

// The actor that the line's name gives in the file's caches.
Actor* ReadSceneActor(FileStream* stream, const Scene* scene) {
    char name[kRestOfLineBytes];
    ReadName(stream, name);
    return AsActor(FindSceneObjectByName(scene, name));
}

// The object cached under keyword with the line's name.
void* ReadCached(FileStream* stream, const Scene* scene, const char* keyword) {
    // The name is read before the scene is looked at, so the line is used up even when there is
    // nothing to search.
    char name[kRestOfLineBytes];
    ReadName(stream, name);
    // The search goes through the scene's own reader, not the nested one that is reading the
    // block. The result is untyped, and the callers check its type before using it as a camera or
    // light.
    return scene && scene->keywordReader ? scene->keywordReader->LookupCache(keyword, name) : nullptr;
}

// A camera can come back only when the scene is not null, so handlers that have checked the camera
// may use the scene without a test of its own.
Camera* ReadCachedCamera(FileStream* stream, const Scene* scene) { return AsCamera(ReadCached(stream, scene, "camera")); }

// Tells whether the actor already belongs to some figure of the scene; ReadDocAddActor uses it to
// avoid adding a figure's part a second time. List positions start at 1, and empty entries or
// figures without an actor list are skipped.
bool ListedByAFigure(const Scene* scene, const Actor* actor) {
    if (!scene->figures) return false;
    for (int32_t i = 1; i <= scene->figures->Count(); ++i) {
        const auto* figure = static_cast<const Figure*>(scene->figures->GetAt(i));
        if (figure && figure->actors && figure->actors->Contains(actor)) return true;
    }
    return false;
}

bool InSceneList(const Scene* scene, const Actor* actor) { return scene->actorNames.Holds(scene->actors, actor); }

}  // namespace

// Values outside 0 to 1 wrap instead of being clamped: 1.0 gives 65535, 0.5 gives 32767 (from
// 32767.5), 2.0 gives 131070, whose low 16 bits are 65534, and -1.0 gives -65535, whose low 16
// bits are 1.
uint16_t ColorComponentToShort(float component) {
    // NaN would fail both range tests below and reach the integer cast, which is undefined for it.
    if (std::isnan(component)) return 0;
    // In double the product is exact: a float has 24 significant bits and 65535 has 16, well
    // within the 53 of a double.
    const double scaled = static_cast<double>(component) * 65535.0;
    // Beyond the 64-bit range the value saturates; inside it, truncation.
    constexpr double kLimit = 9223372036854775807.0;
    int64_t whole;
    // As a double the limit rounds up to 2^63, one more than INT64_MAX, so the test must include
    // equality. A saturated positive value ends as 65535 and a negative one as 0.
    if (scaled >= kLimit) {
        whole = INT64_MAX;
    } else if (scaled <= -kLimit) {
        whole = INT64_MIN;
    } else {
        whole = static_cast<int64_t>(scaled);
    }
    // The unsigned cast makes the mask act on the two's complement bits, which is what defines the
    // result for negative values.
    return static_cast<uint16_t>(static_cast<uint64_t>(whole) & 0xFFFFu);
}

namespace {

// The actors that the block's "addActor" lines added, whose hierarchies are
// brought up to date once the block has been read. Updating each as its line
// is read would update a chain of n props n times over (n * n / 2 actors);
// updating only the added actors with no added actor above them updates each
// actor once, from the same parents and channels, so the matrices are the
// ones the line-by-line updates leave.
struct AddedActors {
    // Plain pointers in the order of the lines. The object lives on ReadDocBlock's stack and is
    // reachable through the nested reader only while the block is being read.
    std::vector<Actor*> actors;
};

// Relies on UpdateHierarchy reaching the actors below the one it is called on. Example: A, its
// child B and B's child C are added, and A's parent is not. A's walk upward meets no added actor,
// so A is updated; B and C find an added parent at once and are skipped.
void UpdateAddedHierarchies(const std::vector<Actor*>& added) {
    if (added.empty()) return;
    const std::unordered_set<const Actor*> adding(added.begin(), added.end());
    // Whether an actor is added or lies below an added actor, settled once per
    // actor on the way up: a walk stops at the first actor already settled.
    std::unordered_map<const Actor*, bool> covered;
    // Shared by the calls of the lambda to reuse its storage, hence the clear at the start of each
    // walk.
    std::vector<const Actor*> path;
    // Must be called with an actor's parent, not the actor itself: an added actor is in the set
    // and would answer true for itself, so nothing would be updated. A null parent gives false,
    // and a top-level actor is therefore updated.
    auto coveredFrom = [&](const Actor* actor) {
        path.clear();
        bool answer = false;
        for (const Actor* a = actor; a; a = a->parent) {
            // Tested before the cache and before the push, so an added actor never enters the path
            // or the cache.
            if (adding.count(a)) {
                answer = true;
                break;
            }
            if (const auto known = covered.find(a); known != covered.end()) {
                answer = known->second;
                break;
            }
            path.push_back(a);
        }
        // All actors passed on the way lie below the stopping point, or on a chain that ended at
        // the top, so they share one answer. None is in the cache yet, since the walk would have
        // stopped there.
        for (const Actor* a : path) covered.emplace(a, answer);
        return answer;
    };
    // An actor is added once: a second "addActor" line finds it in the scene.
    for (Actor* actor : added)
        if (!coveredFrom(actor->parent)) actor->UpdateHierarchy();
}

}  // namespace

// The block reader proper: the nested read runs the handlers, then the two steps that need the
// whole block, hierarchies and layouts, follow.
void* ReadDocBlock(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    KeywordRegistration keywords[std::size(kDocKeywords) + kLayoutRegionCount];
    size_t count = 0;
    for (const KeywordRegistration& k : kDocKeywords) keywords[count++] = k;
    for (const char* region : kViewRegionKeywords) keywords[count++] = {region, ReadDocViewRegionCamera};
    AddedActors added;
    // The list is passed as the nested reader's current object, which is where ReadDocAddActor
    // picks it up.
    const bool read = ReadNestedBlock(stream, reader, &added, keywords, count, NestedBlock::kRead, nullptr);
    // Done before the result is tested, so actors added ahead of a failed read still get their
    // hierarchies updated.
    UpdateAddedHierarchies(added.actors);
    if (!read) return nullptr;
    // Comes last because the view-region lines have by then given the layout regions their
    // cameras.
    if (Scene* scene = BlockScene(reader)) scene->SetupViewRegionLayouts();
    return nullptr;
}

// Adds a named actor to the scene unless it is already there or belongs to a figure, so a repeated
// line has no effect.
void* ReadDocAddActor(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    char name[kRestOfLineBytes];
    ReadName(stream, name);
    Scene* scene = BlockScene(reader);
    Actor* actor = AsActor(FindSceneObjectByName(scene, name));
    if (!actor || scene->FindActorByName(name) == actor || ListedByAFigure(scene, actor)) return nullptr;
    scene->AddActor(actor, 0, false);
    // Inside a doc block the update waits for the block's end (ReadDocBlock).
    if (auto* added = static_cast<AddedActors*>(reader->currentObject))
        added->actors.push_back(actor);
    else
        actor->UpdateHierarchy();
    return nullptr;
}

// Each line that finds its actor replaces the root, so the last one in the block wins.
void* ReadDocRootActor(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    Scene* scene = BlockScene(reader);
    Actor* actor = ReadSceneActor(stream, scene);
    if (!actor) return nullptr;
    scene->rootActor = actor;
    actor->UpdateHierarchy();
    return nullptr;
}

// A camera already in the scene's list is left as it is, including its parent.
void* ReadDocAddCamera(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    Scene* scene = BlockScene(reader);
    Camera* camera = ReadCachedCamera(stream, scene);
    if (!camera || InSceneList(scene, camera)) return nullptr;
    scene->AddActorLast(camera, 1, false);
    // The parent has to be in place before the hierarchy update that follows.
    if (!camera->parent) camera->SetParentByName(kUniverseParentName);
    camera->UpdateHierarchy();
    return nullptr;
}

// The exact type test guards the cast to Actor, since the cache hands back an untyped pointer. A
// light already in the list is not inserted again.
void* ReadDocAddLight(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    Scene* scene = BlockScene(reader);
    auto* light = static_cast<SceneObject*>(ReadCached(stream, scene, "light"));
    if (!IsExactType(light, kLightCode)) return nullptr;
    auto* actor = static_cast<Actor*>(light);
    if (InSceneList(scene, actor)) return nullptr;
    scene->InsertActor(actor, 0);
    actor->UpdateHierarchy();
    return nullptr;
}

// Makes the named camera the current actor and the scene's current camera, shown through the full
// region. The old regions and cameras are cleared first, so the state of the new one is set last.
// If the name finds no camera, the view stays untouched.
void* ReadDocUseCamera(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    Scene* scene = BlockScene(reader);
    Camera* camera = ReadCachedCamera(stream, scene);
    if (!camera) return nullptr;
    GetActorState().CurrentActor = camera;
    scene->DeactivateViewRegions();
    scene->HideAllCameras();
    scene->fullRegion.SetCamera(camera);
    scene->fullRegion.SetActive(true);
    scene->SetCurrentViewRegion(&scene->fullRegion);
    scene->SetCurrentCamera(camera, true);
    // Reads the scene's field again instead of using the local camera, so the update goes to
    // whichever camera SetCurrentCamera left in place, if there is one.
    if (scene->currentCamera) scene->currentCamera->UpdateHierarchy();
    return nullptr;
}

// An actor that is switched off is not picked. Only a camera becomes the current actor; for
// another kind the handler just marks the scene dirty.
void* ReadDocPickActor(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    Scene* scene = BlockScene(reader);
    Actor* actor = ReadSceneActor(stream, scene);
    if (!actor || !actor->IsOn()) return nullptr;
    scene->MarkDirtyBit8(0, 1);
    if (IsExactType(actor, kCameraCode)) GetActorState().CurrentActor = actor;
    return nullptr;
}

// Takes the light's name off the line and drops the result of the lookup; no light is assigned
// here.
void* ReadDocSetLight(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    ReadCached(stream, BlockScene(reader), "light");
    return nullptr;
}

// Stores the camera in the slot that kCameraRoles gives for the keyword. The keyword list and that
// table must therefore agree.
void* ReadDocCameraRole(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    Scene* scene = BlockScene(reader);
    Camera* camera = ReadCachedCamera(stream, scene);
    if (!camera) return nullptr;
    for (const CameraRole& role : kCameraRoles) {
        if (!IsKeyword(keyword, role.keyword)) continue;
        // Example: "faceCamera" naming the posing camera stores the actor FACE_CAMERA instead, or
        // null if the scene has no such camera. The test compares with the slot as filled so far,
        // so it works only when the "posingCamera" line comes earlier in the block.
        if (role.attachedName && camera == scene->cameras[kPosingCamera])
            camera = AsCamera(scene->FindActorByName(role.attachedName));
        scene->cameras[role.slot] = camera;
    }
    return nullptr;
}

// The word is read before KeepSettings is asked. An unknown word still counts as a mode read from
// the file and gives wireframe.
void* ReadDocDisplayMode(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    char word[kDisplayWordBytes];
    if (!ReadWordOnLine(stream, word, sizeof word) || KeepSettings()) return nullptr;
    Scene* scene = BlockScene(reader);
    if (!scene) return nullptr;
    // Must come before the custom branch below, which switches custom display on again.
    scene->ClearCustomDisplayMode();
    int32_t mode = kDocWireframe;
    if (std::strcmp(word, kShadedWord) == 0) {
        // A file of version 2.5 gets mode 8 (flat), one of 3.0 gets mode 5 (smooth).
        mode = GetFileIoState().SceneFileVersion < kShadedModeVersion ? kDocFlatShaded : kDocSmoothShaded;
    } else if (std::strcmp(word, kCustomRenderedWord) == 0) {
        // The engine option, the scene's flag and its display copy are set together, while the
        // mode itself stays wireframe.
        GetSceneState().options.customRenderedDisplay = 1;
        scene->customDisplay = 1;
        scene->display.customRenderedDisplay = 1;
    } else {
        for (const DisplayWord& w : kDisplayWords)
            if (std::strcmp(word, w.word) == 0) mode = w.mode;
    }
    scene->displayMode = mode;
    scene->displayModeRead = 1;
    return nullptr;
}

// Both numbers must be read before the aspect changes; a line with only one leaves it alone.
void* ReadDocDimensions(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t a = 0, b = 0;
    if (!stream->ReadLong(&a) || !stream->ReadLong(&b) || KeepSettings()) return nullptr;
    if (Scene* scene = BlockScene(reader)) scene->SetAspect(a, b);
    return nullptr;
}

// The two numbers are read only to move the stream past them; nothing is stored.
void* ReadDocScreenPlace(FileStream* stream, KeywordReader*, const char*, const char*, void*) {
    int32_t first = 0, second = 0;
    if (stream->ReadLong(&first)) stream->ReadLong(&second);
    return nullptr;
}

void* ReadDocPaperTexture(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t n = 0;
    if (!stream->ReadLong(&n)) return nullptr;
    if (Scene* scene = BlockScene(reader)) scene->ApplyPaperTexture(n);
    return nullptr;
}

// Finds the keyword's row in kDocOptions and stores the number as its kind says. Engine bytes
// written through OptionByte and scene copies written through LowByteOf can differ: 256 gives 1 in
// the first and 0 in the second.
void* ReadDocOption(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    int32_t n = 0;
    if (!stream->ReadLong(&n) || KeepSettings()) return nullptr;
    Scene* scene = BlockScene(reader);
    if (!scene) return nullptr;
    EngineDocumentOptions& engine = GetSceneState().options;
    for (const DocOption& o : kDocOptions) {
        if (!IsKeyword(keyword, o.keyword)) continue;
        switch (o.store) {
            case OptionStore::kUseLimits:
                // The scene is told through SetUseLimits, so the row's copy member is not written
                // directly here.
                engine.*o.engine = LowByteOf(n);
                scene->SetUseLimits(LowByteOf(n));
                break;
            case OptionStore::kEngineAndCopy:
            case OptionStore::kGround:
                engine.*o.engine = OptionByte(n);
                scene->display.*o.copy = LowByteOf(n);
                if (o.store == OptionStore::kGround) {
                    // Uses the whole number, so 256 also switches the ground on. The actor must
                    // already be in the scene, which puts its "addActor" line before this one.
                    if (Actor* ground = scene->FindActorByName(kGroundActorName)) ground->SetOn(n != 0);
                }
                break;
            case OptionStore::kLoop:
                engine.*o.engine = LowByteOf(n);
                scene->display.*o.copy = LowByteOf(n);
                break;
            case OptionStore::kEngineOnly:
                engine.*o.engine = OptionByte(n);
                break;
            case OptionStore::kEngineByte:
                engine.*o.engine = LowByteOf(n);
                break;
            case OptionStore::kGroundShadows:
                // Stored whole, unlike the byte options, so no bits are lost.
                engine.groundShadows = n;
                break;
            case OptionStore::kHandLock:
                scene->display.*o.copy = LowByteOf(n);
                break;
        }
    }
    return nullptr;
}

void* ReadDocBackgroundFile(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    // A path cut to the field would name another file: a longer one is refused.
    char path[kBackgroundFileBytes];
    // Receives a path that does not fit the buffer, so that it can be reported instead of being
    // cut.
    std::string tooLong;
    ReadPathLine(stream, path, sizeof path, &tooLong);
    Scene* scene = BlockScene(reader);
    if (!scene) return nullptr;
    // A refused path leaves the scene's previous background file in place.
    if (ReportPathTooLong(tooLong)) return nullptr;
    CopyToField(scene->backgroundFile, path);
    return nullptr;
}

// All three components are read before any is stored, so a short line changes no colour. The
// colours go to the engine's options, not to the scene, and need no scene to apply.
void* ReadDocColor(FileStream* stream, KeywordReader*, const char* keyword, const char*, void*) {
    float rgb[3] = {};
    if (!stream->ReadFloat(&rgb[0]) || !stream->ReadFloat(&rgb[1]) || !stream->ReadFloat(&rgb[2])) return nullptr;
    EngineDocumentOptions& engine = GetSceneState().options;
    for (const DocColor& c : kDocColors) {
        if (!IsKeyword(keyword, c.keyword)) continue;
        for (int k = 0; k < 3; ++k) (engine.*c.color)[k] = ColorComponentToShort(rgb[k]);
    }
    return nullptr;
}

void* ReadDocStartupScript(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    char path[kStartupScriptLineBytes];
    int16_t volume = 0;
    int32_t folder = 0;
    // The line is read before the scene is asked for, so it is consumed either way; the script is
    // set only when the line was usable.
    const bool usable = ReadStartupScriptLine(stream, path, kStartupScriptPathBytes, &volume, &folder);
    if (Scene* scene = BlockScene(reader); scene && usable) scene->SetStartupScript(0, 0, nullptr, volume, folder, path);
    return nullptr;
}

// The keyword's position in kViewRegionKeywords is the region's index, so the table must keep
// region order: "FourPorts_p3" sets region 2 and "TwoPortsLeftRight_p1" region 16.
void* ReadDocViewRegionCamera(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    Scene* scene = BlockScene(reader);
    Camera* camera = ReadCachedCamera(stream, scene);
    if (!camera) return nullptr;
    for (int32_t i = 0; i < kLayoutRegionCount; ++i)
        if (IsKeyword(keyword, kViewRegionKeywords[i])) scene->layoutRegions[i].SetCamera(camera);
    return nullptr;
}
