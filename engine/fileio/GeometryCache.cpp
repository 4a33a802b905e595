#include "engine/fileio/GeometryCache.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/FixedField.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/ListMessage.h"
#include "engine/fileio/ObjReader.h"
#include "engine/fileio/ResourceGeometry.h"
#include "engine/math/GeometryChecksum.h"
#include "engine/math/GeometryExtract.h"
#include "engine/math/GeometryGroups.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/port/DynArray.h"
#include "engine/port/FileSpec.h"
#include "engine/port/MacPath.h"
#include "platform/crt/CrtConsole.h"
#include "platform/toolbox/ToolboxResources.h"

namespace {

constexpr size_t kPathWorkBytes = 512;

// The key of a file: its folder and its whole path.
std::string FileKey(uint32_t volume, uint32_t folder, std::string_view path) {
    std::string key(sizeof volume + sizeof folder, '\0');
    std::memcpy(key.data(), &volume, sizeof volume);
    std::memcpy(key.data() + sizeof volume, &folder, sizeof folder);
    key.append(path);
    return key;
}

std::string FileKey(const GeometryCacheEntry* e) { return FileKey(e->volume, e->folder, e->keyPath); }

// The key of a file entry: its file's key and its whole name (a path holds
// no NUL, so the two cannot run into each other). Entries are stored and
// asked for under this key only.
std::string FileEntryKey(uint32_t volume, uint32_t folder, std::string_view path, std::string_view name) {
    std::string key = FileKey(volume, folder, path);
    key.push_back('\0');
    key.append(name);
    return key;
}

std::string FileEntryKey(const GeometryCacheEntry* e) {
    return FileEntryKey(e->volume, e->folder, e->keyPath, e->keyName);
}

// The key a file the OBJ reader refused is remembered by, for storing and
// asking alike: the host file the path opens, so that the file named in
// another letter case is the same refused file.
std::string RefusalKey(const char* path) { return HostFileKey(path); }

// What a refused file is known by before its key is made, for storing and
// asking alike: its path folded, found without looking at the disk, where
// making the key may list a folder (a name without an exact match, as a
// file that is not there). The path mapping matches a component only to a
// name that differs from it in ASCII case, so two paths that open one file
// fold alike, by two drives too (the fold is of the host path, not of the
// Windows one): a path whose fold no refusal has cannot open a refused file.
std::string RefusalFold(const char* path) { return FoldedHostFileKey(path); }

// A file entry's path and name as a scene gives them: the whole text (a
// message or a key never shows a cut one).
[[maybe_unused]] std::string Described(const GeometryCacheEntry* e) {
    return "'" + e->keyName + "' (" + e->keyPath + ")";
}

bool NameMatches(const GeometryCacheEntry* e, const char* name) {
    return e->keyName == (name ? name : "");
}

void FreeEntry(GeometryCacheEntry* e) {
    FreeGeometry(e->geometry);
    delete e;
}

void CurrentFolder(uint32_t* volume, uint32_t* folder) {
    int16_t v = 0;
    int32_t f = 0;
    GetEngineCurrentFolder(&v, &f);
    *volume = static_cast<uint32_t>(v);
    *folder = static_cast<uint32_t>(f);
}

void SetStatus(int32_t* status, int32_t value) {
    if (status) *status = value;
}

// The message that says why the OBJ reader refused a file. The cache reads
// without a progress callback, so none of its reads is cancelled.
int16_t RefusalMessage(int32_t status) {
    switch (status) {
        case kObjReadTooManyMaterials: return kObjTooManyMaterialsMessage;
        case kObjReadNoMemory: return kObjTooLargeMessage;
        default: return kObjDamagedMessage;  // kObjReadStreamError
    }
}

// The 'ACTR' resource of a file, held while a load decodes it; the current
// resource file is restored when it goes.
class ActrResource {
public:
    ActrResource(int32_t resourceId, int16_t resourceFile) : saved_(ToolboxCurrentResourceFile()) {
        if (resourceFile != kCurrentResourceFile) ToolboxUseResourceFile(resourceFile);
        handle_ = ToolboxGetResource(kActrResourceType, static_cast<int16_t>(resourceId));
        const int16_t error = ToolboxResourceError();
        if (handle_ && error != 0) {
            ToolboxReleaseResource(handle_);
            handle_ = nullptr;
        }
        if (!handle_) {
            status_ = error == kToolboxResourceDataError ? kGeometryResourceCorrupt : kGeometryResourceNotFound;
            return;
        }
        ToolboxLockHandle(handle_);
        cursor = ActrCursor(*handle_, static_cast<size_t>(ToolboxGetHandleSize(handle_)));
    }
    ~ActrResource() {
        if (handle_) {
            ToolboxUnlockHandle(handle_);
            ToolboxReleaseResource(handle_);
        }
        if (ToolboxCurrentResourceFile() != saved_) ToolboxUseResourceFile(saved_);
    }
    ActrResource(const ActrResource&) = delete;
    ActrResource& operator=(const ActrResource&) = delete;

