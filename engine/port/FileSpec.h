// FileSpec: a short-lived bracket around file work in a folder, and the
// engine current folder.
//
// The engine addresses files the Mac way, by volume, folder id and name,
// through the toolbox library's catalogue (platform/toolbox/ToolboxCatalog.h).
// Constructing a FileSpec remembers the library's default folder; SetFolder
// or SetFolderFromPath make another folder the default, so that files can be
// opened by name; the destructor puts the remembered default back. Callers
// keep a FileSpec on the stack for one file operation.
//
// The engine current folder is where engine file names without a folder of
// their own are taken. Constructing the first FileSpec sets it, when the
// host has not, to the folder of the library's current resource file.
#pragma once

#include <cstdint>

#include "platform/toolbox/ToolboxCatalog.h"

class FolderWalkGuard;

inline constexpr int32_t kFileSpecTextBytes = 512;
inline constexpr int32_t kFileSpecMaxTypes = 4;
// Code that marks the specification resolved for the engine current folder.
inline constexpr uint32_t kCurrentFolderSpecCode = 0x505A3341;
// Library mode bit held during folder walks.
inline constexpr uint32_t kWalkModeBit = 0x10000;
// Walk orders.
inline constexpr int32_t kWalkCatalogOrder = 1;
inline constexpr int32_t kWalkFilesFirst = 2;
// Result of a folder call that failed before the library answered.
inline constexpr int32_t kFolderCallFailed = 1;

// Called for each file a walk reports: its length-prefixed name, the volume,
// the catalogue entry and the caller's value.
using FolderWalkCallback = void (*)(unsigned char* name, int16_t volume, CatalogRecord* entry, void* user);

class FileSpec {
public:
    // Keeps the leading non-zero types (the count stops at the first 0),
    // ensures the engine current folder and remembers the default folder.
    explicit FileSpec(uint32_t type1 = 0, uint32_t type2 = 0, uint32_t type3 = 0, uint32_t type4 = 0);
    // Makes the remembered folder the library's default again.
    virtual ~FileSpec();
    FileSpec(const FileSpec&) = delete;
    FileSpec& operator=(const FileSpec&) = delete;

    // The record's one operation of its own; it does nothing and gives -1.
    virtual int32_t Unused(void* argument);

    // Makes (volume, folderId) the library's default folder. The library's
    // result (0 = success); on success the FileSpec keeps the folder.
    int16_t SetFolder(int16_t volume, int32_t folderId);
    // Makes the folder path (engine ':' form or Windows form, relative paths
    // taken in the engine current folder; null: the engine current folder)
    // the default. path is converted in place to Windows form and stays so.
    // 0 on success; kFolderCallFailed or the library's result otherwise (a
    // path longer than 255 characters cannot be named and fails).
    int32_t SetFolderFromPath(char* path);
    // Walks the folder tree under folderId (of the default volume): order
    // kWalkCatalogOrder reports entries as the catalogue lists them, walking
    // into each sub-folder at once; kWalkFilesFirst reports a folder's files
    // before walking its sub-folders; any other order walks nothing. A file
    // is reported when typeCount is 0 or its type is one of types: the file
    // count grows and the callback (when given) is called. Each walked
    // sub-folder adds to the folder count. A folder already on the walk's
    // path (reached again through a link) is not entered, nor one deeper
    // than kMaxFolderWalkDepth (FolderWalkGuard.h). Returns the library's
    // answer to clearing the walk mode bit.
    int32_t SearchFolder(int32_t order, int16_t typeCount, const uint32_t* types, void* user,
                         FolderWalkCallback callback, int32_t* fileCount, int32_t* folderCount, int32_t folderId);

    char text[kFileSpecTextBytes] = {};
    CatalogRecord folderRecord;  // the remembered default folder
    int16_t typeCount = 0;
    uint32_t types[kFileSpecMaxTypes] = {};
    int16_t volume = 0;      // the folder this spec made the default
    int32_t folderId = 0;
    char secondText[kFileSpecTextBytes] = {};
    uint8_t reserved[10] = {};
    unsigned char name[256] = {};
    int32_t word = 0;
    int16_t resourceFile = 0;

private:
    void EnsureCurrentFolder();
    void WalkFolder(int32_t order, int32_t folder, CatalogRecord& record, int16_t typeCount, const uint32_t* types,
                    void* user, FolderWalkCallback callback, int32_t* fileCount, int32_t* folderCount,
                    FolderWalkGuard& guard);
};

// The engine current folder; 0s until set.
void GetEngineCurrentFolder(int16_t* volume, int32_t* folderId);
void SetEngineCurrentFolder(int16_t volume, int32_t folderId);
// The application volume and resource file, which the host's universe start
// sets beside the current folder.
void SetApplicationFiles(int16_t volume, int16_t resourceFile);

// Resolves a specification record through the library after turning its
// name (an engine ':' path, when not empty) into a Windows path in place.
// The library's result.
int16_t ResolveSpecPath(CatalogRecord* spec, int32_t flag);
