/*
 * Lets several engine universes share one process by saving and restoring the engine's global
 * state. The registry names the universe and parameters in force; a switch saves the state being
 * left before restoring the one entered. Start prepares a universe and has to succeed before the
 * other operations accept it. MakeCurrent also links universes into a list through previous and
 * next, from which Release and Deactivate pick a successor.
 */
#include "host/VorizSceneInterface.h"
#include "host/VorizUniverse.h"

#include <new>

#include "engine/actors/ActorState.h"
#include "engine/actors/MeshHolders.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/GeometryCache.h"
#include "engine/fileio/RenderSettings.h"
#include "engine/names/LocalizedNames.h"
#include "engine/plugins/GeometryImport.h"
#include "engine/plugins/PluginHost.h"
#include "engine/port/PortEnvironment.h"
#include "engine/port/PortStartup.h"
#include "engine/port/PortState.h"
#include "engine/port/WritableRoots.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/SceneState.h"
#include "host/EngineGlobalState.h"
#include "host/EngineReports.h"
#include "host/VorizUniverseTesting.h"
#include "platform/toolbox/ToolboxCatalog.h"
#include "render/preview/MapBufferMaker.h"

UniverseRegistryState& GetUniverseRegistry() { return ProcessState<UniverseRegistryState>::Current(); }

VorizUniverse* CurrentUniverse() { return GetUniverseRegistry().currentUniverse; }
UniverseParameters* CurrentUniverseParameters() { return GetUniverseRegistry().currentParameters; }

// Registers itself on construction, so creating a VorizUniverse changes the current parameters
// even before that universe is started.
UniverseParameters::UniverseParameters(const DualPathSpec& source) : block(source) {
    GetUniverseRegistry().currentParameters = this;
}

UniverseParameters::~UniverseParameters() {
    UniverseRegistryState& registry = GetUniverseRegistry();
    // The comparison keeps the parameters of another universe registered when this block goes
    // away.
    if (registry.currentParameters == this) registry.currentParameters = nullptr;
}

VorizUniverse::VorizUniverse(const DualPathSpec& block) : parameterBlock(block) {
    state = new EngineGlobalState();
    parameters = new UniverseParameters(parameterBlock);
}

// May return early at several points. started then stays 0, so the other operations refuse the
// universe, and whatever was already made remains in state for the destructor to delete.
int32_t VorizUniverse::Start() {
    started = 0;
    if (const int32_t status = InitializePortForUniverse(); status != 0) return status;

    FileIoState& fileIo = state->FileIo();
    fileIo.renderSettings = RenderSettings{};
    ActorState& actors = state->Actors();
    actors.PreviewWord = 0;
    actors.PreviewSpareWord = 0;

    // The Voriz folder becomes the engine current folder (folder id 0 when
    // the catalogue does not know it: the engine then finds its own).
    PortIoState& io = state->Port().io;
    int16_t volume = 0;
    io.currentFolderId = ToolboxResolveFolderPath(parameterBlock.winPath, &volume);
    io.currentVolume = volume;
    io.applicationVolume = ToolboxApplicationVolume();
    ClearPluginListsReady();
    // The scene interface the 3D file format suite hands to plug-ins.
    static const SceneInterfaceFactory kSceneInterfaces{
        [](Scene* scene) -> void* { return VorizSceneInterface::ForScene(scene); },
        [](void* made) { delete static_cast<VorizSceneInterface*>(made); }};
    // The factory is a static local, so the address passed here stays valid after Start returns.
    // Its second function deletes the interface but not the scene, which an interface from
    // ForScene does not own.
    SetSceneInterfaceFactory(&kSceneInterfaces);
    SetNameCounterStart();  // imported props are numbered from 1 again
    // Reports reach the host only while it observes them (EngineReports.h);
    // the sink answers as none would.
    io.messageSink = &EngineReportSink();

    fileIo.SceneFileVersion = 0.0f;
    fileIo.KeepSceneSettings = 0;
    fileIo.SoundFolderPath[0] = '\0';
    fileIo.NewWindowResolution = kRenderFixedOne;
    fileIo.renderSecondFixed = kRenderFixedOne;

    holdsEnvironment_ = PortEnvironmentStartup(0, -1);
    // A universe started while another is current does not load the names again.
    if (CurrentUniverse() == nullptr) LoadLocalizedNames();

    UniverseRegistryState& registry = GetUniverseRegistry();
    // A cache already in the state is kept. The registry's refuse flags, here and for the image
    // maps, lead to the same status as a failed allocation.
    if (fileIo.geometryCache == nullptr && !registry.refuseGeometryCache) {
        fileIo.geometryCache = new (std::nothrow) GeometryCache();
    }
    if (fileIo.geometryCache == nullptr) return kUniverseNoGeometryCache;
    SceneState& scene = state->Scene();
    // The document's foreground colour of a fresh universe: green.
    scene.options.defaultColor[0] = 0;
    scene.options.defaultColor[1] = 65535;
    scene.options.defaultColor[2] = 0;
    if (scene.ImageMaps == nullptr && !registry.refuseImageMaps) {
        scene.ImageMaps = new (std::nothrow) ImageMapLibrary(nullptr);
    }
    if (scene.ImageMaps == nullptr) return kUniverseNoImageMaps;
    scene.MapBufferMaker = RendererMapBufferMaker();

    // Has to precede MakeCurrent, which refuses a universe that is not started.
    started = 1;
    MakeCurrent();
    if (parameterBlock.winPath[0] != '\0') PortAddWritableRoot(parameterBlock.winPath);
    return 0;
}