    bool Found() const { return handle_ != nullptr; }
    int32_t Status() const { return status_; }

    ActrCursor cursor;

private:
    int16_t saved_;
    ToolboxHandle handle_ = nullptr;
    int32_t status_ = kGeometryResourceOk;
};

// A new entry holding geometry under name (reference count 1); null with
// the failure flag set when it cannot be made.
GeometryCacheEntry* NewEntry(Geometry* geometry, const char* name) {
    auto* e = new (std::nothrow) GeometryCacheEntry;
    if (!e) {
        OutOfMemoryFlag() = 1;
        return nullptr;
    }
    try {
        e->keyName = name ? name : "";
    } catch (const std::bad_alloc&) {
        delete e;
        OutOfMemoryFlag() = 1;
        return nullptr;
    }
    e->geometry = geometry;
    CopyToField(e->name, name);
    return e;
}

// The polygons of each named group of a mesh, in polygon order, from one
// pass over the polygons. A name held by several slots is the group of its
// first slot, as FindGeometryGroup finds it: the polygons of its later slots
// are not in it.
class GroupMembers {
public:
    explicit GroupMembers(const Geometry* g) : firstSlot_(static_cast<size_t>(std::max(g->groupCapacity, 0)), -1) {
        std::unordered_map<std::string_view, int32_t> slotOfName;
        for (int32_t slot = 0; slot < g->groupCapacity; ++slot) {
            const char* name = g->groupNames[slot].name;
            const size_t length = strnlen(name, kGroupNameBytes);
            if (length == 0 || length == kGroupNameBytes) continue;
            firstSlot_[static_cast<size_t>(slot)] =
                slotOfName.emplace(std::string_view(name, length), slot).first->second;
        }
        polygons_.resize(firstSlot_.size());
        for (int32_t i = 0; i < g->polygonCount; ++i) {
            const GroupSetSlots set = GetGeometryGroupSet(g, GeometryPolygonAt(g, i)->groupSet);
            for (int32_t k = 0; k < set.count; ++k) {
                const int32_t slot = set.slots[k];
                if (slot < 0 || slot >= g->groupCapacity || (k > 0 && slot == set.slots[k - 1])) continue;
                if (firstSlot_[static_cast<size_t>(slot)] == slot) polygons_[static_cast<size_t>(slot)].push_back(i);
            }
        }
    }
    // The polygons of the group named at slot.
    const std::vector<int32_t>& OfSlot(int32_t slot) const {
        const int32_t first = firstSlot_[static_cast<size_t>(slot)];
        return first < 0 ? none_ : polygons_[static_cast<size_t>(first)];
    }

private:
    std::vector<int32_t> firstSlot_;  // per slot: the first slot of its name, or -1
    std::vector<std::vector<int32_t>> polygons_;
    std::vector<int32_t> none_;
};

}  // namespace

GeometryCache::GeometryCache() {
    GetFileIoState().decodeOffset = Vec3{0.0f, kGeometryDecodeOffsetY, 0.0f};
}

GeometryCache::~GeometryCache() {
    for (int32_t i = entries_.Count(); i >= 1; --i) {
        auto* e = static_cast<GeometryCacheEntry*>(entries_.GetAt(i));
        CheckIntact(e);
        FreeEntry(e);
    }
}

GeometryCacheEntry* GeometryCache::EntryAt(int32_t position) const {
    if (position < 1 || position > entries_.Count()) return nullptr;
    return static_cast<GeometryCacheEntry*>(entries_.GetAt(position));
}

