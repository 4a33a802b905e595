// Process-wide state of the scene document subsystem, kept in one record:
// the current scene and movie settings, the factory hook, the scene-file
// reader seam and the engine-wide document options. Each engine universe
// has its own record (the host installs it); tests get a fresh one through
// SceneStateScope.
#pragma once

#include <cstdint>

#include "base/ProcessState.h"
#include "engine/math/BoundingBox.h"
#include "engine/port/GrowArray.h"
#include "engine/port/ShortRect.h"
#include "engine/scene/TypeCode.h"

class EngineOwner;
class ImageMapLibrary;
class OffscreenBufferMaker;
class PreviewRenderer;
struct MaterialRecord;
struct DualPathSpec;
class MovieInfo;
class Scene;
class Actor;
class SceneObject;

// Asked by CreateObjectByType before its own table; a null result falls
// through to the table.
using ObjectFactoryHookFn = SceneObject* (*)(TypeCode code, Scene* scene, EngineOwner* owner);

// The scene-file reader: (scene, engine path or none, warn byte, file whose
// Windows path is read instead, or none, report) -> 0 on success, non-zero on
// failure. Installed by the scene-file
// library; without it a read fails with -1.
using ReadSceneFileFn = int32_t (*)(Scene* scene, const char* path, uint8_t flag, DualPathSpec* file, int32_t extra);

// Engine-wide copies of the document display options; a new scene copies
// them (Scene::Scene) and the document reader writes both.
struct EngineDocumentOptions {
    uint8_t fastTracking = 1;
    uint8_t customRenderedDisplay = 0;
    uint8_t depthCue = 0;
    uint8_t groundDisplay = 0;
    uint8_t headGuides = 0;
    uint8_t hipShoulder = 0;
    uint8_t vanishingLines = 0;
    uint8_t horizon = 0;
    uint8_t backgroundPicture = 0;
    uint8_t useLimits = 0;
    uint8_t boxesAlways = 0;
    uint8_t lightsOption = 0;
    uint8_t optionByteA = 0;  // copied into the document without a keyword
    uint8_t optionByteB = 0;  // likewise
    int32_t currentFigureId = 0;
    uint8_t quatInterpolation = 0;  // "quatInterpolation": rotation keys resampled as quaternions
    uint8_t bendBodies = 1;         // "bendBodies": joint channels bend the meshes
    uint8_t doBalance = 0;          // "doBalance": figures keep their centre of mass over their anchor
    uint16_t defaultColor[3] = {};  // the document's foreground colour of new actors

    // --- Universe defaults of the document (host universe start; the "doc"
    // block sets them) ---
    int32_t groundShadows = 1;  // "groundShadows": actors cast shadows on the ground
    // Document colours "shadowColor", "bgColor" (red, green, blue, 65535
    // full); "fgColor" is defaultColor.
    uint16_t shadowColor[3] = {256, 256, 256};
    uint16_t bgColor[3] = {0, 0, 0};
    uint8_t loopInterpolation = 0;
};

// The current-tool word of a fresh universe.
inline constexpr int32_t kInitialTool = 14;

// What the figure set-up keeps of one actor, to put back when it ends.
inline constexpr int32_t kSetupRecordNameBytes = 128;
struct SetupRecord {
    char internalName[kSetupRecordNameBytes] = {};
    char figureName[kSetupRecordNameBytes] = {};  // its figure's display name; empty without one
    char displayName[kSetupRecordNameBytes] = {};
    int32_t wasOn = 0;
};

// Deletes the records of the table, then the table; nothing for none.
inline void FreeSetupRecordTable(GrowArray* table) {
    if (!table) return;
    auto** slots = static_cast<SetupRecord**>(table->data);
    for (uint32_t i = 0; slots && i < table->count; ++i) delete slots[i];
    table->Free();
    delete table;
}

struct SceneState {
    SceneState() = default;
    SceneState(const SceneState&) = delete;
    SceneState& operator=(const SceneState&) = delete;
    ~SceneState() { FreeSetupRecordTable(SetupRecordTable); }

    Scene* CurrentScene = nullptr;
    MovieInfo* CurrentMovieInfo = nullptr;
    // Makes the buffers of loaded image maps (ImageMapLibrary); without one
    // the maps get none.
    OffscreenBufferMaker* MapBufferMaker = nullptr;
    // What the latest ImageMapLibrary::LoadSceneMaps was asked to load.
    uint8_t LoadMapImages = 0;
    uint8_t LoadMapBumps = 0;
    ObjectFactoryHookFn ObjectFactoryHook = nullptr;
    ReadSceneFileFn ReadSceneFileHandler = nullptr;
    EngineDocumentOptions options;

