/*
 * Builds and tears down the document, runs file reads on it and keeps its view shape, frame range
 * and animation sets. Construction takes the display options from the engine-wide ones and makes
 * the scene current; destruction undoes this in an order that lets dying objects still reach the
 * lists. Reads go through ReadSceneFile under option words held in the shared file state, and
 * ReadFile then runs a hook on the figures. Animation sets live in a growable pointer array whose
 * valid part is given by animSetCount, and changes to it or to the selection raise a change flag.
 */
#include "engine/scene/Scene.h"

#include <cstring>
#include <new>

#include "base/ScopedRestore.h"
#include "engine/actors/Actor.h"
#include "engine/channels/AnimSet.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/figures/Figure.h"
#include "engine/port/DynArray.h"
#include "engine/port/IndexedString.h"
#include "engine/scene/EngineOwner.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/OffscreenBuffer.h"
#include "engine/scene/ReadSceneFile.h"
#include "engine/scene/SceneState.h"

namespace {

constexpr int32_t kPerActorEntryBytes = 8;
constexpr int32_t kPerActorSpare = 50;
constexpr float kMinimumAspect = 0.001f;

// Returns null after raising the out-of-memory flag, so users of the lists have to allow for a
// missing one.
ObjList* NewList() {
    auto* list = new (std::nothrow) ObjList;
    if (!list) OutOfMemoryFlag() = 1;
    return list;
}

AnimSet** NewAnimSetArray(int32_t capacity) {
    return static_cast<AnimSet**>(DynArray::Create(capacity, static_cast<int32_t>(sizeof(AnimSet*)), 0));
}

// Deletes the objects of an owned list in list order, then the list.
void DeleteOwnedList(ObjList*& list) {
    if (!list) return;
    // The caller's pointer stays valid until the last object is gone, so a destructor that looks
    // at the list finds it without the object being deleted. The objects still waiting stand in
    // reverse order meanwhile.
    TakeEachFromFront(*list, DeleteObjectCallback);
    delete list;
    list = nullptr;
}

}  // namespace

Scene::Scene(OffscreenBuffer* buffer, EngineOwner* engineOwner) : SceneObject(kSceneCode, this, engineOwner) {
    animSets = NewAnimSetArray(kAnimSetInitialCapacity);
    // A failed allocation leaves capacity 0, which makes the first AddAnimSet allocate an array
    // instead of writing through null.
    animSetCapacity = animSets ? kAnimSetInitialCapacity : 0;
    GetSceneState().CurrentScene = this;

    sketchSettings = new (std::nothrow) SketchSettings;
    perActorTable = DynArray::Create(0, kPerActorEntryBytes, kPerActorSpare);

    EngineDocumentOptions& engine = GetSceneState().options;
    display.customRenderedDisplay = engine.customRenderedDisplay;
    display.depthCue = engine.depthCue;
    display.optionByteA = engine.optionByteA;
    display.headGuides = engine.headGuides;
    display.hipShoulder = engine.hipShoulder;
    display.vanishingLines = engine.vanishingLines;
    display.horizon = engine.horizon;
    display.optionByteB = engine.optionByteB;
    display.useLimits = engine.useLimits;
    display.boxesAlways = engine.boxesAlways;
    display.lightsOption = engine.lightsOption;
    display.fastTracking = 1;
    // Ground display starts off whatever the engine option was, and the option is cleared as well
    // so that the two agree.
    display.groundDisplay = 0;
    engine.groundDisplay = 0;
    customDisplay = engine.customRenderedDisplay;

    figures = NewList();
    actors = NewList();
    lights = NewList();

    engine.backgroundPicture = 0;
    engine.currentFigureId = kNewFigureId;
    GetFileIoState().SceneFileOptions = kReaderOptionsIdle;
    drawingBuffer = buffer;

    // No saved main-window rectangle exists in this module, so the default
    // screen place and view rectangle stand.
    movieInfo = new (std::nothrow) MovieInfo(this);
    if (movieInfo) movieInfo->Init(1, kFrameMessage);
    flags |= kSceneDirtyBit16;

    MatIdentity(matrices[0]);
    MatIdentity(matrices[1]);
}