GeometryCacheEntry* GeometryCache::FindByFileKey(const char* name, const char* path, uint32_t volume,
                                                 uint32_t folder) const {
    if (!path) return nullptr;
    const std::string_view group = name ? name : "";
    const auto find = [&](std::string_view form) -> GeometryCacheEntry* {
        if (form.empty()) return nullptr;
        const auto it = byFileKey_.find(FileEntryKey(volume, folder, form, group));
        return it == byFileKey_.end() ? nullptr : it->second;
    };
    if (GeometryCacheEntry* e = find(path)) return e;
    char windows[kPathWorkBytes];
    return MacPathToWinPath(path, windows, sizeof windows) == 0 ? find(windows) : nullptr;
}

int32_t GeometryCache::FileEntryCount(uint32_t volume, uint32_t folder, const char* path) const {
    if (!path) return 0;
    const auto count = [&](std::string_view form) -> int32_t {
        if (form.empty()) return 0;
        const auto it = files_.find(FileKey(volume, folder, form));
        return it == files_.end() ? 0 : it->second;
    };
    if (const int32_t n = count(path)) return n;
    char windows[kPathWorkBytes];
    return MacPathToWinPath(path, windows, sizeof windows) == 0 ? count(windows) : 0;
}

GeometryCacheEntry* GeometryCache::FindByResourceKey(const char* name, int32_t resourceId,
                                                     int16_t resourceFile) const {
    for (int32_t i = 1; i <= entries_.Count(); ++i) {
        GeometryCacheEntry* e = EntryAt(i);
        if (NameMatches(e, name) && e->resourceId == resourceId && e->resourceFile == resourceFile) return e;
    }
    return nullptr;
}

GeometryCacheEntry* GeometryCache::FindByGeometry(const Geometry* geometry) const {
    const auto it = byGeometry_.find(geometry);
    return it == byGeometry_.end() ? nullptr : it->second;
}

int16_t GeometryCache::Append(GeometryCacheEntry* entry) {
    entry->generation = generation_;
    const int32_t before = entries_.Count();
    if (entries_.Append(entry) != before + 1) {
        delete entry;
        return 0;
    }
    const bool fileEntry = !entry->keyPath.empty();
    bool indexed = false;
    bool keyed = false;
    try {
        byGeometry_.emplace(entry->geometry, entry);
        indexed = true;
        if (fileEntry) {
            keyed = byFileKey_.emplace(FileEntryKey(entry), entry).second;
            ++files_[FileKey(entry)];
        }
    } catch (const std::bad_alloc&) {
        if (indexed) byGeometry_.erase(entry->geometry);
        if (keyed) byFileKey_.erase(FileEntryKey(entry));
        entries_.RemoveAt(entries_.Count());
        delete entry;
        OutOfMemoryFlag() = 1;
        return 0;
    }
    count_ = entries_.Count();
    return 1;
}

void GeometryCache::Remove(GeometryCacheEntry* entry, bool freeMesh, int32_t position) {
    CheckIntact(entry);
    entries_.RemoveAt(position > 0 ? position : entries_.IndexOf(entry));
    count_ = entries_.Count();
    byGeometry_.erase(entry->geometry);
    if (!entry->keyPath.empty()) {
        if (const auto it = byFileKey_.find(FileEntryKey(entry)); it != byFileKey_.end() && it->second == entry)
            byFileKey_.erase(it);
        const std::string file = FileKey(entry);
        if (const auto it = files_.find(file); it != files_.end() && --it->second <= 0) files_.erase(it);
        // A group read before the last Purge that goes leaves its file to be
        // read again by the next request of it.
        if (entry->fileGroup && entry->generation != generation_) groupsRead_.erase(file);
    }
    if (!freeMesh) entry->geometry = nullptr;
    FreeEntry(entry);
}

Geometry* GeometryCache::HandOut(GeometryCacheEntry* entry) {
    if (!entry->sealed) {
        // What every user's first use would write, written once here.
        if (entry->geometry->materialCount == 0) AddPreviewMaterial(entry->geometry);
        EnsureGeometryNormalArrays(entry->geometry);
        ValidateGeometry(entry->geometry);
        entry->checksum = GeometryContentChecksum(entry->geometry);
        entry->sealed = true;
    } else {
        CheckIntact(entry);
    }
    ++entry->referenceCount;
    return entry->geometry;
}

bool GeometryCache::IsIntact(const Geometry* geometry) const {
    const GeometryCacheEntry* e = geometry ? FindByGeometry(geometry) : nullptr;
    return !e || !e->sealed || GeometryContentChecksum(e->geometry) == e->checksum;
}

