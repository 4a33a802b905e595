/*
 * Keeps loaded scenes as counted entries, so that holders asking for one file name can share one
 * scene interface. StartUniverse has to succeed first, because new scenes are made in the universe
 * it leaves behind. Load adds a user to a cached entry or goes on to LoadNew, which LoadFresh
 * calls directly; Release takes one user back. Loading and starting run inside
 * CatchEngineExceptions, and the status it returns decides the cleanup.
 */
#include "host/LoadedSceneCache.h"

#include <cstring>

#include "base/ProcessState.h"
#include "engine/port/DualPathSpec.h"
#include "host/EngineBoundary.h"
#include "host/LoadedSceneCacheTesting.h"
#include "host/VorizSceneInterface.h"
#include "host/VorizUniverse.h"
#include "platform/host/GSUSInfo.h"
#include "platform/win32/Win32Time.h"

namespace {

constexpr long kInitialEntries = 4;
constexpr long kEntryGrowStep = 4;

// A path record naming text, every other field 0; false when the text does
// not fit (it is never cut: a cut name could name another file).
bool MakePathRecord(const char* text, DualPathSpec* record) {
    const size_t length = std::strlen(text);
    // The terminator needs a byte too, so a text exactly as long as winPath is refused; the record
    // is then left untouched.
    if (length >= sizeof record->winPath) return false;
    *record = DualPathSpec{};
    std::memcpy(record->winPath, text, length + 1);
    return true;
}

}  // namespace

LoadedSceneCacheControls& GetLoadedSceneCacheControls() { return ProcessState<LoadedSceneCacheControls>::Current(); }

LoadedSceneCache& TheLoadedSceneCache() { return ProcessState<LoadedSceneCache>::Current(); }

LoadedSceneCache::LoadedSceneCache() : GCollection(kInitialEntries, kEntryGrowStep, 1) {}

LoadedSceneCache::~LoadedSceneCache() {
    delete universe;
    universe = nullptr;
    // Called here while freeItem still resolves to this class; during the base destructor the
    // override is no longer reached.
    shut_down();
}

void LoadedSceneCache::freeItem(void* item) { delete static_cast<LoadedSceneEntry*>(item); }

long LoadedSceneCache::Find(const VorizSceneInterface* sceneInterface) const {
    for (long i = count - 1; i >= 0; --i)
        if (Entry(i)->sceneInterface == sceneInterface) return i;
    return -1;
}

int32_t LoadedSceneCache::Load(const GString& name, VorizSceneInterface** out) {
    if (out) *out = nullptr;
    if (!out) return kHostRefused;
    // Newest first, so an entry added by LoadFresh hides older ones of the same name.
    for (long i = count - 1; i >= 0; --i) {
        LoadedSceneEntry* entry = Entry(i);
        if (entry->fileName.str == name.str || std::strcmp(entry->fileName.str, name.str) == 0) {
            entry->users += 1;
            *out = entry->sceneInterface;
            return 0;
        }
    }
    return LoadNew(name, out);
}

int32_t LoadedSceneCache::LoadFresh(const GString& name, VorizSceneInterface** out) {
    if (out) *out = nullptr;
    if (!out) return kHostRefused;
    return LoadNew(name, out);
}

int32_t LoadedSceneCache::LoadNew(const GString& name, VorizSceneInterface** out) {
    // Declared outside the lambda so that the cleanup below can still reach it after an exception.
    VorizSceneInterface* made = nullptr;
    const int32_t status = CatchEngineExceptions([&]() -> int32_t {
        const ANSIDecimalPoint decimalPoint;
        DualPathSpec record;
        if (!MakePathRecord(name.str, &record)) return kHostRefused;
        made = new VorizSceneInterface(universe);
        const uint32_t start = timeGetTime();
        const int32_t loaded = made->Load(&record);
        // Unsigned subtraction stays right when the timer wraps: from 0xFFFFFFF0 to 0x10 gives 32
        // ms.
        const uint32_t loadTime = timeGetTime() - start;
        if (loaded != 0) return loaded;
        auto* entry = new LoadedSceneEntry{name, made, 1, loadTime};
        try {
            v_insert(entry);
        } catch (...) {
            // Frees only the record; the interface is deleted below through the failed status.
            delete entry;
            throw;
        }
        return 0;
    });
    if (status != 0) {
        delete made;  // with the half-read scene
        made = nullptr;
    }
    *out = made;
    return status;
}

void LoadedSceneCache::Release(VorizSceneInterface* sceneInterface) {
    if (!sceneInterface) return;
    const long index = Find(sceneInterface);
    if (index < 0) return;
    LoadedSceneEntry* entry = Entry(index);
    entry->users -= 1;
    if (entry->users > 0) return;
    // Deleted separately because freeItem frees only the entry.
    delete entry->sceneInterface;
    at_free(index);
}

uint32_t LoadedSceneCache::LoadTime(const VorizSceneInterface* sceneInterface) const {
    const long index = sceneInterface ? Find(sceneInterface) : -1;
    return index < 0 ? 0 : Entry(index)->loadTime;
}

int32_t LoadedSceneCache::StartUniverse(const GFile& folder) {
    DualPathSpec block;
    // Checked before the old universe is touched, so a refusal leaves it running.
    if (std::strlen(folder.str) > kLongestVorizFolderName || !MakePathRecord(folder.str, &block)) return kHostRefused;
    // The cached scenes live in the universe and select it at every call.
    if (universe && count > 0) return kHostRefused;
    delete universe;
    // Cleared at once: if making the new universe throws, the cleanup below must not delete the
    // old one again.
    universe = nullptr;
    const int32_t status = CatchEngineExceptions([&]() -> int32_t {
        universe = new VorizUniverse(block);
        if (auto hook = GetLoadedSceneCacheControls().beforeUniverseStart) hook(universe);
        return universe->Start();
    });
    if (status != 0) {
        // A universe that did not start, or whose start broke off, is not
        // kept: the next open starts a new one.
        CatchEngineExceptions([&] { delete universe; });
        universe = nullptr;
    }
    return status;
}
