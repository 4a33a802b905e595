/*
 * Keeps the engine's current folder in the port state and turns folder ids, paths and
 * specifications into toolbox calls. Constructing a FileSpec first makes sure a current folder is
 * looked up; SetFolder and SetFolderFromPath then update the object's own volume and folder id and
 * leave the shared one alone. SearchFolder walks a folder tree depth first, with one record and
 * one guard shared by all levels, and passes matching files to a callback.
 */
#include "engine/port/FileSpec.h"

#include <cstring>

#include "engine/port/FolderWalkGuard.h"
#include "engine/port/MacPath.h"
#include "engine/port/PStrRoutines.h"
#include "engine/port/PortState.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxText.h"

namespace {

constexpr int32_t kWalkNameBytes = 64;
constexpr size_t kLengthPrefixedChars = 255;

bool TypeWanted(uint32_t type, int16_t typeCount, const uint32_t* types) {
    if (typeCount <= 0 || !types) return true;
    for (int16_t i = 0; i < typeCount; ++i) {
        if (types[i] == type) return true;
    }
    return false;
}

}  // namespace

void GetEngineCurrentFolder(int16_t* volume, int32_t* folderId) {
    const PortIoState& io = GetPortState().io;
    if (volume) *volume = io.currentVolume;
    if (folderId) *folderId = io.currentFolderId;
}

// A 0 in either value makes the next FileSpec look the folder up again through
// EnsureCurrentFolder.
void SetEngineCurrentFolder(int16_t volume, int32_t folderId) {
    PortIoState& io = GetPortState().io;
    io.currentVolume = volume;
    io.currentFolderId = folderId;
}

void SetApplicationFiles(int16_t volume, int16_t resourceFile) {
    PortIoState& io = GetPortState().io;
    io.applicationVolume = volume;
    io.applicationResourceFile = resourceFile;
}

// Rewrites spec->name in place, so its buffer must be writable. If the conversion fails, the name
// is resolved as it stands.
int16_t ResolveSpecPath(CatalogRecord* spec, int32_t flag) {
    if (spec && spec->name && spec->name[0] > 0) {
        char text[kLengthPrefixedChars + 1];
        char converted[kLengthPrefixedChars + 1];
        ToolboxLengthPrefixedToC(spec->name, text);
        // The Windows form is never longer, so it fits the name's buffer.
        if (MacPathToWinPath(text, converted, sizeof converted) == 0) ToolboxCToLengthPrefixed(converted, spec->name);
    }
    return ToolboxResolveSpec(spec, flag);
}

FileSpec::FileSpec(uint32_t type1, uint32_t type2, uint32_t type3, uint32_t type4) {
    const uint32_t given[kFileSpecMaxTypes] = {type1, type2, type3, type4};
    // The first 0 ends the list: (A, 0, B, 0) leaves one type.
    while (typeCount < kFileSpecMaxTypes && given[typeCount] != 0) {
        types[typeCount] = given[typeCount];
        ++typeCount;
    }
    EnsureCurrentFolder();
    folderRecord = CatalogRecord();
    ToolboxResolvePath(&folderRecord, 0);
}

// Uses the record that the constructor passed to ToolboxResolvePath, so folderRecord must keep its
// contents for the object's life.
FileSpec::~FileSpec() { ToolboxGetFolderInfo(&folderRecord, 0); }

int32_t FileSpec::Unused(void*) { return -1; }

// Does nothing once both parts are known. Otherwise the folder comes from the resource file's
// location, and the volume from resolving a specification built on that folder, which is why the
// folder id is stored first.
void FileSpec::EnsureCurrentFolder() {
    PortIoState& io = GetPortState().io;
    if (io.currentVolume != 0 && io.currentFolderId != 0) return;
    if (resourceFile == 0) {
        resourceFile = ToolboxCurrentResourceFile();
        io.applicationResourceFile = resourceFile;
    }
    unsigned char locationName[kCatalogNameBytes] = {};
    FileLocationRecord location;
    location.name = locationName;
    location.fileReference = resourceFile;
    ToolboxGetFileLocation(&location);
    io.currentFolderId = location.parentFolderId;

    CatalogRecord spec;
    spec.volume = location.volume;
    spec.code = kCurrentFolderSpecCode;
    spec.folderId = io.currentFolderId;
    ResolveSpecPath(&spec, 0);
    io.currentVolume = spec.volume;
    io.applicationVolume = spec.volume;
}

// The members change only on success and take what the record holds after the call, not the
// arguments.
int16_t FileSpec::SetFolder(int16_t newVolume, int32_t newFolderId) {
    CatalogRecord record;
    record.volume = newVolume;
    record.folderId = newFolderId;
    int16_t result = ToolboxGetFolderInfo(&record, 0);
    if (result != 0) return result;
    volume = record.volume;
    folderId = record.folderId;
    return 0;
}