bool GeometryCache::ChecksSharedMeshes() {
#ifdef VORIZ_CHECK_SHARED_MESHES
    return true;
#else
    return false;
#endif
}

void GeometryCache::CheckIntact([[maybe_unused]] const GeometryCacheEntry* entry) const {
#ifdef VORIZ_CHECK_SHARED_MESHES
    if (entry->sealed && GeometryContentChecksum(entry->geometry) != entry->checksum) {
        const std::string message = "shared mesh written in place: " + Described(entry);
        CrtFailFast(message.c_str());
    }
#endif
}

void GeometryCache::CheckGiveBack([[maybe_unused]] const GeometryCacheEntry* entry) const {
#ifdef VORIZ_CHECK_SHARED_MESHES
    if (entry->referenceCount < 1) {
        const std::string message = "shared mesh given back more often than handed out: " + Described(entry);
        CrtFailFast(message.c_str());
    }
#endif
}

Geometry* GeometryCache::FindOrLoad(const char* name, int32_t resourceId, int16_t resourceFile, bool loadIfMissing,
                                    bool addReference, const char* path, uint32_t volume, uint32_t folder) {
    GeometryCacheEntry* e =
        path ? FindByFileKey(name, path, volume, folder) : FindByResourceKey(name, resourceId, resourceFile);
    if (!e) {
        if (!loadIfMissing || path) return nullptr;
        if (!LoadResourceGeometry(name, resourceId, resourceFile)) return nullptr;
        e = FindByResourceKey(name, resourceId, resourceFile);
        if (!e) return nullptr;
        --e->referenceCount;
    }
    return addReference ? HandOut(e) : e->geometry;
}

int16_t GeometryCache::AddResourceEntry(Geometry* geometry, const char* name, int32_t resourceId,
                                        int16_t resourceFile) {
    if (!geometry) return 1;
    if (GeometryCacheEntry* e = FindByResourceKey(name, resourceId, resourceFile)) {
        ++e->referenceCount;
        return 1;
    }
    GeometryCacheEntry* e = NewEntry(geometry, name);
    if (!e) return 0;
    e->resourceId = resourceId;
    e->resourceFile = resourceFile;
    return Append(e);
}

int16_t GeometryCache::AddFileEntry(Geometry* geometry, const char* name, uint32_t volume, uint32_t folder,
                                    const char* path) {
    if (!geometry) return 1;
    if (GeometryCacheEntry* e = FindByFileKey(name, path, volume, folder)) {
        ++e->referenceCount;
        return 1;
    }
    return AppendFileEntry(geometry, name, volume, folder, path, false);
}

int16_t GeometryCache::AppendFileEntry(Geometry* geometry, const char* name, uint32_t volume, uint32_t folder,
                                       const char* path, bool fileGroup) {
    GeometryCacheEntry* e = NewEntry(geometry, name);
    if (!e) return 0;
    e->volume = volume;
    e->folder = folder;
    CopyToField(e->path, path);
    try {
        e->keyPath = path ? path : "";
    } catch (const std::bad_alloc&) {
        delete e;
        OutOfMemoryFlag() = 1;
        return 0;
    }
    e->fileGroup = fileGroup;
    return Append(e);
}

bool GeometryCache::HasResource(int32_t resourceId, int16_t resourceFile) const {
    for (int32_t i = 1; i <= entries_.Count(); ++i) {
        const GeometryCacheEntry* e = EntryAt(i);
        if (e->resourceId == resourceId && e->resourceFile == resourceFile) return true;
    }
    return false;
}

bool GeometryCache::HasFile(uint32_t volume, uint32_t folder, const char* path) const {
    return FileEntryCount(volume, folder, path) > 0;
}

bool GeometryCache::Release(const Geometry* geometry) {
    GeometryCacheEntry* e = geometry ? FindByGeometry(geometry) : nullptr;
    if (!e) return false;
    CheckIntact(e);
    CheckGiveBack(e);
    if (--e->referenceCount <= 0 && GoesAtLastGiveBack(e)) Remove(e);
    return true;
}