Scene::~Scene() {
    collisionOn = 0;
    FreeCollisionScenes();
    FreeArrayTable();
    delete sketchSettings;
    sketchSettings = nullptr;

    if (movieInfo) {
        SceneState& state = GetSceneState();
        // The global pointer is cleared before the delete, and left alone when it already names
        // another scene's movie settings.
        if (state.CurrentMovieInfo == movieInfo) state.CurrentMovieInfo = nullptr;
        delete movieInfo;
        movieInfo = nullptr;
    }

    // Figures first, then the universe-level actors (the lights go with
    // the actor list), then what a file made and no list took.
    unlisted.Settle(*this, false);
    DeleteOwnedList(figures);
    currentFigure = nullptr;
    // Cleared before the universe-level actors go, because the root is one of them and would
    // otherwise be left dangling.
    rootActor = nullptr;
    DeleteOwnedList(actors);
    delete lights;
    lights = nullptr;
    unlisted.FreeAll();

    if (ownBuffer) {
        ownBuffer->Dispose();
        delete ownBuffer;
        ownBuffer = nullptr;
    }
    // The drawing buffer belongs to the caller, so it gets its port restored but is not deleted,
    // unlike ownBuffer.
    if (drawingBuffer) drawingBuffer->RestorePort();

    // A scene made later may have become current; its registration must survive this one's
    // destruction.
    if (GetSceneState().CurrentScene == this) GetSceneState().CurrentScene = nullptr;

    for (int32_t i = 0; i < animSetCount; ++i) delete animSets[i];
    if (animSets) DynArray::Free(animSets);
    animSets = nullptr;
}

int32_t Scene::NotifyOwner(int32_t message, int32_t) { return owner ? owner->SceneNotify(this, message) : 0; }

int32_t Scene::ReadFile(int16_t listIndex, DualPathSpec* file) {
    int32_t status = 0;
    {
        // The options go back to idle however the read ends.
        FileIoState& io = GetFileIoState();
        // Set before the scope object is made, since that object puts back the value it finds
        // here.
        io.SceneFileOptions = kReaderOptionsIdle;
        const ScopedRestore<uint32_t> options(io.SceneFileOptions, kReaderOptionsSceneRead);
        char path[kIndexedStringBytes] = {};
        if (!file) GetIndexedString(path, kScenePathList, listIndex);
        status = ReadSceneFile(this, file ? nullptr : path, 0, file, 1);
    }
    ReservedSlot31();

    // Taken after the read, so a current figure chosen by the reader is kept. The loop makes each
    // figure current while its hook runs; list positions count from 1.
    Figure* const previous = currentFigure;
    if (figures) {
        for (int32_t i = 1; i <= figures->Count(); ++i) {
            auto* figure = static_cast<Figure*>(figures->GetAt(i));
            if (!figure) continue;
            currentFigure = figure;
            figure->PostReadHook();
        }
    }
    currentFigure = previous;
    if (currentFigure) currentFigure->UpdateInkyGoalChannels();
    return status;
}

int32_t Scene::ReadUniverseFile(const char* path) {
    FileIoState& io = GetFileIoState();
    const ScopedRestore<uint8_t> reading(io.UniverseReadingFlag, 1);
    // Adds the bit to the options in force: 0x20 during a scene read becomes 0x21, while the idle
    // word 0x21 already has it.
    io.SceneFileOptions |= kReaderOptionUniverse;
    char listPath[kIndexedStringBytes] = {};
    if (!path) {
        GetIndexedString(listPath, kScenePathList, kUniverseFileEntry);
        path = listPath;
    }
    return ReadSceneFile(this, path, 0, nullptr, 1);
}

void Scene::SetViewRect(int32_t top, int32_t left, int32_t bottom, int32_t right) {
    viewRect[0] = top;
    viewRect[1] = left;
    viewRect[2] = bottom;
    viewRect[3] = right;
    double ratio = 1.0;
    // The edges are widened to double before subtracting, so distant edges cannot overflow
    // int32_t. For top 0, left 0, bottom 350, right 700 the ratio is 700 / 350 = 2.0.
    if (bottom != top)
        ratio = (static_cast<double>(right) - static_cast<double>(left)) /
                (static_cast<double>(bottom) - static_cast<double>(top));
    aspect = static_cast<float>(ratio);
    // Also catches a zero width and a negative ratio from a rectangle with one pair of edges
    // swapped.
    if (aspect < kMinimumAspect) aspect = 1.0f;
}

int32_t* Scene::GetViewRect(int32_t* out) const {
    if (out) std::memcpy(out, viewRect, sizeof viewRect);
    return out;
}

