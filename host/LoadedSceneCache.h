// LoadedSceneCache: the module's cache of loaded scenes by file name. Each
// scene is loaded once, shared by every holder of its name (a count of
// users), and remembers how long its load took; a fresh load (a reload
// after the file changed) gives its holder a new entry of the same name. The cache owns the engine
// universe in which all its scenes are loaded.
//
// Names are compared exactly (byte for byte, case-sensitive): names that
// differ in letter case, or a relative and an absolute name of one file,
// are two entries. Lookups search from the newest entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host/GCollection.h"
#include "platform/host/GFile.h"
#include "platform/host/GString.h"

class VorizSceneInterface;
class VorizUniverse;

// The longest Voriz folder name the engine carries: it names its current
// folder in a catalogue name of at most 255 characters. A longer one is
// refused, never cut (a cut name would leave the engine in another folder).
inline constexpr size_t kLongestVorizFolderName = 255;

// One loaded scene.
struct LoadedSceneEntry {
    GString fileName;  // as it was passed to Load
    VorizSceneInterface* sceneInterface = nullptr;  // owned by the cache
    int32_t users = 1;
    uint32_t loadTime = 0;  // milliseconds
};

class LoadedSceneCache : public GCollection {
public:
    LoadedSceneCache();
    // Destroys the universe, then frees every entry left; interfaces still
    // held are not deleted.
    ~LoadedSceneCache() override;

    // The interface of the scene of that name: a cached one gets one more
    // user; otherwise the file is loaded in the cache's universe. 0; -1
    // without universe or for a name longer than a path record holds; the
    // load's status; kEngineExceptionStatus for an exception. On failure
    // *out is null and the cache is unchanged.
    int32_t Load(const GString& name, VorizSceneInterface** out);
    // As Load, but always reads the file anew into a new entry of one user,
    // which later look-ups of the name find first; an entry already cached
    // under the name stays for its holders until they release it.
    int32_t LoadFresh(const GString& name, VorizSceneInterface** out);
    // Drops one user; the last one deletes the interface and its entry. An
    // interface the cache does not hold is ignored.
    void Release(VorizSceneInterface* sceneInterface);
    // The load time of the interface's entry; 0 for none.
    uint32_t LoadTime(const VorizSceneInterface* sceneInterface) const;
    // Replaces the universe by a new one started on folder: 0, the start's
    // status (no universe then), -1 for a folder name longer than the
    // engine carries (kLongestVorizFolderName) or while scenes are cached in
    // the universe (nothing changed), or kEngineExceptionStatus for an
    // exception (no universe then).
    int32_t StartUniverse(const GFile& folder);

    LoadedSceneEntry* Entry(long index) const { return static_cast<LoadedSceneEntry*>(at(index)); }
    // Frees an entry's record and name, not its interface.
    void freeItem(void* item) override;

    VorizUniverse* universe = nullptr;

private:
    long Find(const VorizSceneInterface* sceneInterface) const;
    // Reads the file into a new entry; the results of Load.
    int32_t LoadNew(const GString& name, VorizSceneInterface** out);
};

// The module's one cache.
LoadedSceneCache& TheLoadedSceneCache();