Geometry* GeometryCache::MakeOwn(Geometry* geometry) {
    GeometryCacheEntry* e = geometry ? FindByGeometry(geometry) : nullptr;
    if (!e) return geometry;
    CheckIntact(e);
    CheckGiveBack(e);
    // An entry that would go at this give-back lets go of its mesh; a group
    // read since the last Purge stays for the other requests of this read.
    if (e->referenceCount <= 1 && GoesAtLastGiveBack(e)) {
        Remove(e, false);
        return geometry;
    }
    Geometry* own = CopyGeometry(geometry, kCopyGeometryFlags | kCopyGeometryRecords);
    if (!own) return nullptr;
    --e->referenceCount;
    return own;
}

void GeometryCache::ForgetRefusals() {
    refused_.clear();
    refusedFolds_.clear();
}

void GeometryCache::Purge() {
    groupsRead_.clear();
    for (int32_t i = entries_.Count(); i >= 1; --i) {
        GeometryCacheEntry* e = EntryAt(i);
        if (e->referenceCount < 1) Remove(e, true, i);
    }
    // What stays is held: it is shared as it was read, and goes at its last
    // give-back.
    ++generation_;
}

std::vector<UnheldReference> GeometryCache::UnheldReferences(
    const std::unordered_map<const Geometry*, int32_t>& held) const {
    std::vector<UnheldReference> found;
    for (int32_t i = 1; i <= entries_.Count(); ++i) {
        const GeometryCacheEntry* e = EntryAt(i);
        const auto it = held.find(e->geometry);
        const int32_t holders = it == held.end() ? 0 : it->second;
        if (e->referenceCount != holders) found.push_back({e, holders});
    }
    return found;
}

bool GeometryCache::CheckReferences(const std::unordered_map<const Geometry*, int32_t>& held,
                                    [[maybe_unused]] const char* when) const {
    const std::vector<UnheldReference> found = UnheldReferences(held);
#ifdef VORIZ_CHECK_SHARED_MESHES
    if (!found.empty()) {
        std::string message = std::string("geometry cache references not held ") + (when ? when : "") + ":";
        for (const UnheldReference& r : found)
            message += " " + Described(r.entry) + " counts " + std::to_string(r.entry->referenceCount) +
                       ", held by " + std::to_string(r.held) + ";";
        CrtFailFast(message.c_str());
    }
#endif
    return found.empty();
}

bool GeometryCache::LoadObjFile(const char* path, bool keepReferences, bool* refused) {
    if (refused) *refused = false;
    if (!path) return false;
    // The FileSpec settles the engine current folder before it is read.
    FileSpec spec;
    uint32_t volume = 0, folder = 0;
    CurrentFolder(&volume, &folder);
    if (FindByFileKey(path, path, volume, folder)) return true;
    spec.SetFolderFromPath(nullptr);
    Geometry* g = ReadObjFile(path, refused);
    if (!g) return false;
    if ((g->materialCount == 0 && AddPreviewMaterial(g) < 0)) {
        FreeGeometry(g);
        return false;
    }
    PruneUnusedMaterials(g);
    if (!AddFileEntry(g, path, volume, folder, path)) {
        FreeGeometry(g);
        return false;
    }
    if (!keepReferences) {
        if (GeometryCacheEntry* e = FindByGeometry(g)) --e->referenceCount;
    }
    return true;
}

Geometry* GeometryCache::ShareObjFile(const char* path, GroupRequest* result) {
    bool refused = false;
    const bool read = LoadObjFile(path, false, &refused);
    uint32_t volume = 0, folder = 0;
    CurrentFolder(&volume, &folder);
    Geometry* mesh = read ? FindOrLoad(path, 0, 0, false, true, path, volume, folder) : nullptr;
    if (result) {
        if (mesh)
            *result = GroupRequest::Found;
        else if (refused)
            *result = GroupRequest::FileRefused;
        else
            *result = GroupRequest::FileUnread;
    }
    return mesh;
}

