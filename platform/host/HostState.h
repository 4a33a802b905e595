// The process-wide state of the host library (private to it).
//
// HostState holds what a host program sets and a test resets: the installed
// user interface, the profile, the input scale, the movie controller's frame
// and the wait-cursor depth. HostRegistry holds what static objects and
// loaded modules put in place (registered classes, module instances); it is
// kept across state resets.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/ProcessState.h"
#include "platform/host/HostResources.h"
#include "platform/host/HostTypes.h"

class GMetaClass;
class HostUi;

// Copies of one dialog template of a module's resource table.
struct HostControlCopy {
    HostControlKind kind = HostControlKind::Static;
    uint32_t id = 0;
    std::string text;
    uint32_t style = 0;
};

struct HostDialogCopy {
    std::string caption;
    std::vector<HostControlCopy> controls;
};

// What a module instance handle stands for.
struct ModuleInstance {
    std::string path;
    void* handle = nullptr;  // the opened shared library; null for the host
    int32_t loads = 0;       // LoadModule calls not yet undone
    std::map<uint32_t, std::string> strings;
    std::map<uint32_t, HostDialogCopy> dialogs;
};

class AbstractCommand;
class G3D_Object;

// The scene of inserted objects, which it owns.
struct HostScene {
    HostScene() = default;
    ~HostScene();
    HostScene(const HostScene&) = delete;
    HostScene& operator=(const HostScene&) = delete;
    std::vector<G3D_Object*> objects;            // in the order inserted
    std::unordered_set<const G3D_Object*> index;  // the same, for lookups
};

// The undo history: done[0..position) can be undone, done[position..) redone.
struct HostHistory {
    HostHistory();
    ~HostHistory();
    HostHistory(const HostHistory&) = delete;
    HostHistory& operator=(const HostHistory&) = delete;
    std::vector<std::unique_ptr<AbstractCommand>> done;
    size_t position = 0;
    std::string answers;
};

struct HostState {
    HostUi* ui = nullptr;
    // Section, then key, both lower-case: the profile's names ignore case.
    std::map<std::string, std::map<std::string, std::string>> profile;
    double inputScale = 1.0;
    long movieFrame = 0;
    int32_t waitCursorDepth = 0;
    // Host mesh arrays still to be made before one throws std::bad_alloc;
    // negative: none throws (HostFailMeshArrayForTesting).
    long meshArraysBeforeFailure = -1;
    // Shader attachments still to succeed before one throws; negative: none
    // throws (HostFailShaderAttachForTesting).
    long shaderAttachesBeforeFailure = -1;
    std::string moduleError;  // why the last LoadModule failed
    // Windows folders where GFile::redirect looks for a moved file, in order.
    std::vector<std::string> searchFolders;
    int objectReadDepth = 0;  // host objects being read inside each other
    std::vector<std::pair<long, long>> contextNotices;  // ContextManager::notify
    // The history goes first (it is declared last): its commands may hold
    // objects that are not in the scene.
    HostScene scene;
    HostHistory history;
};

struct HostRegistry {
    static constexpr bool kKeptByStateReset = true;
    std::map<std::string, GMetaClass*, std::less<>> classes;
    // Object class to the editor handler class registered for it.
    std::map<const GMetaClass*, const GMetaClass*> editors;
    std::map<HINSTANCE, std::unique_ptr<ModuleInstance>> modules;
    std::unique_ptr<ModuleInstance> host;  // the host's own texts (null instance)
};

// The links of GPointer objects to the objects they point at: kept across
// state resets, since the pointers and objects live on.
class GPointer;
class GRTTIObject;
struct HostLinks {
    static constexpr bool kKeptByStateReset = true;
    std::unordered_map<const GRTTIObject*, std::vector<GPointer*>> pointers;
};

inline HostState& TheHostState() { return ProcessState<HostState>::Current(); }

// One step of a test control's countdown: throws std::bad_alloc (once: the
// control is then off) when no success is left; a negative count never throws.
inline void CountDownToFailure(long& before) {
    if (before == 0) {
        before = -1;
        throw std::bad_alloc();
    }
    if (before > 0) --before;
}
inline HostRegistry& TheHostRegistry() { return ProcessState<HostRegistry>::Current(); }
inline HostLinks& TheHostLinks() { return ProcessState<HostLinks>::Current(); }
