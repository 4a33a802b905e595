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

// The entry's path equals path itself or path's Windows form.
bool PathMatches(const GeometryCacheEntry* e, const char* path) {
    if (!e->path[0]) return false;
    if (std::strcmp(e->path, path) == 0) return true;
    char windows[kPathWorkBytes];
    return MacPathToWinPath(path, windows, sizeof windows) == 0 && std::strcmp(e->path, windows) == 0;
}

bool FileOnlyMatches(const GeometryCacheEntry* e, uint32_t volume, uint32_t folder, const char* path) {
    return PathMatches(e, path) && e->volume == volume && e->folder == folder;
}

bool NameMatches(const GeometryCacheEntry* e, const char* name) {
    return std::strcmp(e->name, name ? name : "") == 0;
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
    for (int32_t i = 1; i <= entries_.Count(); ++i) {
        GeometryCacheEntry* e = EntryAt(i);
        if (path && NameMatches(e, name) && FileOnlyMatches(e, volume, folder, path)) return e;
    }
    return nullptr;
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
    const int32_t before = entries_.Count();
    if (entries_.Append(entry) != before + 1) {
        delete entry;
        return 0;
    }
    try {
        byGeometry_.emplace(entry->geometry, entry);
    } catch (const std::bad_alloc&) {
        entries_.RemoveAt(entries_.Count());
        delete entry;
        OutOfMemoryFlag() = 1;
        return 0;
    }
    count_ = entries_.Count();
    return 1;
}

void GeometryCache::Remove(GeometryCacheEntry* entry, bool freeMesh) {
    CheckIntact(entry);
    entries_.RemoveAt(entries_.IndexOf(entry));
    count_ = entries_.Count();
    byGeometry_.erase(entry->geometry);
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
        const std::string message = std::string("shared mesh written in place: '") + entry->name + "' (" +
                                    entry->path + ")";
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
    return AppendFileEntry(geometry, name, volume, folder, path);
}

int16_t GeometryCache::AppendFileEntry(Geometry* geometry, const char* name, uint32_t volume, uint32_t folder,
                                       const char* path) {
    GeometryCacheEntry* e = NewEntry(geometry, name);
    if (!e) return 0;
    e->volume = volume;
    e->folder = folder;
    CopyToField(e->path, path);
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
    if (!path) return false;
    for (int32_t i = 1; i <= entries_.Count(); ++i) {
        if (FileOnlyMatches(EntryAt(i), volume, folder, path)) return true;
    }
    return false;
}

bool GeometryCache::Release(const Geometry* geometry) {
    GeometryCacheEntry* e = geometry ? FindByGeometry(geometry) : nullptr;
    if (!e) return false;
    CheckIntact(e);
    if (--e->referenceCount <= 0) Remove(e);
    return true;
}

Geometry* GeometryCache::MakeOwn(Geometry* geometry) {
    GeometryCacheEntry* e = geometry ? FindByGeometry(geometry) : nullptr;
    if (!e) return geometry;
    CheckIntact(e);
    if (e->referenceCount <= 1) {
        Remove(e, false);
        return geometry;
    }
    Geometry* own = CopyGeometry(geometry, kCopyGeometryFlags | kCopyGeometryRecords);
    if (!own) return nullptr;
    --e->referenceCount;
    return own;
}

void GeometryCache::Purge() {
    for (int32_t i = entries_.Count(); i >= 1; --i) {
        GeometryCacheEntry* e = EntryAt(i);
        if (e->referenceCount < 1) Remove(e);
    }
}

bool GeometryCache::LoadObjFile(const char* path, bool keepReferences) {
    if (!path) return false;
    // The FileSpec settles the engine current folder before it is read.
    FileSpec spec;
    uint32_t volume = 0, folder = 0;
    CurrentFolder(&volume, &folder);
    if (HasFile(volume, folder, path)) return true;
    spec.SetFolderFromPath(nullptr);
    Geometry* g = LoadObjGeometry(path);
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

Geometry* GeometryCache::ShareObjFile(const char* path) {
    if (!LoadObjFile(path, false)) return nullptr;
    uint32_t volume = 0, folder = 0;
    CurrentFolder(&volume, &folder);
    if (Geometry* shared = FindOrLoad(path, 0, 0, false, true, path, volume, folder)) return shared;
    return LoadObjGeometry(path);
}

bool GeometryCache::LoadObjGroups(const char* path, bool keepReferences) {
    if (!path) return false;
    // The FileSpec settles the engine current folder before it is read.
    FileSpec spec;
    uint32_t volume = 0, folder = 0;
    CurrentFolder(&volume, &folder);
    if (HasFile(volume, folder, path)) return true;
    spec.SetFolderFromPath(nullptr);
    Geometry* g = LoadObjGeometry(path);
    if (!g) return false;
    const GroupMembers members(g);
    // The names cached under this file's key, found once rather than once
    // per group (FindByFileKey).
    std::unordered_set<std::string> cached;
    for (int32_t i = 1; i <= entries_.Count(); ++i)
        if (const GeometryCacheEntry* e = EntryAt(i); FileOnlyMatches(e, volume, folder, path)) cached.emplace(e->name);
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
        if (cached.contains(group)) continue;
        const std::vector<int32_t>& polygons = members.OfSlot(slot);
        Geometry* part = ExtractGeometryPolygons(g, polygons.data(), static_cast<int32_t>(polygons.size()), false);
        if (!part || !AppendFileEntry(part, group, volume, folder, path)) {
            FreeGeometry(part);
            ok = false;
            break;
        }
        cached.emplace(group);
        // The entry just appended is the last one.
        if (!keepReferences) --EntryAt(entries_.Count())->referenceCount;
    }
    const bool hadSlots = g->groupCapacity > 0;
    FreeGeometry(g);
    return ok && (named || !hadSlots);
}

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