bool GeometryCache::LoadObjGroups(const char* path, bool keepReferences, bool* refused) {
    if (refused) *refused = false;
    if (!path) return false;
    // The FileSpec settles the engine current folder before it is read.
    FileSpec spec;
    uint32_t volume = 0, folder = 0;
    CurrentFolder(&volume, &folder);
    // A file read since the last purge answers as it did then.
    std::string key = FileKey(volume, folder, path);
    if (const auto it = groupsRead_.find(key); it != groupsRead_.end()) return it->second;
    spec.SetFolderFromPath(nullptr);
    Geometry* g = ReadObjFile(path, refused);
    if (!g) return false;
    const GroupMembers members(g);
    std::vector<GeometryCacheEntry*> added;
    bool ok = true;
    bool named = false;
    for (int32_t slot = 0; ok && slot < g->groupCapacity; ++slot) {
        const char* group = g->groupNames[slot].name;
        if (!group[0]) continue;
        named = true;
        // A name without its terminator names no group.
        if (strnlen(group, kGroupNameBytes) == kGroupNameBytes) {
            ok = false;
            break;
        }
        char name[kGroupNameBytes];
        GroupEntryName(group, name);
        // A group somebody holds stays as it was read (and a name that
        // stands in two slots is its first slot's group).
        if (byFileKey_.contains(FileEntryKey(volume, folder, path, name))) continue;
        const std::vector<int32_t>& polygons = members.OfSlot(slot);
        Geometry* part = ExtractGeometryPolygons(g, polygons.data(), static_cast<int32_t>(polygons.size()), false);
        if (!part || !AppendFileEntry(part, name, volume, folder, path, true)) {
            FreeGeometry(part);
            ok = false;
            break;
        }
        // The entry just appended is the last one.
        added.push_back(EntryAt(entries_.Count()));
        if (!keepReferences) --added.back()->referenceCount;
    }
    const bool hadSlots = g->groupCapacity > 0;
    FreeGeometry(g);
    if (!ok) {
        // What one read adds is added whole or not at all.
        for (auto it = added.rbegin(); it != added.rend(); ++it) Remove(*it);
        return false;
    }
    const bool answer = named || !hadSlots;
    try {
        groupsRead_.emplace(std::move(key), answer);
    } catch (const std::bad_alloc&) {
        // Not remembered: the next request reads the file again.
    }
    return answer;
}

Geometry* GeometryCache::ShareObjGroup(const char* group, const char* path, GroupRequest* result) {
    GroupRequest ended = GroupRequest::Found;
    Geometry* mesh = nullptr;
    if (path) {
        // The FileSpec settles the engine current folder the groups are
        // cached under.
        FileSpec spec;
        uint32_t volume = 0, folder = 0;
        CurrentFolder(&volume, &folder);
        GeometryCacheEntry* e = FindObjGroupEntry(group, path, volume, folder);
        if (!e) {
            bool refused = false;
            if (LoadObjGroups(path, false, &refused)) {
                e = FindObjGroupEntry(group, path, volume, folder);
                if (!e) ended = GroupRequest::NoSuchGroup;
            } else {
                ended = groupsRead_.contains(FileKey(volume, folder, path)) ? GroupRequest::NoSuchGroup
                        : refused                                              ? GroupRequest::FileRefused
                                                                               : GroupRequest::FileUnread;
            }
        }
        if (e) mesh = HandOut(e);
    } else {
        ended = GroupRequest::FileUnread;
    }
    if (result) *result = ended;
    return mesh;
}

Geometry* GeometryCache::FindObjGroup(const char* group, const char* path) {
    if (!path) return nullptr;
    // The FileSpec settles the engine current folder the groups are cached
    // under.
    FileSpec spec;
    uint32_t volume = 0, folder = 0;
    CurrentFolder(&volume, &folder);
    const GeometryCacheEntry* e = FindObjGroupEntry(group, path, volume, folder);
    return e ? e->geometry : nullptr;
}

GeometryCacheEntry* GeometryCache::FindObjGroupEntry(const char* group, const char* path, uint32_t volume,
                                                     uint32_t folder) const {
    char name[kGroupNameBytes];
    GroupEntryName(group, name);
    return FindByFileKey(name, path, volume, folder);
}

bool GeometryCache::Refused(const char* path) const {
    // The key looks the file up on the disk: made only for a path that
    // folds as a refused file.
    return !refusedFolds_.empty() && refusedFolds_.contains(RefusalFold(path)) &&
           refused_.contains(RefusalKey(path));
}

Geometry* GeometryCache::ReadObjFile(const char* path, bool* refused) {
    if (refused) *refused = false;
    if (Refused(path)) {
        if (refused) *refused = true;
        return nullptr;
    }
    ++fileReads_;
    int32_t status = kObjReadOk;
    Geometry* g = LoadObjGeometry(path, nullptr, &status);
    // A file that does not open may be there at the next request.
    if (g || status == kObjReadNotFound) return g;
    ShowListMessage(kReaderMessageList, RefusalMessage(status), path);
    if (refused) *refused = true;
    try {
        // The fold first: one without its key costs a lookup, never a
        // refusal missed.
        refusedFolds_.insert(RefusalFold(path));
        refused_.insert(RefusalKey(path));
    } catch (const std::bad_alloc&) {
        // Not remembered: the next request reads the file again.
    }
    return nullptr;
}