    // Values the scene passes share with the actors they visit.
    float SceneDepthNearest = 100000.0f;
    float SceneDepthFarthest = -100000.0f;
    BoundingBox SceneBounds;
    int32_t CurrentFigureType = 0;
    int32_t CurrentFigureSetting = 0;
    int32_t ChainStepStage = 0;
    Actor* DraggedChainActor = nullptr;
    uint8_t UseLimits = 0;  // the copy of the scene's "useLimits" that channels read
    // While non-zero, frame changes through the movie settings do not update
    // the whole scene.
    uint8_t SceneUpdateHold = 0;
    // 1 while the movie's playback loop runs; the collision pass reads it.
    int32_t PlaybackRunning = 0;
    // Frames shown since playback last wrapped to the loop start.
    int32_t PlaybackFrameCount = 0;

    // Render-window sizes (FitRenderSizeToAspect) and the view regions'
    // reference aspect, kept here until the render settings take them.
    int32_t RenderWindowWidth = 640;
    int32_t RenderWindowHeight = 480;
    int32_t RenderBaseWidth = 640;
    float ReferenceAspect = 640.0f / 480.0f;
    // --- render settings (RenderSettingsBlock.cpp) ---
    // The second member of the new-window height pair ("newWinHeight" sets
    // it with RenderWindowHeight, as "newWinWidth" sets RenderWindowWidth
    // and RenderBaseWidth).
    int32_t RenderBaseHeight = 480;
    ShortRect FittedRect;  // FitRectToReferenceAspect: top, left, bottom, right

    // The universe's image-map library (made and owned by the universe; a
    // new scene becomes its owner through the host's scene interface).
    ImageMapLibrary* ImageMaps = nullptr;

    // --- Universe defaults of the engine (host universe start) ---
    // The engine's current-tool word: 14 until a tool is chosen; figure
    // loading and the drawing deformation compare it with 14.
    int32_t CurrentTool = kInitialTool;
    int32_t SceneOption = 0;  // read by a new scene
    // Engine words that no code reads; kept with the universe's values.
    int32_t SpareWordOne = 1;
    int32_t SpareWordZero = 0;

    // Set once a wave output device was reported (GetSoundOutputAvailable).
    uint8_t SoundOutputAvailable = 0;

    // --- Scene editing (SceneEditing.cpp) ---
    // The actor picked after the last deletion (not owned; may be none).
    Actor* LastPickedActor = nullptr;
    // 1 while a long edit runs; every edit puts back the value it found.
    uint8_t EditInProgressFlag = 0;
    // 1 while a deleted actor's dependants are deleted.
    int32_t DeletionInProgress = 0;
    // The current figure's height preset as Scene::SaveState found it (0:
    // none saved yet).
    int32_t HeightPresetOfCurrentFigure = 0;
    // One record per actor (slot i: the actor at position i + 1 of the
    // scene's actor walk) while the figure set-up runs; none otherwise.
    GrowArray* SetupRecordTable = nullptr;

    // --- Preview drawing (ActorPreview.cpp) ---
    // The renderer the preview draws through: set and cleared with the
    // renderer's own current pointer (none: only lines through the port).
    PreviewRenderer* GlobalRenderer = nullptr;
    // Lines only, with the current-actor marker first.
    uint8_t fastDraw = 0;
    // Stroke style of sketch outlines, 1 to 4 (Shift with a digit key
    // chooses it while a sketch-shaded actor draws).
    int32_t sketchStyle = 4;
    // The record last handed to Actor::SetPreviewMaterial (not owned; only
    // compared).
    const MaterialRecord* lastPreviewMaterial = nullptr;

    // --- Figure library files (FigureLibraryFiles.cpp) ---
    // 1 while a library reader reads; the chain and parenting code consult it.
    uint8_t FileLoadingFlag = 0;
    // The engine's inverse-kinematics setting: while 0 the all-chains
    // switches (Figure::EngageAllInkyChains, ReleaseAllInkyChains) do nothing.
    uint8_t InverseKinematicsOn = 1;
};

// The record in use (a default record exists from load).
inline SceneState& GetSceneState() { return ProcessState<SceneState>::Current(); }
// Makes state current (null: the default record); returns the previous one.
inline SceneState* SetSceneState(SceneState* state) { return ProcessState<SceneState>::SetCurrent(state); }

inline Scene* CurrentScene() { return GetSceneState().CurrentScene; }
inline MovieInfo* CurrentMovieInfo() { return GetSceneState().CurrentMovieInfo; }

// Saves the edit and deletion flags and puts them back when it goes, so
// that every path out of an edit restores them.
class EditFlagsGuard {
public:
    EditFlagsGuard()
        : state_(GetSceneState()), edit_(state_.EditInProgressFlag), deleting_(state_.DeletionInProgress) {}
    ~EditFlagsGuard() {
        state_.EditInProgressFlag = edit_;
        state_.DeletionInProgress = deleting_;
    }
    EditFlagsGuard(const EditFlagsGuard&) = delete;
    EditFlagsGuard& operator=(const EditFlagsGuard&) = delete;

private:
    SceneState& state_;
    uint8_t edit_;
    int32_t deleting_;
};

// Scoped fresh state: installs a new record, restores the previous one.
using SceneStateScope = ScopedState<SceneState>;
