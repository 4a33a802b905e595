/*
 * Finds the mesh of one group of an OBJ file in the geometry cache, trying two keys in turn.
 * FindFileGroup first asks under the path as the scene line gives it, then under the joined
 * Windows path. LookupOf turns the cache's own answer for a shared lookup into the result the
 * caller sees.
 */
#include "engine/scenefile/FileGroupLookup.h"

#include "engine/fileio/FileIoState.h"
#include "engine/fileio/GeometryCache.h"
#include "engine/math/Geometry.h"
#include "engine/port/FileSpec.h"
#include "engine/port/MacPath.h"

namespace {

GroupLookup LookupOf(GroupRequest request) {
    switch (request) {
        case GroupRequest::Found: return GroupLookup::Found;
        case GroupRequest::NoSuchGroup: return GroupLookup::NoSuchGroup;
        case GroupRequest::FileRefused: return GroupLookup::FileRefused;
        case GroupRequest::FileUnread: break;
    }
    // Also the answer for a value outside the enumeration, so the function returns a result on
    // every path.
    return GroupLookup::FileUnread;
}

}  // namespace

Geometry* FindFileGroup(GeometryCache* cache, const char* group, const char* path, int32_t volume, int32_t folder,
                        GroupUse use, GroupLookup* result) {
    const bool share = use == GroupUse::Share;
    *result = GroupLookup::Found;
    int16_t currentVolume = 0;
    int32_t currentFolder = 0;
    GetEngineCurrentFolder(&currentVolume, &currentFolder);
    // Zeros are replaced before either lookup, so both work from the same volume and folder.
    if (volume == 0) volume = currentVolume;
    if (folder == 0) folder = currentFolder;
    // An entry kept under the path as the line gives it.
    char name[kGroupNameBytes];
    // The entry name is used for this first lookup only; the later ones pass the group as the
    // caller gave it.
    GeometryCache::GroupEntryName(group, name);
    if (Geometry* mesh = cache->FindOrLoad(name, 0, kNoResourceFileRef, false, share, path,
                                           static_cast<uint32_t>(volume), static_cast<uint32_t>(folder)))
        return mesh;
    // The groups a read of the file keeps, under its joined Windows path.
    char full[kJoinedWinPathBytes];
    // A failed join is asked about once more, to tell a path that is too long from other failures.
    if (!JoinWindowsPath(path, static_cast<int16_t>(volume), folder, full, sizeof full)) {
        *result = JoinedPathTooLong(path, static_cast<int16_t>(volume), folder) ? GroupLookup::PathTooLong
                                                                                : GroupLookup::FileUnread;
        return nullptr;
    }
    if (!share) {
        Geometry* mesh = cache->FindObjGroup(group, full);
        // A peek reads no file, so it cannot tell a missing file from a missing group and gives
        // this one answer for both.
        if (!mesh) *result = GroupLookup::NoSuchGroup;
        return mesh;
    }
    GroupRequest request = GroupRequest::Found;
    Geometry* mesh = cache->ShareObjGroup(group, full, &request);
    *result = LookupOf(request);
    return mesh;
}