void GeometryCache::GroupEntryName(const char* group, char* out) { NormalizeGroupName(group, out); }

bool GeometryCache::LoadResourceGeometries(int32_t resourceId, int16_t resourceFile, bool keepReferences,
                                           int32_t* status) {
    SetStatus(status, kGeometryResourceOk);
    if (HasResource(resourceId, resourceFile)) return true;
    ActrResource resource(resourceId, resourceFile);
    if (!resource.Found()) {
        // A missing resource is not a memory condition: OutOfMemoryFlag is
        // sticky and would fail every later allocation.
        SetStatus(status, resource.Status());
        return false;
    }
    ActrCursor& cursor = resource.cursor;
    int32_t count = 0, format = 0;
    if (!ReadActrHeader(cursor, &count, &format)) {
        SetStatus(status, cursor.status);
        return false;
    }
    std::vector<Geometry*> added;  // per record: the mesh now cached, or null
    for (int32_t i = 0; i < count; ++i) {
        char name[kActrNameBytes];
        Geometry* g = DecodeEncodedGeometry(cursor, name, format);
        if (!g) {
            SetStatus(status, cursor.status);
            return false;
        }
        if (FindByResourceKey(name, resourceId, resourceFile)) {
            FreeGeometry(g);
            added.push_back(nullptr);
            continue;
        }
        if (!AddResourceEntry(g, name, resourceId, resourceFile)) {
            FreeGeometry(g);
            SetStatus(status, kGeometryResourceNoMemory);
            return false;
        }
        if (!keepReferences) --FindByGeometry(g)->referenceCount;
        added.push_back(g);
    }
    if (format >= 7) {
        for (Geometry* g : added) {
            if (!ReadPolygonMaterials(g, cursor)) {
                SetStatus(status, cursor.status);
                return false;
            }
        }
    }
    return true;
}

bool GeometryCache::LoadResourceGeometry(const char* name, int32_t resourceId, int16_t resourceFile,
                                         int32_t* status) {
    SetStatus(status, kGeometryResourceOk);
    if (FindByResourceKey(name, resourceId, resourceFile)) return true;
    ActrResource resource(resourceId, resourceFile);
    if (!resource.Found()) {
        SetStatus(status, resource.Status());
        return false;
    }
    ActrCursor& cursor = resource.cursor;
    int32_t count = 0, format = 0;
    if (!ReadActrHeader(cursor, &count, &format)) {
        SetStatus(status, cursor.status);
        return false;
    }
    Geometry* found = nullptr;
    int32_t foundIndex = -1;
    for (int32_t i = 0; i < count; ++i) {
        if (found) {
            if (format < 7) break;
            if (!SkipEncodedGeometry(cursor, format)) break;
            continue;
        }
        char recordName[kActrNameBytes];
        Geometry* g = DecodeEncodedGeometry(cursor, recordName, format);
        if (!g) break;
        if (std::strcmp(recordName, name ? name : "") == 0) {
            if (!AddResourceEntry(g, name, resourceId, resourceFile)) {
                FreeGeometry(g);
                SetStatus(status, kGeometryResourceNoMemory);
                return false;
            }
            found = g;
            foundIndex = i;
        } else {
            FreeGeometry(g);
        }
    }
    if (cursor.status != kGeometryResourceOk) {
        // The block is malformed after (or before) the record: keep nothing
        // from it.
        if (found) Release(found);
        SetStatus(status, cursor.status);
        return false;
    }
    if (!found) {
        SetStatus(status, kGeometryResourceNotFound);
        return false;
    }
    if (format >= 7) {
        bool ok = true;
        for (int32_t i = 0; ok && i < foundIndex; ++i) ok = ReadPolygonMaterials(nullptr, cursor);
        if (ok) ok = ReadPolygonMaterials(found, cursor);
        if (!ok) {
            Release(found);
            SetStatus(status, cursor.status);
            return false;
        }
    }
    return true;
}

int32_t CheckGeometryFile(uint32_t, uint32_t, const char*, int32_t) { return 1; }
