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
#include "engine/fileio/PathLine.h"
#include "engine/math/Geometry.h"
#include "engine/port/FileSpec.h"
#include "engine/port/DynArray.h"
#include "engine/port/MacPath.h"
#include "engine/port/MessageSink.h"
#include "engine/port/ObjList.h"
#include "engine/scene/TypeCode.h"
#include "engine/scenefile/ActorSectionReader.h"
#include "engine/scenefile/FileGroupLookup.h"
#include "engine/scenefile/NestedReader.h"
#include "engine/scenefile/SceneReader.h"
#include "platform/toolbox/ToolboxResources.h"

namespace {

constexpr int32_t kGeometryPathBytes = 512;
constexpr int32_t kLegacyFigureGroupId = 19;
constexpr int32_t kFigureGroupId = 13;

// Under this option the geometry handlers still read their lines but load nothing, and set the
// actor's source to none.
bool RecordsOnly() { return (GetFileIoState().SceneFileOptions & kOptionNoResourceFiles) != 0; }

void ReportPath(const char* path) { ShowListMessage(kReaderMessageList, kResourceFileNotOpenedMessage, path); }

// Picks the message for a path that could not be joined: too long when the joined length is the
// cause, otherwise the general one for a file that cannot be opened.
void ReportUnjoinedPath(const char* path, int16_t volume, int32_t folder) {
    if (JoinedPathTooLong(path, volume, folder))
        ReportPathTooLong(path);
    else
        ReportPath(path);
}

// On false the message has already been shown, so callers simply give up on the line.
bool WindowsPathIn(const char* path, int16_t volume, int32_t folder, char* out, size_t capacity) {
    if (JoinWindowsPath(path, volume, folder, out, capacity)) return true;
    ReportUnjoinedPath(path, volume, folder);
    return false;
}

// Says that the actor is left without geometry: its file could not be read
// or holds no such group (or its path is too long, said of the file). A
// file the OBJ reader refused was said once, with the reason, by the cache.
void ReportMissingGroup(const Actor& actor, const char* group, const char* path, GroupLookup result) {
    if (result == GroupLookup::FileRefused) return;
    if (result == GroupLookup::PathTooLong) {
        ReportPathTooLong(path);
        return;
    }
    // Builds the message argument from actor, group and file, for example "box", group "lid", file
    // a.obj, so one line tells which reference failed.
    const std::string argument =
        std::string("\"") + actor.internalName + "\", group \"" + group + "\", file " + path;
    ShowListMessage(kReaderMessageList,
                    result == GroupLookup::FileUnread ? kGroupFileUnreadMessage : kNoSuchGroupMessage,
                    argument.c_str());
}

// Drops the blanks and line end around a whole-line value.
void TrimBlanks(char* text) {
    // The end is trimmed first and the start may not pass it, so a text of blanks alone becomes
    // empty. For two blanks, "hip" and one blank, end stops at 5, start at 2, and 3 characters
    // move to the front. The ranges can overlap, hence memmove.
    size_t end = std::strlen(text);
    while (end > 0 && IsStreamBlank(static_cast<unsigned char>(text[end - 1]))) --end;
    size_t start = 0;
    while (start < end && IsStreamBlank(static_cast<unsigned char>(text[start]))) ++start;
    std::memmove(text, text + start, end - start);
    text[end - start] = '\0';
}

// Volume and folder are replaced separately: a zero in either one means the current value for that
// one, and a nonzero value from the file is kept.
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
    // The number is read before the actor is looked at, so the line is consumed even when there is
    // nothing to apply it to. The other handlers here keep the same order.
    if (!stream->ReadLong(&id)) return nullptr;
    Actor* actor = SectionActor(reader);
    if (!actor) return nullptr;
    if (RecordsOnly()) {
        actor->SetGeometrySource(kGeometrySourceNone);
        return nullptr;
    }
    const FileIoState& io = GetFileIoState();
    // For a prop in a scene file older than kResourcePathVersion whose resource file was remapped,
    // the id on the line is not used. The geometry comes from the current resource file under
    // kFigureGroupId, and the source is recorded as that file, with the folder current at this
    // moment.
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
    // The ordinary case: the id from the line names the geometry resource.
    actor->LoadGeometryResource(id);
    return nullptr;
}

void* ReadGeomHandlerGeomLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t id = 0;
    char group[kRestOfLineBytes] = {};
    if (!stream->ReadLong(&id)) return nullptr;
    // The group name follows the id on the same line and is read before the checks below, so an
    // early return leaves no part of it on the stream.
    stream->ReadRestOfLine(group, sizeof group);
    GeometryCache* cache = GetFileIoState().geometryCache;
    Actor* actor = SectionActor(reader);
    if (!cache || !actor) return nullptr;
    if (RecordsOnly()) {
        actor->SetGeometrySource(kGeometrySourceNone);
        return nullptr;
    }
    const FileIoState& io = GetFileIoState();
    // Legacy id 19 becomes 13 under the same version and remap conditions as in
    // ReadGeomResourceLine. The id only goes into the recorded source; the mesh itself is found by
    // group name.
    if (io.SceneFileVersion < kResourcePathVersion && io.ResFileRemapped && id == kLegacyFigureGroupId)
        id = kFigureGroupId;
    char figurePath[kResourceFilePathBytes];
    std::memcpy(figurePath, io.FigureResourceFile.path, sizeof figurePath);
    if (figurePath[0] == '\0') return nullptr;  // the figure's file was refused, and said so
    char windows[kGeometryPathBytes];
    // The figure's path is joined with volume and folder 0, while the source recorded at the end
    // carries the engine's current folder.
    if (!WindowsPathIn(figurePath, 0, 0, windows, sizeof windows)) return nullptr;
    GroupRequest request = GroupRequest::Found;
    // The request result separates the reasons for a null mesh: a refused file is silent here, an
    // unread one is reported by its path, and a null with neither means the file has no such
    // group.
    Geometry* mesh = cache->ShareObjGroup(group, windows, &request);
    if (request == GroupRequest::FileRefused) return nullptr;  // the cache said why, once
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
    // Hands over the actor's own storageOffset, the field ReadStorageOffsetLine fills. The other
    // mesh lines in this file pass null for it.
    actor->SetGeometry(mesh, &actor->storageOffset, true);
    actor->SetGeometrySource(kGeometrySourceFigureFile, id, group, volume, folder, figurePath);
    return nullptr;
}

void* ReadGeomGroupFromFileLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    // The value spans several lines: volume and folder, then the path, then the group on a line of
    // its own. All of it is read before any check of cache, actor or options, so that the next
    // keyword is found in the right place.
    int32_t volume = 0, folder = 0;
    if (!stream->ReadLong(&volume) || !stream->ReadLong(&folder)) return nullptr;
    // A path that the actor's source field cannot hold is refused, so the
    // recorded source never names another file than the one loaded.
    char path[kGeometrySourcePathBytes] = {};
    std::string tooLong;
    ReadPathLine(stream, path, sizeof path, &tooLong);
    char group[kRestOfLineBytes] = {};
    stream->ReadWholeLine(group, sizeof group);
    TrimBlanks(group);  // the writer indents the group line
    ResolveFolder(&volume, &folder);
    GeometryCache* cache = GetFileIoState().geometryCache;
    Actor* actor = SectionActor(reader);
    if (!cache || !actor) return nullptr;
    if (RecordsOnly()) {
        actor->SetGeometrySource(kGeometrySourceNone);
        return nullptr;
    }
    // Asked only after the records-only case, so a read that loads no geometry does not complain
    // about a path it would not have opened.
    if (ReportPathTooLong(tooLong)) return nullptr;
    CheckGeometryFile(static_cast<uint32_t>(volume), static_cast<uint32_t>(folder), path, 0);
    GroupLookup found = GroupLookup::Found;
    // The group is asked for in order to share it, so the mesh may serve several actors. Code that
    // changes vertices must first give its actor a mesh of its own, as PinGround does through
    // OwnGeometry.
    Geometry* mesh = FindFileGroup(cache, group, path, volume, folder, GroupUse::Share, &found);
    if (!mesh) ReportMissingGroup(*actor, group, path, found);
    // The source is recorded only once the actor has accepted the mesh; a nonzero result from
    // SetGeometry leaves the earlier source in place.
    if (!mesh || actor->SetGeometry(mesh, nullptr, true) != 0) return nullptr;
    actor->SetGeometrySource(kGeometrySourceFileGroup, 0, group, volume, folder, path);
    return nullptr;
}

void* ReadObjFileGeomLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t volume = 0, folder = 0;
    if (!stream->ReadLong(&volume) || !stream->ReadLong(&folder)) return nullptr;
    char path[kGeometrySourcePathBytes] = {};
    std::string tooLong;
    ReadPathLine(stream, path, sizeof path, &tooLong);
    // Runs before the path is joined, so a 0 in the file means the engine's current volume or
    // folder, and those resolved values are also the ones recorded with the source.
    ResolveFolder(&volume, &folder);
    Actor* actor = SectionActor(reader);
    if (!GetFileIoState().geometryCache || !actor) return nullptr;
    if (RecordsOnly()) {
        actor->SetGeometrySource(kGeometrySourceNone);
        return nullptr;
    }
    if (ReportPathTooLong(tooLong)) return nullptr;
    char windows[kGeometryPathBytes];
    if (!WindowsPathIn(path, static_cast<int16_t>(volume), folder, windows, sizeof windows)) return nullptr;
    // A file that cannot be read (a drive unplugged) leaves the actor
    // without a mesh, but its source still names the file, so that a scene
    // written meanwhile keeps the reference. Props naming one file share
    // its mesh. A file the OBJ reader refused was said once by the cache.
    GroupRequest request = GroupRequest::Found;
    Geometry* mesh = GetFileIoState().geometryCache->ShareObjFile(windows, &request);
    if (!mesh && request != GroupRequest::FileRefused) ReportPath(path);
    // The mesh may be null here, unlike in ReadGeomGroupFromFileLine, where a missing mesh ends
    // the handler before the source is set.
    actor->SetGeometry(mesh, nullptr, true);
    actor->SetGeometrySource(kGeometrySourceObjFile, 0, nullptr, volume, folder, path);
    return nullptr;
}

void* ReadStorageOffsetLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    Vec3 offset;
    // All three numbers must be there: a short line changes neither the actor nor the shared
    // decode offset.
    if (!stream->ReadFloat(&offset.x) || !stream->ReadFloat(&offset.y) || !stream->ReadFloat(&offset.z))
        return nullptr;
    Actor* actor = SectionActor(reader);
    if (!actor) return nullptr;
    const uint32_t options = GetFileIoState().SceneFileOptions;
    // In a library file the offset is taken only for props attached to a figure whose option asks
    // for them in full. A figure's magnet, for example, needs kOptionFigureHelperPropsInFull, and
    // a body part is never given the offset here. Outside library files every actor takes it.
    if (options & kOptionLibraryFile) {
        const bool figureProp = actor->figure && actor->IsKind(kPropFamily);
        const bool helperProp = actor->figure && (actor->IsKind(kDeformerPropFamily) ||
                                                  actor->IsKind(kZonePropFamily) || IsExactType(actor, kBasePropCode));
        const bool inFull = (figureProp && (options & kOptionFigurePropsInFull)) ||
                            (helperProp && (options & kOptionFigureHelperPropsInFull));
        if (!inFull) return nullptr;
    }
    actor->storageOffset = offset;
    // The offset is also left in the shared file state, so it outlives this handler; both copies
    // must hold the same value.
    GetFileIoState().decodeOffset = offset;
    return nullptr;
}

namespace {

constexpr char kAltBlockWithNoName[] = "altBlkWithNoName";
constexpr char kResIndexRetired[] = "actorResIndex not supported any more\n";

// The nested reader of ReadAlternateGeomBlock carries an AlternateGeom as its current object, not
// an actor. These handlers must therefore not be registered with a section reader, nor may
// SectionActor be used in them.
AlternateGeom* CurrentRecord(const KeywordReader* reader) {
    return reader ? static_cast<AlternateGeom*>(reader->currentObject) : nullptr;
}

void* AlternateName(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    char line[kRestOfLineBytes];
    line[0] = '\0';
    stream->ReadRestOfLine(line, sizeof line);
    // Changes only the shown name. The record's blockName keeps the name the block was opened
    // with.
    if (AlternateGeom* record = CurrentRecord(reader)) CopyToField(record->name, line);
    return nullptr;
}

void* AlternateResIndex(FileStream*, KeywordReader*, const char*, const char*, void*) {
    // Only shows a message: the record is left as it was and the number on the line is not used.
    SinkShowText(kResIndexRetired);
    return nullptr;
}

void* AlternateObjFile(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t number = 0;
    if (!stream->ReadLong(&number)) return nullptr;
    // The record's path is opened when the alternate is shown: one its field
    // cannot hold is refused rather than kept cut.
    char line[kAlternateGeomPathChars + 1];
    std::string tooLong;
    ReadPathLine(stream, line, sizeof line, &tooLong);
    AlternateGeom* record = CurrentRecord(reader);
    if (!record) return nullptr;
    if (ReportPathTooLong(tooLong)) return nullptr;
    // Number and path are set together, after every check has passed, so a refused path leaves
    // both at their former values.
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
    // The record is owned here until the actor's list is seen to hold it. Every return before
    // release frees it.
    std::unique_ptr<AlternateGeom> record(new (std::nothrow) AlternateGeom);
    if (!record) {
        OutOfMemoryFlag() = 1;
        return nullptr;
    }
    // Both fields start as the block's name; a "name" line inside the block may replace the first.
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
        // The block has to be consumed even when nothing can take it, or its inner lines would be
        // read as keywords of the actor section.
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
    // Must be set before ReadBlock, because the handlers find the record only through the reader's
    // current object.
    reader->SetCurrentObject(record);
    reader->AddKeyword("name", AlternateName, 0);
    reader->AddKeyword("actrResIndex", AlternateResIndex, 0);
    reader->AddKeyword("objFile", AlternateObjFile, 0);
    reader->ReadBlock(stream);
    return record;
}