int32_t VorizUniverse::MakeCurrent() {
    if (!started) return kUniverseNotStarted;
    UniverseRegistryState& registry = GetUniverseRegistry();
    if (VorizUniverse* current = registry.currentUniverse; current != nullptr && current != this) {
        // Puts this universe directly before the one that was current: with the list X, A and A
        // current, making B current gives X, B, A.
        previous = current->previous;
        if (previous != nullptr) previous->next = this;
        next = current;
        current->previous = this;
        current->state->Save();
    }
    registry.currentUniverse = this;
    registry.currentParameters = parameters;
    state->Restore();
    return 0;
}

// Switches universes without changing the list, unlike MakeCurrent. Selecting the universe already
// in force returns at once, which keeps repeated calls cheap.
int32_t VorizUniverse::Select() {
    if (!started) return kUniverseNotStarted;
    UniverseRegistryState& registry = GetUniverseRegistry();
    if (registry.currentUniverse == this) return 0;
    registry.currentParameters = parameters;
    // The live state must be saved before Restore replaces it, or the universe being left would
    // lose its changes.
    if (registry.currentUniverse != nullptr) registry.currentUniverse->state->Save();
    state->Restore();
    registry.currentUniverse = this;
    return 0;
}

int32_t VorizUniverse::Release() {
    if (!started) return kUniverseNotStarted;
    UniverseRegistryState& registry = GetUniverseRegistry();
    if (registry.currentUniverse == this) {
        // Brings the live values back into state, where the destructor looks for the image maps
        // and the geometry cache.
        state->Save();
        // The previous neighbour is preferred: in X, B, A, releasing a current B makes X current,
        // and the unlinking below joins X to A.
        VorizUniverse* heir = previous != nullptr ? previous : next;
        if (heir == nullptr) {
            registry.currentUniverse = nullptr;
            if (registry.currentParameters == parameters) registry.currentParameters = nullptr;
            // Without an heir both neighbours are null, so there is nothing to unlink and the
            // early return is enough.
            EngineGlobalState::InstallDefaults();
            return 0;
        }
        registry.currentUniverse = heir;
        registry.currentParameters = heir->parameters;
        heir->state->Restore();
    } else if (registry.currentParameters == parameters) {
        // Reached when this universe is not current but its parameters are registered, as they are
        // after its construction; the registry goes back to those of the current universe, or to
        // null.
        registry.currentParameters =
            registry.currentUniverse != nullptr ? registry.currentUniverse->parameters : nullptr;
    }
    if (previous != nullptr) previous->next = next;
    if (next != nullptr) next->previous = previous;
    previous = nullptr;
    next = nullptr;
    return 0;
}

// Hands over to a neighbour while this universe keeps its place in the list, so it can be selected
// again. It prefers next, where Release prefers previous. The result is -2 when no universe is
// current and -3 when another one is.
int32_t VorizUniverse::Deactivate() {
    if (!started) return kUniverseNotStarted;
    UniverseRegistryState& registry = GetUniverseRegistry();
    if (registry.currentUniverse == nullptr) return -2;
    if (registry.currentUniverse != this) return -3;
    VorizUniverse* heir = next != nullptr ? next : previous;
    state->Save();
    registry.currentUniverse = heir;
    if (heir != nullptr) {
        registry.currentParameters = heir->parameters;
        heir->state->Restore();
    } else {
        EngineGlobalState::InstallDefaults();
    }
    return 0;
}

VorizUniverse::~VorizUniverse() {
    // Must come before the deletions, because it saves the live pointers into state and moves the
    // process to another state. For a universe that never started it only returns a status, and
    // the cleanup goes on.
    Release();
    SceneState& scene = state->Scene();
    delete scene.ImageMaps;
    scene.ImageMaps = nullptr;
    FileIoState& fileIo = state->FileIo();
    // Compares the cache's references with the mesh holders still counted, so it has to run before
    // the cache is deleted.
    if (fileIo.geometryCache && GeometryCache::ChecksSharedMeshes())
        fileIo.geometryCache->CheckReferences(CountMeshHolders(), "when the engine ended");
    delete fileIo.geometryCache;
    fileIo.geometryCache = nullptr;
    delete parameters;
    parameters = nullptr;
    // Only a start that took an environment reference gives one back.
    if (holdsEnvironment_) PortEnvironmentShutdown();
    holdsEnvironment_ = false;
    // Comes last, since scene and fileIo above are references into this object.
    delete state;
    state = nullptr;
}