void Scene::SetAspect(int32_t a, int32_t b) {
    // No minimum applies here, unlike in SetViewRect: 1 and 2000 give 0.0005.
    aspect = b == 0 ? 1.0f : static_cast<float>(static_cast<double>(a) / static_cast<double>(b));
}

int32_t Scene::GetFrameRange(int32_t* first, int32_t* last) const {
    // One non-zero value is enough to use the stored pair. Otherwise 100 movie frames give 0 to
    // 99, and a scene without movie settings gives 0 to -1, an empty range.
    if (storedFirstFrame == 0 && storedLastFrame == 0) {
        *first = 0;
        *last = (movieInfo ? movieInfo->GetFrameCount() : 0) - 1;
    } else {
        *first = storedFirstFrame;
        *last = storedLastFrame;
    }
    return 0;
}

void Scene::MarkStructureChanged() {
    flags |= kSceneStructureChanged;
    // The group selection refers to an actor and its mesh, so it is dropped when the structure
    // changes; groupWord and groupName keep their values.
    groupActor = nullptr;
    groupMask = 0;
}

void Scene::ClearCustomDisplayMode() {
    // The setting is held in three places, the engine options and two scene fields, which have to
    // be cleared together.
    GetSceneState().options.customRenderedDisplay = 0;
    customDisplay = 0;
    display.customRenderedDisplay = 0;
}

AnimSet* Scene::AnimSetAt(int32_t index) const {
    return index >= 0 && index < animSetCount ? animSets[index] : nullptr;
}

// With nothing selected the index is -1, which AnimSetAt turns into null.
AnimSet* Scene::CurrentAnimSet() const { return AnimSetAt(currentAnimSet); }

int32_t Scene::FindAnimSet(const char* name) const {
    // Compare with the name as AddAnimSet would store it.
    char stored[kAnimSetNameBytes];
    // Long names that agree in their first 127 characters therefore count as the same set.
    CopyFixedText(stored, name);
    for (int32_t i = 0; i < animSetCount; ++i) {
        if (animSets[i] && std::strcmp(animSets[i]->name, stored) == 0) return i;
    }
    return -1;
}

int32_t Scene::AddAnimSet(const char* name) {
    const int32_t found = FindAnimSet(name);
    if (found >= 0) return found;
    auto* set = new (std::nothrow) AnimSet(this);
    if (!set) {
        OutOfMemoryFlag() = 1;
        return -1;
    }
    CopyFixedText(set->name, name);
    if (animSetCount + 1 > animSetCapacity) {
        // Grows by five slots at a time: 8, then 13, then 18. After a failed first allocation it
        // goes from 0 to 5.
        const int32_t capacity = animSetCapacity + kAnimSetGrowStep + 1;
        AnimSet** grown = NewAnimSetArray(capacity);
        if (!grown) {
            // The sets already made stay; only the new one is dropped.
            delete set;
            return -1;
        }
        // Only the pointers move, so an AnimSet* held elsewhere stays valid while a pointer into
        // the old array does not. The copy must come before the old array is freed.
        if (animSetCount > 0) std::memcpy(grown, animSets, sizeof(AnimSet*) * static_cast<size_t>(animSetCount));
        if (animSets) DynArray::Free(animSets);
        animSets = grown;
        animSetCapacity = capacity;
    }
    animSets[animSetCount++] = set;
    SetAnimSetsChanged();
    return animSetCount - 1;
}

bool Scene::SelectAnimSetByName(const char* name) {
    const int32_t index = FindAnimSet(name);
    if (index < 0) return false;
    SelectAnimSet(index);
    return true;
}

void Scene::SelectAnimSet(int32_t index) {
    if (animSetCount == 0)
        currentAnimSet = -1;
    else if (index >= 0 && index < animSetCount)
        currentAnimSet = index;
    // Raised even when an index out of range left the selection as it was.
    SetAnimSetsChanged();
}

int32_t Scene::WriteAnimSets(FileStream* stream) {
    if (animSetCount == 0) return 0;
    stream->Printf("\n\tanimSets\n\t\t{\n");
    int32_t status = 0;
    for (int32_t i = 0; i < animSetCount; ++i) {
        if (!animSets[i]) continue;
        status = animSets[i]->Write(stream);
        // A failing set ends the loop, but the closing brace is still written and the failure
        // status returned.
        if (status != 0) break;
    }
    stream->Printf("\t\t}\n");
    return status;
}
