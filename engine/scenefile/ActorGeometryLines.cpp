// The geometry lines of the actor section: where an actor's mesh comes from
// ("geomResource", "geomHandlerGeom", "geomGroupFromFile", "objFileGeom")
// and the offset its vertices were stored with ("storageOffset").
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "base/FixedField.h"

#include "engine/actors/Actor.h"
#include "engine/actors/ActorGeometrySource.h"
#include "engine/actors/ActorKinds.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/GeometryCache.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/fileio/ListMessage.h"
#include "engine/fileio/ObjReader.h"
#include "engine/math/Geometry.h"
#include "engine/port/FileSpec.h"
#include "engine/port/DynArray.h"
#include "engine/port/MacPath.h"
#include "engine/port/MessageSink.h"
#include "engine/port/ObjList.h"
#include "engine/scene/TypeCode.h"
#include "engine/scenefile/ActorSectionReader.h"
#include "engine/scenefile/NestedReader.h"
#include "engine/scenefile/SceneReader.h"
#include "platform/toolbox/ToolboxResources.h"

namespace {

constexpr int32_t kGeometryLineBytes = 1024;  // a path line holds up to 1,023 characters
constexpr int32_t kGeometryPathBytes = 512;
constexpr int32_t kLegacyFigureGroupId = 19;
constexpr int32_t kFigureGroupId = 13;

bool RecordsOnly() { return (GetFileIoState().SceneFileOptions & kOptionNoResourceFiles) != 0; }

void ReportPath(const char* path) { ShowListMessage(kReaderMessageList, kResourceFileNotOpenedMessage, path); }

// Says that a file named by path was not read: its path is longer than the
// engine carries.
void ReportLongPath(const char* path) { ShowListMessage(kReaderMessageList, kPathTooLongMessage, path); }

// A ':' path as a Windows path taken in (volume, folder); false when it
// does not fit (WindowsPathIn reports it).
bool JoinWindowsPath(const char* path, int16_t volume, int32_t folder, char* out, size_t capacity) {
    char windows[kGeometryPathBytes];
    return MacPathToWinPath(path, windows, sizeof windows) == 0 &&
           FolderRelativeWinPath(volume, folder, windows, out, capacity);
}

// A ':' path that JoinWindowsPath could not join names a file whose
// Windows path is longer than the engine carries (rather than a folder
// that has no path).
bool JoinedPathTooLong(const char* path, int16_t volume, int32_t folder) {
    constexpr size_t kAnyHostPath = 32768;
    char windows[kGeometryPathBytes];
    if (MacPathToWinPath(path, windows, sizeof windows) != 0) return true;
    std::string joined(kAnyHostPath, '\0');
    return FolderRelativeWinPath(volume, folder, windows, joined.data(), joined.size());
}

void ReportUnjoinedPath(const char* path, int16_t volume, int32_t folder) {
    if (JoinedPathTooLong(path, volume, folder))
        ReportLongPath(path);
    else
        ReportPath(path);
}

bool WindowsPathIn(const char* path, int16_t volume, int32_t folder, char* out, size_t capacity) {
    if (JoinWindowsPath(path, volume, folder, out, capacity)) return true;
    ReportUnjoinedPath(path, volume, folder);
    return false;
}

// How a lookup of a file's group ended.
enum class GroupLookup { Found, FileUnread, NoSuchGroup, PathTooLong };

GroupLookup LookupOf(GroupRequest request) {
    switch (request) {
        case GroupRequest::Found: return GroupLookup::Found;
        case GroupRequest::NoSuchGroup: return GroupLookup::NoSuchGroup;
        case GroupRequest::FileUnread: break;
    }
    return GroupLookup::FileUnread;
}

// The group of a file named in ':' form, or by the Windows path taken in
// (volume, folder) that the cache keeps a file's groups under; with a
// reference added. The group is asked for as the OBJ reader keeps group
// names. A file whose group is not cached is read first, so the answer does
// not depend on what the cache holds.
Geometry* FindFileGroup(GeometryCache* cache, const char* group, const char* path, int32_t volume, int32_t folder,
                        GroupLookup* result) {
    *result = GroupLookup::Found;
    char name[kGroupNameBytes];
    GeometryCache::GroupEntryName(group, name);
    if (Geometry* mesh = cache->FindOrLoad(name, 0, kNoResourceFileRef, true, true, path,
                                           static_cast<uint32_t>(volume), static_cast<uint32_t>(folder)))
        return mesh;
    char full[kGeometryPathBytes];
    if (!JoinWindowsPath(path, static_cast<int16_t>(volume), folder, full, sizeof full)) {
        *result = JoinedPathTooLong(path, static_cast<int16_t>(volume), folder) ? GroupLookup::PathTooLong
                                                                                : GroupLookup::FileUnread;
        return nullptr;
    }
    GroupRequest request = GroupRequest::Found;
    Geometry* mesh = cache->ShareObjGroup(group, full, &request);
    *result = LookupOf(request);
    return mesh;
}

// Says that the actor is left without geometry: its file could not be read
// or holds no such group (or its path is too long, said of the file).
void ReportMissingGroup(const Actor& actor, const char* group, const char* path, GroupLookup result) {
    if (result == GroupLookup::PathTooLong) {
        ReportLongPath(path);
        return;
    }
    const std::string argument =
        std::string("\"") + actor.internalName + "\", group \"" + group + "\", file " + path;
    ShowListMessage(kReaderMessageList,
                    result == GroupLookup::FileUnread ? kGroupFileUnreadMessage : kNoSuchGroupMessage,
                    argument.c_str());
}

// A path that the actor's source field cannot hold is refused, so the
// recorded source never names another file than the one loaded.
bool FitsSourcePath(const char* path) {
    if (std::strlen(path) < static_cast<size_t>(kGeometrySourcePathBytes)) return true;
    ReportLongPath(path);
    return false;
}

// Drops the blanks and line end around a whole-line value.
void TrimBlanks(char* text) {
    size_t end = std::strlen(text);
    while (end > 0 && IsStreamBlank(static_cast<unsigned char>(text[end - 1]))) --end;
    size_t start = 0;
    while (start < end && IsStreamBlank(static_cast<unsigned char>(text[start]))) ++start;
    std::memmove(text, text + start, end - start);
    text[end - start] = '\0';
}

void ResolveFolder(int32_t* volume, int32_t* folder) {
    int16_t currentVolume = 0;
    int32_t currentFolder = 0;
    GetEngineCurrentFolder(&currentVolume, &currentFolder);
    if (*volume == 0) *volume = currentVolume;
    if (*folder == 0) *folder = currentFolder;
}

}  // namespace

void* ReadGeomResourceLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t id = 0;
    if (!stream->ReadLong(&id)) return nullptr;
    Actor* actor = SectionActor(reader);
    if (!actor) return nullptr;
    if (RecordsOnly()) {
        actor->SetGeometrySource(kGeometrySourceNone);
        return nullptr;
    }
    const FileIoState& io = GetFileIoState();
    if (actor->IsKind(kPropFamily) && io.SceneFileVersion < kResourcePathVersion && io.ResFileRemapped &&
        io.geometryCache) {
        int16_t volume = 0;
        int32_t folder = 0;
        GetEngineCurrentFolder(&volume, &folder);
        char path[kResourceFilePathBytes];
        std::memcpy(path, io.CurrentResourceFile.path, sizeof path);
        LoadActorGeometryResource(actor, path, volume, folder, kFigureGroupId);
        actor->SetGeometrySource(kGeometrySourceObjFile, 0, nullptr, volume, folder, path);
        return nullptr;
    }
    actor->LoadGeometryResource(id);
    return nullptr;
}

void* ReadGeomHandlerGeomLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t id = 0;
    char group[kRestOfLineBytes] = {};
    if (!stream->ReadLong(&id)) return nullptr;
    stream->ReadRestOfLine(group, sizeof group);
    GeometryCache* cache = GetFileIoState().geometryCache;
    Actor* actor = SectionActor(reader);
    if (!cache || !actor) return nullptr;
    if (RecordsOnly()) {
        actor->SetGeometrySource(kGeometrySourceNone);
        return nullptr;
    }
    const FileIoState& io = GetFileIoState();
    if (io.SceneFileVersion < kResourcePathVersion && io.ResFileRemapped && id == kLegacyFigureGroupId)
        id = kFigureGroupId;
    char figurePath[kResourceFilePathBytes];
    std::memcpy(figurePath, io.FigureResourceFile.path, sizeof figurePath);
    char windows[kGeometryPathBytes];
    if (!WindowsPathIn(figurePath, 0, 0, windows, sizeof windows)) return nullptr;
    GroupRequest request = GroupRequest::Found;
    Geometry* mesh = cache->ShareObjGroup(group, windows, &request);
    if (request == GroupRequest::FileUnread) {
        ReportPath(windows);
        return nullptr;
    }
    if (!mesh) {
        ReportMissingGroup(*actor, group, figurePath, GroupLookup::NoSuchGroup);
        return nullptr;
    }
    int16_t volume = 0;
    int32_t folder = 0;
    GetEngineCurrentFolder(&volume, &folder);
    actor->SetGeometry(mesh, &actor->storageOffset, true);
    actor->SetGeometrySource(kGeometrySourceFigureFile, id, group, volume, folder, figurePath);
    return nullptr;
}

void* ReadGeomGroupFromFileLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t volume = 0, folder = 0;
    if (!stream->ReadLong(&volume) || !stream->ReadLong(&folder)) return nullptr;
    char path[kGeometryLineBytes] = {};
    char group[kRestOfLineBytes] = {};
    stream->ReadRestOfLine(path, sizeof path);
    stream->ReadLine(group, sizeof group);
    TrimBlanks(group);  // the writer indents the group line
    ResolveFolder(&volume, &folder);
    GeometryCache* cache = GetFileIoState().geometryCache;
    Actor* actor = SectionActor(reader);
    if (!cache || !actor) return nullptr;
    if (RecordsOnly()) {
        actor->SetGeometrySource(kGeometrySourceNone);
        return nullptr;
    }
    if (!FitsSourcePath(path)) return nullptr;
    CheckGeometryFile(static_cast<uint32_t>(volume), static_cast<uint32_t>(folder), path, 0);
    GroupLookup found = GroupLookup::Found;
    Geometry* mesh = FindFileGroup(cache, group, path, volume, folder, &found);
    if (!mesh) ReportMissingGroup(*actor, group, path, found);
    if (!mesh || actor->SetGeometry(mesh, nullptr, true) != 0) return nullptr;
    actor->SetGeometrySource(kGeometrySourceFileGroup, 0, group, volume, folder, path);
    return nullptr;
}

void* ReadObjFileGeomLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t volume = 0, folder = 0;
    if (!stream->ReadLong(&volume) || !stream->ReadLong(&folder)) return nullptr;
    char path[kGeometryLineBytes] = {};
    stream->ReadRestOfLine(path, sizeof path);
    ResolveFolder(&volume, &folder);
    Actor* actor = SectionActor(reader);
    if (!GetFileIoState().geometryCache || !actor) return nullptr;
    if (RecordsOnly()) {
        actor->SetGeometrySource(kGeometrySourceNone);
        return nullptr;
    }
    if (!FitsSourcePath(path)) return nullptr;
    char windows[kGeometryPathBytes];
    if (!WindowsPathIn(path, static_cast<int16_t>(volume), folder, windows, sizeof windows)) return nullptr;
    // A file that cannot be read (a drive unplugged) leaves the actor
    // without a mesh, but its source still names the file, so that a scene
    // written meanwhile keeps the reference. Props naming one file share
    // its mesh.
    Geometry* mesh = GetFileIoState().geometryCache->ShareObjFile(windows);
    if (!mesh) ReportPath(path);
    actor->SetGeometry(mesh, nullptr, true);
    actor->SetGeometrySource(kGeometrySourceObjFile, 0, nullptr, volume, folder, path);
    return nullptr;
}

void* ReadStorageOffsetLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    Vec3 offset;
    if (!stream->ReadFloat(&offset.x) || !stream->ReadFloat(&offset.y) || !stream->ReadFloat(&offset.z))
        return nullptr;
    Actor* actor = SectionActor(reader);
    if (!actor) return nullptr;
    const uint32_t options = GetFileIoState().SceneFileOptions;
    if (options & kOptionLibraryFile) {
        const bool figureProp = actor->figure && actor->IsKind(kPropFamily);
        const bool helperProp = actor->figure && (actor->IsKind(kDeformerPropFamily) ||
                                                  actor->IsKind(kZonePropFamily) || IsExactType(actor, kBasePropCode));
        const bool inFull = (figureProp && (options & kOptionFigurePropsInFull)) ||
                            (helperProp && (options & kOptionFigureHelperPropsInFull));
        if (!inFull) return nullptr;
    }
    actor->storageOffset = offset;
    GetFileIoState().decodeOffset = offset;
    return nullptr;
}

namespace {

constexpr char kAltBlockWithNoName[] = "altBlkWithNoName";
constexpr char kResIndexRetired[] = "actorResIndex not supported any more\n";

AlternateGeom* CurrentRecord(const KeywordReader* reader) {
    return reader ? static_cast<AlternateGeom*>(reader->currentObject) : nullptr;
}

void* AlternateName(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    char line[kRestOfLineBytes];
    line[0] = '\0';
    stream->ReadRestOfLine(line, sizeof line);
    if (AlternateGeom* record = CurrentRecord(reader)) CopyToField(record->name, line);
    return nullptr;
}

void* AlternateResIndex(FileStream*, KeywordReader*, const char*, const char*, void*) {
    SinkShowText(kResIndexRetired);
    return nullptr;
}

void* AlternateObjFile(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t number = 0;
    if (!stream->ReadLong(&number)) return nullptr;
    char line[kGeometryLineBytes];
    line[0] = '\0';
    stream->ReadRestOfLine(line, sizeof line);
    AlternateGeom* record = CurrentRecord(reader);
    if (!record) return nullptr;
    record->number = number;
    CopyToField(record->path, static_cast<size_t>(kAlternateGeomPathChars) + 1, line);
    return nullptr;
}

// The record the block fills: the cached one, in a library read the
// actor's record of that block name, else a new one appended to the actor.
AlternateGeom* AlternateRecord(Actor* actor, const char* name, void* cached) {
    if (cached) return static_cast<AlternateGeom*>(cached);
    if (GetFileIoState().SceneFileOptions & kOptionLibraryRead)
        if (AlternateGeom* found = actor->FindAlternateGeom(name)) return found;
    std::unique_ptr<AlternateGeom> record(new (std::nothrow) AlternateGeom);
    if (!record) {
        OutOfMemoryFlag() = 1;
        return nullptr;
    }
    CopyToField(record->name, name);
    CopyToField(record->blockName, name);
    actor->AddAlternateGeom(record.get());
    // Kept by the actor only when its list took it (as its last entry).
    const ObjList* list = actor->alternateGeoms;
    if (!list || list->Count() == 0 || list->GetAt(list->Count()) != record.get()) return nullptr;
    return record.release();
}

}  // namespace

void* ReadAlternateGeomBlock(FileStream* stream, KeywordReader* outer, const char*, const char* name, void* cached) {
    if (!name || name[0] == '\0') name = kAltBlockWithNoName;
    Actor* actor = SectionActor(outer);
    if (!actor) {
        SkipBlock(stream);
        return nullptr;
    }
    AlternateGeom* record = AlternateRecord(actor, name, cached);
    if (!record) {
        SkipBlock(stream);
        return nullptr;
    }
    const std::unique_ptr<KeywordReader> reader = NewNestedReader(outer);
    if (!reader) return record;
    reader->SetName(name);
    reader->SetCurrentObject(record);
    reader->AddKeyword("name", AlternateName, 0);
    reader->AddKeyword("actrResIndex", AlternateResIndex, 0);
    reader->AddKeyword("objFile", AlternateObjFile, 0);
    reader->ReadBlock(stream);
    return record;
}