// One buffer serves as engine path, Windows path and length-prefixed name. Four characters and
// their zero take 5 bytes, just as a length byte and four characters do, so the last change fits
// in place. After a successful conversion path is left in its Windows form; null selects the
// engine's current folder.
int32_t FileSpec::SetFolderFromPath(char* path) {
    const PortIoState& io = GetPortState().io;
    unsigned char* named = reinterpret_cast<unsigned char*>(path);
    if (path) {
        // In place: the Windows form is never longer than the engine form.
        if (MacPathToWinPath(path, path, std::strlen(path) + 1) != 0) return kFolderCallFailed;
        // A length-prefixed name holds 255 characters; a cut one names
        // another folder.
        if (std::strlen(path) > kLengthPrefixedChars) return kFolderCallFailed;
        ToolboxCToLengthPrefixed(path, named);
    }
    CatalogRecord record;
    record.volume = io.currentVolume;
    record.folderId = io.currentFolderId;
    int32_t result = ToolboxGetFolderInfo(&record, 0);
    if (path) {
        if (result != 0) {
            result = kFolderCallFailed;
        } else {
            // A fresh record drops the folder id of the first call, so only the name and the
            // volume describe the target.
            record = CatalogRecord();
            record.name = named;
            record.volume = io.currentVolume;
            if (ToolboxGetFolderInfo(&record, 0) != 0) result = kFolderCallFailed;
        }
        ToolboxLengthPrefixedToC(named, path);
    }
    if (result != 0) return result;
    volume = record.volume;
    folderId = record.folderId;
    CatalogRecord current;
    result = ToolboxResolvePath(&current, 0);
    volume = current.volume;
    folderId = current.folderId;
    return result;
}

// An unknown order walks nothing and leaves the counts at 0. The result is that of the closing
// mode call, not of the walk.
int32_t FileSpec::SearchFolder(int32_t order, int16_t walkTypeCount, const uint32_t* walkTypes, void* user,
                               FolderWalkCallback callback, int32_t* fileCount, int32_t* folderCount,
                               int32_t folder) {
    if (fileCount) *fileCount = 0;
    if (folderCount) *folderCount = 0;
    unsigned char walkName[kWalkNameBytes] = {};
    CatalogRecord record;
    record.name = walkName;
    record.nameBytes = kWalkNameBytes;
    ToolboxSetModeFlags(kWalkModeBit, kWalkModeBit, 0, 0);
    FolderWalkGuard guard;
    if ((order == kWalkCatalogOrder || order == kWalkFilesFirst) && guard.Enter(0, folder)) {
        WalkFolder(order, folder, record, walkTypeCount, walkTypes, user, callback, fileCount, folderCount, guard);
        guard.Leave();
    }
    return ToolboxSetModeFlags(kWalkModeBit, 0, 0, 0);
}

// For a file a, a folder B and a file c, catalogue order visits a, the contents of B, then c;
// files-first visits a, c, then the contents of B.
void FileSpec::WalkFolder(int32_t order, int32_t folder, CatalogRecord& record, int16_t walkTypeCount,
                          const uint32_t* walkTypes, void* user, FolderWalkCallback callback, int32_t* fileCount,
                          int32_t* folderCount, FolderWalkGuard& guard) {
    // Catalogue order makes one pass doing both; files-first makes a pass for
    // the files and then one for the folders.
    const int passes = order == kWalkFilesFirst ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const bool reportFiles = order == kWalkCatalogOrder || pass == 0;
        const bool walkFolders = order == kWalkCatalogOrder || pass == 1;
        // The index wraps negative after 32,767, which ends the loop even if entries keep coming.
        for (int16_t index = 1; index > 0; ++index) {
            // Set anew for every entry, because deeper levels overwrite the shared record.
            record.index = index;
            record.folderId = folder;
            record.cleared = 0;
            if (ToolboxGetCatalogEntry(&record, 0) != 0) break;
            if (record.attributes & kCatalogFolderAttribute) {
                // A folder that the guard refuses is neither counted nor walked, and needs no
                // Leave.
                if (!walkFolders || !guard.Enter(record.volume, record.folderId)) continue;
                if (folderCount) ++*folderCount;
                WalkFolder(order, record.folderId, record, walkTypeCount, walkTypes, user, callback, fileCount,
                           folderCount, guard);
                guard.Leave();
            } else if (reportFiles && TypeWanted(record.fileType, walkTypeCount, walkTypes)) {
                if (fileCount) ++*fileCount;
                if (callback) {
                    PStrConvertIn(record.name, record.name);
                    // Name and record are reused for the next entry, so the callback must copy
                    // what it wants to keep.
                    callback(record.name, record.volume, &record, user);
                }
            }
        }
    }
}
