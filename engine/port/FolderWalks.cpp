/*
 * Runs the three public walks as one recursion steered by WalkRules. RunWalk fills a Walk that
 * every level shares by reference (types, callback, guard, stop flag), enters the start folder and
 * holds the library's walk mode bit around the listing. WalkOne lists a folder to its end before
 * WalkInto resolves each remembered sub-folder, passes it through the guard and recurses.
 */
#include "engine/port/FolderWalks.h"

#include <vector>

#include "engine/port/FolderWalkGuard.h"
#include "engine/port/PStrRoutines.h"
#include "engine/port/PortProgress.h"
#include "platform/toolbox/ToolboxFileBoxes.h"

namespace {

struct WalkRules {
    int32_t foldersPerLevel = kWalkFoldersPerLevel;
    bool cancellable = false;  // stop when the cancel check answers; names converted
    bool reportFolders = false;  // call back for sub-folders, not files, and walk them for files
};

struct Walk {
    int16_t typeCount = 0;
    const uint32_t* types = nullptr;
    FolderWalkCallback callback = nullptr;
    void* user = nullptr;
    FolderWalkGuard guard;
    bool stopped = false;
};

// A null type list or a count of 0 matches nothing, so such a walk reports no files.
bool Wanted(uint32_t type, const Walk& walk) {
    for (int16_t i = 0; walk.types && i < walk.typeCount; ++i)
        if (walk.types[i] == type) return true;
    return false;
}

// Once set, stopped stays set: the check is not asked again and each level returns at its next
// test, which unwinds the whole walk.
bool Cancelled(const WalkRules& rules, Walk& walk) {
    if (rules.cancellable && !walk.stopped && CheckProgressCancel() != 0) walk.stopped = true;
    return walk.stopped;
}

void WalkOne(int16_t volume, int32_t folderId, const WalkRules& rules, Walk& walk);

// Resolves the sub-folder by a specification record and walks it when it
// is not on the path yet.
void WalkInto(int16_t volume, int32_t folderId, const WalkRules& rules, Walk& walk) {
    CatalogRecord spec;
    spec.volume = volume;
    spec.folderId = folderId;
    spec.code = kWalkSpecCode;
    if (ResolveSpecPath(&spec, 0) != 0) return;
    // From here on the record's ids are used, not the arguments, so guard and listing agree on the
    // folder as resolved.
    if (!walk.guard.Enter(spec.volume, spec.folderId)) return;
    // Only direct sub-folders of the start folder are reported: with S holding a wanted file f and
    // a folder T, the callback gets S, then f, and T is walked without a call of its own.
    if (rules.reportFolders) {
        // The sub-folders of a folder walk are walked for files.
        WalkRules files;
        files.foldersPerLevel = kCancellableWalkFoldersPerLevel;
        files.cancellable = true;
        WalkOne(spec.volume, spec.folderId, files, walk);
    } else {
        WalkOne(spec.volume, spec.folderId, rules, walk);
    }
    walk.guard.Leave();
}

// Lists one folder and walks its remembered sub-folders; the recursion is
// as deep as the guard allows.
void WalkOne(int16_t volume, int32_t folderId, const WalkRules& rules, Walk& walk) {
    std::vector<int32_t> folders;
    // The buffer is reused for each entry and ends with this call, so a callback must copy a name
    // it wants to keep.
    unsigned char name[kCatalogNameBytes] = {};
    for (int16_t index = 1; index > 0; ++index) {
        if (Cancelled(rules, walk)) return;
        // Each index needs a fresh record, because for a sub-folder the library's answer replaces
        // folderId with that sub-folder's own id.
        CatalogRecord entry;
        entry.name = name;
        entry.volume = volume;
        entry.folderId = folderId;
        entry.index = index;
        if (ToolboxGetCatalogEntry(&entry, 0) != 0) break;
        const bool isFolder = (entry.attributes & kCatalogFolderAttribute) != 0;
        if (isFolder) {
            // The limit cuts only the walking: of 70 sub-folders, WalkSubfolders reports 70 and
            // walks the first 63.
            if (static_cast<int32_t>(folders.size()) < rules.foldersPerLevel) folders.push_back(entry.folderId);
            if (!rules.reportFolders) continue;
        } else if (rules.reportFolders || !Wanted(entry.fileType, walk)) {
            continue;
        }
        if (rules.cancellable || rules.reportFolders) PStrConvertIn(name, name);
        if (walk.callback) walk.callback(name, volume, &entry, walk.user);
    }
    for (int32_t id : folders) {
        if (Cancelled(rules, walk)) return;
        WalkInto(volume, id, rules, walk);
    }
}

void RunWalk(int16_t volume, int32_t folderId, int16_t typeCount, const uint32_t* types,
             FolderWalkCallback callback, void* user, const WalkRules& rules) {
    Walk walk;
    walk.typeCount = typeCount;
    walk.types = types;
    walk.callback = callback;
    walk.user = user;
    // A refused start folder returns before the mode bit is set, which keeps set and clear paired.
    // An accepted one takes the first place of the depth limit.
    if (!walk.guard.Enter(volume, folderId)) return;
    ToolboxSetModeFlags(kWalkModeBit, kWalkModeBit, 0, 0);
    WalkOne(volume, folderId, rules, walk);
    ToolboxSetModeFlags(kWalkModeBit, 0, 0, 0);
}

}  // namespace

void WalkFolderForTypes(int16_t volume, int32_t folderId, int16_t typeCount, const uint32_t* types,
                        FolderWalkCallback callback, void* user) {
    RunWalk(volume, folderId, typeCount, types, callback, user, WalkRules{});
}

void WalkFolderForTypesCancellable(int16_t volume, int32_t folderId, int16_t typeCount, const uint32_t* types,
                                   FolderWalkCallback callback, void* user) {
    RunWalk(volume, folderId, typeCount, types, callback, user,
            WalkRules{kCancellableWalkFoldersPerLevel, true, false});
}

void WalkSubfolders(int16_t volume, int32_t folderId, int16_t typeCount, const uint32_t* types,
                    FolderWalkCallback callback, void* user) {
    RunWalk(volume, folderId, typeCount, types, callback, user,
            WalkRules{kCancellableWalkFoldersPerLevel, true, true});
}

int32_t CallToolbox408(int32_t first, int32_t second) { return ToolboxOperation408(first, second); }
